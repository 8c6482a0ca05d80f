// The index file: written whole with the user's permissions only, mapped back to give the same answers,
// and never trusted: a damaged, cut or other-version file is refused with a reason, never used.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <climits>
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

constexpr std::size_t kHeaderSize = 88;
// Where the header keeps the sizes these tests change.
constexpr std::size_t kFolderCountAt = 28;
constexpr std::size_t kRootBytesAt = 36;
constexpr std::size_t kStructureBytesAt = 40;
constexpr std::size_t kFolderNameBytesAt = 44;
constexpr std::size_t kPackedFolderNamesAt = 48;
constexpr std::size_t kBlockCountAt = 52;
constexpr std::size_t kFilterBytesAt = 56;
constexpr std::size_t kDetailsBytesAt = 60;
constexpr std::size_t kPackedNamesAt = 64;

// The checksums made right again after a change, so the checks behind them are reached.
void Reseal(std::string& bytes) {
    bytes = ResealIndexBytes(std::move(bytes));
}

std::uint32_t HeaderField(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

void SetHeaderField(std::string& bytes, std::size_t at, std::uint32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
}

// Where the block table, the filters and the details begin.
std::size_t TableAt(const std::string& bytes) {
    return kHeaderSize + HeaderField(bytes, kRootBytesAt) + HeaderField(bytes, kStructureBytesAt) +
           HeaderField(bytes, kPackedFolderNamesAt);
}
std::size_t FiltersAt(const std::string& bytes) {
    return TableAt(bytes) + 16 * std::size_t{HeaderField(bytes, kBlockCountAt)};
}
std::size_t DetailsAt(const std::string& bytes) {
    return FiltersAt(bytes) +
           std::size_t{HeaderField(bytes, kBlockCountAt)} * HeaderField(bytes, kFilterBytesAt);
}

// One root, "/r/", holding these entries: files unless `folder` names an entry that is a subfolder of
// the index (an empty one).
TNameIndex OneFolder(const std::vector<std::string>& names, std::vector<TIndexDetails> details,
                     std::uint16_t attr = 0x20, std::uint32_t folder = kNoFolder) {
    std::vector<TIndexFolder> folders{TIndexFolder{
        .Parent = kNoFolder, .Entry = 0, .First = 0, .Count = static_cast<std::uint32_t>(names.size())}};
    std::vector<TIndexEntry> entries;
    std::string bytes;
    for (const std::string& name : names) {
        entries.push_back(TIndexEntry{.NameOffset = static_cast<std::uint32_t>(bytes.size()),
                                      .Attr = attr,
                                      .NameLength = static_cast<std::uint8_t>(name.size())});
        bytes += name;
    }
    if (folder != kNoFolder) {
        entries[folder].Folder = 1;
        folders.push_back(
            TIndexFolder{.Parent = 0, .Entry = folder, .First = static_cast<std::uint32_t>(names.size())});
    }
    details.resize(names.size());
    return TNameIndex::FromParts({"/r/"}, std::move(folders), std::move(entries), std::move(details),
                                 std::move(bytes), 1700000000);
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
    EXPECT_EQ(load.Index.Roots(), index.Roots());
    EXPECT_EQ(load.Index.EntryCount(), index.EntryCount());
    EXPECT_EQ(load.Index.Updated(), index.Updated());
    EXPECT_EQ(test::AllPaths(load.Index), test::AllPaths(index));

    // A change works on the index read; the file is left as it was.
    const std::string before = ReadAll(path);
    load.Index.RemoveFolder(load.Index.FindFolder(tree.Root() + "docs/"));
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
    // A size of the header made larger, the checksum made right.
    const auto grown = [](std::size_t at, std::uint32_t by) {
        return [=](std::string& b) {
            SetHeaderField(b, at, HeaderField(b, at) + by);
            Reseal(b);
        };
    };
    // Another index's bytes in place of these, to reach what only a wrong writer could make.
    const auto replaced = [](const TNameIndex& other) {
        return [bytes = IndexFileBytes(other)](std::string& b) { b = bytes; };
    };
    const std::size_t structureAt = kHeaderSize + HeaderField(good, kRootBytesAt);
    const Case cases[] = {
        {.Label = "empty", .Spoil = [](std::string& b) { b.clear(); }},
        {.Label = "cut in the header", .Spoil = [](std::string& b) { b.resize(30); }},
        {.Label = "cut in the names", .Spoil = [](std::string& b) { b.pop_back(); }},
        {.Label = "cut in the names, sealed",
         .Spoil =
             [](std::string& b) {
                 b.pop_back();
                 const std::uint64_t size = b.size();
                 std::memcpy(b.data() + 16, &size, 8);
                 SetHeaderField(b, kPackedNamesAt, HeaderField(b, kPackedNamesAt) - 1);
                 Reseal(b);
             }},
        {.Label = "a byte more", .Spoil = [](std::string& b) { b.push_back('x'); }},
        {.Label = "no index file", .Spoil = [](std::string& b) { b = std::string(b.size(), 'x'); }},
        {.Label = "a name byte flipped", .Spoil = [](std::string& b) { b[b.size() - 3] ^= 0x20; }},
        {.Label = "another version", .Spoil = poke(8, 9), .Status = TIndexLoadStatus::OtherVersion},
        {.Label = "the layout before this one",
         .Spoil = poke(8, 1),
         .Status = TIndexLoadStatus::OtherVersion},
        {.Label = "huge counts, sealed",
         .Spoil =
             [](std::string& b) {
                 std::memset(b.data() + kFolderCountAt, 0xff, 8);
                 Reseal(b);
             }},
        {.Label = "a section past the end, sealed", .Spoil = grown(kStructureBytesAt, 1000)},
        {.Label = "filters of no power of two, sealed", .Spoil = grown(kFilterBytesAt, 1)},
        {.Label = "a detail byte flipped", .Spoil = [](std::string& b) { b[DetailsAt(b)] ^= 1; }},
        {.Label = "blocks out of order, sealed",
         .Spoil =
             [](std::string& b) {
                 // The first block's first entry, which must be the first of all.
                 SetHeaderField(b, TableAt(b), 1);
                 Reseal(b);
             }},
        {.Label = "a block larger than its entries allow, sealed",
         .Spoil =
             [](std::string& b) {
                 SetHeaderField(b, TableAt(b) + 8, 1 << 30);
                 Reseal(b);
             }},
        {.Label = "a block past the entries, sealed",
         .Spoil =
             [&](std::string& b) {
                 // The root's entry count, its first number.
                 b[structureAt] = 0x7f;
                 Reseal(b);
             }},
        {.Label = "a root's record with attributes, sealed",
         .Spoil =
             [&](std::string& b) {
                 // The root's entry count, subfolders and entry bytes take a byte each here; then its
                 // own attributes, which a root has none of.
                 b[structureAt + 3] = 0x10;
                 Reseal(b);
             }},
        {.Label = "more subfolder names than told, sealed", .Spoil = grown(kFolderNameBytesAt, 1)},
        {.Label = "a name with a slash", .Spoil = replaced(OneFolder({"a", "b/c"}, {}))},
        {.Label = "a name of two dots", .Spoil = replaced(OneFolder({"a", ".."}, {}))},
        {.Label = "a name with a NUL", .Spoil = replaced(OneFolder({"a", std::string("b\0c", 3)}, {}))},
        {.Label = "a subfolder that is a file", .Spoil = replaced(OneFolder({"a", "sub"}, {}, 0x20, 1))},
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

// Sizes and times come back as they went, whatever they are: whole seconds or not, before 1970, far
// apart, at the ends of what is kept.
TEST_F(IndexFileTest, SizesAndTimesComeBackExactly) {
    const std::int64_t kMax = INT64_MAX;
    const std::vector<TIndexDetails> details{
        {.Size = 0,
         .Modified = 1644380092000000000,
         .Created = 1797368502535163315,
         .Accessed = 1797368502535163315},
        {.Size = 245,
         .Modified = 1797368636809945322,
         .Created = 1797368481886360788,
         .Accessed = 1797368670770093694},
        {.Size = kMax, .Modified = -1, .Created = -kMax, .Accessed = kMax},
        {.Size = 1, .Modified = INT64_MIN, .Created = kMax, .Accessed = INT64_MIN},
        {.Size = 7, .Modified = -1500000000, .Created = 0, .Accessed = -1},
    };
    const TNameIndex small = OneFolder({"a", "B", "c.txt", "d", "\xC3\xBC"}, details);
    const TIndexLoad load = ReadIndexBytes(IndexFileBytes(small));
    ASSERT_EQ(load.Status, TIndexLoadStatus::Loaded) << load.Error;
    ASSERT_EQ(load.Index.Details().size(), details.size());
    for (std::size_t i = 0; i < details.size(); ++i) {
        SCOPED_TRACE(i);
        const TIndexDetails& got = load.Index.Details()[i];
        EXPECT_EQ(got.Size, details[i].Size);
        EXPECT_EQ(got.Modified, details[i].Modified);
        EXPECT_EQ(got.Created, details[i].Created);
        EXPECT_EQ(got.Accessed, details[i].Accessed);
        EXPECT_EQ(load.Index.Name(load.Index.Entries()[i]), small.Name(small.Entries()[i]));
        EXPECT_EQ(load.Index.Entries()[i].Attr, 0x20);
    }
}

// The sizes and times are read when first wanted, after the checksum vouched for them: bytes there that
// do not read (a file forged with its checksum made right) still leave every entry its details, zero.
TEST_F(IndexFileTest, DetailsThatDoNotReadAreZeroNeverOutOfBounds) {
    std::string bytes = IndexFileBytes(OneFolder({"a", "b"}, {{.Size = 5, .Modified = 7}, {.Size = 6}}));
    std::memset(bytes.data() + DetailsAt(bytes), 0xff, HeaderField(bytes, kDetailsBytesAt));
    Reseal(bytes);
    const TIndexLoad load = ReadIndexBytes(bytes);
    ASSERT_EQ(load.Status, TIndexLoadStatus::Loaded) << load.Error;
    ASSERT_EQ(load.Index.Details().size(), 2u);
    EXPECT_EQ(load.Index.Details()[0].Size, 0);
    EXPECT_EQ(load.Index.Details()[1].Modified, 0);
}

// A file's names fold in one pass; they must come out as names folded one by one do, whatever they hold.
TEST_F(IndexFileTest, NamesReadBackFoldAsNamesFoldedOneByOne) {
    const struct {
        const char* Label;
        std::vector<std::string> Names;
    } cases[] = {
        {.Label = "ASCII", .Names = {"a.TXT", "B", "Zz@[`{", "~"}},
        {.Label = "letters of two bytes",
         .Names = {"\xC3\x9C"
                   "ber.txt",
                   "na\xC3\xAFve", "\xC3\x84"}},
        // U+023A folds to U+2C65, a byte longer.
        {.Label = "a fold that grows", .Names = {"x", "\xC8\xBA.TXT", "Y"}},
        {.Label = "bytes that are no UTF-8",
         .Names = {"\xFF\xC3",
                   "A\x80"
                   "B",
                   "\xC3"}},
        {.Label = "no names", .Names = {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        const TNameIndex built = OneFolder(c.Names, {});
        const TIndexLoad load = ReadIndexBytes(IndexFileBytes(built));
        ASSERT_EQ(load.Status, TIndexLoadStatus::Loaded) << load.Error;
        EXPECT_EQ(load.Index.FoldedNames().Bytes, built.FoldedNames().Bytes);
        EXPECT_EQ(load.Index.FoldedNames().Starts, built.FoldedNames().Starts);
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
