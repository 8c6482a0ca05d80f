#include "platform/case_fold.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "platform/utf8.h"

namespace corvid {
namespace {

struct TFold {
    char32_t From;
    char32_t To;
};

constexpr TFold kFolds[] = {
#include "case_fold_table.inc"
};

bool IsAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

char AsciiFold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

}  // namespace

char32_t CaseFoldChar(char32_t cp) {
    if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    const auto* it = std::lower_bound(std::begin(kFolds), std::end(kFolds), cp,
                                      [](const TFold& f, char32_t c) { return f.From < c; });
    return it != std::end(kFolds) && it->From == cp ? it->To : cp;
}

void AppendCaseFolded(std::string& out, std::string_view text) {
    // Nearly every registry name is ASCII: eight bytes at a time, A to Z lowered by adding 0x20
    // where a byte lies between them, up to the first byte that is not ASCII.
    const std::size_t at = out.size();
    out.resize(at + text.size());
    char* to = out.data() + at;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t x;
        std::memcpy(&x, text.data() + i, 8);
        if (x & 0x8080808080808080ull) break;
        const std::uint64_t aboveZ = x + 0x2525252525252525ull;  // the high bit set above 'Z'
        const std::uint64_t fromA = x + 0x3F3F3F3F3F3F3F3Full;   // and from 'A' on
        x |= ((fromA ^ aboveZ) & 0x8080808080808080ull) >> 2;
        std::memcpy(to + i, &x, 8);
    }
    for (; i < text.size() && static_cast<unsigned char>(text[i]) < 0x80; ++i) to[i] = AsciiFold(text[i]);
    out.resize(at + i);
    while (i < text.size()) {
        // Runs of ASCII go through without decoding: nearly every registry name is one such run.
        while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) out += AsciiFold(text[i++]);
        if (i >= text.size()) break;
        char32_t cp = 0;
        const std::size_t n = DecodeUtf8Char(text.data() + i, text.size() - i, cp);
        if (n == 0) {
            out += text[i++];  // not UTF-8: kept as it is
            continue;
        }
        AppendUtf8(out, CaseFoldChar(cp));
        i += n;
    }
}

std::string CaseFold(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendCaseFolded(out, text);
    return out;
}

bool EqualCaseFolded(std::string_view a, std::string_view b) {
    if (IsAscii(a) && IsAscii(b)) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (AsciiFold(a[i]) != AsciiFold(b[i])) return false;
        return true;
    }
    return CaseFold(a) == CaseFold(b);
}

}  // namespace corvid
