// Sharing storage (reflink) on file systems that can: XFS and btrfs made on a loop file by the test,
// skipped with a message where mounting is not allowed. FIEMAP shows the files' extents afterwards.

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "duplicates/dup_action_texts.h"
#include "duplicates/dup_actions.h"
#include "platform/extent_share.h"
#include "tests/duplicates/dup_scan.h"
#include "tests/support/qt_printers.h"
#include "tests/support/scratch_file_system.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

struct Extent {
    std::uint64_t logical = 0, physical = 0, length = 0;
    bool operator==(const Extent&) const = default;
};

// The file's extents as the file system maps them (after writing out what is cached).
std::vector<Extent> Extents(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    constexpr std::uint32_t kMax = 256;
    std::vector<unsigned char> buffer(sizeof(fiemap) + kMax * sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_flags = FIEMAP_FLAG_SYNC;
    map->fm_extent_count = kMax;
    std::vector<Extent> extents;
    if (ioctl(fd, FS_IOC_FIEMAP, map) == 0)
        for (std::uint32_t i = 0; i < map->fm_mapped_extents; ++i)
            extents.push_back({map->fm_extents[i].fe_logical, map->fm_extents[i].fe_physical,
                               map->fm_extents[i].fe_length});
    close(fd);
    return extents;
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// More than one piece of sharing, and a tail that ends inside a block.
std::string Bytes() {
    std::string bytes(kSharePiece + 3 * 65536 + 123, '\0');
    std::uint32_t x = 12345;
    for (char& c : bytes) {
        x = x * 1103515245 + 12345;
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

class DupReflinkTest : public testing::TestWithParam<const char*> {};

TEST_P(DupReflinkTest, CopiesShareTheKeptFilesExtentsAndReadBackTheSame) {
    test::ScratchFileSystem scratch(GetParam());
    if (!scratch.Mounted()) GTEST_SKIP() << scratch.Why();
    const std::string bytes = Bytes();
    std::string other = bytes;
    other[other.size() - 5] ^= 1;  // differs only near the end: the kernel must compare it all
    Write(scratch.Root() + "keep", bytes);
    Write(scratch.Root() + "copy1", bytes);
    Write(scratch.Root() + "copy2", bytes);
    TDupMembers members = test::ScanForDuplicates(scratch.Root());
    ASSERT_EQ(members.size(), 3u);
    // After the search, copy2 gets other bytes of its size and the time it had: only the kernel's
    // comparison tells.
    const std::size_t copy2 = test::MemberEnding(members, "/copy2");
    Write(scratch.Root() + "copy2", other);
    const timespec times[2] = {
        {0, UTIME_OMIT},
        {members[copy2].Seen.ModifiedNs / 1'000'000'000, members[copy2].Seen.ModifiedNs % 1'000'000'000}};
    ASSERT_EQ(utimensat(AT_FDCWD, (scratch.Root() + "copy2").c_str(), times, 0), 0);

    const std::vector<Extent> keptBefore = Extents(scratch.Root() + "keep");
    ASSERT_FALSE(keptBefore.empty());
    ASSERT_NE(Extents(scratch.Root() + "copy1"), keptBefore);
    std::atomic<bool> cancel{false};
    std::vector<TActionStep> steps;
    const TActionSummary summary = ApplyDupAction(
        members, SelectAllButOne(members, {TKeepRule::ShortestPath}), {.Action = TDupAction::Reflink}, cancel,
        [&](const TActionStep& step) { steps.push_back(step); });
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(summary.Done, 1u);
    EXPECT_EQ(summary.Freed, bytes.size());
    for (const TActionStep& step : steps) {
        SCOPED_TRACE(members[step.Member].Path);
        if (step.Member == copy2)
            EXPECT_EQ(step.Reason, TSkipReason::ContentDiffers) << SkipReasonText(step).toStdString();
        else
            EXPECT_TRUE(step.Done) << SkipReasonText(step).toStdString();
    }
    // The same physical extents, at the same offsets; the bytes as they were.
    const std::vector<Extent> kept = Extents(scratch.Root() + "keep");
    EXPECT_EQ(Extents(scratch.Root() + "copy1"), kept);
    EXPECT_EQ(ReadWhole(scratch.Root() + "copy1"), bytes);
    EXPECT_EQ(ReadWhole(scratch.Root() + "keep"), bytes);
    EXPECT_EQ(ReadWhole(scratch.Root() + "copy2"), other);
}

// Pairs of one size come unread when only an action follows: an equal pair is shared; a pair that
// differs only near its end is no duplicate, and not even its equal first piece is shared.
TEST_P(DupReflinkTest, AnUnreadPairSharesOnlyWhenWhollyEqual) {
    test::ScratchFileSystem scratch(GetParam());
    if (!scratch.Mounted()) GTEST_SKIP() << scratch.Why();
    const std::string bytes = Bytes();
    std::string other = bytes;
    other[other.size() - 5] ^= 1;
    Write(scratch.Root() + "a", bytes);
    Write(scratch.Root() + "b", other);
    Write(scratch.Root() + "c", bytes + "c");
    Write(scratch.Root() + "d", bytes + "c");
    TDupMembers members = test::ScanForDuplicates(scratch.Root(), /*leavePairsUnread=*/true);
    ASSERT_EQ(members.size(), 4u);
    for (const TDupMember& member : members) EXPECT_TRUE(member.Unread) << member.Path;
    const std::vector<Extent> bBefore = Extents(scratch.Root() + "b");
    std::atomic<bool> cancel{false};
    std::vector<TActionStep> steps;
    const TActionSummary summary = ApplyDupAction(
        members, SelectAllButOne(members, {TKeepRule::ShortestPath}), {.Action = TDupAction::Reflink}, cancel,
        [&](const TActionStep& step) { steps.push_back(step); });
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(summary.Done, 1u);
    EXPECT_EQ(summary.Skipped, 0u);
    EXPECT_EQ(summary.NotDuplicates, 1u);
    EXPECT_EQ(summary.Freed, bytes.size() + 1);
    EXPECT_EQ(Extents(scratch.Root() + "d"), Extents(scratch.Root() + "c"));
    EXPECT_EQ(Extents(scratch.Root() + "b"), bBefore);
    EXPECT_EQ(ReadWhole(scratch.Root() + "b"), other);
    EXPECT_EQ(ReadWhole(scratch.Root() + "d"), bytes + "c");
}

INSTANTIATE_TEST_SUITE_P(FileSystems, DupReflinkTest, testing::Values("xfs", "btrfs"));

// Where the file system cannot share storage (ext4, tmpfs) the action is refused, in words.
TEST(DupReflink, IsRefusedWhereTheFileSystemCannotShare) {
    test::TempTree tree;
    struct statfs where {};
    ASSERT_EQ(statfs(tree.Root().c_str(), &where), 0);
    constexpr long kXfs = 0x58465342;
    constexpr long kBtrfs = 0x9123683e;
    if (where.f_type == kXfs || where.f_type == kBtrfs)
        GTEST_SKIP() << "the temporary folder's file system can share storage";
    tree.File("keep", "the same bytes");
    tree.File("copy", "the same bytes");
    const TDupMembers members = test::ScanForDuplicates(tree.Root());
    std::atomic<bool> cancel{false};
    std::vector<TActionStep> steps;
    ApplyDupAction(members, SelectAllButOne(members, {TKeepRule::First}), {.Action = TDupAction::Reflink},
                   cancel, [&](const TActionStep& step) { steps.push_back(step); });
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].Reason, TSkipReason::NotSupported);
    EXPECT_EQ(SkipReasonText(steps[0]),
              "its file system cannot share storage between files (no reflink support)");
    EXPECT_EQ(ReadWhole(members[steps[0].Member].Path), "the same bytes");
}

}  // namespace
}  // namespace corvid
