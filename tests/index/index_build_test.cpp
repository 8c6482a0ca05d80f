// Building the index from nothing: the walk's own listing of each entry agrees with the disk walk's,
// and every way of building (one thread or many, the walk that lists folders again one by one, a tree
// deeper than the descriptors the walk keeps open) lays out the same index, without a descriptor left
// open, cancelled or not.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <thread>

#include "index/index_builder.h"
#include "platform/file_attributes.h"
#include "platform/folder_listing.h"
#include "tests/index/index_fixture.h"

namespace corvid {
namespace {

namespace fs = std::filesystem;

std::string Hex(std::uint64_t v) {
    char text[32];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(v));
    return text;
}

// Whether an entry's access time stays still while it is walked: a folder's moves when it is read
// (relatime, on a folder made since it last moved), a link's when it is followed.
bool AccessStaysStill(const TIndexEntry& entry) {
    return entry.Folder == kNoFolder && !(entry.Attr & kAttrReparsePoint);
}

// Every folder and entry in walk order with all the index keeps of it, but the access times that the
// walk itself moves.
std::vector<std::string> Describe(const TNameIndex& index) {
    std::vector<std::string> lines;
    for (const std::uint32_t f : index.WalkOrder()) {
        const TIndexFolder& folder = index.Folders()[f];
        lines.push_back("folder " + index.FolderPath(f) + " unlisted " +
                        std::to_string(folder.Flags & kFolderUnlisted) + " modified " +
                        std::to_string(folder.ListedModified));
        for (std::uint32_t i = folder.First; i < folder.First + folder.Count; ++i) {
            const TIndexEntry& entry = index.Entries()[i];
            const TIndexDetails& d = index.Details()[i];
            lines.push_back("  " + std::string(index.Name(entry)) + (entry.Folder != kNoFolder ? "/" : "") +
                            " attr " + Hex(entry.Attr) + " size " + std::to_string(d.Size) + " modified " +
                            std::to_string(d.Modified) + " created " + std::to_string(d.Created) +
                            " accessed " + (AccessStaysStill(entry) ? std::to_string(d.Accessed) : "-"));
        }
    }
    return lines;
}

// The index the walk that lists folders again (the catch-up's) makes of `roots`.
TNameIndex Relisted(const std::vector<std::string>& roots) {
    TNameIndex index;
    std::vector<std::uint32_t> folders;
    for (const std::string& root : roots) folders.push_back(index.AddRoot(root));
    ListFolders(index, folders, TFolderReader::Current());
    return index.Compacted();
}

std::size_t OpenDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// Entries of every kind the disk walk tells apart.
void WriteEveryKind(test::TempTree& tree) {
    tree.File("plain.txt", "some bytes", test::LocalTime(2021, 3, 4, 5, 6, 7));
    tree.File(".hidden", "h");
    tree.File("empty");
    fs::permissions(tree.File("readonly.txt", "r"), fs::perms::owner_read | fs::perms::group_read);
    fs::resize_file(tree.File("sparse.bin"), 1 << 20);
    tree.Fifo("pipe");
    tree.Symlink("to-file", "plain.txt");
    tree.Symlink("to-folder", "sub");
    tree.Symlink("to-nothing", "nowhere");
    tree.File("sub/inner.txt", "inner");
    tree.File("sub/deeper/x.c", "x");
    tree.Dir("empty-folder");
    tree.Dir("readonly-folder");
    fs::permissions(tree.Path("readonly-folder"), fs::perms::owner_read | fs::perms::owner_exec);
    tree.File("\xff\xfe not utf-8.bin", "b");
    tree.File(std::string(255, 'n'), "longest name");
}

TEST(IndexBuildTest, EachEntryIsWhatTheDiskWalkSees) {
    test::TempTree tree;
    WriteEveryKind(tree);
    const TNameIndex index = BuildIndex({tree.Root()});
    std::size_t compared = 0;
    for (const std::uint32_t f : index.WalkOrder()) {
        const TIndexFolder& folder = index.Folders()[f];
        ASSERT_EQ(folder.Flags & kFolderUnlisted, 0u) << index.FolderPath(f);
        TFolderListing listing;
        ASSERT_TRUE(listing.Read(index.FolderPath(f)));
        std::map<std::string, TFindData, std::less<>> seen;
        for (std::size_t i = 0; i < listing.Count(); ++i) seen.emplace(listing.Name(i), listing.Stat(i));
        ASSERT_EQ(seen.size(), folder.Count) << index.FolderPath(f);
        for (std::uint32_t i = folder.First; i < folder.First + folder.Count; ++i) {
            const TIndexEntry& entry = index.Entries()[i];
            const TIndexDetails& d = index.Details()[i];
            const auto it = seen.find(index.Name(entry));
            ASSERT_NE(it, seen.end()) << index.Name(entry);
            const TFindData& disk = it->second;
            SCOPED_TRACE(index.FolderPath(f) + std::string(index.Name(entry)));
            EXPECT_EQ(entry.Attr, disk.Attr);
            EXPECT_EQ(d.Size, disk.Size);
            EXPECT_EQ(d.Modified, ToNanoseconds(disk.Modified));
            EXPECT_EQ(d.Created, ToNanoseconds(disk.Created));
            if (AccessStaysStill(entry)) {
                EXPECT_EQ(d.Accessed, ToNanoseconds(disk.Accessed));
            }
            // Links are entries, never walked into; every real folder is.
            EXPECT_EQ(entry.Folder != kNoFolder,
                      (disk.Attr & kAttrDirectory) != 0 && (disk.Attr & kAttrReparsePoint) == 0);
            ++compared;
        }
    }
    EXPECT_EQ(compared, 17u);
}

TEST(IndexBuildTest, EveryWayOfBuildingLaysOutTheSameIndex) {
    test::TempTree tree;
    WriteEveryKind(tree);
    // Enough folders for the threads to hand work to each other.
    for (int a = 0; a < 12; ++a)
        for (int b = 0; b < 12; ++b)
            tree.File("wide/" + std::to_string(a) + "/" + std::to_string(b) + "/f" + std::to_string(a * b),
                      "w");
    // A comb deeper than the descriptors the walk keeps open: each level's folder has leaves beside the
    // way on, so it stays open for them while the walk goes down, until the walk runs out of room and
    // opens the rest by their paths.
    std::string level = "comb/";
    for (int depth = 0; depth < 400; ++depth) {
        for (int leaf = 0; leaf < 6; ++leaf) tree.Dir(level + "leaf" + std::to_string(leaf));
        level += "d/";
    }
    tree.File(level + "bottom.txt", "b");
    test::TempTree other;
    other.File("second root/file", "2");

    const std::vector<std::string> roots{tree.Root(), other.Root()};
    const std::size_t descriptors = OpenDescriptors();
    const std::vector<std::string> expected = Describe(Relisted(roots));
    ASSERT_GT(expected.size(), 2800u);
    for (const unsigned threads : {1u, 2u, 5u}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        const TNameIndex built = BuildIndex(roots, {.Threads = threads});
        EXPECT_TRUE(built.IsCompact());
        EXPECT_EQ(Describe(built), expected);
        EXPECT_EQ(test::AllPaths(built), test::AllPaths(Relisted(roots)));
        EXPECT_EQ(OpenDescriptors(), descriptors);
    }
}

TEST(IndexBuildTest, AFolderThatCannotBeOpenedIsKeptUnlistedWithItsDetails) {
    test::TempTree tree;
    tree.File("locked/secret.txt", "s");
    tree.File("open/seen.txt", "o");
    tree.Unreadable("locked");
    // As root every folder opens: the walk is run by a user for whom it does not.
    const int result = test::RunUnprivileged([&] {
        const TNameIndex built = BuildIndex({tree.Root()});
        const std::uint32_t locked = built.FindFolder(tree.Path("locked/"));
        if (locked == kNoFolder || !(built.Folders()[locked].Flags & kFolderUnlisted)) return 1;
        if (built.Details()[built.Folders()[locked].Entry].Modified == 0) return 2;
        return Describe(built) == Describe(Relisted({tree.Root()})) ? 0 : 3;
    });
    EXPECT_EQ(result, 0);
}

TEST(IndexBuildTest, AFolderOfManyReadsIsListedWhole) {
    test::TempTree tree;
    // Far more than one read of a folder's entries holds (32 KiB).
    constexpr int kFiles = 3000;
    for (int i = 0; i < kFiles; ++i) tree.File("big/a rather long file name number " + std::to_string(i));
    const TNameIndex built = BuildIndex({tree.Root()});
    const std::uint32_t big = built.FindFolder(tree.Path("big/"));
    ASSERT_NE(big, kNoFolder);
    EXPECT_EQ(built.Folders()[big].Count, static_cast<std::uint32_t>(kFiles));
    EXPECT_EQ(test::AllPaths(built), test::AllPaths(Relisted({tree.Root()})));
}

TEST(IndexBuildTest, ACancelledBuildIsWholeAsFarAsItWentAndLeavesNothingOpen) {
    test::TempTree tree;
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 20; ++b) tree.File(std::to_string(a) + "/" + std::to_string(b) + "/f", "f");
    const std::vector<std::string> all = test::AllPaths(BuildIndex({tree.Root()}));
    const std::size_t descriptors = OpenDescriptors();

