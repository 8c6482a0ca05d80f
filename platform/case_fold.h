#pragma once
// Unicode simple case folding (CaseFolding.txt, statuses C and S): two texts that are equal once
// folded differ only in letter case. The registry ignores case for every letter, so its names and
// the texts a registry search compares ignoring case are folded this way ("Σ", "σ" and "ς" alike,
// "ſ" like "s"). The lower case of code_page.h differs from it for a few dozen letters.

#include <string>
#include <string_view>

namespace corvid {

char32_t CaseFoldChar(char32_t cp);

// The UTF-8 text with every letter folded. Bytes that are not UTF-8 are kept as they are.
std::string CaseFold(std::string_view text);
void AppendCaseFolded(std::string& out, std::string_view text);

// True when the texts are equal ignoring case (folded).
bool EqualCaseFolded(std::string_view a, std::string_view b);

}  // namespace corvid
