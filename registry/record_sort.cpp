/*
 * Sorts result records by working out an order of indices first and moving the strings afterwards.
 * RecordOrder extracts one sort key per record, a time or a text, and sorts the indices by it;
 * SortRecords then applies that order to the records.
 */
#include "registry/record_sort.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "registry/result_record.h"

namespace corvid {

int CompareIgnoringAsciiCase(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        // Folding to lower case puts '_' (95) before the letters, as 'Z' (90) counts as 122. The
        // bytes are unsigned, so non-ASCII ones sort after ASCII.
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return x < y ? -1 : 1;
    }
    // With equal beginnings the shorter text comes first: "ab" before "ABC".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::vector<std::size_t> RecordOrder(const std::vector<std::string>& records, int column, bool reversed,
                                     const TMonthNames& months) {
    // Each record is cut into its columns (or its time read) once, not at every comparison.
    std::vector<std::size_t> order(records.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (column == 0) {
        // Minus infinity stands in for an unreadable time: such rows end up last normally, first
        // when reversed, and tie with each other.
        std::vector<double> times(records.size());
        for (std::size_t i = 0; i < records.size(); ++i)
            times[i] = ParseKeyTime(SplitRecord(records[i]).Time, months)
                           .value_or(-std::numeric_limits<double>::infinity());
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            // Reversing swaps the comparison instead of flipping the finished list, so ties keep
            // their order both ways.
            return reversed ? times[a] < times[b] : times[a] > times[b];
        });
    } else {
        std::vector<std::string_view> texts(records.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            TRecordColumns c = SplitRecord(records[i]);
            texts[i] = column == 1 ? c.KeyName : c.Extra;
        }
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            int r = CompareIgnoringAsciiCase(texts[a], texts[b]);
            return reversed ? r > 0 : r < 0;
        });
    }
    return order;
}

void SortRecords(std::vector<std::string>& records, int column, bool reversed, const TMonthNames& months) {
    std::vector<std::size_t> order = RecordOrder(records, column, reversed, months);
    std::vector<std::string> sorted;
    sorted.reserve(records.size());
    // Each index must occur once, since a record is moved from when taken.
    for (std::size_t i : order) sorted.push_back(std::move(records[i]));
    records.swap(sorted);
}

}  // namespace corvid
