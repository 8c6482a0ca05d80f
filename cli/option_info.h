#pragma once
// One option of the command line as data: its names, its value, its help and its group. The parser,
// the help and anything else that describes the command line (a manual page, shell completions) read
// these.

#include <string_view>
#include <vector>

namespace corvid {

// The groups a command's help shows its options under; each command gives the headings of those it
// uses (the same group may read differently for two commands).
enum class TOptionGroup { NamesAndPlaces, Contents, Size, Dates, Attributes, Where, What, Output, Actions };

struct TOptionInfo {
    std::string_view Long;                  // "name" for --name; empty when it has only a short name
    char Short = 0;                         // '0' for -0; 0 when none
    std::vector<std::string_view> Aliases;  // further long names with the same meaning
    std::string_view Value;                 // the value's name as help shows it ("N", "FILE"); empty: none
    // Values after which the next argument belongs to the option too (--keep first-in DIR). The
    // option's value then holds both, joined by a NUL, which no argument can hold.
    std::vector<std::string_view> ValuesWithArgument;
    TOptionGroup Group = TOptionGroup::Output;
    std::string_view Help;  // one paragraph, unwrapped: whoever shows it fits it to the width
    bool Final = false;     // parsing ends after it, successfully (--help): the rest is not looked at
};

}  // namespace corvid
