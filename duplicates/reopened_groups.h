#pragma once
// The groups of a reopened duplicate list. A saved list keeps no group ids, only each row's Crc and
// Bytes texts: its groups are read from those, once, when the list is loaded.

#include <cstdint>
#include <vector>

#include "results/result_row.h"

namespace corvid {

// One id per row, numbered from 0: a run of rows with equal Crc and Bytes values is one group (a
// group never mixes sizes, so equal Crc values of different sizes are two). A text that holds no
// plain number counts as no value, equal only to another such text's.
std::vector<std::uint32_t> ReopenedListGroups(const TResultRows& rows);

}  // namespace corvid
