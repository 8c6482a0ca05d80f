#include "platform/folder_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

// A folder whose listing takes many reads of the kernel's records (here about ten of 32 KiB): every
// entry comes once, with its kind and name whole, across the joins between reads.
TEST(FolderListing, AFolderLargerThanOneReadIsListedWhole) {
    test::TempTree tree;
    std::vector<std::string> expected;
    for (int i = 0; i < 3000; ++i) {
        std::string name = std::to_string(i) + std::string(60 + i % 40, static_cast<char>('a' + i % 26));
        if (i % 7 == 0) {
            tree.Dir("big/" + name);
            name += "/";
        } else {
            tree.File("big/" + name);
        }
        expected.push_back(name);
    }
    tree.Symlink("big/to-first", "0" + std::string(60, 'a'));
    expected.emplace_back("to-first/");
    std::sort(expected.begin(), expected.end());

    TFolderListing listing;
    ASSERT_TRUE(listing.Read(tree.Path("big/")));
    std::vector<std::string> names;
    for (std::size_t i = 0; i < listing.Count(); ++i) {
        std::string name(listing.Name(i));
        EXPECT_EQ(name, listing.NameZ(i));
        EXPECT_EQ(listing.IsLink(i), name == "to-first");
        if (listing.Kind(i) == TEntryKind::Folder) name += "/";
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expected);
}

}  // namespace
}  // namespace corvid
