#pragma once
// The order of a hive's result list after a click on a column header.
//   Time:        the times the texts show, newest first; reversed, oldest first.
//   Key Name,
//   third column: the texts compared by character code with A to Z folded, ascending; reversed,
//                 descending.
// Rows that compare equal keep their order. A Time text that cannot be read counts as the
// oldest time.

#include <string>
#include <vector>

#include "registry/key_time.h"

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

// The new order: position i takes the record that stood at order[i].
std::vector<std::size_t> RecordOrder(const std::vector<std::string>& records, int column, bool reversed,
                                     const TMonthNames& months = EnglishMonthNames());

void SortRecords(std::vector<std::string>& records, int column, bool reversed,
                 const TMonthNames& months = EnglishMonthNames());

}  // namespace corvid
