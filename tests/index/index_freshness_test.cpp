// Keeping the index fresh on real trees: folders deleted, renamed and moved, files created, all reflected
// by a catch-up and by the watchers; the inotify watches stay within their budget on a tree with more
// folders than the budget, and the folders left unwatched are caught up by their modification times.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "index/index_builder.h"
#include "index/index_keeper.h"
#include "index/index_updater.h"
#include "tests/index/index_fixture.h"

namespace corvid {
namespace {

namespace fs = std::filesystem;

// Every folder of the tree gets an old modification time, so any change made by a test moves it
// whatever the clock's granularity.
void AgeFolders(test::TempTree& tree) {
    const std::time_t old = test::LocalTime(2020, 1, 1);
    for (const auto& entry : fs::recursive_directory_iterator(tree.Root()))
        if (entry.is_directory() && !entry.is_symlink())
            tree.SetTimes(entry.path().string().substr(tree.Root().size()), old, old);
    tree.SetTimes("", old, old);
}

bool Has(const TNameIndex& index, const std::string& path) {
    const std::vector<std::string> all = test::AllPaths(index);
    return std::binary_search(all.begin(), all.end(), path);
}

// Steps the keeper until `done` holds, each step waiting for events; false when it never did.
template <class Done>
bool StepUntil(TIndexKeeper& keeper, Done done) {
    for (int i = 0; i < 50 && !done(); ++i) keeper.Step(std::chrono::milliseconds(200));
    return done();
}

class IndexFreshnessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::WriteSampleTree(tree);
        tree.File("docs/deep/deeper/deepest/w.txt", "w");
        tree.File("archive/2019/old.txt", "o");
        AgeFolders(tree);
        index = BuildIndex({tree.Root()});
    }
    // What a fresh build of the tree holds now.
    std::vector<std::string> Rebuilt() const { return test::AllPaths(BuildIndex({tree.Root()})); }

    test::TempTree tree;
    TNameIndex index;
};

TEST_F(IndexFreshnessTest, CatchUpReflectsDeletedRenamedAndMovedFolders) {
    fs::remove_all(tree.Path("archive"));
    fs::rename(tree.Path("docs/deep"), tree.Path("docs/shallow"));
    fs::rename(tree.Path("docs/shallow/deeper"), tree.Path("data.txt/moved"));
    tree.File(".cache/new.txt", "n");
    ASSERT_NE(test::AllPaths(index), Rebuilt());

    TIndexUpdater updater(index);
    updater.CatchUp();
    EXPECT_EQ(test::AllPaths(index), Rebuilt());
    EXPECT_TRUE(Has(index, tree.Path("data.txt/moved/deepest/w.txt")));
    EXPECT_FALSE(Has(index, tree.Path("archive/2019/old.txt")));

    // Written and read back, the changed index is the same; compacted, too.
    EXPECT_EQ(test::AllPaths(index.Compacted()), Rebuilt());
    EXPECT_EQ(index.Compacted().GarbageEntries(), 0u);
}

TEST_F(IndexFreshnessTest, ARootThatGoesAndComesBack) {
    test::TempTree other;
    other.File("one/two.txt", "2");
    index = BuildIndex({tree.Root(), other.Root()});
    fs::remove_all(other.Path("one"));
    ::rmdir(other.Root().c_str());
    TIndexUpdater updater(index);
    updater.CatchUp();
    EXPECT_FALSE(Has(index, other.Path("one/two.txt")));
    EXPECT_EQ(index.Roots().size(), 2u);
    fs::create_directories(other.Path("one"));
    other.File("one/three.txt", "3");
    updater.CatchUp();
    EXPECT_TRUE(Has(index, other.Path("one/three.txt")));
}

TEST_F(IndexFreshnessTest, RefreshOfAFolderTheIndexDoesNotHaveYetListsTheOneAbove) {
    tree.File("fresh/sub/file.txt", "f");
    TIndexUpdater updater(index);
    const std::vector<std::uint32_t> added = updater.Refresh({tree.Path("fresh/sub/")});
    EXPECT_EQ(added.size(), 2u);
    EXPECT_TRUE(Has(index, tree.Path("fresh/sub/file.txt")));
    // Outside every root: nothing.
    EXPECT_TRUE(updater.Refresh({"/nowhere/at/all/"}).empty());
}

