/*
 * Moves files and folders to the trash and deletes others for good, then inspects the disk to see
 * where the entries and their records went. TrashTest points HOME and XDG_DATA_HOME into a
 * temporary tree, so the home trash starts out missing and is private to the test; tests for a
 * disk's own trash mount a scratch file system and skip when that is not possible. Cases that rest
 * on denied permissions run through RunUnprivileged, since root would get past those permissions,
 * and return a number that names the failed check.
 */
#include "platform/desktop/trash.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/desktop/places.h"
#include "tests/desktop/desktop_test_env.h"
#include "tests/support/scratch_file_system.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

namespace fs = std::filesystem;

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}
// Looks at the entry itself without following a link, so a dangling link still exists; the
// deletion tests need this to see whether a link is gone.
bool Exists(const std::string& path) {
    return fs::exists(fs::symlink_status(path));
}

// The home and the data folder inside the test's tree, on the same device as the files trashed, so
// the home trash is the one used.
class TrashTest : public test::DesktopTest {
  protected:
    // Declared first, as the two variables below take their values from it while they are
    // constructed.
    test::TempTree tree;
    test::ScopedEnv home{"HOME", tree.Dir("home")};
    test::ScopedEnv data{"XDG_DATA_HOME", tree.Path("home/not yet/share")};
};

