/*
 * Works out which files of each duplicate group are selected and which one carries the kept mark.
 * KeptOf turns a rule into a member index or kNone, and SelectAllButOne sets the flags from it.
 * The flags are indexed like the members, so InvertSelection and WholeGroupsSelected need a
 * selection made for the same list.
 */
#include "duplicates/dup_selection.h"

#include <functional>

namespace corvid {
namespace {

// The largest std::size_t, which no member index reaches.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// A plain byte prefix test, so `folder` must end in "/": "/a/b/" does not match "/a/bc/x", while
// "/a/b" would. The folder's own path is not below itself.
bool Below(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0;
}

// The first member of `group` for which `better(candidate, best)` never found a better one.
template <class Better>
std::size_t Best(TGroupSpan group, Better better) {
    std::size_t best = group.Begin;
    // `better` must be strict for the first of equals to win: with times 5, 9, 9 under Newest, the
    // second file replaces the first and the third does not replace the second.
    for (std::size_t i = group.Begin + 1; i < group.End; ++i)
        if (better(i, best)) best = i;
    return best;
}

std::size_t FirstWhere(TGroupSpan group, const std::function<bool(std::size_t)>& wanted) {
    for (std::size_t i = group.Begin; i < group.End; ++i)
        if (wanted(i)) return i;
    return kNone;
}

// Only FirstIn and NotIn can give kNone; the other rules pick a file in every group, which must
// not be empty.
std::size_t KeptOf(const TDupMembers& m, TGroupSpan group, const TKeepRule rule, const std::string& folder) {
    switch (rule) {
        case TKeepRule::First:
            return group.Begin;
        case TKeepRule::Newest:
            return Best(group, [&m](std::size_t a, std::size_t b) {
                return m[a].Seen.ModifiedNs > m[b].Seen.ModifiedNs;
            });
        case TKeepRule::Oldest:
            return Best(group, [&m](std::size_t a, std::size_t b) {
                return m[a].Seen.ModifiedNs < m[b].Seen.ModifiedNs;
            });
        case TKeepRule::ShortestPath:
            return Best(group,
                        [&m](std::size_t a, std::size_t b) { return m[a].Path.size() < m[b].Path.size(); });
        case TKeepRule::LongestPath:
            return Best(group,
                        [&m](std::size_t a, std::size_t b) { return m[a].Path.size() > m[b].Path.size(); });
        case TKeepRule::FirstIn:
            return FirstWhere(group, [&](std::size_t i) { return Below(m[i].Path, folder); });
        case TKeepRule::NotIn:
            return FirstWhere(group, [&](std::size_t i) { return !Below(m[i].Path, folder); });
    }
    return kNone;
}

}  // namespace

TDupSelection SelectAllButOne(const TDupMembers& members, const TKeepChoice& choice) {
    std::string folder = choice.Folder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    // Both vectors start all false, so a group skipped below stays unselected and unmarked.
    TDupSelection selection{std::vector<bool>(members.size()), std::vector<bool>(members.size())};
    for (const TGroupSpan& group : GroupSpans(members)) {
        const std::size_t kept = KeptOf(members, group, choice.Rule, folder);
        if (kept == kNone) continue;
        for (std::size_t i = group.Begin; i < group.End; ++i) selection.Selected[i] = i != kept;
        selection.Kept[kept] = true;
    }
    return selection;
}

// Not its own inverse: in a group of three with nothing selected, the first call selects the last
// two files, and a second call selects only the first.
void InvertSelection(const TDupMembers& members, TDupSelection& selection) {
    for (const TGroupSpan& group : GroupSpans(members)) {
        std::size_t unselected = 0;
        std::size_t lastUnselected = kNone;
        for (std::size_t i = group.Begin; i < group.End; ++i) {
            selection.Selected[i] = !selection.Selected[i];
            // The old mark goes because the file it stood on may have just become selected.
            selection.Kept[i] = false;
            if (!selection.Selected[i]) {
                ++unselected;
                lastUnselected = i;
            }
        }
        // Reached when nothing in the group was selected before: all files have been turned on, so
        // the first is released again and becomes the one to mark.
        if (unselected == 0) {
            selection.Selected[group.Begin] = false;
            lastUnselected = group.Begin;
            unselected = 1;
        }
        // With a count of one, lastUnselected is that single file. With two or more left out, none
        // stands out as the kept one.
        if (unselected == 1) selection.Kept[lastUnselected] = true;
    }
}

// assign also resizes, so a selection left from a list of another length fits the members
// afterwards.
void ClearSelection(const TDupMembers& members, TDupSelection& selection) {
    selection.Selected.assign(members.size(), false);
    selection.Kept.assign(members.size(), false);
}

// Returns the groups' ids in list order, not member indexes; the result is empty when each group
// has an unselected file. The inner loop ends at the first such file.
std::vector<std::uint32_t> WholeGroupsSelected(const TDupMembers& members, const TDupSelection& selection) {
    std::vector<std::uint32_t> whole;
    for (const TGroupSpan& group : GroupSpans(members)) {
        bool all = true;
        for (std::size_t i = group.Begin; i < group.End && all; ++i) all = selection.Selected[i];
        if (all) whole.push_back(members[group.Begin].Group);
    }
    return whole;
}

}  // namespace corvid
