/*
 * Checks how the folders and masks of a search are read from text. The first tests call SplitList
 * and ParseFolderEntry directly, for list pieces and for one folder with its level prefix. The
 * later ones go through the setters of TFileCriteria and read GetTargetPaths, which covers
 * merging, order and the kept result as well.
 */
#include "engine/target_paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/search_criteria.h"
#include "engine/text_utils.h"

namespace corvid {
namespace {

using Strings = std::vector<std::string>;

TEST(SplitList, TrimsDropsEmptyAndRepeatedPieces) {
    // The comparison ignores case and the first spelling wins: "*.TXT" loses its blanks, equals
    // "*.txt" and goes, and the gap between the two semicolons gives no piece.
    EXPECT_EQ(SplitList("*.txt; *.TXT ;;*.doc", ';'), (Strings{"*.txt", "*.doc"}));
    EXPECT_EQ(SplitList("", ';'), Strings{});
    EXPECT_EQ(SplitList(" ; \t;", ';'), Strings{});
    EXPECT_EQ(SplitList("b;a;b", ';'), (Strings{"b", "a"}));
    EXPECT_EQ(SplitList("Émile;émile", ';'), Strings{"Émile"});
    // Folders differ by case on Linux: both stay.
    EXPECT_EQ(SplitList("/data/A;/data/a", ';', TCaseRule::Exact), (Strings{"/data/A", "/data/a"}));
}

// A bare ">" keeps both default levels. With one number before it, that number is the maximum and
// the minimum becomes 0; a range sets both. In "x>" the minimum is therefore 0, not the default 7,
// although the number can't be read.
TEST(ParseFolderEntry, LevelPrefixes) {
    struct Case {
        const char* entry;
        const char* folder;
        bool subfolders;
        int minLevel, maxLevel;
    };
    // Defaults for what the entry does not say: subfolders off, levels 7 and 9.
    const Case cases[] = {
        {"/data", "/data/", false, 7, 9},
        {"</data", "/data/", false, 7, 9},
        {">/data", "/data/", true, 7, 9},
        {"3>/data", "/data/", true, 0, 3},
        {"2-4>/data", "/data/", true, 2, 4},
        {" 2 - 4 > /data/ ", "/data/", true, 2, 4},
        {"x>/data", "/data/", true, 0, 9},  // not a number: MaxLevel keeps its default
        {"2-x>/data", "/data/", true, 2, 9},
        {"70000>/data", "/data/", true, 0, 9},  // out of range is not a valid level
        {"/data/./sub/../x", "/data/x/", false, 7, 9},
        {"///", "/", false, 7, 9},  // the root, not "//"
        {"3>//", "/", true, 0, 3},
        {"//data//x", "/data/x/", false, 7, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // The defaults 7 and 9 occur in no entry, so a level that was kept can't be mistaken for
        // one that was parsed.
        TFolderEntry e = ParseFolderEntry(c.entry, false, 7, 9);
        EXPECT_EQ(e.Folder, c.folder);
        EXPECT_EQ(e.Subfolders, c.subfolders);
        EXPECT_EQ(e.MinLevel, c.minLevel);
        EXPECT_EQ(e.MaxLevel, c.maxLevel);
    }
}

TEST(ParseFolderEntry, RelativeFoldersAreMadeAbsolute) {
    std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(ParseFolderEntry("sub", true, 0, 0).Folder, cwd + "/sub/");
    EXPECT_EQ(ParseFolderEntry("<.", true, 0, 0).Folder, cwd + "/");
}

TEST(GetTargetPaths, MasksAndLocationsMerge) {
    TFileCriteria c;
    c.SetFileName("*.txt; *.TXT ;;*.doc");
    // Both entries come out as "/data/", so they share one target, which carries the range 0 to 2
    // from the "2>" prefix.
    c.SetLocation("/data;2>/data");
    const TTargetPaths& t = c.GetTargetPaths();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].Folder, "/data/");
    EXPECT_TRUE(t[0].Subfolders);
    EXPECT_EQ(t[0].MinLevel, 0);
    EXPECT_EQ(t[0].MaxLevel, 2);
    // Merging appends the masks of each location without dropping repeats, so two masks from two
    // locations make four.
    EXPECT_EQ(t[0].Masks, (Strings{"*.txt", "*.doc", "*.txt", "*.doc"}));
}

TEST(GetTargetPaths, EmptyNameIsEveryNameAndOrderIsKept) {
    TFileCriteria c;
    c.SetLocation("/b;/a;/b");
    const TTargetPaths& t = c.GetTargetPaths();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].Folder, "/b/");
    // The second "/b" joins the target made by the first, so targets stand in order of first
    // appearance, not sorted.
    EXPECT_EQ(t[1].Folder, "/a/");
    EXPECT_EQ(t[0].Masks, Strings{"*.*"});
}

TEST(GetTargetPaths, PathLinesNameAFileMask) {
    TFileCriteria c;
    c.SetSubfolders(false);
    // The part after the last slash is the mask, and a line ending in a slash gets "*.*". The
    // blank line gives no target, and the "3>" prefix overrides the subfolders setting for its own
    // line.
    c.SetPaths({"/data", "  ", "/srv/logs/", "3>/srv/x/*.log"});
    const TTargetPaths& t = c.GetTargetPaths();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].Folder, "/");  // "/data" is the mask "data" in "/"
    EXPECT_EQ(t[0].Masks, Strings{"data"});
    EXPECT_FALSE(t[0].Subfolders);
    EXPECT_EQ(t[1].Folder, "/srv/logs/");
    EXPECT_EQ(t[1].Masks, Strings{"*.*"});
    EXPECT_EQ(t[2].Folder, "/srv/x/");
    EXPECT_EQ(t[2].Masks, Strings{"*.log"});
    EXPECT_TRUE(t[2].Subfolders);
    EXPECT_EQ(t[2].MaxLevel, 3);
}

TEST(GetTargetPaths, CacheIsDiscardedByChangesToTheFolderListOnly) {
    TFileCriteria c;
    c.SetLocation("/a");
    const TTargetPaths* first = &c.GetTargetPaths();
    c.SetFilters({"*.tmp"});
    EXPECT_EQ(c.GetTargetPaths()[0].Folder, "/a/");
    c.SetLocation("/b");
    // The targets for "/a" were already built, so a result kept past SetLocation would show up
    // here as "/a/".
    EXPECT_EQ(c.GetTargetPaths()[0].Folder, "/b/");
    (void)first;
    TFileCriteria copy;
    copy.Assign(c);
    EXPECT_EQ(copy.GetTargetPaths()[0].Folder, "/b/");
    c.SetLocation("/c");
    EXPECT_EQ(copy.GetTargetPaths()[0].Folder, "/b/");  // a copy, not a share
}

}  // namespace
}  // namespace corvid
