#include "duplicates/reopened_groups.h"

#include <optional>
#include <utility>

#include "results/sort_keys.h"

namespace corvid {

std::vector<std::uint32_t> ReopenedListGroups(const TResultRows& rows) {
    std::vector<std::uint32_t> groups;
    groups.reserve(rows.size());
    // The Bytes value was read with the row (its Size); the Crc value is needed only here.
    using TKey = std::pair<std::optional<std::uint64_t>, std::int64_t>;
    TKey previous;
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        TKey key{DecimalTextValue(CellText(rows[i], kDupCrc)), rows[i].Size};
        if (i > 0 && key != previous) ++group;
        groups.push_back(group);
        previous = std::move(key);
    }
    return groups;
}

}  // namespace corvid
