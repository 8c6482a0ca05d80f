#include "duplicates/dup_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvid {
namespace {

TDupMember File(std::uint32_t group, std::string path, std::int64_t modified = 0) {
    return {.Path = std::move(path), .Group = group, .Seen = {.ModifiedNs = modified}};
}

// The selection as text, one letter per member: "k" kept (marked, unselected), "s" selected, "-"
// neither; groups separated by "|".
std::string Marks(const TDupMembers& members, const TDupSelection& selection) {
    std::string text;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0 && members[i].Group != members[i - 1].Group) text += '|';
        if (selection.Kept[i] && selection.Selected[i]) text += '!';  // never: a kept file is not selected
        text += selection.Kept[i] ? 'k' : selection.Selected[i] ? 's' : '-';
    }
    return text;
}

const TDupMembers kMembers = {
    File(0, "/data/b/photo.jpg", 300),  File(0, "/data/a/long/photo.jpg", 100),
    File(0, "/data/ab/photo.jpg", 200), File(1, "/data/c/x", 50),
    File(1, "/data/b/x", 50),           File(1, "/data/a/x", 40),
};

TEST(DupSelection, KeepsOneFileOfEachGroupByTheRule) {
    struct Case {
        const char* name;
        TKeepChoice choice;
        const char* marks;
    };
    const Case cases[] = {
        {"first", {TKeepRule::First}, "kss|kss"},
        {"newest, the first of equals", {TKeepRule::Newest}, "kss|kss"},
        {"oldest", {TKeepRule::Oldest}, "sks|ssk"},
        {"shortest path, the first of equals", {TKeepRule::ShortestPath}, "kss|kss"},
        {"longest path", {TKeepRule::LongestPath}, "sks|kss"},
        {"first in a folder", {TKeepRule::FirstIn, "/data/a"}, "sks|ssk"},
        {"first in a folder given with its slash", {TKeepRule::FirstIn, "/data/a/"}, "sks|ssk"},
        // "/data/ab" is not below "/data/a".
        {"first in a folder whose name begins another's", {TKeepRule::FirstIn, "/data/ab"}, "ssk|---"},
        {"no file in the folder: the group is left alone", {TKeepRule::FirstIn, "/elsewhere"}, "---|---"},
        {"first not in a folder", {TKeepRule::NotIn, "/data/b"}, "sks|kss"},
        {"every file in the folder: left alone", {TKeepRule::NotIn, "/data"}, "---|---"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Marks(kMembers, SelectAllButOne(kMembers, c.choice)), c.marks);
    }
}

TEST(DupSelection, InvertNeverSelectsAWholeGroupAndClearDropsAll) {
    TDupSelection selection = SelectAllButOne(kMembers, {TKeepRule::Oldest});
    ASSERT_EQ(Marks(kMembers, selection), "sks|ssk");
    InvertSelection(kMembers, selection);
    // Two files unselected in each group now: no single kept file to mark.
    EXPECT_EQ(Marks(kMembers, selection), "-s-|--s");
    EXPECT_TRUE(WholeGroupsSelected(kMembers, selection).empty());
    InvertSelection(kMembers, selection);
    // Back to one unselected file per group, which is the one kept.
    EXPECT_EQ(Marks(kMembers, selection), "sks|ssk");

    ClearSelection(kMembers, selection);
    EXPECT_EQ(Marks(kMembers, selection), "---|---");
    // Inverting nothing would select everything: each group keeps its first file out.
    InvertSelection(kMembers, selection);
    EXPECT_EQ(Marks(kMembers, selection), "kss|kss");
    EXPECT_TRUE(WholeGroupsSelected(kMembers, selection).empty());
}

TEST(DupSelection, TellsTheGroupsSelectedWhole) {
    TDupSelection selection = SelectAllButOne(kMembers, {TKeepRule::First});
    selection.Selected[3] = true;  // by hand
    selection.Kept[3] = false;
    EXPECT_EQ(WholeGroupsSelected(kMembers, selection), (std::vector<std::uint32_t>{1}));
}

}  // namespace
}  // namespace corvid
