#pragma once
// Key times as the result lists show them: the last-write time in local time, by the zone rules
// of the key's own date (a key written in winter shows winter time also in summer), written
// "dd MMM yyyy HH:mm:ss" with the month abbreviations of the user's locale.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_time.h"

namespace corvid {

using TMonthNames = std::array<std::string, 12>;

// "Jan" ... "Dec": the default when no locale's names are given.
const TMonthNames& EnglishMonthNames();

// A FILETIME (UTC) as a local date-time. Never 0 for want of daylight rules: a zone without them
// simply has one offset. Times after 9999 show as its last second.
TDateTime KeyTimeToLocal(std::uint64_t filetime);

// The date-time to its second, as the time text shows it (a period's bounds and a key's time are
// compared so, since the pickers and the texts know no fractions of a second).
TDateTime TruncateToSecond(TDateTime value);

// "14 Dec 2011 13:15:00".
std::string FormatKeyTime(TDateTime local, const TMonthNames& months = EnglishMonthNames());
// The same, appended to `out` (a listing of many records builds no string per time).
void AppendKeyTime(std::string& out, TDateTime local, const TMonthNames& months = EnglishMonthNames());

// The date-time a time text shows (to the second); nothing when the text is not of that form.
// Month names compare ignoring the case of A to Z.
std::optional<TDateTime> ParseKeyTime(std::string_view text, const TMonthNames& months = EnglishMonthNames());

}  // namespace corvid
