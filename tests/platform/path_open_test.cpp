// Opening what a walk lists: never through procfs's links into another process's open files, folders
// or memory, while links on disk still lead to their files and folders.

#include "platform/path_open.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/folder_listing.h"
#include "platform/unique_fd.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

// A process that holds `path` open as descriptor `fd` until it is killed.
pid_t HolderOf(const std::string& path, int& fd) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const int held = fd;
    const pid_t child = test::StartChild([held] {
        ::fcntl(held, F_SETFD, 0);
        ::pause();
        return 0;
    });
    return child;
}

// The first entry of /proc/self/map_files, or "" where it cannot be listed.
std::string SomeMappedFile() {
    DIR* dir = ::opendir("/proc/self/map_files");
    if (!dir) return {};
    std::string found;
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        found = std::string("/proc/self/map_files/") + e->d_name;
        break;
    }
    ::closedir(dir);
    return found;
}

TEST(OpenListedFile, NeverThroughALinkOfProcfsIntoAnotherProcess) {
    if (::access("/proc/self/status", R_OK) != 0) GTEST_SKIP() << "no procfs";
    test::TempTree tree;
    const std::string secret = tree.File("private/secret.txt", "not for the walk");
    int fd = -1;
    const pid_t holder = HolderOf(secret, fd);
    ASSERT_GT(holder, 0);
    const std::string held = "/proc/" + std::to_string(holder) + "/fd/" + std::to_string(fd);
    std::vector<std::string> paths = {
        held,
        "/proc/self/fd/" + std::to_string(fd),
        "/proc/" + std::to_string(holder) + "/exe",
        // Through a magic link on the way, not only at the end.
        "/proc/" + std::to_string(holder) + "/root" + secret,
        tree.Symlink("to-held", held),
    };
    if (const std::string mapped = SomeMappedFile(); !mapped.empty()) paths.push_back(mapped);
    for (const std::string& path : paths) {
        for (const bool listedAsFile : {false, true}) {
            SCOPED_TRACE(path + (listedAsFile ? " (listed as a file)" : ""));
            const TUniqueFd opened(OpenListedFile(AT_FDCWD, path.c_str(), {.RegularFile = listedAsFile}));
            EXPECT_FALSE(opened.IsOpen());
        }
    }
    // A link on disk still leads to its file, where the kernel tells the two kinds of link apart.
    const TUniqueFd linked(OpenListedFile(AT_FDCWD, tree.Symlink("to-secret", secret).c_str(), {}));
    EXPECT_EQ(linked.IsOpen(), MagicLinksRefused());
    EXPECT_TRUE(test::KillChild(holder));
    ::close(fd);
}

TEST(FolderListing, WalksALinkToAFolderButNotProcfsLinksToOne) {
    if (::access("/proc/self/status", R_OK) != 0) GTEST_SKIP() << "no procfs";
    if (!MagicLinksRefused()) GTEST_SKIP() << "this kernel does not tell magic links apart";
    test::TempTree tree;
    tree.File("real/inside.txt");
    tree.Symlink("links/to-real", tree.Path("real"));
    tree.Symlink("links/to-root", "/proc/self/root");
    tree.Symlink("links/to-cwd", "/proc/self/cwd");
    TFolderListing links;
    ASSERT_TRUE(links.Read(tree.Path("links/")));
    TFolderListing below;
    EXPECT_TRUE(below.Read(links, "to-real", tree.Path("links/to-real/")));
    EXPECT_EQ(below.Count(), 1u);
    for (const char* name : {"to-root", "to-cwd"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(below.Read(links, name, tree.Path("links/") + name + "/"));
    }
    EXPECT_FALSE(below.Read(tree.Path("links/to-root/")));
}

}  // namespace
}  // namespace corvid
