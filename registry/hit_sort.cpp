/*
 * Sorts result rows by sorting their indices over keys gathered beforehand, then has the list
 * rearrange itself in that order. The hits stay untouched until the whole order is known.
 */
#include "registry/hit_sort.h"

#include <algorithm>
#include <numeric>

namespace corvid {

// Bytes are compared unsigned, so non-ASCII text sorts after ASCII whatever the signedness of
// char. If one text is the start of the other, the shorter comes first.
int CompareIgnoringAsciiCase(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::vector<std::size_t> HitOrder(const TRegHits& hits, int column, bool reversed) {
    // Each hit's sort key is taken once, not at every comparison.
    std::vector<std::size_t> order(hits.Size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (column == 0) {
        std::vector<std::uint64_t> times(hits.Size());
        for (std::size_t i = 0; i < hits.Size(); ++i) times[i] = hits[i].Time;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            // Reversing swaps the comparison instead of the finished order, which would also turn
            // round rows with equal times.
            return reversed ? times[a] < times[b] : times[a] > times[b];
        });
    } else {
        std::vector<std::string_view> texts(hits.Size());
        for (std::size_t i = 0; i < hits.Size(); ++i) {
            const TRegHit hit = hits[i];
            // Every column other than 0 and 1 sorts by the extra text.
            texts[i] = column == 1 ? hit.KeyPath : HitExtra(hit);
        }
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            int r = CompareIgnoringAsciiCase(texts[a], texts[b]);
            return reversed ? r > 0 : r < 0;
        });
    }
    return order;
}

void SortHits(TRegHits& hits, int column, bool reversed) {
    // An order of {2, 0, 1} puts the third hit first.
    hits.Reorder(HitOrder(hits, column, reversed));
}

}  // namespace corvid
