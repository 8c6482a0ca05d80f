/*
 * Checks the checksum of a file: its CRC-32, its 128-bit content hash, the size and the identity
 * of the file that was read. Results are held against a separate reference CRC and the one-shot
 * XXH3 hash of the same bytes. The other tests cover the progress hook, which can end the reading,
 * and the things that must give no checksum: folders, devices, FIFOs, dangling links, unreadable
 * files and read errors. The last test checks ForgeCrc32, the helper that makes a text with a
 * chosen CRC.
 */
#include "duplicates/file_crc32.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <xxhash.h>

#include <random>
#include <vector>

#include "tests/duplicates/crc_reference.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

// The generator is seeded, so a size that fails gives the same bytes on the next run.
std::string RandomBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(rng() & 0xFF);
    return bytes;
}

TEST(FileCrc32, MatchesTheReferenceAndTheOneShotHashAcrossBlockBoundaries) {
    test::TempTree tree;
    const std::size_t block = kCrcBlockSize;
    // The sizes sit on, just below and just above the block edges, where bytes could be lost or
    // counted twice between two reads. The last one ends in a short block of 17 bytes.
    const std::size_t sizes[] = {0,
                                 1,
                                 3,
                                 4,
                                 15,
                                 16,
                                 63,
                                 64,
                                 4095,
                                 4096,
                                 4097,
                                 block - 1,
                                 block,
                                 block + 1,
                                 2 * block - 1,
                                 2 * block,
                                 2 * block + 1,
                                 3 * block + 17};
    for (std::size_t size : sizes) {
        SCOPED_TRACE("size " + std::to_string(size));
        const std::string bytes = RandomBytes(size, static_cast<std::uint32_t>(size));
        const std::string path = tree.File("f" + std::to_string(size), bytes);
        const std::optional<TFileChecksum> sum = FileCrc32(path);
        ASSERT_TRUE(sum);
        EXPECT_EQ(sum->Crc32, test::ReferenceCrc32(bytes));
        EXPECT_EQ(sum->Size, size);
        // This hash takes all the bytes in one call, so equality shows that the way FileCrc32
        // splits its reading leaves no trace in the result.
        const XXH128_hash_t h = XXH3_128bits(bytes.data(), bytes.size());
        EXPECT_EQ(sum->Hash, (TContentHash{h.low64, h.high64}));
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(sum->Stamp.Identity, (TFileIdentity{st.st_dev, st.st_ino}));
    }
}

TEST(FileCrc32, KnownValues) {
    test::TempTree tree;
    // 0xCBF43926 is the published check value of the common CRC-32 for the text "123456789".
    EXPECT_EQ(FileCrc32(tree.File("check", "123456789"))->Crc32, 0xCBF43926u);
    EXPECT_EQ(FileCrc32(tree.File("empty"))->Crc32, 0u);
    EXPECT_EQ(FileCrc32(tree.File("fox", "The quick brown fox jumps over the lazy dog"))->Crc32, 0x414FA339u);
}

TEST(FileCrc32, ProgressAfterEveryBlockAndItsAnswerStopsTheReading) {
    test::TempTree tree;
    const std::string big = tree.File("big", std::string(2 * kCrcBlockSize + 100, 'x'));
    std::vector<std::uint64_t> seen;
    // The hook gets the running total, not the size of the last block: the third call reports two
    // blocks plus the 100 bytes left over.
    ASSERT_TRUE(FileCrc32(big, [&](std::uint64_t n) {
        seen.push_back(n);
        return true;
    }));
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{kCrcBlockSize, 2 * kCrcBlockSize, 2 * kCrcBlockSize + 100}));

    seen.clear();
    // A false on the first call ends the reading with no checksum, although one whole block was
    // already read.
    EXPECT_FALSE(FileCrc32(big, [&](std::uint64_t n) {
        seen.push_back(n);
        return false;
    }));
    EXPECT_EQ(seen.size(), 1u);

    // An empty file still gives the hook its turn (the window lets its messages through there).
    seen.clear();
    ASSERT_TRUE(FileCrc32(tree.File("empty"), [&](std::uint64_t n) {
        seen.push_back(n);
        return true;
    }));
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{0}));
}

TEST(FileCrc32, NothingForWhatIsNotAReadableRegularFile) {
    test::TempTree tree;
    tree.File("dir/inside", "x");
    EXPECT_FALSE(FileCrc32(tree.Path("missing")));
    EXPECT_FALSE(FileCrc32(tree.Path("dir")));
    EXPECT_FALSE(FileCrc32(tree.Path("dir/")));
    EXPECT_FALSE(FileCrc32("/dev/null"));
    EXPECT_FALSE(FileCrc32(tree.Symlink("dangling", "nowhere")));

    // A link to a file reads the file, and says which file it read.
    const std::string target = tree.File("target", "linked");
    const std::optional<TFileChecksum> viaLink = FileCrc32(tree.Symlink("link", "target"));
    ASSERT_TRUE(viaLink);
    EXPECT_EQ(viaLink->Stamp.Identity, FileCrc32(target)->Stamp.Identity);

    tree.File("locked", "12345");
    tree.Unreadable("locked");
    const std::string locked = tree.Path("locked");
    // Root can read a file whatever its mode says, so the check has to run without those rights.
    // The lambda answers 1 for a checksum and 0 for none.
    EXPECT_EQ(test::RunUnprivileged([&] { return FileCrc32(locked) ? 1 : 0; }), 0);
}

