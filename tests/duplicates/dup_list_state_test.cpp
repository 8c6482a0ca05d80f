#include "duplicates/dup_list_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvid {
namespace {

// Members named by one letter each, the group by the letters' runs: "aab" is a group of two, then one
// of one.
TDupMembers Members(const std::string& groups) {
    TDupMembers members;
    for (std::size_t i = 0; i < groups.size(); ++i)
        members.push_back({.Path = "/d/" + std::to_string(i),
                           .Group = static_cast<std::uint32_t>(groups[i] - 'a'),
                           .Seen = {.Identity = {1, 100 + i}, .Size = 10, .Links = 1}});
    return members;
}

std::string Paths(const TDupMembers& members) {
    std::string paths;
    for (const TDupMember& m : members) paths += m.Path.substr(3) + ' ';
    return paths;
}

TEST(DupListState, FilesLeavingTheListTakeGroupsOfOneWithThem) {
    const struct {
        const char* name;
        std::string groups;
        std::vector<std::size_t> listed;  // the rows still listed, by member
        std::vector<bool> removeRows;     // of the listed rows: the lone ones
        std::string left;
    } cases[] = {
        {"nothing left the list",
         "aabbb",
         {0, 1, 2, 3, 4},
         {false, false, false, false, false},
         "0 1 2 3 4 "},
        {"a twin left: the other goes", "aabbb", {1, 2, 3, 4}, {true, false, false, false}, "2 3 4 "},
        {"one of three left: two stay", "aabbb", {0, 1, 2, 4}, {false, false, false, false}, "0 1 2 4 "},
        {"the last group loses two", "aabbb", {0, 1, 4}, {false, false, true}, "0 1 "},
        {"everything left", "aa", {}, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDupListState list;
        list.SetMembers(Members(c.groups));
        std::vector<std::string> listed;
        for (std::size_t i : c.listed) listed.push_back("/d/" + std::to_string(i));
        EXPECT_EQ(list.FollowRows(listed), c.removeRows);
        EXPECT_EQ(Paths(list.Members()), c.left);
        EXPECT_EQ(list.Selection().Selected.size(), list.Members().size());
    }
}

TEST(DupListState, ActedOnFilesLeaveAndTheSelectionFollowsTheMembersLeft) {
    TDupListState list;
    list.SetMembers(Members("aaabb"));
    list.ApplyRule({.Rule = TKeepRule::First});
    EXPECT_EQ(list.SelectedCount(), 3u);
    EXPECT_EQ(list.Reclaimable().Bytes, 30u);
    // 1 was done, 2 skipped, 4 done: group a keeps 0 and 2; group b is left with 3 alone.
    std::vector<TActionStep> steps{{.Member = 1, .Done = true},
                                   {.Member = 2, .Reason = TSkipReason::TimeChanged},
                                   {.Member = 4, .Done = true}};
    EXPECT_EQ(list.RemoveActedOn(steps), (std::vector<bool>{false, true, false, true, true}));
    EXPECT_EQ(Paths(list.Members()), "0 2 ");
    EXPECT_TRUE(list.IsKept(0));
    EXPECT_TRUE(list.IsSelected(1));  // the skipped file stays selected, the kept one marked
    EXPECT_EQ(list.Reclaimable().Bytes, 10u);
}

TEST(DupListState, AHandMadeSelectionKeepsMarksOnUnselectedFilesAndCountsAFileOnce) {
    TDupListState list;
    TDupMembers members = Members("aaa");
    members[2].Seen.Identity = members[1].Seen.Identity;  // two names of one file
    list.SetMembers(members);
    list.ApplyRule({.Rule = TKeepRule::First});
    EXPECT_EQ(list.SelectedBytes(), 10u);
    list.SetSelected({true, true, false});
    EXPECT_FALSE(list.IsKept(0));  // the mark went with the selection
    EXPECT_TRUE(list.WholeGroups().empty());
    list.SetSelected({true, true, true});
    EXPECT_EQ(list.WholeGroups(), (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(list.SelectedBytes(), 20u);
}

}  // namespace
}  // namespace corvid
