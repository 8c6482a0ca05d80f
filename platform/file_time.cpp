#include "platform/file_time.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <ctime>

namespace corvid {
namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

constexpr std::int64_t kEpochOffsetDays = 25569;  // 1899-12-30 to 1970-01-01

}  // namespace

bool IsValidDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + ((month == 2 && leap) ? 1 : 0);
}

TDateTime EncodeDate(int year, int month, int day) {
    return static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                               kEpochOffsetDays);
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
    return (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + millisecond) / 86400000.0;
}

TDateTime EncodeDateTime(const TDateTimeFields& f) {
    return EncodeDate(f.Year, f.Month, f.Day) + EncodeTime(f.Hour, f.Minute, f.Second, f.Millisecond);
}

TDateTimeFields DecodeDateTime(TDateTime value) {
    TDateTimeFields f;
    // Round to the millisecond first so 0.9999999 of a day never shows as 23:59:59.999 of the wrong day.
    auto ms = static_cast<std::int64_t>(std::llround(value * 86400000.0));
    std::int64_t days = ms / 86400000;
    std::int64_t rest = ms % 86400000;
    if (rest < 0) {
        rest += 86400000;
        --days;
    }
    CivilFromDays(days - kEpochOffsetDays, f.Year, f.Month, f.Day);
    f.Hour = static_cast<int>(rest / 3600000);
    f.Minute = static_cast<int>(rest / 60000 % 60);
    f.Second = static_cast<int>(rest / 1000 % 60);
    f.Millisecond = static_cast<int>(rest % 1000);
    return f;
}

namespace {

// localtime_r takes a lock and walks the zone's rules for every call, a fifth of a large search's
// time. A zone changes its offset at most once in a quarter hour, so when both ends of a quarter
// hour share an offset, every second in it does; such quarters are remembered per thread.
struct OffsetCache {
    std::int64_t Quarter = INT64_MIN;
    long Offset = 0;
    unsigned Zone = 0;  // g_zoneChanges when the offset was taken
};
thread_local OffsetCache t_offset;
std::atomic<unsigned> g_zoneChanges{0};

bool OffsetAt(time_t secs, long& offset) {
    struct tm local {};
    if (!localtime_r(&secs, &local)) return false;
    offset = local.tm_gmtoff;
    return true;
}

}  // namespace

void NoteTimeZoneChange() {
    g_zoneChanges.fetch_add(1, std::memory_order_relaxed);
}

TDateTime FileTimeToLocalDateTime(TFileTime t) {
    const std::int64_t quarter = t.Sec >= 0 ? t.Sec / 900 : (t.Sec - 899) / 900;
    const unsigned zone = g_zoneChanges.load(std::memory_order_relaxed);
    if (t_offset.Zone != zone) t_offset = OffsetCache{.Zone = zone};
    if (quarter != t_offset.Quarter) {
        long first = 0, last = 0;
        const auto start = static_cast<time_t>(quarter * 900);
        if (OffsetAt(start, first) && OffsetAt(start + 899, last) && first == last) {
            t_offset.Quarter = quarter;
            t_offset.Offset = first;
        } else {
            t_offset.Quarter = INT64_MIN;
        }
    }
    if (t_offset.Quarter == quarter) {
        // gmtime_r would take the zone lock again: the calendar arithmetic is done here.
        const std::int64_t local = t.Sec + t_offset.Offset;
        std::int64_t days = local / 86400, rest = local % 86400;
        if (rest < 0) {
            rest += 86400;
            --days;
        }
        return static_cast<double>(days + kEpochOffsetDays) +
               (static_cast<double>(rest) * 1000.0 + static_cast<double>(t.Nsec / 1000000)) / 86400000.0;
    }
    struct tm local {};
    {
        time_t secs = static_cast<time_t>(t.Sec);
        if (!localtime_r(&secs, &local)) return 0;
    }
    TDateTimeFields f;
    f.Year = local.tm_year + 1900;
    f.Month = local.tm_mon + 1;
    f.Day = local.tm_mday;
    f.Hour = local.tm_hour;
    f.Minute = local.tm_min;
    f.Second = local.tm_sec > 59 ? 59 : local.tm_sec;
    f.Millisecond = static_cast<int>(t.Nsec / 1000000);
    return EncodeDateTime(f);
}

}  // namespace corvid
