#pragma once
// The duplicate list as the page acts on it, without a widget: the files of the groups (one per row,
// in the list's order), the selection a rule or the user made and the files the rules keep, the bytes
// the list can give back, and the list kept true as files leave it (a group left with one file is no
// longer a group of duplicates).

#include <cstdint>
#include <string>
#include <vector>

#include "duplicates/dup_actions.h"
#include "duplicates/dup_members.h"
#include "duplicates/dup_reclaim.h"
#include "duplicates/dup_selection.h"

namespace corvid {

class TDupListState {
  public:
    // A new list: nothing selected.
    void SetMembers(TDupMembers members);
    const TDupMembers& Members() const { return m_members; }
    const TDupSelection& Selection() const { return m_selection; }
    bool IsSelected(std::size_t member) const {
        return member < m_members.size() && m_selection.Selected[member];
    }
    bool IsKept(std::size_t member) const { return member < m_members.size() && m_selection.Kept[member]; }
    std::size_t SelectedCount() const;

    // All but one file of each group, the kept one chosen by `choice`.
    void ApplyRule(const TKeepChoice& choice);
    void Invert();
    void Clear();
    // A selection the user made (one per member): a rule's mark stays only on files left unselected.
    void SetSelected(std::vector<bool> selected);
    // The groups every file of which is selected.
    std::vector<std::uint32_t> WholeGroups() const;

    TReclaimable Reclaimable() const { return corvid::Reclaimable(m_members); }
    // The bytes of the selected files (each physical file once): what a permanent delete removes.
    std::uint64_t SelectedBytes() const;

    // The files an action changed leave the list (a trashed or deleted file is gone; a linked one is
    // now the kept file by another name). Returns, one per member before the call, the members that
    // left: those steps name, and the last file of each group they left alone.
    std::vector<bool> RemoveActedOn(const std::vector<TActionStep>& steps);
    // After rows left the list some other way: keeps the members whose paths are still `listed` (the
    // list's rows, in order), then drops each group left with one file. Returns, one per listed row,
    // the rows to remove for that.
    std::vector<bool> FollowRows(const std::vector<std::string>& listed);

  private:
    // Removes the members `gone` names and then the lone files of groups; returns both together.
    std::vector<bool> Remove(std::vector<bool> gone);

    TDupMembers m_members;
    TDupSelection m_selection;
};

}  // namespace corvid
