#pragma once
// UTF-8 and UTF-16 conversions. File names and texts are UTF-8 throughout the program; the content
// scan also needs the phrase in UTF-16. Malformed input never fails: it becomes U+FFFD.

#include <cstddef>
#include <string>
#include <string_view>

namespace corvid {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the character that starts at text[0]. Returns the number of bytes it takes (1 to 4), or 0
// when the bytes there are not a well-formed UTF-8 sequence (overlong forms and surrogates included);
// `cp` is then left alone. `size` must be at least 1.
std::size_t DecodeUtf8Char(const char* text, std::size_t size, char32_t& cp);

// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t cp);

// Malformed bytes become U+FFFD, one per offending byte.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace corvid
