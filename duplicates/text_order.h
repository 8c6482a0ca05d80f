#pragma once
// The order CompareText gives the decimal text of a number ("10" before "9"), as a pair of numbers
// compared in turn: each digit plus one in four bits from the top, zeros after the last, so a shorter
// text that begins a longer one comes first. Twenty digits fit; a 64-bit number has at most twenty.
// Sorting 100,000 rows by their texts cost a third of a second in cache misses (one heap block per
// text); by these keys it costs a few milliseconds.

#include <compare>
#include <cstdint>

namespace corvid {

struct TTextOrder {
    std::uint64_t High = 0;
    std::uint64_t Low = 0;
    auto operator<=>(const TTextOrder&) const = default;
};

inline TTextOrder TextOrderOf(std::uint64_t number) {
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>(number % 10);
        number /= 10;
    } while (number != 0);
    TTextOrder key;
    for (int at = 0; n > 0; ++at) {
        const std::uint64_t nibble = static_cast<std::uint64_t>(digits[--n] + 1);
        if (at < 16)
            key.High |= nibble << (60 - 4 * at);
        else
            key.Low |= nibble << (60 - 4 * (at - 16));
    }
    return key;
}

}  // namespace corvid
