/*
 * Checks the byte comparison of two open files, and the variant that holds one file in memory and
 * compares others with it. Each test writes its files into a temporary tree, opens them through
 * OpenFile and passes bare descriptors to the functions under test. Both ways take the size the
 * search saw as part of the question, so equal bytes of another length do not count as the same.
 */
#include "duplicates/file_compare.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "duplicates/file_crc32.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

// Owns one read-only descriptor and closes it at the end of its scope. It cannot be copied,
// because two owners would close the same descriptor number twice.
class OpenFile {
  public:
    explicit OpenFile(const std::string& path) : m_fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenFile() { close(m_fd); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int Get() const { return m_fd; }

  private:
    int m_fd;
};

TEST(FileCompare, TellsEqualFilesFromAnyDifference) {
    const std::string block(kCrcBlockSize, 'b');
    const std::string twoBlocks = block + block + "tail";
    std::string lastByte = twoBlocks;
    lastByte.back() = 'X';
    // Index kCrcBlockSize is the first byte of the second block, so a comparison that looked at
    // the first block alone would miss the change.
    std::string atTheBoundary = twoBlocks;
    atTheBoundary[kCrcBlockSize] = 'X';
    struct Case {
        const char* name;
        std::string a, b;
        std::uint64_t size;  // as the search saw it
        TCompareResult result;
    };
    // The size column matters as much as the bytes: "abcd" against "abcd" differs when 3 was seen,
    // and so does "ab" against "ab".
    const Case cases[] = {
        {"empty", "", "", 0, TCompareResult::Same},
        {"one short block", "abc", "abc", 3, TCompareResult::Same},
        {"exactly one block", block, block, kCrcBlockSize, TCompareResult::Same},
        {"blocks and a tail", twoBlocks, twoBlocks, twoBlocks.size(), TCompareResult::Same},
        {"the first byte", "abc", "Xbc", 3, TCompareResult::Differs},
        {"the last byte", twoBlocks, lastByte, twoBlocks.size(), TCompareResult::Differs},
        {"the first byte of a block", twoBlocks, atTheBoundary, twoBlocks.size(), TCompareResult::Differs},
        {"one file goes on", block, block + "x", kCrcBlockSize, TCompareResult::Differs},
        {"one file ends early", twoBlocks, twoBlocks.substr(0, kCrcBlockSize), twoBlocks.size(),
         TCompareResult::Differs},
        {"both longer than seen", "abcd", "abcd", 3, TCompareResult::Differs},
        {"both shorter than seen", "ab", "ab", 3, TCompareResult::Differs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempTree tree;
        const OpenFile a(tree.File("a", c.a));
        const OpenFile b(tree.File("b", c.b));
        EXPECT_EQ(CompareOpenFiles(a.Get(), b.Get(), c.size, {}), c.result);
    }
}

TEST(FileCompare, StopsBetweenBlocksWhenAsked) {
    test::TempTree tree;
    const std::string bytes(3 * kCrcBlockSize, 'z');
    const OpenFile a(tree.File("a", bytes));
    const OpenFile b(tree.File("b", bytes));
    int asked = 0;
    // The first answer is 1 < 2, go on; the second is 2 < 2, stop. The files are equal, so a
    // comparison that ignored the answer would return Same.
    EXPECT_EQ(CompareOpenFiles(a.Get(), b.Get(), bytes.size(), [&] { return ++asked < 2; }),
              TCompareResult::Stopped);
    EXPECT_EQ(asked, 2);
    // Linux opens a folder read-only without complaint and fails the read, so the failure here
    // comes from reading and not from a bad descriptor.
    const OpenFile unreadable(tree.Dir("folder"));
    EXPECT_EQ(CompareOpenFiles(a.Get(), unreadable.Get(), bytes.size(), {}), TCompareResult::Failed);
}

// A small kept file is read once for its whole group and each copy compared with its bytes.
TEST(FileCompare, ASmallFileReadOnceTellsEveryCopyApart) {
    test::TempTree tree;
    const std::string bytes = "the kept file's bytes";
    std::vector<unsigned char> kept;
    {
        // The inner scope closes this descriptor before "kept" is written again further down; from
        // here on only the bytes in memory serve as the reference.
        const OpenFile file(tree.File("kept", bytes));
        ASSERT_TRUE(ReadWholeFile(file.Get(), bytes.size(), kept));
        EXPECT_EQ(std::string(kept.begin(), kept.end()), bytes);
    }
    struct Case {
        const char* name;
        std::string copy;
        TCompareResult result;
    };
    std::string lastByte = bytes;
    lastByte.back() = 'X';
    const Case cases[] = {
        {"equal", bytes, TCompareResult::Same},
        {"the last byte", lastByte, TCompareResult::Differs},
        {"goes on", bytes + "x", TCompareResult::Differs},
        {"ends early", bytes.substr(0, 5), TCompareResult::Differs},
        {"empty", "", TCompareResult::Differs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OpenFile copy(tree.File(std::string("copy-") + c.name, c.copy));
        EXPECT_EQ(CompareWithBytes(copy.Get(), kept), c.result);
    }
    // A kept file that no longer has the size it was seen with, or cannot be read, is no reference.
    const OpenFile file(tree.File("kept", bytes + "grown"));
    // Cleared so that an ESTALE seen below was set by this call and is not left over from earlier.
    errno = 0;
    EXPECT_FALSE(ReadWholeFile(file.Get(), bytes.size(), kept));
    EXPECT_EQ(errno, ESTALE);
    // The file now holds 21 + 5 = 26 bytes. The call above asked for 21 and found too many; this
    // one asks for 31 and finds too few.
    EXPECT_FALSE(ReadWholeFile(file.Get(), bytes.size() + 10, kept));
    EXPECT_EQ(errno, ESTALE);
    const OpenFile folder(tree.Dir("folder"));
    EXPECT_FALSE(ReadWholeFile(folder.Get(), 3, kept));
    EXPECT_EQ(errno, EISDIR);
}

}  // namespace
}  // namespace corvid
