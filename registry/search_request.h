#pragma once
// What a registry search looks for, and the text rules that turn the search box into what is
// compared: the root-name reduction, the search terms of "Use Delimiter (;)" and a term's last word.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_time.h"

namespace corvid {

enum class TRegSearchMode { KeyName, ValueName, StringData };

struct TRegSearchRequest {
    TRegSearchMode Mode = TRegSearchMode::KeyName;
    std::string Text;
    bool UseDelimiter = false;  // key-name mode only
    bool MatchWholeString = false;
    bool CaseSensitive = false;
    bool UsePeriod = false;  // key-name mode only
    TDateTime PeriodStart = 0;
    TDateTime PeriodEnd = 0;
};

// The six runs: the walk is the same, the test applied to each subkey differs.
enum class TRegRun {
    KeyNames,              // key mode
    KeyNamesInPeriod,      // key mode, period
    KeyNameTerms,          // key mode, delimiter
    KeyNameTermsInPeriod,  // key mode, delimiter and period
    ValueNames,            // value-name mode
    StringData,            // data mode
};
TRegRun ChooseRun(const TRegSearchRequest& request);

// Texts of the page.
extern const char* const kRegMessageTitle;  // "Corvid"
extern const char* const kNoValueMessage;   // value-name search with an empty box
extern const char* const kNoDataMessage;    // data search with an empty box
extern const char* const kFinishedTitle;    // "Corvid Seek"
extern const char* const kFinishedMessage;  // the finish notice

// The refusal of a value-name or data search with an empty box; nothing for a search that may run
// (a key-name search never is refused: an empty box lists every key).
std::optional<std::string> RefusalMessage(const TRegSearchRequest& request);

// The date part of `date` plus the time-of-day part of `timeOfDay` (a period bound from its date
// and time pickers).
TDateTime PeriodBound(TDateTime date, TDateTime timeOfDay);

// The text before its first backslash, in upper case; when that is a hive's name (long or short), the
// text after the last backslash (empty without one), else the text unchanged.
std::string RootNameReduction(std::string_view text);

// When the text before the first backslash is a hive's name (long or short, any case): the text with
// that name in its long form ("hklm\software" -> "HKEY_LOCAL_MACHINE\software"), which a key
// search matches from the root. Nothing for any other text: that is matched below the root, so the
// hive's own name never matches it.
std::optional<std::string> TextFromHiveRoot(std::string_view text);

// The text cut at every ";" (runs of ";" and ";" at the ends make no piece), each piece trimmed
// of spaces and control characters. A piece of blanks stays, as an empty term that never matches.
std::vector<std::string> SearchTerms(std::string_view text);

// True when the term begins with a hive's long name, or is a short one or begins with it and a
// backslash (ignoring case).
bool BeginsWithHiveName(std::string_view term);

// The last word of a term: trailing word delimiters dropped, then the characters after the last
// delimiter left. Delimiters: 0x01-0x2F, 0x3A-0x40, 0x5B-0x5F, 0x7B-0x7E.
std::string_view LastWord(std::string_view term);

// The options a page may change while a run goes on: the search box (editable during a value-name
// run) and the "Match Whole String" and "Case Sensitive" boxes. Set from any thread; the walk
// takes the new values at the next subkey it examines.
class TRegLiveOptions {
  public:
    void Set(std::string text, bool matchWholeString, bool caseSensitive);
    void SetText(std::string text);
    void SetMatchWholeString(bool on);
    void SetCaseSensitive(bool on);

    struct TValues {
        std::string Text;
        bool MatchWholeString = false;
        bool CaseSensitive = false;
    };
    TValues Get() const;
    // Changes so far; the walk compares it with the count it last took.
    std::uint64_t Generation() const { return m_generation.load(std::memory_order_acquire); }

  private:
    mutable std::mutex m_mutex;
    TValues m_values;
    std::atomic<std::uint64_t> m_generation{0};
};

}  // namespace corvid
