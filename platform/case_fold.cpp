#include "platform/case_fold.h"

#include <algorithm>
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
    std::size_t i = 0;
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
