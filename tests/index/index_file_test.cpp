// The index file: written whole with the user's permissions only, mapped back to give the same answers,
// and never trusted: a damaged, cut or other-version file is refused with a reason, never used.

#include <libdeflate.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "index/index_builder.h"
#include "index/index_file.h"
#include "tests/index/index_fixture.h"

namespace corvid {
namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The checksum made right again after a change, so the checks behind it are reached.
void Reseal(std::string& bytes) {
    const std::uint32_t crc = libdeflate_crc32(0, bytes.data() + 64, bytes.size() - 64);
    std::memcpy(bytes.data() + 56, &crc, 4);
}

class IndexFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::WriteSampleTree(tree);
        index = BuildIndex({tree.Root()});
        path = files.Path("names.idx");
    }
    test::TempTree tree;
    test::TempTree files;
    TNameIndex index;
    std::string path;
};

TEST_F(IndexFileTest, SavedAndMappedBackGivesTheSameAnswers) {
    ASSERT_EQ(SaveIndexFile(index, path), "");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    TIndexLoad load = LoadIndexFile(path);
    ASSERT_EQ(load.Status, TIndexLoadStatus::Loaded) << load.Error;
    EXPECT_GT(load.Index.MappedBytes(), 0u);
    EXPECT_EQ(load.Index.Roots(), index.Roots());
    EXPECT_EQ(load.Index.EntryCount(), index.EntryCount());
    EXPECT_EQ(load.Index.Updated(), index.Updated());
    EXPECT_EQ(test::AllPaths(load.Index), test::AllPaths(index));

    // A change copies the mapped index into memory; the file is left as it was.
    const std::string before = ReadAll(path);
    load.Index.RemoveFolder(load.Index.FindFolder(tree.Root() + "docs/"));
    EXPECT_EQ(load.Index.MappedBytes(), 0u);
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(test::AllPaths(load.Index).size() + 7, test::AllPaths(index).size());
}

TEST_F(IndexFileTest, RefusesWhatItCannotTrust) {
    ASSERT_EQ(SaveIndexFile(index, path), "");
    const std::string good = ReadAll(path);
    ASSERT_GT(good.size(), 200u);
    struct Case {
        const char* Label;
        std::function<void(std::string&)> Spoil;
        TIndexLoadStatus Status = TIndexLoadStatus::Damaged;
    };
    const auto poke = [](std::size_t at, char value) { return [=](std::string& b) { b[at] = value; }; };
    const std::size_t foldersAt = 64 + (ReadAll(path).find('\0', 64) + 8 - 64) / 8 * 8;
    const Case cases[] = {
        {.Label = "empty", .Spoil = [](std::string& b) { b.clear(); }},
        {.Label = "cut in the header", .Spoil = [](std::string& b) { b.resize(30); }},
        {.Label = "cut in the names", .Spoil = [](std::string& b) { b.pop_back(); }},
        {.Label = "a byte more", .Spoil = [](std::string& b) { b.push_back('x'); }},
        {.Label = "no index file", .Spoil = [](std::string& b) { b = std::string(b.size(), 'x'); }},
        {.Label = "a name byte flipped", .Spoil = [](std::string& b) { b[b.size() - 3] ^= 0x20; }},
        {.Label = "another version", .Spoil = poke(8, 9), .Status = TIndexLoadStatus::OtherVersion},
        {.Label = "huge counts, sealed",
         .Spoil =
             [](std::string& b) {
                 std::memset(b.data() + 28, 0xff, 8);
                 Reseal(b);
             }},
        {.Label = "a folder before its parent, sealed",
         .Spoil =
             [&](std::string& b) {
                 // The second folder's parent (the first is the root) points at itself.
                 const std::uint32_t self = 1;
                 std::memcpy(b.data() + foldersAt + 32 + 8, &self, 4);
                 Reseal(b);
             }},
        {.Label = "a name with a slash, sealed",
         .Spoil =
             [](std::string& b) {
                 b[b.size() - 1] = '/';
                 Reseal(b);
             }},
        {.Label = "a block past the entries, sealed",
         .Spoil =
             [&](std::string& b) {
                 const std::uint32_t count = 1000000;
                 std::memcpy(b.data() + foldersAt + 20, &count, 4);
                 Reseal(b);
             }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        std::string bytes = good;
        c.Spoil(bytes);
        WriteAll(path, bytes);
        const TIndexLoad load = LoadIndexFile(path);
        EXPECT_EQ(load.Status, c.Status);
        EXPECT_NE(load.Error.find(path), std::string::npos) << load.Error;
        EXPECT_EQ(load.Error.find('\n'), std::string::npos);
    }
}

TEST_F(IndexFileTest, MissingAndUnreadableAreToldApart) {
    EXPECT_EQ(LoadIndexFile(path).Status, TIndexLoadStatus::Missing);
    files.Fifo("names.idx");
    EXPECT_EQ(LoadIndexFile(path).Status, TIndexLoadStatus::Unreadable);
}

TEST_F(IndexFileTest, ASymbolicLinkAtThePathIsReplacedNotFollowed) {
    const std::string target = files.File("elsewhere", "keep");
    files.Symlink("names.idx", target);
    ASSERT_EQ(SaveIndexFile(index, path), "");
    EXPECT_EQ(ReadAll(target), "keep");
    EXPECT_EQ(LoadIndexFile(path).Status, TIndexLoadStatus::Loaded);
}

}  // namespace
}  // namespace corvid