    const std::atomic<bool> before{true};
    const TNameIndex nothing = BuildIndex({tree.Root()}, {.Cancel = &before});
    ASSERT_EQ(nothing.Folders().size(), 1u);
    EXPECT_NE(nothing.Folders()[0].Flags & kFolderUnlisted, 0u);
    EXPECT_EQ(nothing.EntryCount(), 0u);

    // Cancelled part-way, wherever that falls: what it holds is on the disk, and it writes and reads back.
    TIndexProgress progress;
    std::atomic<bool> cancel{false};
    std::jthread canceller([&](const std::stop_token& stop) {
        while (progress.Folders.load() < 30 && !stop.stop_requested()) std::this_thread::yield();
        cancel = true;
    });
    const TNameIndex part =
        BuildIndex({tree.Root()}, {.Threads = 2, .Progress = &progress, .Cancel = &cancel});
    canceller.request_stop();
    canceller.join();
    const std::vector<std::string> held = test::AllPaths(part);
    EXPECT_TRUE(std::includes(all.begin(), all.end(), held.begin(), held.end()));
    EXPECT_TRUE(part.IsCompact());
    const TIndexLoad load = ReadIndexBytes(IndexFileBytes(part));
    ASSERT_EQ(load.Status, TIndexLoadStatus::Loaded) << load.Error;
    EXPECT_EQ(test::AllPaths(load.Index), held);
    EXPECT_EQ(OpenDescriptors(), descriptors);
}

}  // namespace
}  // namespace corvid
