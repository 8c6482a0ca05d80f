/*
 * Checks that CompareAsText orders numbers as their decimal texts would sort, and that
 * DecimalDigits gives the length of that text. The expected answers come from real strings, and
 * every number in the list is compared with every other and with itself.
 */
#include "duplicates/text_order.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace corvid {
namespace {

// string::compare promises only a sign, so it is brought down to -1, 0 or 1. CompareAsText must
// return exactly these values.
int CompareTexts(std::uint64_t a, std::uint64_t b) {
    const int c = std::to_string(a).compare(std::to_string(b));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The numbers compare as their texts do: at every length, across lengths, at the edges of 64 bits.
TEST(TextOrder, NumbersCompareAsTheirDecimalTexts) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    std::vector<std::uint64_t> numbers = {0,
                                          1,
                                          2,
                                          9,
                                          10,
                                          11,
                                          19,
                                          20,
                                          99,
                                          100,
                                          101,
                                          1000,
                                          1234,
                                          12345,
                                          999,
                                          4294967295ULL,
                                          4294967296ULL,
                                          9999999999999999999ULL,
                                          10000000000000000000ULL,
                                          kMax,
                                          kMax - 1,
                                          kMax / 10,
                                          kMax / 10 + 1};
    // Stopping at kMax / 10 keeps p from overflowing: the last round has p = 10^18, and the step
    // after it, 10^19, still fits in 64 bits. That power is in the list above.
    for (std::uint64_t p = 1; p <= kMax / 10; p *= 10) {
        numbers.push_back(p);
        numbers.push_back(p - 1);
        numbers.push_back(p + 1);
        numbers.push_back(p * 2);
    }
    std::mt19937_64 rng(11);
    // The random shift of 0 to 63 bits spreads the numbers over many lengths; unshifted, nearly
    // all would have 19 or 20 digits.
    for (int i = 0; i < 200; ++i) numbers.push_back(rng() >> (rng() % 64));
    for (std::uint64_t a : numbers) {
        EXPECT_EQ(DecimalDigits(a), static_cast<int>(std::to_string(a).size())) << a;
        // ASSERT stops at the first wrong pair, where EXPECT could print a failure for each of
        // almost 90,000.
        for (std::uint64_t b : numbers) ASSERT_EQ(CompareAsText(a, b), CompareTexts(a, b)) << a << " " << b;
    }
    // "10" sorts before "9" because '1' is less than '9', and "1" before "10" because it is its
    // beginning.
    EXPECT_LT(CompareAsText(10, 9), 0);
    EXPECT_LT(CompareAsText(1, 10), 0);
}

}  // namespace
}  // namespace corvid
