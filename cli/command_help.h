#pragma once
// What a command's help says, as data: its usage, its sections and its options. The help text is
// made from it; the texts between the options are the command's own.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/option_info.h"

namespace corvid {

struct THelpSection {
    std::string_view Heading;           // as it is shown, line breaks included, without the last one
    std::string_view Text;              // shown as it is below the heading (may be empty)
    std::optional<TOptionGroup> Group;  // then the options of this group, in the table's order
};

struct TCommandSyntax {
    std::string_view Command;             // "find"; empty for the program itself
    std::vector<std::string_view> Usage;  // the forms, each after "corvid-seek COMMAND "
    std::string_view About;               // shown as it is after the usage
    std::vector<THelpSection> Sections;
    std::string_view Epilogue;  // shown as it is at the end
    std::vector<TOptionInfo> Options;
};

// The names of an option as help shows them: "-h, --help", "--name MASKS".
std::string OptionNames(const TOptionInfo& option);

// The whole help: the usage, the text about the command, each section with its options (names, then
// the help wrapped to the width), the epilogue.
inline constexpr std::size_t kHelpWidth = 100;
std::string HelpText(const TCommandSyntax& syntax);

// Writes bad usage as one line ("corvid-seek find: ERROR (see 'corvid-seek find --help')") and returns
// its exit status, 2.
int ReportUsageError(std::ostream& err, std::string_view command, std::string_view error);

}  // namespace corvid
