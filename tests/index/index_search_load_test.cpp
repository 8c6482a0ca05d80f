// Loaded for one search, or searched in its file, the index unpacks only the blocks of names its masks
// may take, and answers as the whole index and the walk of the disk do. A filter that dropped a block holding
// a match shows here as a missing path: names at the start and end of blocks and folders, letters that fold,
// names outside ASCII, and masks the filter cannot use.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/index_builder.h"
#include "index/index_file.h"
#include "index/index_file_search.h"
#include "index/index_query.h"
#include "index/name_filter.h"
#include "platform/name_mask.h"
#include "tests/index/index_fixture.h"

namespace corvid {
namespace {

class SearchLoadTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_tree = new test::TempTree;
        // Enough files for many blocks, cut inside folders and at their ends; three folders hold matches
        // of the rare masks at their start and their end, in several letter cases.
        static constexpr const char* kWords[] = {"alpha", "Report", "notes", "DATA", "draft", "budget"};
        for (int f = 0; f < 20; ++f) {
            const std::string folder =
                "f" + std::to_string(f) + (f % 3 == 0 ? "/deep" + std::to_string(f) : "");
            const bool matches = f % 9 == 0;
            if (matches) s_tree->File(folder + "/INVOICE7" + std::to_string(f) + "-first.txt");
            for (int k = 0; k < 170; ++k)
                s_tree->File(folder + "/" + kWords[(k + f) % 6] + std::to_string(k * 7 % 1000) + ".log");
            if (matches) s_tree->File(folder + "/zz-last-Invoice7" + std::to_string(f) + ".TXT");
        }
        // U+212A KELVIN SIGN folds to "k"; a name of bytes that are no UTF-8; names outside ASCII.
        s_tree->File(
            "f12/\xE2\x84\xAA"
            "elvin scale.txt");
        s_tree->File(
            "f9/bad\xFF"
            "invoice7.bin");
        s_tree->File(
            "f9/Gr\xC3\x9C\xC3\x9F"
            "e invoice7.md");
        s_tree->Dir("f7/invoice7 folder");
        s_tree->File("f7/invoice7 beside it.txt");  // a file and a subfolder of one folder, both taken
        s_index = new TNameIndex(BuildIndex({s_tree->Root()}));
        s_files = new test::TempTree;
        s_file = s_files->Path("names.idx");
        ASSERT_EQ(SaveIndexFile(*s_index, s_file), "");
    }
    static void TearDownTestSuite() {
        delete s_index;
        delete s_tree;
        delete s_files;
    }

    static TSearchCriteria Criteria(const std::string& mask, bool all) {
        TSearchCriteria criteria;
        criteria.Files.SetFileName(mask);
        criteria.Files.SetLocation(s_tree->Root().substr(0, s_tree->Root().size() - 1));
        if (all) criteria.Attributes.Clear();
        return criteria;
    }

    static test::TempTree* s_tree;
    static test::TempTree* s_files;  // the index file, outside the tree
    static TNameIndex* s_index;
    static std::string s_file;
};

test::TempTree* SearchLoadTest::s_tree = nullptr;
test::TempTree* SearchLoadTest::s_files = nullptr;
TNameIndex* SearchLoadTest::s_index = nullptr;
std::string SearchLoadTest::s_file;

TEST_F(SearchLoadTest, AnswersAsTheWholeIndexAndTheWalk) {
    const struct {
        const char* Mask;
        bool Few;  // the filters leave most blocks packed
    } cases[] = {
        {"*invoice7*", true},             // anywhere, in any letter case
        {"invoice7*", true},              // at the start of a name
        {"*invoice7?.txt", false},        // a "?": no text the filter can use
        {"*7-first.txt", true},           // at the end of a name
        {"zz-last-invoice70.txt", true},  // a whole name
        {"*kelvin*", true},               // a sign that folds to ASCII
        {"*gr\xC3\xBC\xC3\x9F"
         "e*",
         false},                    // a mask outside ASCII
        {"??????*", false},         // only "?" and "*"
        {"*.md;*invoice7*", true},  // two masks: a block either may take
        {"*invoice7*;*", false},    // one takes every name
        {"*7*", false},             // a text too short to look up
        {"*folder*", true},         // a subfolder's name
        {"*qqq*", true},            // nothing at all
    };
    for (const auto& c : cases) {
        for (const bool all : {false, true}) {
            SCOPED_TRACE(std::string(c.Mask) + (all ? " (every attribute)" : ""));
            const TSearchCriteria criteria = Criteria(c.Mask, all);
            const TIndexLoad load = LoadIndexFile(s_file, SearchLoadScope(criteria));
            ASSERT_EQ(load.Status, TIndexLoadStatus::Loaded) << load.Error;
            const std::vector<std::string> whole = test::IndexPaths(*s_index, criteria);
            EXPECT_EQ(test::IndexPaths(load.Index, criteria), whole);
            EXPECT_EQ(test::WalkPaths(criteria), whole);
            std::vector<std::string> streamed;
            const TFileSearch search =
                SearchIndexFile(s_file, criteria, [&](const std::string& folder, std::string_view name) {
                    streamed.push_back(folder + std::string(name));
                });
            EXPECT_EQ(streamed, whole);
            EXPECT_EQ(search.NameBlocksRead, load.NameBlocksRead);
            ASSERT_GT(load.NameBlocks, 4u);
            if (c.Few)
                EXPECT_LT(load.NameBlocksRead * 2, load.NameBlocks) << load.NameBlocksRead;
            else
                EXPECT_EQ(load.NameBlocksRead, load.NameBlocks);
        }
    }
}

