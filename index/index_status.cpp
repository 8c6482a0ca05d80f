/*
 * Builds the one-line index status from the roots, the entry count and the seconds since the last
 * update.
 */
#include "index/index_status.h"

#include <algorithm>

namespace corvid {

std::string IndexStatusLine(const TNameIndex& index, std::int64_t now) {
    std::string roots;
    for (const std::string& root : index.Roots()) {
        if (!roots.empty()) roots += ", ";
        roots += root.size() > 1 ? root.substr(0, root.size() - 1) : root;
    }
    // A clock set back behind the last update gives 0, not a negative age.
    const std::int64_t age = std::max<std::int64_t>(0, now - index.Updated());
    return "Index of " + (roots.empty() ? std::string("nothing") : roots) + " \xC2\xB7 " +
           std::to_string(index.EntryCount()) + " entries \xC2\xB7 updated " + std::to_string(age) + " s ago";
}

}  // namespace corvid
