// The index answers a search as the walk of the disk does: same paths, same order, for every kind of
// criterion, on one thread or many; and a search outside the index says so.

#include <gtest/gtest.h>

#include "index/index_builder.h"
#include "index/index_file.h"
#include "index/index_query.h"
#include "index/index_status.h"
#include "index/index_updater.h"
#include "platform/file_attributes.h"
#include "tests/index/index_fixture.h"

namespace corvid {
namespace {

using test::LocalTime;

// One row of the search table. Designated initializers must name the fields in the order they are
// declared here, so a new field goes where the rows can still list it in order. A field left out
// sets no limit: c.log with its 100 bytes is still found while MaxSize is 0, and so is a file of
// any date while both times are 0.
struct SearchCase {
    const char* Label;
    std::string Mask;
    std::string Location;  // "@" stands for the tree's root (without its trailing "/")
    bool All = false;      // every attribute ignored
    std::int64_t MinSize = 0;
    std::int64_t MaxSize = 0;
    TDateTime ModifiedAfter = 0;
    TDateTime ModifiedBefore = 0;
    std::vector<std::string> Filters;
    std::string Phrase;
    // Only tested for non-zero: any other value asks for entries that have the directory
    // attribute.
    std::uint32_t DirectorySet = 0;
};

// Each test gets a tree and an index of its own. The index is a snapshot taken in SetUp, so a test
// that adds entries afterwards has to rebuild or refresh it before comparing it with the walk.
class IndexSearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::WriteSampleTree(tree);
        index = BuildIndex({tree.Root()});
    }

    // Turns a row into the one criteria object that the walk, the index and the index file are all
    // given, so a difference in their answers can't come from a different question.
    TSearchCriteria Criteria(const SearchCase& c) const {
        TSearchCriteria criteria;
        criteria.Files.SetFileName(c.Mask);
        std::string location = c.Location;
        // The root ends in "/", which is cut off so that "@/docs" doesn't get a double slash.
        const std::string root = tree.Root().substr(0, tree.Root().size() - 1);
        // Replaces each "@" in turn: with the root /tmp/t, "@/docs;@" becomes "/tmp/t/docs;/tmp/t"
        // after two rounds. Prefixes such as "<" or "2-3>" stay in front of the path.
        for (std::size_t at; (at = location.find('@')) != std::string::npos;) location.replace(at, 1, root);
        criteria.Files.SetLocation(location);
        criteria.Files.SetFilters(c.Filters);
        // Clearing comes before the directory status is set, because the "folders only" row asks
        // for both and its one requirement has to survive.
        if (c.All) criteria.Attributes.Clear();
        if (c.DirectorySet) criteria.Attributes.SetStatus(kAttrDirectory, fsSet);
        criteria.Size.Min = c.MinSize;
        criteria.Size.Max = c.MaxSize;
        criteria.TimeStamps.ModifiedAfter = c.ModifiedAfter;
        criteria.TimeStamps.ModifiedBefore = c.ModifiedBefore;
        criteria.Content.SetPhrase(c.Phrase);
        return criteria;
    }

    test::TempTree tree;
    TNameIndex index;
};

