#pragma once
// The bytes the copies of the found groups hold: what keeping one file of each group and removing
// (or linking) the others gives back.
//
// A physical file's bytes come back only when its last name goes. So names of one file in a group
// (hard links) cost nothing, a file that also has names outside the list (more links than the list
// holds, or a symbolic link's target) keeps its bytes whatever is done to the list, and files are
// told apart by device and inode together (inode numbers repeat across file systems).

#include <cstdint>

#include "duplicates/dup_members.h"

namespace corvid {

// The most one group gives back: its physical files but one, where the one kept is best a file held
// by names outside the list (it costs nothing to keep).
std::uint64_t GroupReclaimableBytes(const TDupMembers& members, TGroupSpan group);

struct TReclaimable {
    std::size_t Groups = 0;
    std::size_t Files = 0;    // duplicate files: the files of each group but one
    std::uint64_t Bytes = 0;  // the sum of GroupReclaimableBytes
};
TReclaimable Reclaimable(const TDupMembers& members);

}  // namespace corvid
