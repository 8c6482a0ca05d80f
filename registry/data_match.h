#pragma once
// Whether a value's data holds (or, matching the whole string, is) the text a user typed, for every
// type of data, compared in the form a user would type it:
//   REG_SZ, REG_LINK        the string
//   REG_EXPAND_SZ           the string as stored, or expanded ("%SystemRoot%" -> "C:\windows")
//   REG_MULTI_SZ            each of its strings by itself
//   REG_DWORD, REG_QWORD    the number in decimal ("300") or in hex ("0x12c", "0x0000012c")
//   anything else           the bytes, typed as hex pairs with or without blanks or commas
//                           ("de ad be ef", "deadbeef", "de,ad")
// Letter case is ignored (every letter folded) unless asked for; it never matters for numbers and
// bytes. An empty text matches nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/reg_values.h"

namespace corvid {

class TRegDataMatch {
  public:
    TRegDataMatch(std::string_view text, bool whole, bool caseSensitive);

    // `expanded`: the value's data expanded (REG_EXPAND_SZ only; empty for other types).
    bool Matches(const TRegValue& value, std::string_view expanded);
    // Whether a string holds the text (or is it), by the text rules.
    bool MatchesText(std::string_view text);

  private:
    bool MatchesNumber(std::uint64_t number, std::uint32_t type);

    std::string m_text;    // as typed
    std::string m_folded;  // folded, unless letter case counts
    bool m_whole;
    bool m_caseSensitive;
    std::optional<std::uint64_t> m_number;  // the text read as a number
    std::optional<std::string> m_bytes;     // the text read as hex bytes
    std::string m_scratch;
};

}  // namespace corvid
