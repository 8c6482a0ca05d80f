// The walk on a tree that changes under it: folders and files removed after their parent was listed.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "engine/find_file.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

TEST(VanishingTree, FoldersAndFilesRemovedDuringTheWalkAreSkippedQuietly) {
    for (bool details : {false, true}) {
        SCOPED_TRACE(details ? "with details" : "names only");
        test::TempTree tree;
        tree.File("a/1.txt", "one");
        tree.File("a/2.txt", "two");
        tree.File("b/x/3.txt", "three");
        tree.File("c/4.txt", "four");
        TFindFile engine;
        engine.DetailsWanted = details;
        engine.Criteria().Files.SetLocation(tree.Root());
        engine.Criteria().Content.SetPhrase(details ? "o" : "");
        std::set<std::string> found;
        engine.OnFolderChange = [&](TFindFile&, const std::string& folder, TFolderIgnore&) {
            // Each folder's listing is read before it is announced: remove what it listed.
            if (folder == tree.Path("")) std::filesystem::remove_all(tree.Path("b"));
            if (folder == tree.Path("a/")) std::filesystem::remove(tree.Path("a/2.txt"));
        };
        engine.OnFileMatch = [&](TFindFile&, const TFileDetails& info) {
            found.insert(info.Folder + info.Name);
        };
        engine.Execute();
        EXPECT_TRUE(found.count(tree.Path("a/1.txt")));
        EXPECT_TRUE(found.count(tree.Path("c/4.txt")));
        EXPECT_FALSE(found.count(tree.Path("b/x/3.txt")));
        // A file gone before its content could be read fails the content test.
        if (details) {
            EXPECT_FALSE(found.count(tree.Path("a/2.txt")));
        }
    }
}

}  // namespace
}  // namespace corvid
