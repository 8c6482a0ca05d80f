#pragma once
// The wildcard rule of name masks and path filters written out as plainly as possible (recursive,
// exponential in the number of stars), to check the linear-space matcher against.

#include <string>
#include <string_view>

#include "platform/code_page.h"
#include "platform/utf8.h"

namespace corvid::test {

// On folded code points: "*" takes any run, "?" one unit or none at the very end, a "?" right after
// a "*" takes nothing of its own.
inline bool ReferenceMatch(std::u32string_view t, std::u32string_view p) {
    std::size_t ti = 0, pi = 0;
    while (ti < t.size() && pi < p.size() && p[pi] != U'*') {
        if (p[pi] != U'?' && p[pi] != t[ti]) return false;
        ++ti, ++pi;
    }
    if (ti < t.size() && pi == p.size()) return false;
    while (pi < p.size() && (p[pi] == U'*' || p[pi] == U'?')) ++pi;
    if (ti == t.size() || pi == p.size()) return pi == p.size();
    char32_t c = p[pi++];
    for (; ti < t.size(); ++ti)
        if (t[ti] == c && ReferenceMatch(t.substr(ti + 1), p.substr(pi))) return true;
    return false;
}

// UTF-8 text as folded code points; a byte that does not decode stands for itself, apart from every
// character.
inline std::u32string ReferenceFold(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t n = DecodeUtf8Char(text.data() + i, text.size() - i, cp);
        if (n == 0) {
            out += char32_t(0x110000 + static_cast<unsigned char>(text[i]));
            ++i;
        } else {
            out += FoldChar(cp);
            i += n;
        }
    }
    return out;
}

}  // namespace corvid::test
