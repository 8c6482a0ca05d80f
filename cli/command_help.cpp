/*
 * Builds a command's help text from its syntax table and words its usage errors. HelpText measures
 * the names of all options first, which fixes one help column for every section, then has
 * AppendOption lay out each option against that column. OptionNames serves both the measuring and
 * the printing, so the two cannot disagree.
 */
#include "cli/command_help.h"

#include <algorithm>

#include "cli/option_parser.h"
#include "cli/output_sink.h"

namespace corvid {
namespace {

// The names column is as wide as the command's longest names, up to this; longer names put their
// help on the next line.
constexpr std::size_t kMaxNamesWidth = 28;

// `text` cut at spaces into lines of at most `width` (a longer word stands alone).
std::vector<std::string_view> Wrapped(std::string_view text, std::size_t width) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.size();
        if (end > width) {
            // A space at index `width` itself still counts, since the line before it is then
            // exactly `width` long. With no space in reach the cut moves to the next one, so a
            // long word overruns the width instead of being split.
            end = text.rfind(' ', width);
            if (end == std::string_view::npos || end == 0) end = text.find(' ');
            if (end == std::string_view::npos) end = text.size();
        }
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end);
        while (text.starts_with(' ')) text.remove_prefix(1);
    }
    return lines;
}

void AppendOption(std::string& help, const TOptionInfo& option, std::size_t helpColumn) {
    std::string line = "  " + OptionNames(option);
    const std::vector<std::string_view> lines = Wrapped(option.Help, kHelpWidth - helpColumn);
    // Names that leave less than two blanks before the help column get a line of their own.
    // Without help text they stay in `line` for the last step.
    if (line.size() + 2 > helpColumn && !lines.empty()) {
        help += line + "\n";
        line.clear();
    }
    for (const std::string_view text : lines) {
        // Pads the names on the first pass; later passes start from an empty line, which becomes
        // pure indent.
        line.resize(helpColumn, ' ');
        help += line;
        help += text;
        help += "\n";
        line.clear();
    }
    if (!line.empty()) help += line + "\n";
}

}  // namespace

std::string OptionNames(const TOptionInfo& option) {
    std::string names;
    auto add = [&names](std::string_view dashes, std::string_view name) {
        if (!names.empty()) names += ", ";
        names += dashes;
        names += name;
    };
    // Short is a single char with no terminator, hence the explicit length of 1.
    if (option.Short != 0) add("-", std::string_view(&option.Short, 1));
    if (!option.Long.empty()) add("--", option.Long);
    for (const std::string_view alias : option.Aliases) add("--", alias);
    if (!option.Value.empty()) {
        names += ' ';
        names += option.Value;
    }
    return names;
}

std::string HelpText(const TCommandSyntax& syntax) {
    std::string program = "corvid-seek";
    if (!syntax.Command.empty()) program += " " + std::string(syntax.Command);
    std::string help;
    for (std::size_t i = 0; i < syntax.Usage.size(); ++i) {
        help += i == 0 ? "Usage: " : "       ";
        help += program + " " + std::string(syntax.Usage[i]) + "\n";
    }
    help += "\n";
    help += syntax.About;
    help += "\n";
    std::size_t namesWidth = 0;
    for (const TOptionInfo& option : syntax.Options) {
        const std::size_t width = OptionNames(option).size();
        // Longer names are left out of the maximum, so one of them cannot push the column right
        // for all. Names of 10 and 35 characters give a width of 10 and a help column of 14.
        if (width <= kMaxNamesWidth) namesWidth = std::max(namesWidth, width);
    }
    const std::size_t helpColumn = 2 + namesWidth + 2;
    for (const THelpSection& section : syntax.Sections) {
        help += section.Heading;
        help += "\n";
        // No line end is added after the text, so it must bring its own or the first option would
        // continue its last line.
        help += section.Text;
        if (section.Group) {
            for (const TOptionInfo& option : syntax.Options)
                if (option.Group == *section.Group) AppendOption(help, option, helpColumn);
        }
        help += "\n";
    }
    help += syntax.Epilogue;
    return help;
}

int ReportUsageError(std::ostream& err, std::string_view command, std::string_view error) {
    const std::string help =
        command.empty() ? "corvid-seek --help" : "corvid-seek " + std::string(command) + " --help";
    err << MessagePrefix(command) << OneLine(error) << " (see '" << help << "')\n";
    return 2;
}

}  // namespace corvid
