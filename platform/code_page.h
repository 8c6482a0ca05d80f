#pragma once
// The character tables that stand in for the Windows ANSI code page, CharLower and
// IsCharAlphaNumeric. The 8-bit code page is UTF-8: Fold8 folds the ASCII letters only and every byte
// from 0x80 up belongs to a word. The 16-bit tables use Unicode's simple lower case and its letter and
// digit classes. Built once, on first use, and read-only afterwards, so any thread may read them.

#include <cstdint>
#include <string>
#include <string_view>

namespace corvid {

struct TCodePageTables {
    std::uint8_t Same8[256];
    std::uint8_t Fold8[256];
    bool Delim8[256];
    std::uint16_t Same16[65536];
    std::uint16_t Fold16[65536];
    bool Delim16[65536];
};

const TCodePageTables& CodePage();

// Simple lower case of any code point (the 16-bit table covers the BMP; this covers the rest too).
char32_t FoldChar(char32_t cp);

// The UTF-8 text with every letter folded to its simple lower case (for comparisons ignoring case).
std::string FoldCase(std::string_view text);

// True when the code point is neither a letter nor a digit (0 included).
bool IsDelimiterChar(char32_t cp);

}  // namespace corvid
