#pragma once
// The text forms of the Wine server's registry files that key lines and value lines share: escaped
// strings ("\\", "\"", "\xNNNN", octal, C escapes) and UTF-16LE data.

#include <cstdint>
#include <string>
#include <string_view>

namespace corvid {

inline bool IsRegHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

inline unsigned RegHexValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    return static_cast<unsigned>(c - 'A' + 10);
}

inline bool IsRegBlank(char c) {
    return c == ' ' || c == '\t';
}

inline bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// Reads an escaped text from `p` up to the unescaped `endChar`, appending its UTF-8 form to `out`
// (\xN to \xNNNN are UTF-16 units, surrogate pairs joined; raw UTF-8 is taken, bad bytes become
// U+FFFD). On success `p` points just past `endChar`; false when the text ends first.
bool UnescapeRegText(const char*& p, const char* end, char endChar, std::string& out);

// UTF-16LE bytes as UTF-8, up to the first NUL unit.
void AppendUtf16LeText(std::string_view bytes, std::string& out);
// UTF-8 as UTF-16LE bytes (no terminating NUL).
void AppendUtf16Le(std::string_view utf8, std::string& out);

}  // namespace corvid
