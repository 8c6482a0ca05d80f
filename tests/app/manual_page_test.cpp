// The manual page made from the option tables: every command and option of the tables is on it, man
// reads it without a warning (as lintian checks it), and texts that look like roff stay text.

#include "app/manual_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

// A name as the page writes it: in bold, its hyphens minus signs.
std::string RoffBold(const std::string& name) {
    std::string out = "\\fB";
    for (const char c : name) out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out + "\\fR";
}

// The part of `page` from `heading` to the next heading.
std::string SectionOf(const std::string& page, const std::string& heading) {
    const std::size_t begin = page.find(heading);
    if (begin == std::string::npos) return {};
    const std::size_t end = std::min(page.find("\n.SS ", begin + 1), page.find("\n.SH ", begin + 1));
    return page.substr(begin, end - begin);
}

TEST(ManualPage, EveryCommandAndOptionOfTheTablesIsOnThePage) {
    const TCommandLine line = DescribeCommandLine();
    const std::string page = ManualPage(line, {.Version = "9.8.7", .Date = "2031-02-03"});
    EXPECT_NE(page.find(".TH CORVID\\-SEEK 1 2031\\-02\\-03 \"Corvid Seek 9.8.7\" \"User Commands\"\n"),
              std::string::npos);
    const std::string synopsis = SectionOf(page, ".SH SYNOPSIS");
    const std::string description = SectionOf(page, ".SH DESCRIPTION");
    for (const TOptionInfo& option : line.Program.Syntax.Options)
        EXPECT_NE(description.find(RoffBold("--" + std::string(option.Long))), std::string::npos)
            << option.Long;
    ASSERT_FALSE(line.Commands.empty());
    for (const TCommandDescription& command : line.Commands) {
        SCOPED_TRACE(command.Name);
        const std::string name = "corvid-seek " + std::string(command.Name);
        EXPECT_NE(synopsis.find(RoffBold(name)), std::string::npos);
        const std::string section = SectionOf(page, ".SS corvid\\-seek " + std::string(command.Name) + "\n");
        ASSERT_FALSE(section.empty());
        ASSERT_FALSE(command.Syntax.Options.empty());
        for (const TOptionInfo& option : command.Syntax.Options) {
            std::vector<std::string> names;
            if (option.Short != 0) names.push_back(std::string("-") + option.Short);
            if (!option.Long.empty()) names.push_back("--" + std::string(option.Long));
            for (const std::string_view alias : option.Aliases) names.push_back("--" + std::string(alias));
            // Each name heads its entry, or follows the one before it.
            for (const std::string& n : names)
                EXPECT_TRUE(section.find(".TP\n" + RoffBold(n)) != std::string::npos ||
                            section.find(", " + RoffBold(n)) != std::string::npos)
                    << n;
        }
    }
}

// man itself, where it is installed (tools/bootstrap.sh installs its renderer, groff).
class ManualPageRenderTest : public testing::Test {
  protected:
    void SetUp() override {
        m_man = test::FindProgram("man");
        if (m_man.empty() || test::FindProgram("groff").empty())
            GTEST_SKIP() << "man or groff is not installed";
    }

    // The page as man shows it (plain text, lines up to 300 columns), and what man warns about it.
    void Render(const std::string& page, std::string& text, std::string& warnings) {
        const std::string file = m_tree.File("corvid-seek.1", page);
        const std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + m_tree.Root(),
                                              "LC_ALL=C.UTF-8", "MANWIDTH=300", "MANROFFSEQ="};
        const test::TProgramRun shown = test::RunProgram({m_man, "-l", file}, env);
        EXPECT_EQ(shown.Status, 0) << shown.Output;
        text = shown.Output;
        // As lintian looks: the warnings are all that is left when the page itself goes nowhere.
        const test::TProgramRun checked =
            test::RunProgram({m_man, "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", file}, env,
                             {.OutputFile = "/dev/null"});
        EXPECT_EQ(checked.Status, 0) << checked.Output;
        warnings = checked.Output;
    }

    std::string m_man;
    test::TempTree m_tree;
};

TEST_F(ManualPageRenderTest, ManReadsThePageWithoutAWarningAndShowsTheOptionsAsTyped) {
    std::string text, warnings;
    Render(ManualPage(DescribeCommandLine(), {.Version = "1.2.3", .Date = "2026-12-15"}), text, warnings);
    EXPECT_EQ(warnings, "");
    // Plain hyphens and backslashes, as the options are typed.
    for (const char* shown : {"corvid-seek - find files, duplicate files and keys of a Wine registry",
                              "corvid-seek reg [OPTIONS] --hive NAME [TEXT]", "--modified-after DATETIME",
                              "-h, --help", "\"HKCU\\Software\\Classes\"", "  '2-4>/data'      levels 2 to 4",
                              "Corvid Seek 1.2.3", "~/.config/Tarnwick/rookery.conf"}) {
        SCOPED_TRACE(shown);
        EXPECT_NE(text.find(shown), std::string::npos) << text;
    }
}

TEST_F(ManualPageRenderTest, TextsThatLookLikeRoffStayText) {
    const std::vector<TOptionInfo> options = {
        {.Long = "x-y", .Value = "V-W", .Help = ".SH NOT A SECTION"},
        {.Short = '0', .Help = "'quoted \\fB not bold"},
    };
    const TCommandSyntax syntax = {
        .Usage = {".B [A-B]"},
        .About = ".TH NOT A TITLE\n'tick line\nback\\slash \\- -dash\n  .literal line\n\nnext paragraph\n",
        .Sections = {{.Heading = ".heading\nwrapped", .Text = "  'literal\n", .Group = TOptionGroup::Output}},
        .Epilogue = "\\\n",
        .Options = options,
    };
    const TCommandLine line = {.Program = {.Syntax = syntax},
                               .Commands = {{.Name = "cmd", .Summary = "does", .Syntax = syntax}}};
    std::string text, warnings;
    Render(ManualPage(line, {.Version = "1", .Date = "2026-01-01"}), text, warnings);
    EXPECT_EQ(warnings, "");
    for (const char* shown : {".TH NOT A TITLE 'tick line back\\slash \\- -dash", "  .literal line",
                              "next paragraph", ".heading wrapped", "  'literal", "--x-y V-W",
                              ".SH NOT A SECTION", "'quoted \\fB not bold", "corvid-seek cmd .B [A-B]"}) {
        SCOPED_TRACE(shown);
        EXPECT_NE(text.find(shown), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace corvid
