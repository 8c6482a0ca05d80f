#pragma once
// Date-times are doubles: whole days since 1899-12-30, the fraction being the time of day.

#include <cstdint>

namespace corvid {

using TDateTime = double;

// A file time as the kernel gives it: UTC seconds and nanoseconds since 1970.
struct TFileTime {
    std::int64_t Sec = 0;
    std::uint32_t Nsec = 0;
};

struct TDateTimeFields {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};

// Local time with the zone rules of the file time's own date (summer time included).
TDateTime FileTimeToLocalDateTime(TFileTime t);
// Call after changing TZ and calling tzset(): offsets remembered since are not used again. (The zone's
// globals cannot be read to notice it: tzset on another thread, as Qt calls it, writes them without
// a lock we could take.)
void NoteTimeZoneChange();

TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond = 0);
TDateTime EncodeDateTime(const TDateTimeFields& f);
TDateTimeFields DecodeDateTime(TDateTime value);
bool IsValidDate(int year, int month, int day);

}  // namespace corvid
