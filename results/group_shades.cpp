/*
 * Gives each row a shade by comparing its group id with that of the row before.
 */
#include "results/group_shades.h"

namespace corvid {

std::vector<TGroupShade> ShadesOfGroups(const std::vector<std::uint32_t>& groups) {
    std::vector<TGroupShade> shades;
    shades.reserve(groups.size());
    TGroupShade shade = TGroupShade::Green;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // The ids 0, 0, 2, 3 give Green, Green, White, Green.
        if (i > 0 && groups[i] != groups[i - 1])
            shade = shade == TGroupShade::Green ? TGroupShade::White : TGroupShade::Green;
        shades.push_back(shade);
    }
    return shades;
}

}  // namespace corvid
