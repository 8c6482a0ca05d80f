#include "registry/key_time.h"

#include "platform/ascii.h"

#include <cstdio>

#include "platform/registry/reg_file.h"

namespace corvid {
namespace {

bool Digits(std::string_view text, int& value) {
    if (text.empty() || text.size() > 9) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

}  // namespace

const TMonthNames& EnglishMonthNames() {
    static const TMonthNames names = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return names;
}

TDateTime KeyTimeToLocal(std::uint64_t filetime) {
    // A file may hold any time up to the year 58000; the texts have four-digit years and must read
    // back to the time they show, so later times stop at the last second of 9999.
    static const TDateTime kLatest = EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59);
    TDateTime local = FileTimeToLocalDateTime(RegTimeToFileTime(filetime));
    return local > kLatest ? kLatest : local;
}

TDateTime TruncateToSecond(TDateTime value) {
    TDateTimeFields f = DecodeDateTime(value);
    f.Millisecond = 0;
    return EncodeDateTime(f);
}

std::string FormatKeyTime(TDateTime local, const TMonthNames& months) {
    std::string text;
    AppendKeyTime(text, local, months);
    return text;
}

void AppendKeyTime(std::string& out, TDateTime local, const TMonthNames& months) {
    // Every record of a listing gets one: written digit by digit, not through a format string.
    const TDateTimeFields f = DecodeDateTime(local);
    auto two = [](char* at, int v) {
        at[0] = static_cast<char>('0' + v / 10 % 10);
        at[1] = static_cast<char>('0' + v % 10);
    };
    char day[3] = {0, 0, ' '};
    two(day, f.Day);
    char tail[18] = " 0000 00:00:00";
    two(tail + 1, f.Year / 100);
    two(tail + 3, f.Year % 100);
    two(tail + 6, f.Hour);
    two(tail + 9, f.Minute);
    two(tail + 12, f.Second);
    out.append(day, 3);
    out += months[static_cast<std::size_t>(f.Month - 1)];
    out.append(tail, 14);
}

std::optional<TDateTime> ParseKeyTime(std::string_view text, const TMonthNames& months) {
    // From both ends: the day in front, the year and the time behind, the month name (which may
    // hold spaces or dots in some languages) in between.
    if (text.size() < 3 + 1 + 14 || text[2] != ' ') return std::nullopt;
    int day = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (!Digits(text.substr(0, 2), day)) return std::nullopt;
    std::string_view clock = text.substr(text.size() - 8);
    if (clock[2] != ':' || clock[5] != ':' || !Digits(clock.substr(0, 2), hour) ||
        !Digits(clock.substr(3, 2), minute) || !Digits(clock.substr(6, 2), second))
        return std::nullopt;
    std::string_view rest = text.substr(3, text.size() - 3 - 9);  // "MMM yyyy"
    if (text[text.size() - 9] != ' ') return std::nullopt;
    std::size_t space = rest.rfind(' ');
    if (space == std::string_view::npos || !Digits(rest.substr(space + 1), year)) return std::nullopt;
    std::string_view month = rest.substr(0, space);
    for (std::size_t m = 0; m < months.size(); ++m) {
        if (!EqualIgnoringAsciiCase(month, months[m])) continue;
        if (!IsValidDate(year, static_cast<int>(m) + 1, day) || hour > 23 || minute > 59 || second > 59)
            return std::nullopt;
        return EncodeDate(year, static_cast<int>(m) + 1, day) + EncodeTime(hour, minute, second);
    }
    return std::nullopt;
}

}  // namespace corvid