TEST(FileCrc32, AReadErrorIsNoChecksum) {
    // Reading the first page of this process's memory fails (nothing is mapped at address 0),
    // although the kernel calls the file a regular one.
    struct stat st {};
    if (stat("/proc/self/mem", &st) != 0 || !S_ISREG(st.st_mode)) GTEST_SKIP() << "no /proc/self/mem";
    char byte = 0;
    const int fd = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // A trial read first: the test means something only where this read fails, and it is skipped
    // elsewhere.
    const ssize_t n = read(fd, &byte, 1);
    close(fd);
    if (n >= 0) GTEST_SKIP() << "reading /proc/self/mem at 0 did not fail here";
    EXPECT_FALSE(FileCrc32("/proc/self/mem"));
}

TEST(FileCrc32, NeverOpensAFifo) {
    test::TempTree tree;
    const std::string fifo = tree.Fifo("pipe");
    // inotify reports every open of the FIFO: opening it would block (without O_NONBLOCK) or at
    // least open it (with it), and either shows here.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The watch has to be in place before FileCrc32 is called, since inotify does not report opens
    // that came earlier.
    ASSERT_GE(inotify_add_watch(watch, fifo.c_str(), IN_OPEN), 0);
    // The descriptor is non-blocking, so with no event waiting the read returns -1 and this gives
    // false. Reading also takes the events out of the queue, so each call tells only of opens
    // since the one before.
    auto opened = [&] {
        alignas(inotify_event) char events[4096];
        return read(watch, events, sizeof events) > 0;
    };

    EXPECT_FALSE(FileCrc32(fifo));
    EXPECT_FALSE(FileCrc32(tree.Symlink("to-pipe", "pipe")));
    // One check covers both calls above: the watch is on the FIFO itself, so an open through the
    // link would show as well.
    EXPECT_FALSE(opened());

    // The watch does see an open.
    const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_TRUE(opened());
    close(watch);
}

// A file the walk typed as one is opened without a look first. What has taken its place since (a
// link, a FIFO with a writer) still gets no checksum, and the file itself the one it always got.
TEST(FileCrc32, AFileListedAsOneIsReadOnlyWhileItIsOne) {
    test::TempTree tree;
    const std::string target = tree.File("target", std::string(kCrcBlockSize + 7, 'z'));
    tree.Symlink("link", "target");
    const std::string fifo = tree.Fifo("pipe");
    // The reading end must be opened first: a non-blocking open for writing fails with ENXIO while
    // a FIFO has no reader.
    const int keeper = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // With four bytes waiting, a read of this FIFO would succeed, so a missing checksum cannot be
    // put down to an empty pipe.
    ASSERT_GT(write(writer, "data", 4), 0);

    const std::optional<TFileChecksum> looked = FileCrc32(target);
    // The last argument says that the walk listed the path as a file. The result must equal that
    // of the plain call above.
    const std::optional<TFileChecksum> listed = FileCrc32(target, {}, kCrcBlockSize + 7, true);
    ASSERT_TRUE(looked && listed);
    EXPECT_EQ(listed->Crc32, looked->Crc32);
    EXPECT_EQ(listed->Hash, looked->Hash);
    EXPECT_EQ(listed->Stamp.Identity, looked->Stamp.Identity);
    // kAnySize takes the size out of the question, so these three are refused for what they are.
    // /dev/null would otherwise read as an empty file.
    EXPECT_FALSE(FileCrc32(tree.Path("link"), {}, kAnySize, true));
    EXPECT_FALSE(FileCrc32(fifo, {}, kAnySize, true));
    EXPECT_FALSE(FileCrc32("/dev/null", {}, kAnySize, true));
    close(writer);
    close(keeper);
}

TEST(ForgeCrc32, GivesTheWantedCrcWithOnlyTheLastFourBytesChanged) {
    const std::string original = "ten bytes!";
    // Four free bytes are enough to reach any 32-bit CRC, so every target must succeed. The text
    // has ten bytes, of which the first six must stay.
    for (std::uint32_t target : {0u, 1u, 0xDEADBEEFu, test::ReferenceCrc32("other text")}) {
        const std::optional<std::string> forged = test::ForgeCrc32(original, target);
        ASSERT_TRUE(forged);
        EXPECT_EQ(test::ReferenceCrc32(*forged), target);
        EXPECT_EQ(forged->substr(0, 6), original.substr(0, 6));
    }
}

}  // namespace
}  // namespace corvid
