#pragma once
// The order CompareText gives the decimal texts of numbers ("10" before "9", "1" before "10"),
// decided on the numbers themselves. Sorting 100,000 rows by their texts cost a third of a second
// in cache misses (one heap block per text); on the numbers it costs a few milliseconds.

#include <array>
#include <cstddef>
#include <cstdint>

namespace corvid {

// 10^0 to 10^19, every power of ten a 64-bit number holds.
inline constexpr std::array<std::uint64_t, 20> kPowersOfTen = [] {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t power = 1;
    for (std::size_t i = 0; i < powers.size(); ++i, power *= 10) powers[i] = power;
    return powers;
}();

// How many digits the decimal text of `n` has (1 for 0).
inline int DecimalDigits(std::uint64_t n) {
    int digits = 1;
    while (digits < 20 && n >= kPowersOfTen[static_cast<std::size_t>(digits)]) ++digits;
    return digits;
}

// -1, 0 or 1 as the decimal texts of `a` and `b` compare.
inline int CompareAsText(std::uint64_t a, std::uint64_t b) {
    const int da = DecimalDigits(a), db = DecimalDigits(b);
    if (da == db) return a < b ? -1 : a > b ? 1 : 0;
    // The longer number's first digits, as many as the shorter one has, decide; when they are the
    // shorter number, its text begins the longer one and comes first.
    if (da < db) return a <= b / kPowersOfTen[static_cast<std::size_t>(db - da)] ? -1 : 1;
    return a / kPowersOfTen[static_cast<std::size_t>(da - db)] < b ? -1 : 1;
}

}  // namespace corvid
