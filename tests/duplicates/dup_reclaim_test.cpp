#include "duplicates/dup_reclaim.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "duplicates/dup_action_texts.h"
#include "tests/duplicates/dup_scan.h"
#include "tests/support/qt_printers.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

// A member as the search would have seen it: device, inode, links.
TDupMember Seen(std::uint32_t group, std::uint64_t device, std::uint64_t inode, std::uint32_t links,
                std::uint64_t size) {
    return {.Path = "/d/" + std::to_string(device) + "-" + std::to_string(inode),
            .Group = group,
            .Seen = {.Identity = {device, inode}, .Size = size, .Links = links}};
}

// A symbolic link listed for the file it leads to (the walk follows links to files).
TDupMember Link(std::uint32_t group, std::uint64_t device, std::uint64_t inode, std::uint64_t size) {
    TDupMember link = Seen(group, device, inode, 1, size);
    link.Seen.Mode = S_IFLNK | 0777;
    return link;
}

TEST(DupReclaim, CountsEachPhysicalFileOnceAndKeepsWhatOtherNamesHold) {
    struct Case {
        const char* name;
        TDupMembers members;
        std::uint64_t bytes;
    };
    const Case cases[] = {
        {"two copies: one goes", {Seen(0, 1, 10, 1, 100), Seen(0, 1, 11, 1, 100)}, 100},
        {"four copies: three go",
         {Seen(0, 1, 10, 1, 7), Seen(0, 1, 11, 1, 7), Seen(0, 1, 12, 1, 7), Seen(0, 1, 13, 1, 7)},
         21},
        {"two names of one file cost nothing", {Seen(0, 1, 10, 2, 100), Seen(0, 1, 10, 2, 100)}, 0},
        {"hard links beside a copy: only the copy comes back",
         {Seen(0, 1, 10, 2, 100), Seen(0, 1, 11, 1, 100), Seen(0, 1, 10, 2, 100)},
         100},
        {"the same inode number on two file systems is two files",
         {Seen(0, 1, 10, 1, 100), Seen(0, 2, 10, 1, 100)},
         100},
        {"a file with names outside the list is the one kept",
         {Seen(0, 1, 10, 3, 100), Seen(0, 1, 11, 1, 100)},
         100},
        {"two files held outside keep their bytes whichever is kept",
         {Seen(0, 1, 10, 2, 100), Seen(0, 1, 11, 2, 100), Seen(0, 1, 12, 1, 100)},
         100},
        {"links not known count as the names listed", {Seen(0, 1, 10, 0, 5), Seen(0, 1, 11, 0, 5)}, 5},
        {"a symbolic link frees nothing: its target is kept",
         {Link(0, 1, 10, 100), Seen(0, 1, 11, 1, 100)},
         100},
        {"two symbolic links and nothing else", {Link(0, 1, 10, 100), Link(0, 1, 11, 100)}, 0},
        {"empty files give nothing back", {Seen(0, 1, 10, 1, 0), Seen(0, 1, 11, 1, 0)}, 0},
        {"groups add up",
         {Seen(0, 1, 10, 1, 100), Seen(0, 1, 11, 1, 100), Seen(1, 1, 20, 1, 30), Seen(1, 1, 21, 1, 30),
          Seen(1, 1, 22, 1, 30)},
         160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Reclaimable(c.members).Bytes, c.bytes);
    }
}

TEST(DupReclaim, CountsGroupsAndDuplicateFiles) {
    const TDupMembers members = {Seen(0, 1, 10, 1, 100), Seen(0, 1, 11, 1, 100), Seen(1, 1, 20, 1, 30),
                                 Seen(1, 1, 21, 1, 30), Seen(1, 1, 22, 1, 30)};
    const TReclaimable r = Reclaimable(members);
    EXPECT_EQ(r.Groups, 2u);
    EXPECT_EQ(r.Files, 3u);
    EXPECT_EQ(GroupReclaimableBytes(members, {2, 5}), 60u);
    EXPECT_EQ(ReclaimLine(r), "2 groups · 3 duplicate files · 160 bytes can be freed (160 bytes)");
    EXPECT_EQ(ReclaimLine(Reclaimable({})), "0 groups · 0 duplicate files · 0 bytes can be freed (0 bytes)");
    EXPECT_EQ(ReclaimLine(Reclaimable({Seen(0, 1, 10, 1, 760000), Seen(0, 1, 11, 1, 760000)})),
              "1 group · 1 duplicate file · 742 KB can be freed (760000 bytes)");
}

TEST(DupReclaim, RoundsBytesForReading) {
    struct Case {
        std::uint64_t bytes;
        const char* text;
    };
    const Case cases[] = {
        {0, "0 bytes"},
        {1023, "1023 bytes"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {10188, "9.9 KB"},
        {10189, "10 KB"},
        {760000, "742 KB"},
        {1048063, "1023 KB"},
        {1048064, "1.0 MB"},
        {1503238554, "1.4 GB"},
        {std::uint64_t{5} << 40, "5.0 TB"},
        {~std::uint64_t{0}, "16 EB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(RoundedBytes(c.bytes), c.text);
    }
}

// On real files: the search's groups carry the links it saw, so a copy that also has a name outside
// the searched folder is counted as costing nothing to keep.
TEST(DupReclaim, ReadsLinksFromTheSearch) {
    test::TempTree tree;
    const std::string bytes(4096, 'x');
    tree.File("in/a", bytes);
    tree.File("in/b", bytes);
    tree.File("in/c", bytes);
    ASSERT_EQ(link(tree.Path("in/a").c_str(), tree.Path("outside-a").c_str()), 0);
    ASSERT_EQ(link(tree.Path("in/b").c_str(), tree.Path("outside-b").c_str()), 0);
    const TDupMembers members = test::ScanForDuplicates(tree.Path("in/"));
    ASSERT_EQ(members.size(), 3u);
    // a and b stay whatever is done in "in/": only c comes back.
    EXPECT_EQ(Reclaimable(members).Bytes, 4096u);
    // Searched together, the list still holds one name of each file (the search lists a file once),
    // and acting on the list cannot take the other names: the same.
    EXPECT_EQ(Reclaimable(test::ScanForDuplicates(tree.Root())).Bytes, 4096u);
}

}  // namespace
}  // namespace corvid
