#pragma once
// Selection rules over the found groups: all but one file of each group, the one kept chosen by a
// rule; invert; clear. A rule never selects every file of a group, and marks the file it keeps.

#include <cstdint>
#include <string>
#include <vector>

#include "duplicates/dup_members.h"

namespace corvid {

enum class TKeepRule {
    First,         // the group's first file in the list
    Newest,        // the latest modification time (the first of equals)
    Oldest,        // the earliest modification time (the first of equals)
    ShortestPath,  // the fewest bytes in the full path (the first of equals)
    LongestPath,   // the most bytes in the full path (the first of equals)
    FirstIn,       // the first file below Folder
    NotIn,         // the first file not below Folder
};

struct TKeepChoice {
    TKeepRule Rule = TKeepRule::First;
    // For FirstIn and NotIn: an absolute folder, as the list's paths spell it; a "/" is added when
    // missing.
    std::string Folder;
};

struct TDupSelection {
    std::vector<bool> Selected;  // one per member
    std::vector<bool> Kept;      // one per member: the file a rule kept in its group (the mark)
};

// Every file but the kept one of each group. A group in which the rule finds no file (none below the
// folder, or all of them) is left alone: nothing selected, nothing marked.
TDupSelection SelectAllButOne(const TDupMembers& members, const TKeepChoice& choice);

// Turns each file's selection over. A group that would be selected whole keeps its first file out;
// the mark then goes to the one unselected file of each group that has exactly one.
void InvertSelection(const TDupMembers& members, TDupSelection& selection);

// Nothing selected, nothing marked.
void ClearSelection(const TDupMembers& members, TDupSelection& selection);

// The groups every file of which is selected (a manual selection can do it: the page asks first).
std::vector<std::uint32_t> WholeGroupsSelected(const TDupMembers& members, const TDupSelection& selection);

}  // namespace corvid
