// The check that files a kept list names are still on the disk: folder by folder, on several threads,
// the answers in the order the files were given.

#include "platform/present_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

TEST(PresentFilesTest, TellsWhatIsStillThereInOrder) {
    test::TempTree tree;
    TPresentFiles files;
    std::vector<char> expected;
    // Enough folders for every thread to take some.
    for (int f = 0; f < 120; ++f) {
        const std::string folder = "f" + std::to_string(f) + "/";
        for (int k = 0; k < 3; ++k) {
            const std::string name = "n" + std::to_string(k) + ".txt";
            tree.File(folder + name);
            files.Add(tree.Path(folder), name);
            expected.push_back(1);
        }
    }
    // Gone since: a file, and a whole folder.
    std::filesystem::remove(tree.Path("f7/n1.txt"));
    expected[7 * 3 + 1] = 0;
    std::filesystem::remove_all(tree.Path("f50"));
    for (int k = 0; k < 3; ++k) expected[50 * 3 + k] = 0;
    // A link counts as itself, even one to nowhere; a name never there is not.
    tree.Symlink("links/nowhere", "/no/such/target");
    files.Add(tree.Path("links/"), "nowhere");
    expected.push_back(1);
    files.Add(tree.Path("links/"), "never");
    expected.push_back(0);
    // A folder deeper than the kernel takes in one path.
    const std::string deep = tree.DeepFolders("deep", 24, std::string(200, 'd'));
    ASSERT_GT(deep.size(), 4096u);
    tree.FileAtAnyDepth(deep, "far.txt", "x");
    files.Add(deep, "far.txt");
    expected.push_back(1);

    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        EXPECT_EQ(files.Check(threads), expected);
    }
    EXPECT_EQ(files.Folder(0), tree.Path("f0/"));
    EXPECT_EQ(files.Name(files.Count() - 1), "far.txt");
}

}  // namespace
}  // namespace corvid
