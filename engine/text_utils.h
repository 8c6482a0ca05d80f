#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvid {

enum class TCaseRule { Ignore, Exact };

// Cuts `text` at every `separator`, trims spaces and control characters from both ends of each
// piece, drops empty pieces and pieces equal to an earlier one (ignoring case, or exactly), and
// keeps the order of the rest.
std::vector<std::string> SplitList(std::string_view text, char separator, TCaseRule rule = TCaseRule::Ignore);

// Characters of code 32 and below removed from both ends.
std::string_view TrimControl(std::string_view text);

// "*" and "?" match, ignoring case (the filter test). See platform/name_mask.h for the rule.
bool WildcardMatch(std::string_view text, std::string_view pattern);

}  // namespace corvid
