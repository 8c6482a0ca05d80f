/*
 * Folds letters to lower case and tells word characters from delimiters, through one libc locale
 * object shared by the whole file. The per-character functions take any code point; the table
 * builder runs the 16-bit ones over them once, so that later lookups need no locale call. FoldCase
 * goes the longer way, decoding, folding and encoding one character at a time.
 */
#include "platform/code_page.h"

#include "platform/utf8.h"

#include <locale.h>
#include <clocale>
#include <cwctype>
#include <memory>

namespace corvid {
namespace {

// The classification must not depend on the user's LC_CTYPE (a "C" locale would know no letters
// beyond ASCII), so it uses a locale object of its own. C.UTF-8 ships with every Debian libc.
locale_t UnicodeLocale() {
    // Set once, even when several threads arrive together. It stays null when libc knows neither
    // spelling of the name, so callers test it before use.
    static locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (!l) l = newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(nullptr));
        return l;
    }();
    return loc;
}

std::unique_ptr<TCodePageTables> BuildTables() {
    // On the heap because the 16-bit tables alone take 65536 × (2 + 2 + 1) = 327,680 bytes.
    auto t = std::make_unique<TCodePageTables>();
    for (int b = 0; b < 256; ++b) {
        t->Same8[b] = static_cast<std::uint8_t>(b);
        t->Fold8[b] = static_cast<std::uint8_t>((b >= 'A' && b <= 'Z') ? b + 32 : b);
        bool alnum = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9');
        t->Delim8[b] = b < 0x80 && !alnum;
    }
    for (std::uint32_t u = 0; u < 65536; ++u) {
        t->Same16[u] = static_cast<std::uint16_t>(u);
        bool surrogate = u >= 0xD800 && u <= 0xDFFF;
        char32_t folded = surrogate ? u : FoldChar(u);
        // A lower case that does not fit in 16 bits would be cut to another character, so such a
        // letter stands for itself.
        t->Fold16[u] = folded < 0x10000 ? static_cast<std::uint16_t>(folded) : static_cast<std::uint16_t>(u);
        // Either half of a surrogate pair is a delimiter, decided without asking the locale.
        t->Delim16[u] = surrogate || IsDelimiterChar(u);
    }
    return t;
}

}  // namespace

char32_t FoldChar(char32_t cp) {
    if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    locale_t loc = UnicodeLocale();
    if (!loc) return cp;
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), loc));
}

bool IsDelimiterChar(char32_t cp) {
    if (cp < 0x80) {
        return !((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9'));
    }
    locale_t loc = UnicodeLocale();
    // Without a locale everything beyond ASCII belongs to a word, as the bytes from 0x80 up do in
    // Delim8.
    if (!loc) return false;
    return !iswalnum_l(static_cast<wint_t>(cp), loc);
}

std::string FoldCase(std::string_view text) {
    std::string out;
    // Only a first guess at the size: "Ⱥ" (U+023A, two bytes) folds to U+2C65, which takes three.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t cp = 0;
        std::size_t n = DecodeUtf8Char(text.data() + i, text.size() - i, cp);
        if (n == 0) {
            out += text[i++];  // not UTF-8: kept as it is
            continue;
        }
        AppendUtf8(out, FoldChar(cp));
        i += n;
    }
    return out;
}

const TCodePageTables& CodePage() {
    static const std::unique_ptr<TCodePageTables> tables = BuildTables();
    return *tables;
}

}  // namespace corvid
