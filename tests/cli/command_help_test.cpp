// The help made from a command's table: the layout, and for every command that each option of its
// table is shown, under a heading, within the width, and reachable by a name of its own.

#include "cli/command_help.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "cli/dups_options.h"
#include "cli/find_options.h"
#include "cli/reg_options.h"

namespace corvid {
namespace {

std::string Words(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += i == 0 ? "word" : " word";
    return text;
}

TEST(CommandHelp, LaysOutUsageSectionsAndOptions) {
    const std::string wrapped = Words(20);
    const std::string unbreakable = "short " + std::string(90, 'x') + " tail";
    const TCommandSyntax syntax{
        .Command = "demo",
        .Usage = {"[OPTIONS] FILE", "--list"},
        .About = "Does a thing.\n",
        .Sections = {{.Heading = "Notes:", .Text = "  kept  as\n  it is\n"},
                     {.Heading = "Options:", .Group = TOptionGroup::Output},
                     {.Heading = "Where:", .Group = TOptionGroup::Where}},
        .Epilogue = "The end.\n",
        .Options = {{.Long = "quiet", .Short = 'q', .Group = TOptionGroup::Output, .Help = "say less"},
                    {.Long = "where", .Value = "DIR", .Group = TOptionGroup::Where, .Help = wrapped},
                    {.Long = "a-name-longer-than-the-column",
                     .Aliases = {"alias"},
                     .Value = "V",
                     .Group = TOptionGroup::Where,
                     .Help = "on the next line"},
                    {.Long = "unbreakable", .Group = TOptionGroup::Output, .Help = unbreakable}},
    };
    // The names column fits "--unbreakable", the longest names that are not too long.
    const std::string indent(2 + 13 + 2, ' ');
    // 16 words of 5 columns fill the 83 left of the help column.
    const std::string expected =
        "Usage: corvid-seek demo [OPTIONS] FILE\n"
        "       corvid-seek demo --list\n"
        "\n"
        "Does a thing.\n"
        "\n"
        "Notes:\n"
        "  kept  as\n"
        "  it is\n"
        "\n"
        "Options:\n"
        "  -q, --quiet    say less\n"
        "  --unbreakable  short\n" +
        indent + std::string(90, 'x') + "\n" + indent + "tail\n" +
        "\n"
        "Where:\n"
        "  --where DIR    " +
        Words(16) + "\n" + indent + Words(4) + "\n" + "  --a-name-longer-than-the-column, --alias V\n" +
        indent +
        "on the next line\n"
        "\n"
        "The end.\n";
    EXPECT_EQ(HelpText(syntax), expected);
}

TEST(CommandHelp, EveryCommandShowsEachOptionOfItsTableUnderAHeading) {
    for (const TCommandSyntax& syntax : {FindSyntax(), DupsSyntax(), RegSyntax()}) {
        SCOPED_TRACE(syntax.Command);
        const std::string help = HelpText(syntax);
        std::set<TOptionGroup> shown;
        for (const THelpSection& section : syntax.Sections)
            if (section.Group) shown.insert(*section.Group);
        std::set<std::string> names;
        for (const TOptionInfo& option : syntax.Options) {
            const std::string shownNames = OptionNames(option);
            SCOPED_TRACE(shownNames);
            EXPECT_TRUE(shown.count(option.Group)) << "its group has no heading";
            EXPECT_NE(help.find("  " + shownNames), std::string::npos);
            EXPECT_FALSE(option.Help.empty());
            // A name met twice would leave the later option out of reach.
            if (option.Short != 0) {
                EXPECT_TRUE(names.insert(std::string("-") + option.Short).second);
            }
            if (!option.Long.empty()) {
                EXPECT_TRUE(names.insert("--" + std::string(option.Long)).second);
            }
            for (const std::string_view alias : option.Aliases)
                EXPECT_TRUE(names.insert("--" + std::string(alias)).second);
        }
        std::istringstream lines(help);
        for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), kHelpWidth) << line;
    }
}

}  // namespace
}  // namespace corvid
