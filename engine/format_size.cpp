/*
 * Turns byte counts into short text with the separators of a TNumberFormat. Sizes below 1,024 stay
 * whole bytes; larger ones are scaled to a unit and rounded to tenths, and both paths group their
 * whole part by thousands.
 */
#include "engine/format_size.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace corvid {
namespace {

std::string Group(std::uint64_t whole, const std::string& separator) {
    std::string digits = std::to_string(whole);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in wherever a multiple of three digits is left: "1234567" is cut at i =
        // 1 and i = 4, giving "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return out;
}

}  // namespace

TNumberFormat TNumberFormat::Current() {
    TNumberFormat f;
    if (const lconv* lc = std::localeconv()) {
        // The "C" locale has no thousands separator; the list still wants one.
        if (lc->thousands_sep && *lc->thousands_sep) f.ThousandSeparator = lc->thousands_sep;
        if (lc->decimal_point && *lc->decimal_point) f.DecimalSeparator = lc->decimal_point;
    }
    return f;
}

std::string FormatFileSize(std::int64_t size, const TNumberFormat& format) {
    constexpr std::int64_t kKB = 1024, kMB = kKB * 1024, kGB = kMB * 1024;
    if (size < kKB) {
        std::string sign = size < 0 ? "-" : "";
        // Negating in unsigned arithmetic keeps the smallest int64 value from overflowing.
        std::uint64_t magnitude =
            size < 0 ? 0 - static_cast<std::uint64_t>(size) : static_cast<std::uint64_t>(size);
        return sign + Group(magnitude, format.ThousandSeparator) + " Bytes";
    }
    const char* unit = size < kMB ? " KB" : size < kGB ? " MB" : " GB";
    double divisor = static_cast<double>(size < kMB ? kKB : size < kGB ? kMB : kGB);
    // Rounding once to whole tenths lets a carry reach the whole part: 2,040 bytes are 19.92
    // tenths of a KB, rounded to 20 and shown as "2.0 KB".
    auto tenths = static_cast<std::uint64_t>(std::llround(static_cast<double>(size) / divisor * 10.0));
    return Group(tenths / 10, format.ThousandSeparator) + format.DecimalSeparator +
           std::to_string(tenths % 10) + unit;
}

}  // namespace corvid
