#include "engine/folder_read_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

std::vector<std::string> Names(const TFolderListing& listing) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < listing.Count(); ++i) names.emplace_back(listing.Name(i));
    std::sort(names.begin(), names.end());
    return names;
}

// The subfolders a target hands over are listed by the helpers, and the walk then takes those
// listings instead of reading the folders again; what it did not enter is let go of.
TEST(FolderReadAhead, TheWalkTakesWhatHelpersListed) {
    test::TempTree tree;
    for (int i = 0; i < 6; ++i) tree.File("d" + std::to_string(i) + "/f" + std::to_string(i) + ".txt", "x");
    tree.File("top.txt");
    tree.Symlink("link", "d0");

    TFolderReadAhead ahead({.WarmHelpers = 2, .ColdHelpers = 2});
    const std::shared_ptr<TAheadFolder> root = ahead.MakeTarget(tree.Root(), true, 0);
    ahead.Take(root);
    ASSERT_TRUE(root->Listed());
    EXPECT_EQ(ahead.ListedByWalk(), 1u);
    ahead.Expand(root);
    // Six folders; the link to one is left for the walk.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ahead.ListedByHelpers() < 6 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(ahead.ListedByHelpers(), 6u);

    const TFolderListing& listing = root->Listing();
    int entered = 0;
    for (std::size_t i = 0; i < listing.Count(); ++i) {
        const std::string name(listing.Name(i));
        // Every other folder is passed over, as a handler may ask.
        if (listing.Kind(i) != TEntryKind::Folder || name == "d1" || name == "d4") continue;
        SCOPED_TRACE(name);
        const std::shared_ptr<TAheadFolder> child = ahead.Child(root, i, tree.Path(name + "/"));
        ahead.Take(child);
        ASSERT_TRUE(child->Listed());
        const std::string file = name == "link" ? "f0.txt" : "f" + name.substr(1) + ".txt";
        EXPECT_EQ(Names(child->Listing()), std::vector<std::string>{file});
        ahead.Drop(*child);
        ++entered;
    }
    ahead.Drop(*root);
    EXPECT_EQ(entered, 5);
    // The target and the link were read by the walk, the rest by the helpers.
    EXPECT_EQ(ahead.ListedByWalk(), 2u);
}

// A folder that cannot be opened is handed over as not listed, whoever tried.
TEST(FolderReadAhead, AFolderThatCannotBeOpenedIsNotListed) {
    test::TempTree tree;
    tree.File("open/a.txt");
    tree.Unreadable("shut");
    const int status = test::RunUnprivileged([&] {
        TFolderReadAhead ahead(
            {.WarmHelpers = 2, .ColdHelpers = 2, .ColdFolder = std::chrono::microseconds(0)});
        const std::shared_ptr<TAheadFolder> root = ahead.MakeTarget(tree.Root(), true, 0);
        ahead.Take(root);
        ahead.Expand(root);
        int failures = 0;
        const TFolderListing& listing = root->Listing();
        for (std::size_t i = 0; i < listing.Count(); ++i) {
            const std::string name(listing.Name(i));
            const std::shared_ptr<TAheadFolder> child = ahead.Child(root, i, tree.Path(name + "/"));
            ahead.Take(child);
            if (child->Listed() != (name == "open")) ++failures;
            ahead.Drop(*child);
        }
        ahead.Drop(*root);
        return failures;
    });
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace corvid
