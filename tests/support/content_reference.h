/*
 * Decides by brute force whether a text holds a phrase, in UTF-16 of either byte order or in one
 * of two byte-wise forms. Both branches compare through a fold table at successive start positions
 * and, for whole words, then test the neighbouring characters as delimiters. The first accepted
 * position ends the search, and csoNegate inverts the answer last.
 */
#pragma once
// What a content scan must answer, by the definition, written as plainly as possible: every start
// position of the whole text is tried. Slow, and meant to be: the scanner is checked against it.

#include <string>
#include <string_view>

#include "engine/content_options.h"
#include "platform/code_page.h"
#include "platform/utf8.h"

namespace corvid::test {

enum class TReferenceForm { Ansi, Utf8, Utf16Le, Utf16Be };

// `text` is the file's bytes after the byte-order mark.
inline bool ReferenceFound(TReferenceForm form, std::string_view text, const TStringVariants& phrase,
                           TContentSearchOptions options) {
    const TCodePageTables& t = CodePage();
    const bool caseSensitive = options & csoCaseSensitive;
    const bool wholeWord = options & csoWholeWord;
    bool found = false;
    if (form == TReferenceForm::Utf16Le || form == TReferenceForm::Utf16Be) {
        std::u16string units;
        // An odd last byte forms no unit and is dropped.
        for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
            const auto a = static_cast<unsigned char>(text[i]);
            const auto b = static_cast<unsigned char>(text[i + 1]);
            // The bytes 41 00 give 0x0041 in little-endian order and 0x4100 in big-endian order.
            units += static_cast<char16_t>(form == TReferenceForm::Utf16Le ? a | (b << 8) : (a << 8) | b);
        }
        const std::u16string& p = phrase.WideText;
        // An empty phrase counts as found, so the answer is true unless negated.
        if (p.empty()) return (options & csoNegate) == 0;
        const auto& fold = caseSensitive ? t.Same16 : t.Fold16;
        // Adding on the left avoids an unsigned subtraction that would wrap when the phrase is
        // longer than the text.
        for (std::size_t s = 0; !found && s + p.size() <= units.size(); ++s) {
            bool same = true;
            for (std::size_t k = 0; same && k < p.size(); ++k) same = fold[units[s + k]] == fold[p[k]];
            if (!same) continue;
            // Unit 0 stands in for the missing neighbour at either end of the text, so Delim16[0]
            // decides whether a word may touch the edge.
            const char16_t prev = s == 0 ? 0 : units[s - 1];
            const char16_t next = s + p.size() == units.size() ? 0 : units[s + p.size()];
            found = !wholeWord || (t.Delim16[prev] && t.Delim16[next]);
        }
    } else {
        const bool utf8 = form == TReferenceForm::Utf8;
        const std::string& p = utf8 ? phrase.Utf8Text : phrase.AnsiText;
        if (p.empty()) return (options & csoNegate) == 0;
        const auto& fold = caseSensitive ? t.Same8 : t.Fold8;
        auto byte = [](char c) { return static_cast<unsigned char>(c); };
        auto continuation = [&](char c) { return (byte(c) & 0xC0) == 0x80; };
        auto charIsDelimiter = [&](std::size_t at, std::size_t size) {
            char32_t cp = 0;
            // Bytes that do not decode count as a delimiter, and so does a character above 0xFFFF,
            // which is tested before it could index Delim16.
            return DecodeUtf8Char(text.data() + at, size, cp) == 0 || cp > 0xFFFF || t.Delim16[cp];
        };
        for (std::size_t s = 0; !found && s + p.size() <= text.size(); ++s) {
            bool same = true;
            for (std::size_t k = 0; same && k < p.size(); ++k)
                same = fold[byte(text[s + k])] == fold[byte(p[k])];
            // In UTF-8 a match must not begin in the middle of a character.
            if (!same || (utf8 && continuation(text[s]))) continue;
            if (!wholeWord) {
                found = true;
                continue;
            }
            const std::size_t e = s + p.size();
            if (utf8) {
                // Steps back to the start of the previous character. With C3 A9 before s = 2, lead
                // stops at 1, so two bytes are decoded from offset 0.
                std::size_t lead = s;
                while (lead > 0 && continuation(text[lead - 1])) --lead;
                const bool prevDelim = lead == 0 || charIsDelimiter(lead - 1, s - lead + 1);
                const bool nextDelim = e == text.size() || charIsDelimiter(e, text.size() - e);
                found = prevDelim && nextDelim;
            } else {
                found = t.Delim8[s == 0 ? 0 : byte(text[s - 1])] &&
                        t.Delim8[e == text.size() ? 0 : byte(text[e])];
            }
        }
    }
    return found != ((options & csoNegate) != 0);
}

}  // namespace corvid::test