TEST_F(IndexSearchTest, AnswersAsTheWalkDoesInItsOrder) {
    // The sample tree is built around these rows. Bounds of 50 to 200 bytes take c.log (100) and
    // drop big.bin (5000). "Modified before" 31 May 2023 takes a.txt of 1 May and drops B.TXT of 1
    // June. The folder data.txt has a name that "*.txt" takes, so a mask alone doesn't tell files
    // from folders.
    const SearchCase cases[] = {
        {.Label = "plain files by default", .Location = "@"},
        {.Label = "one mask, any letter case", .Mask = "*.txt", .Location = "@"},
        {.Label = "two masks: one pass each per folder", .Mask = "*.md;*.txt", .Location = "@"},
        {.Label = "a non-ASCII mask", .Mask = "\xC3\x9C*", .Location = "@"},
        {.Label = "every attribute: folders and hidden entries too",
         .Mask = "*",
         .Location = "@",
         .All = true},
        {.Label = "folders only", .Location = "@", .All = true, .DirectorySet = 1},
        {.Label = "no subfolders", .Mask = "*.txt", .Location = "<@"},
        {.Label = "two levels", .Mask = "*.txt", .Location = "2>@"},
        {.Label = "levels two to three", .Location = "2-3>@", .All = true},
        {.Label = "a subfolder as the location", .Location = "@/docs"},
        {.Label = "overlapping locations walk a folder once", .Location = "@/docs;@"},
        {.Label = "size bounds", .Location = "@", .MinSize = 50, .MaxSize = 200},
        {.Label = "modified after", .Location = "@", .ModifiedAfter = EncodeDate(2024, 1, 1)},
        {.Label = "modified before", .Location = "@", .ModifiedBefore = EncodeDate(2023, 5, 31)},
        {.Label = "path filters in order", .Location = "@", .Filters = {"<*deep*", ">*/docs/*"}},
        {.Label = "a name without extension", .Location = "@", .Filters = {">*."}},
        {.Label = "a phrase read only from candidates",
         .Mask = "*.txt",
         .Location = "@",
         .All = true,
         .Phrase = "corvid phrase"},
    };
    // One copy of the bytes serves all rows, since nothing changes the index during the loop.
    const std::string file = IndexFileBytes(index);
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.Label);
        const TSearchCriteria criteria = Criteria(c);
        ASSERT_TRUE(UncoveredTargets(index, criteria).empty());
        const std::vector<std::string> walked = test::WalkPaths(criteria);
        // Two empty lists would agree, so a row that finds nothing would prove nothing.
        EXPECT_FALSE(walked.empty());
        // The vectors are compared element by element, so the order must match too, with one
        // thread as with four.
        EXPECT_EQ(test::IndexPaths(index, criteria, 1), walked);
        EXPECT_EQ(test::IndexPaths(index, criteria, 4), walked);
        // The search of the file itself, for what it takes.
        if (FileSearchAnswers(criteria)) {
            EXPECT_EQ(test::FilePaths(file, criteria), walked);
        }
    }
}

// A mask of stars and text is answered by scanning the folded names for its longest piece: each place
// the piece can take, names folded by the Unicode rules and names that are no UTF-8 agree with the walk,
// also once changes have left the blocks out of walk order.
TEST_F(IndexSearchTest, ScannedMasksAnswerAsTheWalkDoes) {
    // The literal starting with \xE2 is split because the "e" of "ey" would otherwise be read as
    // one more hex digit of the escape before it. That name starts with the Kelvin sign, which
    // folds to "k", so "key*" has to take it.
    for (const char* name :
         {"Invoice7-report.PDF", "myinvoice7.txt", "docs/invoice7", "docs/deep/INVOICE7.log",
          "\xE2\x84\xAA"
          "ey.log",
          "ab\xFF.txt", "abc", "a-b-c.txt"})
        tree.File(name, "x");
    // The index from SetUp doesn't hold the names just added.
    index = BuildIndex({tree.Root()});
    // The pieces between the stars must appear in order: "*7-r*.p*" takes Invoice7-report.PDF,
    // where "7-r" is the longest piece and ".p" must follow it.
    const char* masks[] = {"invoice7",  "INVOICE7*", "*.pdf", "*invoice7*", "*e*o*",    "key*",
                           "*\xFF.txt", "**",        "a*b*c", "*b*",        "*7-r*.p*", ""};
    // The unchanged pass has to come first, as the refresh alters the index for good.
    for (const bool changed : {false, true}) {
        if (changed) {
            // Listed again: the folder's new block lies after all the others.
            tree.File("docs/late-invoice7.pdf", "x");
            TIndexUpdater(index).Refresh({tree.Path("docs/")});
        }
        for (const char* mask : masks) {
            SCOPED_TRACE(std::string(changed ? "after a change, " : "") + "mask " + mask);
            const TSearchCriteria criteria = Criteria({.Mask = mask, .Location = "@", .All = true});
            const std::vector<std::string> walked = test::WalkPaths(criteria);
            EXPECT_EQ(test::IndexPaths(index, criteria, 1), walked);
            EXPECT_EQ(test::IndexPaths(index, criteria, 4), walked);
            // Written anew from the index as it now stands, so the second pass also tests a file
            // made after the change.
            EXPECT_EQ(test::FilePaths(IndexFileBytes(index), criteria), walked);
        }
    }
}

