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
// `fold` turns a character of the text into the pattern's folded form.
template <class TChar, class TFold>
bool MatchFolded(std::basic_string_view<TChar> t, std::basic_string_view<TChar> p, TFold fold) {
    constexpr auto kNone = std::basic_string_view<TChar>::npos;
    std::size_t ti = 0, pi = 0;
    std::size_t starP = kNone, starT = 0;
    for (;;) {
        if (ti == t.size()) {
            for (; pi < p.size(); ++pi)
                if (p[pi] != TChar('*') && p[pi] != TChar('?')) return false;
            return true;
        }
        if (pi < p.size() && p[pi] == TChar('*')) {
            while (pi < p.size() && (p[pi] == TChar('*') || p[pi] == TChar('?'))) ++pi;
            if (pi == p.size()) return true;
            starP = pi;
            starT = ti;
            continue;
        }
        if (pi < p.size() && (p[pi] == TChar('?') || p[pi] == fold(t[ti]))) {
            ++ti;
            ++pi;
            continue;
        }
        if (starP == kNone) return false;
        ti = ++starT;
        pi = starP;
    }
}

bool IsAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

char32_t Same(char32_t c) {
    return c;
}

thread_local std::u32string tlsText;

}  // namespace

bool WildcardMatchText(std::string_view text, std::string_view pattern) {
    std::u32string p;
    FoldInto(pattern, p);
    FoldInto(text, tlsText);
    return MatchFolded<char32_t>(tlsText, p, Same);
}

TNameMask::TNameMask(std::string_view mask) : m_text(mask) {
    m_all = mask == "*.*" || mask == "*";
    FoldInto(mask, m_folded);
    if (IsAscii(mask)) {
        m_asciiFolded.reserve(mask.size());
        for (char c : mask) m_asciiFolded += FoldAscii(c);
        m_ascii = true;
    }
}

bool TNameMask::Matches(std::string_view name) const {
    if (m_all) return true;
    // Most names and masks are ASCII: matched as bytes, folded on the way, without decoding (a name
    // search of an index runs this a million times).
    if (m_ascii && IsAscii(name)) return MatchFolded<char>(name, m_asciiFolded, FoldAscii);
    FoldInto(name, tlsText);
    return MatchFolded<char32_t>(tlsText, m_folded, Same);
}

}  // namespace corvid
