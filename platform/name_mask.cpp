#include "platform/name_mask.h"

#include <cstdint>
#include <cstring>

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
            out += static_cast<char32_t>(kRawByteBase + c);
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

// Eight bytes at a time: an index search asks this of every name it holds.
bool IsAscii(std::string_view text) {
    std::size_t i = 0;
    std::uint64_t high = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        high |= word;
    }
    for (; i < text.size(); ++i) high |= static_cast<unsigned char>(text[i]);
    return (high & 0x8080808080808080ull) == 0;
}

char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

char32_t Same(char32_t c) {
    return c;
}

// Whether `text` at `at` holds `piece` (folded ASCII), the text folded on the way.
bool HoldsAt(std::string_view text, std::size_t at, std::string_view piece) {
    for (std::size_t i = 0; i < piece.size(); ++i)
        if (FoldAscii(text[at + i]) != piece[i]) return false;
    return true;
}

// Where `piece` first lies in text[from, end), or npos.
std::size_t FindFolded(std::string_view text, std::size_t from, std::size_t end, std::string_view piece) {
    if (piece.size() > end - from) return std::string_view::npos;
    for (std::size_t at = from; at + piece.size() <= end; ++at)
        if (HoldsAt(text, at, piece)) return at;
    return std::string_view::npos;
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
        // Without "?", a mask is pieces of text between stars: the first begins the name, the last ends it,
        // the others are found from left to right (the leftmost place leaves the most room for the rest).
        m_pieces.clear();
        if (m_asciiFolded.find('?') == std::string::npos) {
            std::size_t from = 0;
            for (std::size_t star; (star = m_asciiFolded.find('*', from)) != std::string::npos;
                 from = star + 1)
                m_pieces.push_back(m_asciiFolded.substr(from, star - from));
            m_pieces.push_back(m_asciiFolded.substr(from));
            m_starsOnly = true;
        }
    }
}

bool TNameMask::MatchesPieces(std::string_view name) const {
    if (m_pieces.size() == 1) return name.size() == m_pieces[0].size() && HoldsAt(name, 0, m_pieces[0]);
    const std::string& first = m_pieces.front();
    const std::string& last = m_pieces.back();
    if (name.size() < first.size() + last.size()) return false;
    if (!HoldsAt(name, 0, first) || !HoldsAt(name, name.size() - last.size(), last)) return false;
    std::size_t at = first.size();
    const std::size_t end = name.size() - last.size();
    for (std::size_t k = 1; k + 1 < m_pieces.size(); ++k) {
        if (m_pieces[k].empty()) continue;
        const std::size_t found = FindFolded(name, at, end, m_pieces[k]);
        if (found == std::string_view::npos) return false;
        at = found + m_pieces[k].size();
    }
    return true;
}

bool TNameMask::Matches(std::string_view name) const {
    if (m_all) return true;
    // Most names and masks are ASCII: matched as bytes, folded on the way, without decoding (a name
    // search of an index runs this a million times).
    if (m_ascii && IsAscii(name)) {
        if (m_starsOnly) return MatchesPieces(name);
        return MatchFolded<char>(name, m_asciiFolded, FoldAscii);
    }
    FoldInto(name, tlsText);
    return MatchFolded<char32_t>(tlsText, m_folded, Same);
}

}  // namespace corvid