TEST_F(IndexSearchTest, ReportsTimesAndSizesOfTheListing) {
    TSearchCriteria criteria = Criteria({.Mask = "c.log", .Location = "@"});
    const TIndexSearch search = SearchIndex(index, criteria);
    ASSERT_EQ(search.Hits.size(), 1u);
    const TFileDetails d = HitDetails(index, search.Hits[0]);
    EXPECT_EQ(d.Folder, tree.Root());
    EXPECT_EQ(d.FileSize, 100);
    // The listing's time comes back as local clock time, the same 3:00 on 2 January 2024 the
    // sample tree was written with.
    EXPECT_DOUBLE_EQ(d.ModifiedTime, EncodeDateTime({2024, 1, 2, 3, 0, 0, 0}));
    EXPECT_EQ(d.Attr & kAttrArchive, kAttrArchive);
}

TEST_F(IndexSearchTest, SaysWhichLocationsItDoesNotHold) {
    test::TempTree other;
    TSearchCriteria criteria;
    criteria.Files.SetLocation(tree.Root() + ";" + other.Root() + ";" + tree.Root() + "missing");
    // Uncovered places come back in the order they were asked for, each with a closing "/". Lying
    // below an indexed root isn't enough: "missing" is reported because the index has no such
    // folder.
    EXPECT_EQ(UncoveredTargets(index, criteria),
              (std::vector<std::string>{other.Root(), tree.Root() + "missing/"}));
}

TEST_F(IndexSearchTest, LinksToFoldersAreEntriesNotWalkedInto) {
    tree.Symlink("docs-link", "docs");
    // This link leads back to the tree's own root, so a build that followed links would meet the
    // same folders again and again.
    tree.Symlink("loop", ".");
    index = BuildIndex({tree.Root()});
    TSearchCriteria criteria = Criteria({.Mask = "*", .Location = "@", .All = true});
    const std::vector<std::string> paths = test::IndexPaths(index, criteria);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), tree.Path("docs-link")), 1);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), tree.Path("docs-link/readme.md")), 0);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), tree.Path("docs/readme.md")), 1);
}

TEST_F(IndexSearchTest, StopsWhenCancelled) {
    // Set before the search starts, so no hit may be gathered at all. The search gets only the
    // flag's address, so the flag has to outlive the call.
    const std::atomic<bool> cancel{true};
    const TIndexSearch search = SearchIndex(index, Criteria({.Location = "@"}), {.Cancel = &cancel});
    EXPECT_TRUE(search.Cancelled);
    EXPECT_TRUE(search.Hits.empty());
}

TEST(IndexStatus, RootsEntriesAndAge) {
    test::TempTree one;
    test::TempTree two;
    one.File("a.txt", "a");
    TNameIndex index = BuildIndex({one.Root(), two.Root()});
    // Fixes the time of the last update, so the ages follow from the second argument alone: 1003 -
    // 1000 gives 3 s, while 900 would give -100 and is shown as 0.
    index.SetUpdated(1000);
    // Roots are shown in the order they were given, without their closing "/". The one entry
    // counted is a.txt; the roots themselves don't count.
    const std::string roots =
        one.Root().substr(0, one.Root().size() - 1) + ", " + two.Root().substr(0, two.Root().size() - 1);
    EXPECT_EQ(IndexStatusLine(index, 1003),
              "Index of " + roots + " \xC2\xB7 1 entries \xC2\xB7 updated 3 s ago");
    // A clock set back never shows a negative age.
    EXPECT_EQ(IndexStatusLine(index, 900),
              "Index of " + roots + " \xC2\xB7 1 entries \xC2\xB7 updated 0 s ago");
    // For "/" the closing slash is the whole path, so it must stay.
    TNameIndex whole;
    whole.AddRoot("/");
    EXPECT_EQ(IndexStatusLine(whole, 0), "Index of / \xC2\xB7 0 entries \xC2\xB7 updated 0 s ago");
    EXPECT_EQ(IndexStatusLine(TNameIndex(), 0),
              "Index of nothing \xC2\xB7 0 entries \xC2\xB7 updated 0 s ago");
}

}  // namespace
}  // namespace corvid
