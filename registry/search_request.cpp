/*
 * Turns the search box and its options into what a walk compares. A request is checked by
 * RefusalMessage and mapped to a test by ChooseRun, while the text functions cut and rewrite the
 * typed text, relying on the platform's hive names. TRegLiveOptions carries edits into a running
 * walk: setters change the values under a mutex and raise a counter, which the walk can poll
 * without locking and call Get only when it has moved.
 */
#include "registry/search_request.h"

#include <cmath>

#include "platform/registry/registry.h"

namespace corvid {
namespace {

char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// Taken as unsigned so that bytes from 0x80 up, as in UTF-8 letters, lie above the ranges and stay
// part of a word. Digits stay too, but the underscore (0x5F) is a delimiter.
bool IsWordDelimiter(unsigned char c) {
    return (c >= 0x01 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x5F) ||
           (c >= 0x7B && c <= 0x7E);
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
    return s;
}

}  // namespace

const char* const kRegMessageTitle = "Corvid";
const char* const kNoValueMessage = "There is no Value to Search for. Please enter some search terms!";
const char* const kNoDataMessage = "There is no Data to Search for. Please enter some search terms !";
const char* const kFinishedTitle = "Corvid Seek";
const char* const kFinishedMessage = "Finished searching through the registry.";

TRegRun ChooseRun(const TRegSearchRequest& r) {
    switch (r.Mode) {
        case TRegSearchMode::ValueName:
            return TRegRun::ValueNames;
        case TRegSearchMode::StringData:
            return TRegRun::StringData;
        case TRegSearchMode::KeyName:
            break;
    }
    // Only key mode gets here, so the delimiter and period flags have no effect on the other two
    // modes.
    if (r.UseDelimiter) return r.UsePeriod ? TRegRun::KeyNameTermsInPeriod : TRegRun::KeyNameTerms;
    return r.UsePeriod ? TRegRun::KeyNamesInPeriod : TRegRun::KeyNames;
}

std::optional<std::string> RefusalMessage(const TRegSearchRequest& r) {
    if (!r.Text.empty()) return std::nullopt;
    if (r.Mode == TRegSearchMode::ValueName) return std::string(kNoValueMessage);
    if (r.Mode == TRegSearchMode::StringData) return std::string(kNoDataMessage);
    return std::nullopt;
}

// With date 45000.75 and time 1.25 the result is 45000 + 0.25 = 45000.25: the date picker's own
// time and the time picker's own date are both dropped.
TDateTime PeriodBound(TDateTime date, TDateTime timeOfDay) {
    return std::floor(date) + (timeOfDay - std::floor(timeOfDay));
}

std::string RootNameReduction(std::string_view text) {
    // Without a backslash find gives npos and substr takes the whole text, so a bare "HKLM" is
    // reduced to an empty string. "HKLM\Software\Foo" gives "Foo", and "Software\Foo" is returned
    // whole.
    if (!ParseHiveName(text.substr(0, text.find('\\')))) return std::string(text);
    const std::size_t last = text.rfind('\\');
    return last == std::string_view::npos ? std::string() : std::string(text.substr(last + 1));
}

std::optional<std::string> TextFromHiveRoot(std::string_view text) {
    const std::size_t slash = text.find('\\');
    const std::optional<THive> hive = ParseHiveName(text.substr(0, slash));
    if (!hive) return std::nullopt;
    std::string rooted(HiveName(*hive));
    // The tail keeps its leading backslash and its case; a bare hive name gets no backslash.
    if (slash != std::string_view::npos) rooted += text.substr(slash);
    return rooted;
}

std::vector<std::string> SearchTerms(std::string_view text) {
    std::vector<std::string> terms;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t j = text.find(';', i);
        if (j == std::string_view::npos) j = text.size();
        // "a;; b ;" gives "a" and "b": the second ";" is found at i itself, so j == i and nothing
        // is added. The test comes before trimming, which is why "; ;" still yields one empty
        // term.
        if (j > i) terms.emplace_back(TrimBlanks(text.substr(i, j - i)));
        i = j + 1;
    }
    return terms;
}

bool BeginsWithHiveName(std::string_view term) {
    auto beginsWith = [term](std::string_view name) {
        if (term.size() < name.size()) return false;
        for (std::size_t i = 0; i < name.size(); ++i)
            if (AsciiUpper(term[i]) != name[i]) return false;
        return true;
    };
    // A long name matches as a plain prefix, so "HKEY_USERSX" passes, while a short one must end
    // the term or meet a backslash: "HKLM\X" passes, "HKLMX" does not. Only the term is
    // upper-cased, so the names must already be in capitals.
    for (int h = 0; h < kHiveCount; ++h) {
        if (beginsWith(HiveName(static_cast<THive>(h)))) return true;
        const std::string_view shortName = HiveShortName(static_cast<THive>(h));
        if (beginsWith(shortName) && (term.size() == shortName.size() || term[shortName.size()] == '\\'))
            return true;
    }
    return false;
}

// "HKEY_LOCAL_MACHINE\" gives "MACHINE", since underscores delimit too; a term of delimiters alone
// gives an empty view. The result points into the caller's text and must not outlive it.
std::string_view LastWord(std::string_view term) {
    while (!term.empty() && IsWordDelimiter(static_cast<unsigned char>(term.back()))) term.remove_suffix(1);
    std::size_t start = term.size();
    while (start > 0 && !IsWordDelimiter(static_cast<unsigned char>(term[start - 1]))) --start;
    return term.substr(start);
}

void TRegLiveOptions::Set(std::string text, bool matchWholeString, bool caseSensitive) {
    std::lock_guard lock(m_mutex);
    m_values = {std::move(text), matchWholeString, caseSensitive};
    // Raised after the values change and while the lock is held. A reader that loads the count
    // before calling Get can at worst take the same values twice; in the other order it could miss
    // a change.
    m_generation.fetch_add(1, std::memory_order_acq_rel);
}

void TRegLiveOptions::SetText(std::string text) {
    std::lock_guard lock(m_mutex);
    m_values.Text = std::move(text);
    m_generation.fetch_add(1, std::memory_order_acq_rel);
}

void TRegLiveOptions::SetMatchWholeString(bool on) {
    std::lock_guard lock(m_mutex);
    m_values.MatchWholeString = on;
    m_generation.fetch_add(1, std::memory_order_acq_rel);
}

void TRegLiveOptions::SetCaseSensitive(bool on) {
    std::lock_guard lock(m_mutex);
    m_values.CaseSensitive = on;
    m_generation.fetch_add(1, std::memory_order_acq_rel);
}

TRegLiveOptions::TValues TRegLiveOptions::Get() const {
    std::lock_guard lock(m_mutex);
    return m_values;
}

}  // namespace corvid
