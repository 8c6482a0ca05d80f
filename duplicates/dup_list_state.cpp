/*
 * Keeps the files of a duplicate list and their marks in step: `m_members` and the two masks of
 * `m_selection` are parallel, one entry per file. Rules and user choices rewrite only the masks.
 * Both public removals go through one private step, which rebuilds all three together and answers
 * with a mask over the old positions; an index held from before is then stale.
 */
#include "duplicates/dup_list_state.h"

#include <algorithm>
#include <set>
#include <utility>

namespace corvid {

void TDupListState::SetMembers(TDupMembers members) {
    m_members = std::move(members);
    m_selection = {std::vector<bool>(m_members.size()), std::vector<bool>(m_members.size())};
}

std::size_t TDupListState::SelectedCount() const {
    return static_cast<std::size_t>(
        std::count(m_selection.Selected.begin(), m_selection.Selected.end(), true));
}

void TDupListState::ApplyRule(const TKeepChoice& choice) {
    m_selection = SelectAllButOne(m_members, choice);
}

void TDupListState::Invert() {
    InvertSelection(m_members, m_selection);
}

void TDupListState::Clear() {
    ClearSelection(m_members, m_selection);
}

void TDupListState::SetSelected(std::vector<bool> selected) {
    // A mask of another length is fitted to the list: missing entries become unselected and extra
    // ones are cut, since the loop below indexes it by member.
    selected.resize(m_members.size());
    m_selection.Selected = std::move(selected);
    for (std::size_t i = 0; i < m_members.size(); ++i)
        if (m_selection.Selected[i]) m_selection.Kept[i] = false;
}

std::vector<std::uint32_t> TDupListState::WholeGroups() const {
    return WholeGroupsSelected(m_members, m_selection);
}

std::uint64_t TDupListState::SelectedBytes() const {
    // Two selected hard links to one 4096-byte file share device and inode, so the second insert
    // fails and the total is 4096, not 8192.
    std::set<std::pair<std::uint64_t, std::uint64_t>> counted;
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < m_members.size(); ++i) {
        if (!m_selection.Selected[i]) continue;
        const TFileIdentity& id = m_members[i].Seen.Identity;
        // A file not looked at (no identity) counts by its path: it cannot be told from another.
        if (id.Inode != 0 && !counted.insert({id.Device, id.Inode}).second) continue;
        bytes += m_members[i].Seen.Size;
    }
    return bytes;
}

std::vector<bool> TDupListState::RemoveActedOn(const std::vector<TActionStep>& steps) {
    std::vector<bool> gone(m_members.size());
    for (const TActionStep& step : steps)
        if (step.Done && step.Member < gone.size()) gone[step.Member] = true;
    return Remove(std::move(gone));
}

std::vector<bool> TDupListState::FollowRows(const std::vector<std::string>& listed) {
    // Rows only ever leave the list, so the members still listed come in the rows' order.
    std::vector<bool> unlisted(m_members.size(), true);
    std::vector<bool> rowKnown(listed.size());
    // One pass over both sequences: the row moves on only at a match, so `listed` must hold
    // members' paths in the members' order.
    for (std::size_t member = 0, row = 0; member < m_members.size() && row < listed.size(); ++member) {
        if (m_members[member].Path != listed[row]) continue;
        unlisted[member] = false;
        rowKnown[row++] = true;
    }
    std::vector<bool> lone = Remove(unlisted);
    // The rows of the members that stayed, mapped back from the members' mask to the rows'.
    std::vector<bool> removeRows(listed.size());
    // With groups {a, b} and {c, d, e} and rows b, c, d: a and e are unlisted, b is left alone,
    // and the result is true, false, false.
    for (std::size_t member = 0, row = 0; member < lone.size(); ++member) {
        if (unlisted[member]) continue;
        while (row < listed.size() && !rowKnown[row]) ++row;
        if (row < listed.size()) removeRows[row++] = lone[member];
    }
    return removeRows;
}

std::vector<bool> TDupListState::Remove(std::vector<bool> gone) {
    std::vector<std::size_t> left;
    for (const TGroupSpan span : GroupSpans(m_members)) {
        left.clear();
        for (std::size_t i = span.Begin; i < span.End; ++i)
            if (!gone[i]) left.push_back(i);
        // Only a sole survivor is added; a group with nothing left is already marked whole.
        if (left.size() == 1) gone[left.front()] = true;
    }
    TDupMembers members;
    TDupSelection selection;
    for (std::size_t i = 0; i < m_members.size(); ++i) {
        if (gone[i]) continue;
        members.push_back(std::move(m_members[i]));
        selection.Selected.push_back(m_selection.Selected[i]);
        selection.Kept.push_back(m_selection.Kept[i]);
    }
    m_members = std::move(members);
    m_selection = std::move(selection);
    return gone;
}

}  // namespace corvid
