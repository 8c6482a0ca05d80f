/*
 * Tests registry data against one search text that is prepared once, in the constructor, as plain
 * text, folded text, a number and a byte string. Matching picks the reading that fits the value's
 * type: string types go through the text comparison, data that reads as a number is compared in
 * its written forms, and the rest is compared as raw bytes. Folding for a case-insensitive
 * comparison reuses one scratch buffer, so an object must not be shared between threads without a
 * lock.
 */
#include "registry/data_match.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/case_fold.h"
#include "platform/registry/reg_text.h"
#include "registry/value_text.h"

namespace corvid {
namespace {

// An empty needle is refused here, although memmem would find it everywhere. Working on sizes, the
// search also passes over zero bytes inside the data.
bool Contains(std::string_view haystack, std::string_view needle) {
    if (needle.empty() || needle.size() > haystack.size()) return false;
    return ::memmem(haystack.data(), haystack.size(), needle.data(), needle.size()) != nullptr;
}

// "300", "0x12c", "0X0000012C".
std::optional<std::uint64_t> ParseNumber(std::string_view text) {
    if (text.empty()) return std::nullopt;
    unsigned base = 10;
    // A bare "0x" is too short to count as hex; it is read as decimal and refused at the "x".
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    std::uint64_t value = 0;
    for (char c : text) {
        const bool digit = base == 16 ? IsRegHexDigit(c) : (c >= '0' && c <= '9');
        if (!digit) return std::nullopt;
        const unsigned d = RegHexValue(c);
        // Tests before multiplying that value * base + d still fits in 64 bits, so a number that
        // is too long is refused instead of wrapping to a small one.
        if (value > (UINT64_MAX - d) / base) return std::nullopt;
        value = value * base + d;
    }
    return value;
}

// "de ad be ef", "deadbeef", "de,ad": an even count of hex digits.
std::optional<std::string> ParseBytes(std::string_view text) {
    // Blanks and commas are dropped before pairing, so they may stand anywhere: "d ea d" gives the
    // bytes DE AD.
    std::string digits;
    for (char c : text) {
        if (c == ' ' || c == ',' || c == '\t') continue;
        if (!IsRegHexDigit(c)) return std::nullopt;
        digits += c;
    }
    if (digits.empty() || digits.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2)
        bytes += static_cast<char>(RegHexValue(digits[i]) * 16 + RegHexValue(digits[i + 1]));
    return bytes;
}

}  // namespace

// The readings do not exclude each other: "10" is kept both as the number ten and as the single
// byte 0x10, and the value's type decides which one is used.
TRegDataMatch::TRegDataMatch(std::string_view text, bool whole, bool caseSensitive)
    : m_text(text),
      m_folded(caseSensitive ? std::string(text) : CaseFold(text)),
      m_whole(whole),
      m_caseSensitive(caseSensitive),
      m_number(ParseNumber(text)),
      m_bytes(ParseBytes(text)) {}

bool TRegDataMatch::MatchesText(std::string_view text) {
    if (m_text.empty()) return false;
    if (m_caseSensitive) return m_whole ? text == m_text : Contains(text, m_text);
    m_scratch.clear();
    AppendCaseFolded(m_scratch, text);
    return m_whole ? m_scratch == m_folded : Contains(m_scratch, m_folded);
}

bool TRegDataMatch::MatchesNumber(std::uint64_t number, std::uint32_t type) {
    // Comparing by value accepts spellings that none of the forms below has, such as "0x012c" for
    // 300.
    if (m_whole && m_number) return *m_number == number;
    char forms[3][32];
    std::snprintf(forms[0], sizeof forms[0], "%" PRIu64, number);
    std::snprintf(forms[1], sizeof forms[1], "0x%" PRIx64, number);
    // The zero-padded form lets a partial text like "0012c" find the DWORD 300, which "0x12c"
    // alone would not.
    std::snprintf(forms[2], sizeof forms[2], type == kRegQword ? "0x%016" PRIx64 : "0x%08" PRIx64, number);
    // Hex digits and "x" are ASCII: lowering the text is all the folding they need.
    std::string lowered = m_text;
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    for (const char* form : forms)
        if (m_whole ? lowered == form : Contains(form, lowered)) return true;
    return false;
}

bool TRegDataMatch::Matches(const TRegValue& value, std::string_view expanded) {
    if (m_text.empty()) return false;
    switch (value.Type) {
        case kRegSz:
            return MatchesText(value.Data);
        case kRegExpandSz:
            // The expanded text is searched only when it differs from the stored one, which has
            // already failed to match.
            return MatchesText(value.Data) ||
                   (!expanded.empty() && expanded != value.Data && MatchesText(expanded));
        case kRegMultiSz:
            for (const std::string& s : MultiStrings(value.Data))
                if (MatchesText(s)) return true;
            return false;
        case kRegLink: {
            std::string text;
            AppendUtf16LeText(value.Data, text);
            return MatchesText(text);
        }
        default:
            break;
    }
    // Data without a numeric reading falls through to the byte comparison.
    if (const std::optional<std::uint64_t> n = ValueNumber(value.Type, value.Data))
        return MatchesNumber(*n, value.Type);
    if (!m_bytes) return false;
    return m_whole ? value.Data == *m_bytes : Contains(value.Data, *m_bytes);
}

}  // namespace corvid