// A rare name is looked up from the blocks that may hold it: where the walk goes and what the places
// allow must still decide, as the walk decides.
TEST_F(SearchLoadTest, ARareNameKeepsThePlacesRules) {
    const struct {
        const char* Location;  // "@" stands for the tree's root
        std::vector<std::string> Filters;
    } cases[] = {
        {"@", {}},          {"<@", {}},  // the root's own entries only
        {"2>@", {}},                     // two levels: the deep folders are left out
        {"3-3>@", {}},                   // the third level only
        {"@", {"<*deep*"}},              // a path filter leaves the deep folders out
        {"@", {">*/f9/*"}},              // one folder's entries only
        {"@/f9;@/f0", {}},               // two places, each in its order
        {"@/f7", {}},                    // a folder holding a file and a subfolder taken
    };
    const std::string root = s_tree->Root().substr(0, s_tree->Root().size() - 1);
    for (const auto& c : cases) {
        for (const bool all : {false, true}) {
            std::string location = c.Location;
            for (std::size_t at; (at = location.find('@')) != std::string::npos;)
                location.replace(at, 1, root);
            SCOPED_TRACE(std::string(c.Location) + (all ? " (every attribute)" : ""));
            TSearchCriteria criteria = Criteria("*invoice7*", all);
            criteria.Files.SetLocation(location);
            criteria.Files.SetFilters(c.Filters);
            const std::vector<std::string> whole = test::IndexPaths(*s_index, criteria);
            EXPECT_EQ(test::WalkPaths(criteria), whole);
            std::vector<std::string> streamed;
            const TFileSearch search =
                SearchIndexFile(s_file, criteria, [&](const std::string& folder, std::string_view name) {
                    streamed.push_back(folder + std::string(name));
                });
            ASSERT_EQ(search.Status, TIndexLoadStatus::Loaded) << search.Error;
            EXPECT_EQ(streamed, whole);
            EXPECT_LT(search.NameBlocksRead * 2, search.NameBlocks);
        }
    }
}

// Sizes and dates come from the file as a whole load gives them; a whole load reads every block.
TEST_F(SearchLoadTest, ASearchThatTestsSizesReadsThemToo) {
    TSearchCriteria criteria = Criteria("*invoice7*", true);
    criteria.Size.Max = 0;
    criteria.TimeStamps.ModifiedAfter = EncodeDate(2000, 1, 1);
    const TIndexLoad load = LoadIndexFile(s_file, SearchLoadScope(criteria));
    ASSERT_EQ(load.Status, TIndexLoadStatus::Loaded) << load.Error;
    const std::vector<std::string> paths = test::IndexPaths(load.Index, criteria);
    EXPECT_FALSE(paths.empty());
    EXPECT_EQ(paths, test::IndexPaths(*s_index, criteria));

    const TIndexLoad whole = LoadIndexFile(s_file);
    EXPECT_EQ(whole.NameBlocksRead, whole.NameBlocks);
    EXPECT_EQ(test::AllPaths(whole.Index), test::AllPaths(*s_index));
}

// Whatever a name holds, a mask that takes it passes the filter of that name alone.
TEST(NameFilterTest, AMaskThatTakesANamePassesItsFilter) {
    const struct {
        const char* Name;
        const char* Mask;
    } cases[] = {
        {"Invoice7.TXT", "*invoice7*"},
        {"Invoice7.TXT", "invoice7.txt"},
        {"\xE2\x84\xAA"
         "elvin",
         "kel*"},
        {"x\xFF"
         "abcd",
         "*abc*"},
        {"\xC3\x9C"
         "bersicht-2024.txt",
         "*rsicht-20*"},
        {"abc", "abc"},
        {"ABCabc", "abc*abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(TNameMask(c.Mask).Matches(c.Name));
        std::vector<std::uint8_t> bits(64, 0);
        AddFoldedName(bits, FoldedName(c.Name));
        const TNameFilterQuery query({c.Mask}, bits.size());
        EXPECT_TRUE(query.MayMatch(bits));
    }
    // A filter without the runs turns the mask away; one it cannot use takes every block.
    std::vector<std::uint8_t> empty(64, 0);
    EXPECT_FALSE(TNameFilterQuery({"*abc*"}, empty.size()).MayMatch(empty));
    EXPECT_TRUE(TNameFilterQuery({"*ab*"}, empty.size()).MayMatch(empty));
    EXPECT_TRUE(TNameFilterQuery({"a?c*"}, empty.size()).MayMatch(empty));
    EXPECT_TRUE(TNameFilterQuery({"*abc*", "*"}, empty.size()).MayMatch(empty));
}

}  // namespace
}  // namespace corvid
