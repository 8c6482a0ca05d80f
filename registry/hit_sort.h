#pragma once
// The order of a hive's result list after a click on a column header.
//   Time:        the keys' last-write times, newest first; reversed, oldest first.
//   Key Name,
//   third column: the texts compared by character code with A to Z folded, ascending; reversed,
//                 descending.
// Rows that compare equal keep their order.

#include <string_view>
#include <vector>

#include "registry/reg_hits.h"

namespace corvid {

// One sort state for all result lists of the window: a click on the stored column flips the
// reversed flag, a click on another column stores it with the flag off. The state starts at
// column 0, so a first click on Time reverses at once (oldest first).
struct TRegSortState {
    int Column = 0;
    bool Reversed = false;
    void Click(int column) {
        if (column == Column) {
            Reversed = !Reversed;
        } else {
            Column = column;
            Reversed = false;
        }
    }
};

// -1, 0 or 1.
int CompareIgnoringAsciiCase(std::string_view a, std::string_view b);

// The new order: position i takes the hit that stood at order[i].
std::vector<std::size_t> HitOrder(const TRegHits& hits, int column, bool reversed);

void SortHits(TRegHits& hits, int column, bool reversed);

}  // namespace corvid
