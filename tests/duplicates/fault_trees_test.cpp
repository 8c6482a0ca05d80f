// The duplicate search on trees that change under it, and on files that are not what their size says.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "duplicates/dup_collect.h"
#include "duplicates/dup_pipeline.h"
#include "duplicates/dup_request.h"
#include "duplicates/dup_row.h"
#include "duplicates/file_crc32.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

using Groups = std::set<std::set<std::string>>;

TSearchCriteria AllFiles(const test::TempTree& tree) {
    TSearchCriteria c;
    SetDupStartupAttributes(c.Attributes);
    c.Files.SetLocation(tree.Root());
    return c;
}

Groups Detect(const TDupRecords& records, const test::TempTree& tree, unsigned helpers = 0) {
    TFileCrc32Reader reader;
    TCompareCancel cancel;
    TDupOptions options;
    options.ReadHelpers = helpers;
    const TDupGroups found = FindDuplicates(records, reader, options, cancel);
    Groups groups;
    std::set<std::string> group;
    for (std::size_t i = 0; i < found.Files.size(); ++i) {
        if (i > 0 && found.Files[i].Group != found.Files[i - 1].Group) {
            groups.insert(group);
            group.clear();
        }
        group.insert(records.Path(found.Files[i].Record).substr(tree.Root().size()));
    }
    if (!group.empty()) groups.insert(group);
    return groups;
}

// Files (and folders) changed between the walk and the reading: a file whose size is no longer the
// one collected, or that is gone, is never grouped, whatever it holds now.
TEST(FaultTrees, FilesChangedBetweenCollectionAndChecksumNeverMakeAFalseGroup) {
    const std::string ten = "0123456789";
    struct Case {
        const char* Name;
        void (*Change)(test::TempTree&);
        Groups Expected;
    };
    // b/shrinks holds the pair's bytes when collected: changed, it must drop out and the pair stay.
    const Case cases[] = {
        {"shrank to the size of its twin's content",
         [](test::TempTree& t) { t.File("b/shrinks", "012345678"); },
         {{"a/keep1", "a/keep2"}}},
        {"grew", [](test::TempTree& t) { t.File("b/shrinks", "0123456789X"); }, {{"a/keep1", "a/keep2"}}},
        {"emptied", [](test::TempTree& t) { t.File("b/shrinks", ""); }, {{"a/keep1", "a/keep2"}}},
        {"deleted",
         [](test::TempTree& t) { std::filesystem::remove(t.Path("b/shrinks")); },
         {{"a/keep1", "a/keep2"}}},
        {"its folder deleted",
         [](test::TempTree& t) { std::filesystem::remove_all(t.Path("b")); },
         {{"a/keep1", "a/keep2"}}},
        {"replaced by a FIFO",
         [](test::TempTree& t) {
             std::filesystem::remove(t.Path("b/shrinks"));
             t.Fifo("b/shrinks");
         },
         {{"a/keep1", "a/keep2"}}},
        // Still the size collected: read as it is now, and grouped by what it holds now.
        {"a twin changed its bytes but not its size",
         [](test::TempTree& t) { t.File("a/keep2", "9876543210"); },
         {{"a/keep1", "b/shrinks"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        for (unsigned helpers : {0u, 1u}) {
            test::TempTree tree;
            tree.File("a/keep1", ten);
            tree.File("a/keep2", ten);
            tree.File("b/shrinks", ten);
            tree.File("b/other", "abcdefghij");
            const TDupRecordCollection collected = CollectDupRecords(AllFiles(tree), true, false);
            ASSERT_EQ(collected.Records.Count(), 4u);
            c.Change(tree);
            EXPECT_EQ(Detect(collected.Records, tree, helpers), c.Expected) << "helpers " << helpers;
        }
    }
}

// The size the walk saw bounds the reading: one byte more tells a file that grew, also while it is
// read, and an endless file of procfs reads as no checksum at once.
TEST(FaultTrees, AChecksumReadStopsOneBytePastTheSizeTheWalkSaw) {
    test::TempTree tree;
    const std::string path = tree.File("f", std::string(100, 'x'));
    EXPECT_TRUE(FileCrc32(path, {}, 100));
    EXPECT_FALSE(FileCrc32(path, {}, 99)) << "larger than the walk saw";
    EXPECT_FALSE(FileCrc32(path, {}, 101)) << "smaller than the walk saw";
    EXPECT_TRUE(FileCrc32(path));  // no size known: read to the end

    // Grows while it is read: the block after the first finds more than the walk saw.
    const std::string growing = tree.File("growing", std::string(kCrcBlockSize + 10, 'g'));
    int fd = open(growing.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const auto grow = [fd](std::uint64_t) { return write(fd, "more bytes", 10) == 10; };
    EXPECT_FALSE(FileCrc32(growing, grow, kCrcBlockSize + 10));
    close(fd);

    if (access("/proc/self/pagemap", F_OK) == 0) {
        EXPECT_FALSE(FileCrc32("/proc/self/pagemap", {}, 0)) << "a file of procfs";
        EXPECT_FALSE(FileCrc32("/proc/self/status", {})) << "never opened, even without a size";
    }
}

// Sizes past 4 GiB (sparse files cost no disk, but reading one takes a few seconds): grouped by
// their full size, the Bytes text whole.
TEST(FaultTrees, SparseFilesLargerThan4GiBAreGroupedByTheirWholeSize) {
    test::TempTree tree;
    const off_t size = (off_t{1} << 32) + 7;
    for (const char* name : {"big1", "big2"}) {
        const std::string path = tree.Path(name);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        if (ftruncate(fd, size) != 0) {
            close(fd);
            GTEST_SKIP() << "no sparse files of this size here";
        }
        close(fd);
    }
    tree.File("small1", "0123456789");  // a file of another size beside them
    const TDupRecordCollection collected = CollectDupRecords(AllFiles(tree), true, false);
    ASSERT_EQ(collected.Records.Count(), 3u);
    TFileCrc32Reader reader;
    TCompareCancel cancel;
    const TDupGroups found = FindDuplicates(collected.Records, reader, {.ReadHelpers = 1}, cancel);
    ASSERT_EQ(found.Files.size(), 2u);
    EXPECT_EQ(Detect(collected.Records, tree, 1), (Groups{{"big1", "big2"}}));
    EXPECT_EQ(collected.Records.Size(found.Files[0].Record), static_cast<std::uint64_t>(size));
    EXPECT_EQ(CellText(GroupRows(collected.Records, found.Files)[0], kDupBytes), "4294967303");
}

}  // namespace
}  // namespace corvid
