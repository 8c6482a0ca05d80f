#pragma once
// The duplicate list's group shades: each group of identical files stands out from its neighbours.

#include <cstdint>
#include <vector>

namespace corvid {

// Green draws the money-green background, White the plain one.
enum class TGroupShade : std::uint8_t { Green, White };

// One shade per row from the rows' group ids: the first group green, then the other shade at each
// change of id. With ids numbered from 0 in row order this is the id's parity; after rows were
// removed (a whole group among them) it still alternates over the groups that are left.
std::vector<TGroupShade> ShadesOfGroups(const std::vector<std::uint32_t>& groups);

}  // namespace corvid