TEST_F(IndexFreshnessTest, WatchesStayWithinTheBudgetAndTheRestIsCaughtUp) {
    for (int i = 0; i < 30; ++i) tree.File("many/f" + std::to_string(i) + "/x.txt", "x");
    AgeFolders(tree);
    index = BuildIndex({tree.Root()});
    ASSERT_GT(index.Folders().size(), 30u);

    constexpr std::size_t kBudget = 6;
    TIndexKeeper keeper(index,
                        {.WatchBudget = kBudget, .Rescan = std::chrono::hours(1), .UseFanotify = false});
    std::string error;
    ASSERT_TRUE(keeper.Start(error)) << error;
    EXPECT_EQ(keeper.WatchedFolders(), kBudget);
    EXPECT_EQ(keeper.Mode(), "inotify: 6 of 6 watches");

    // The root is watched (a top level): a new file there is found by its event.
    tree.File("watched.txt", "w");
    EXPECT_TRUE(StepUntil(keeper, [&] { return Has(index, tree.Path("watched.txt")); }));

    // A folder deep down is not: its new file waits for the catch-up, which finds it by the folder's time.
    const std::vector<std::string> chosen = ChooseWatchedFolders(index, kBudget);
    ASSERT_EQ(std::find(chosen.begin(), chosen.end(), tree.Path("docs/deep/deeper/deepest/")), chosen.end());
    tree.File("docs/deep/deeper/deepest/later.txt", "l");
    keeper.Step(std::chrono::milliseconds(100));
    EXPECT_FALSE(Has(index, tree.Path("docs/deep/deeper/deepest/later.txt")));
    keeper.CatchUp();
    EXPECT_TRUE(Has(index, tree.Path("docs/deep/deeper/deepest/later.txt")));

    // Folders made under a watched one are watched while the budget lasts, never past it.
    for (int i = 0; i < 10; ++i) tree.Dir("new" + std::to_string(i));
    EXPECT_TRUE(StepUntil(keeper, [&] { return Has(index, tree.Path("new9")); }));
    EXPECT_LE(keeper.WatchedFolders(), kBudget);
    EXPECT_EQ(test::AllPaths(index), Rebuilt());
}

TEST_F(IndexFreshnessTest, WatchedFoldersDeletedRenamedAndMovedAreReflected) {
    TIndexKeeper keeper(index, {.WatchBudget = 1000, .Rescan = std::chrono::hours(1), .UseFanotify = false});
    std::string error;
    ASSERT_TRUE(keeper.Start(error)) << error;
    fs::rename(tree.Path("docs"), tree.Path("papers"));
    EXPECT_TRUE(StepUntil(keeper, [&] { return Has(index, tree.Path("papers/deep/x.txt")); }));
    fs::rename(tree.Path("papers/deep"), tree.Path(".cache/deep"));
    EXPECT_TRUE(StepUntil(keeper, [&] { return Has(index, tree.Path(".cache/deep/deeper/y.TXT")); }));
    fs::remove_all(tree.Path(".cache/deep"));
    EXPECT_TRUE(StepUntil(keeper, [&] { return !Has(index, tree.Path(".cache/deep/x.txt")); }));
    // A folder made inside the moved one after the move is seen under its new path.
    tree.File("papers/later/note.txt", "n");
    EXPECT_TRUE(StepUntil(keeper, [&] { return Has(index, tree.Path("papers/later/note.txt")); }));
    EXPECT_EQ(test::AllPaths(index), Rebuilt());
}

TEST_F(IndexFreshnessTest, FanotifyWatchesTheWholeFileSystemWhenAllowed) {
    TIndexKeeper keeper(index, {.Rescan = std::chrono::hours(1), .UseFanotify = true});
    std::string error;
    ASSERT_TRUE(keeper.Start(error)) << error;
    if (keeper.Mode().rfind("fanotify", 0) != 0)
        GTEST_SKIP() << "fanotify not allowed here: " << keeper.Mode();
    tree.File("docs/deep/deeper/deepest/fan.txt", "f");
    EXPECT_TRUE(StepUntil(keeper, [&] { return Has(index, tree.Path("docs/deep/deeper/deepest/fan.txt")); }));
    fs::rename(tree.Path("docs/deep"), tree.Path("deep-moved"));
    EXPECT_TRUE(
        StepUntil(keeper, [&] { return Has(index, tree.Path("deep-moved/deeper/deepest/fan.txt")); }));
    fs::remove_all(tree.Path("deep-moved"));
    EXPECT_TRUE(StepUntil(keeper, [&] { return !Has(index, tree.Path("deep-moved/x.txt")); }));
    EXPECT_EQ(test::AllPaths(index), Rebuilt());
}

TEST(WatchChoice, TopLevelsFirstThenTheMostRecentlyChanged) {
    test::TempTree tree;
    tree.File("a/b/c/d/e.txt", "e");
    tree.File("x/y/z/old/f.txt", "f");
    const std::time_t old = test::LocalTime(2020, 1, 1);
    tree.SetTimes("x/y/z/old", old, old);
    tree.SetTimes("a/b/c/d", old + 100, old + 100);
    const TNameIndex index = BuildIndex({tree.Root()});
    const std::vector<std::string> chosen = ChooseWatchedFolders(index, 6);
    // The root, a, x, a/b, x/y are the top two levels; then the newest of the deeper ones.
    ASSERT_EQ(chosen.size(), 6u);
    EXPECT_EQ(chosen[0], tree.Root());
    EXPECT_EQ(std::count(chosen.begin(), chosen.end(), tree.Path("a/b/c/")) +
                  std::count(chosen.begin(), chosen.end(), tree.Path("x/y/z/")),
              1);
    EXPECT_EQ(ChooseWatchedFolders(index, 0).size(), 0u);
}

}  // namespace
}  // namespace corvid
