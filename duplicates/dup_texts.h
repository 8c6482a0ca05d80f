#pragma once
// The duplicate page's own texts and its gauge, made from values.

#include <QString>
#include <cstddef>
#include <cstdint>

namespace corvid {

// The page's result line: "Found 4 Identical Files", or after a cancel
// "Cancelled by User, so far  Found 2 Identical Files". The count is of rows, not groups.
QString DupResultLine(std::size_t rows, bool cancelled);

// The gauge during the checksum stage: index / count * 100 rounded to the nearest, halves to even.
int ComparingGauge(std::size_t index, std::size_t count);

// The overlay caption while a file of `bytes` bytes is compared, by the last digit of its size:
// "Comparing Files" and up to three dots.
QString ComparingCaption(std::uint64_t bytes);

}  // namespace corvid
