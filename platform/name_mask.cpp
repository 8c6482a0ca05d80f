#include "platform/name_mask.h"

#include "platform/code_page.h"
#include "platform/utf8.h"

namespace corvid {
namespace {

// Bytes that do not decode stand for themselves in a range no character uses.
constexpr char32_t kRawByteBase = 0x110000;

void FoldInto(std::string_view text, std::u32string& out) {
    out.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += (c >= 'A' && c <= 'Z') ? char32_t(c + 32) : char32_t(c);
            ++i;
            continue;
        }
        char32_t cp = 0;
        std::size_t n = DecodeUtf8Char(text.data() + i, text.size() - i, cp);
        if (n == 0) {
            out += kRawByteBase + c;
            ++i;
        } else {
            out += FoldChar(cp);
            i += n;
        }
    }
}

// Backtracking to the last "*" only: a later star can absorb whatever an earlier one would have
// taken, so the search never needs to revisit older stars (linear space, quadratic time at worst).
bool MatchFolded(std::u32string_view t, std::u32string_view p) {
    std::size_t ti = 0, pi = 0;
    std::size_t starP = std::u32string_view::npos, starT = 0;
    for (;;) {
        if (ti == t.size()) {
            for (; pi < p.size(); ++pi)
                if (p[pi] != U'*' && p[pi] != U'?') return false;
            return true;
        }
        if (pi < p.size() && p[pi] == U'*') {
            while (pi < p.size() && (p[pi] == U'*' || p[pi] == U'?')) ++pi;
            if (pi == p.size()) return true;
            starP = pi;
            starT = ti;
            continue;
        }
        if (pi < p.size() && (p[pi] == U'?' || p[pi] == t[ti])) {
            ++ti;
            ++pi;
            continue;
        }
        if (starP == std::u32string_view::npos) return false;
        ti = ++starT;
        pi = starP;
    }
}

thread_local std::u32string tlsText;

}  // namespace

bool WildcardMatchText(std::string_view text, std::string_view pattern) {
    std::u32string p;
    FoldInto(pattern, p);
    FoldInto(text, tlsText);
    return MatchFolded(tlsText, p);
}

TNameMask::TNameMask(std::string_view mask) : m_text(mask) {
    m_all = mask == "*.*" || mask == "*";
    FoldInto(mask, m_folded);
}

bool TNameMask::Matches(std::string_view name) const {
    if (m_all) return true;
    FoldInto(name, tlsText);
    return MatchFolded(tlsText, m_folded);
}

}  // namespace corvid