TEST_F(TrashTest, FilesAndFoldersGoToTheHomeTrashWhoseDataFolderIsCreatedFirst) {
    const struct {
        const char* name;
        bool folder;
    } cases[] = {{"a.txt", false}, {"folder", true}, {"名前 with blank.txt", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string original = c.folder ? tree.Dir(std::string("work/") + c.name)
                                              : tree.File(std::string("work/") + c.name, "x");
        if (c.folder) tree.File(std::string("work/") + c.name + "/inner/b.txt", "b");
        const TTrashResult r = MoveToTrash(Q(original));
        EXPECT_TRUE(r.Moved) << r.Reason.toStdString();
        EXPECT_TRUE(r.Reason.isEmpty());
        // The entry keeps its name under files, and its record in info has the same name plus
        // .trashinfo.
        EXPECT_EQ(r.PathInTrash.toStdString(), tree.Path("home/not yet/share/Trash/files/") + c.name);
        EXPECT_FALSE(Exists(original));
        EXPECT_TRUE(Exists(r.PathInTrash.toStdString()));
        EXPECT_TRUE(Exists(tree.Path("home/not yet/share/Trash/info/") + c.name + ".trashinfo"));
        if (c.folder) {
            EXPECT_TRUE(Exists(r.PathInTrash.toStdString() + "/inner/b.txt"));
        }
    }
    EXPECT_EQ(TrashFilesFolder().toStdString(), tree.Path("home/not yet/share/Trash/files"));
}

TEST_F(TrashTest, ASecondEntryOfTheSameNameGetsItsOwnPlaceInTheTrash) {
    const TTrashResult first = MoveToTrash(Q(tree.File("one/a.txt", "1")));
    const TTrashResult second = MoveToTrash(Q(tree.File("two/a.txt", "2")));
    ASSERT_TRUE(first.Moved && second.Moved) << second.Reason.toStdString();
    // Both are called a.txt, so one has to be renamed; how is left open, only that both stay
    // directly in the files folder.
    EXPECT_NE(first.PathInTrash, second.PathInTrash);
    EXPECT_EQ(QFileInfo(first.PathInTrash).path(), TrashFilesFolder());
    EXPECT_EQ(QFileInfo(second.PathInTrash).path(), TrashFilesFolder());
    EXPECT_TRUE(Exists(first.PathInTrash.toStdString()));
    EXPECT_TRUE(Exists(second.PathInTrash.toStdString()));
}

TEST_F(TrashTest, AMissingEntryIsAFailureWithAReason) {
    const TTrashResult r = MoveToTrash(Q(tree.Path("work/gone.txt")));
    EXPECT_FALSE(r.Moved);
    EXPECT_FALSE(r.Reason.isEmpty());
    EXPECT_TRUE(r.PathInTrash.isEmpty());
}

// Qt reports success for a trash it set up in the current folder when the data folder cannot take
// one: the entry must come back and the call fail.
TEST_F(TrashTest, AMoveThatMissesTheTrashIsUndoneAndReported) {
    const std::string work = tree.Dir("work");
    const std::string source = tree.File("work/src/a.txt", "a");
    // The unprivileged run must be able to move the file out of src and to create a trash in work,
    // so the failure comes from the locked data folder alone.
    chmod(work.c_str(), 0777);
    chmod(tree.Path("work/src").c_str(), 0777);
    chmod(source.c_str(), 0666);
    const std::string dataHome = tree.Dir("locked/share");
    chmod(dataHome.c_str(), 0555);
    test::ScopedEnv lockedData("XDG_DATA_HOME", dataHome);

    const int code = test::RunUnprivileged([&] {
        char cwd[PATH_MAX];
        // work becomes the current folder because that is where a false trash would appear; the
        // checks for files and info below look there.
        if (getcwd(cwd, sizeof cwd) == nullptr || chdir(work.c_str()) != 0) return 10;
        const TTrashResult r = MoveToTrash(Q(source));
        // The old folder is restored before the checks, so that an early return does not leave the
        // process in work.
        if (chdir(cwd) != 0) return 11;
        if (r.Moved) return 1;
        if (r.Reason.isEmpty()) return 2;
        if (!Exists(source)) return 3;
        if (Exists(work + "/files/a.txt")) return 4;
        if (Exists(work + "/info/a.txt.trashinfo")) return 5;
        return 0;
    });
    EXPECT_EQ(code, 0) << "1 reported moved, 2 no reason, 3 not put back, 4 left in the false trash, "
                          "5 its record left behind";
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A name near the longest a file system takes still goes, under a shorter name; the record keeps the
// whole path, its odd bytes escaped.
TEST_F(TrashTest, ALongNameIsCutAndTheRecordKeepsTheWholePath) {
    // 4 + 246 + 4 = 254 bytes fit a 255-byte limit, but with .trashinfo the record's name would
    // have 264, so at most 245 bytes of the name can stay.
    const std::string name = "x y%" + std::string(246, 'n') + ".txt";
    ASSERT_EQ(name.size(), 254u);
    const std::string original = tree.File("work/" + name, "x");
    const TTrashResult r = MoveToTrash(Q(original));
    ASSERT_TRUE(r.Moved) << r.Reason.toStdString();
    const std::string inTrash = r.PathInTrash.toStdString();
    const std::string trashed = inTrash.substr(inTrash.rfind('/') + 1);
    EXPECT_LT(trashed.size() + std::strlen(".trashinfo"), 256u);
    // Zero means that the name in the trash is the beginning of the original one.
    EXPECT_EQ(name.compare(0, trashed.size(), trashed), 0);
    const std::string record = ReadAll(tree.Path("home/not yet/share/Trash/info/") + trashed + ".trashinfo");
    std::string escaped = tree.Path("work/") + "x%20y%25" + std::string(246, 'n') + ".txt";
    // The tree's own path may hold blanks too, which the record escapes as well.
    for (std::size_t at; (at = escaped.find(' ')) != std::string::npos;) escaped.replace(at, 1, "%20");
    EXPECT_NE(record.find("[Trash Info]\nPath=" + escaped + "\nDeletionDate="), std::string::npos) << record;
}

// On a disk of its own, an entry goes to that disk's trash at its top, its record's path relative to
// the top; a full disk is said at once, with the entry left where it was.
TEST_F(TrashTest, ADiskOfItsOwnHasItsTrashAtItsTopAndAFullOneIsSaid) {
    // Asks for very few inodes, so that empty files can use them all up quickly.
    test::ScratchFileSystem disk("ext4", {"-N", "64"});
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
    const std::string uid = std::to_string(getuid());
    fs::create_directories(disk.Root() + "docs");
    // The temporary stream is destroyed at the end of the statement, so the file is closed before
    // it is moved.
    std::ofstream(disk.Root() + "docs/a.txt") << "a";
    const TTrashResult moved = MoveToTrash(Q(disk.Root() + "docs/a.txt"));
    ASSERT_TRUE(moved.Moved) << moved.Reason.toStdString();
    EXPECT_EQ(moved.PathInTrash.toStdString(), disk.Root() + ".Trash-" + uid + "/files/a.txt");
    EXPECT_NE(ReadAll(disk.Root() + ".Trash-" + uid + "/info/a.txt.trashinfo").find("\nPath=docs/a.txt\n"),
              std::string::npos);

    // Every inode taken: the record cannot be made.
    for (int k = 0; std::ofstream(disk.Root() + "docs/fill" + std::to_string(k)).good(); ++k) {
    }
    // fill0 was the first file made and so surely exists: the failure is about space for the
    // record, not about a missing entry.
    const std::string last = disk.Root() + "docs/fill0";
    const TTrashResult full = MoveToTrash(Q(last));
    EXPECT_FALSE(full.Moved);
    EXPECT_NE(full.Reason.toStdString().find(std::strerror(ENOSPC)), std::string::npos)
        << full.Reason.toStdString();
    EXPECT_TRUE(Exists(last));
}

// A shared ".Trash" at the top is used only with the sticky bit; without it, the user's own one.
TEST_F(TrashTest, ASharedTrashFolderNeedsTheStickyBit) {
    test::ScratchFileSystem disk("ext4");
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
    const std::string uid = std::to_string(getuid());
    fs::create_directory(disk.Root() + ".Trash");
    // Set by chmod, as the mode that create_directory gives is cut by the umask.
    chmod((disk.Root() + ".Trash").c_str(), 0777);
    std::ofstream(disk.Root() + "a.txt") << "a";
    const TTrashResult plain = MoveToTrash(Q(disk.Root() + "a.txt"));
    ASSERT_TRUE(plain.Moved) << plain.Reason.toStdString();
    EXPECT_EQ(plain.PathInTrash.toStdString(), disk.Root() + ".Trash-" + uid + "/files/a.txt");

    // Same folder, now with the sticky bit: the entry goes to .Trash/uid instead of .Trash-uid,
    // although the latter exists by now from the first move.
    chmod((disk.Root() + ".Trash").c_str(), 01777);
    std::ofstream(disk.Root() + "b.txt") << "b";
    const TTrashResult sticky = MoveToTrash(Q(disk.Root() + "b.txt"));
    ASSERT_TRUE(sticky.Moved) << sticky.Reason.toStdString();
    EXPECT_EQ(sticky.PathInTrash.toStdString(), disk.Root() + ".Trash/" + uid + "/files/b.txt");
}

TEST(DeletePermanently, FoldersGoWithTheirContentsButNeverThroughALink) {
    test::TempTree tree;
    const std::string outside = tree.File("outside/keep.txt", "k");
    tree.File("doomed/a.txt", "a");
    tree.File("doomed/sub/deeper/b.txt", "b");
    tree.Symlink("doomed/sub/to-outside", tree.Path("outside"));
    tree.Symlink("link-to-outside", tree.Path("outside"));
    const std::string file = tree.File("single.txt", "s");

    // The first folder contains a link to outside, and the second path is such a link itself. In
    // both cases only the link may go, which keep.txt proves after the loop.
    for (const std::string& path : {tree.Path("doomed"), tree.Path("link-to-outside"), file}) {
        SCOPED_TRACE(path);
        const TDeleteResult r = DeletePermanently(Q(path));
        EXPECT_TRUE(r.Deleted) << r.Reason.toStdString();
        EXPECT_FALSE(Exists(path));
    }
    EXPECT_TRUE(Exists(outside));
}

TEST(DeletePermanently, FailuresCarryTheSystemsReason) {
    test::TempTree tree;
    const TDeleteResult missing = DeletePermanently(Q(tree.Path("gone")));
    EXPECT_FALSE(missing.Deleted);
    EXPECT_FALSE(missing.Reason.isEmpty());

    const std::string kept = tree.File("locked/kept.txt", "k");
    // Without write permission on the folder an ordinary user cannot remove its entries, while
    // root still could.
    chmod(tree.Path("locked").c_str(), 0555);
    const int code = test::RunUnprivileged([&] {
        const TDeleteResult r = DeletePermanently(Q(tree.Path("locked")));
        if (r.Deleted) return 1;
        if (r.Reason.isEmpty()) return 2;
        return Exists(kept) ? 0 : 3;
    });
    EXPECT_EQ(code, 0) << "1 reported deleted, 2 no reason, 3 the file went";
}

}  // namespace
}  // namespace corvid
