#pragma once
// The order CompareText gives the decimal texts of numbers ("10" before "9", "1" before "10"),
// decided on the numbers themselves. Sorting 100,000 rows by their texts cost a third of a second
// in cache misses (one heap block per text); on the numbers it costs a few milliseconds.

#include <cstdint>

namespace corvid {

// 10 to the power `n`; up to 19, the largest power a 64-bit number holds.
constexpr std::uint64_t PowerOfTen(int n) {
    std::uint64_t power = 1;
    for (; n > 0; --n) power *= 10;
    return power;
}

// How many digits the decimal text of `n` has (1 for 0).
constexpr int DecimalDigits(std::uint64_t n) {
    int digits = 1;
    for (; n >= 10; n /= 10) ++digits;
    return digits;
}

// -1, 0 or 1 as the decimal texts of `a` and `b` compare.
constexpr int CompareAsText(std::uint64_t a, std::uint64_t b) {
    const int da = DecimalDigits(a), db = DecimalDigits(b);
    if (da == db) return a < b ? -1 : a > b ? 1 : 0;
    // The longer number's first digits, as many as the shorter one has, decide; when they are the
    // shorter number, its text begins the longer one and comes first.
    if (da < db) return a <= b / PowerOfTen(db - da) ? -1 : 1;
    return a / PowerOfTen(da - db) < b ? -1 : 1;
}

}  // namespace corvid
