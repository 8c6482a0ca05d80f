/*
 * Feeds mount tables to ReadMounts and checks what the drive texts and the chooser make of the
 * result. One fixed table covers the rules for file system types, a second one a container, and
 * the texts of the machine at hand are checked for form only. The chooser also depends on
 * environment variables and folders, which its main test points into a temporary tree so that the
 * user's own settings do not matter.
 */
#include "platform/desktop/places.h"

#include <gtest/gtest.h>

#include <QStandardPaths>

#include "tests/desktop/desktop_test_env.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

// A machine with the usual kernel file systems, two disks, a USB stick (its name has a blank, which
// mountinfo escapes), a network mount, RAM folders, an application image and a mount point mounted over.
constexpr const char* kMountinfo =
    "21 1 0:20 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n"
    "22 1 0:21 / /sys rw,nosuid,nodev,noexec,relatime shared:2 - sysfs sysfs rw\n"
    "23 22 0:22 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw\n"
    "24 1 0:5 / /dev rw,nosuid shared:8 - devtmpfs udev rw,size=8000k\n"
    "25 24 0:23 / /dev/pts rw - devpts devpts rw\n"
    "1 0 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "30 1 8:2 / /home rw,relatime shared:30 - xfs /dev/sda2 rw\n"
    "31 1 0:30 / /tmp rw,nosuid shared:31 - tmpfs tmpfs rw\n"
    "32 1 7:0 / /snap/core/17 ro shared:32 - squashfs /dev/loop0 ro\n"
    "33 1 8:17 / /media/u/usb\\040stick rw shared:33 - vfat /dev/sdb1 rw\n"
    "34 30 0:41 / /home/u/remote rw shared:34 - fuse.sshfs host:/srv rw\n"
    "35 1 0:42 / /proc/sys/fs/binfmt_misc rw - binfmt_misc binfmt_misc rw\n"
    "36 30 8:3 / /home rw,relatime shared:36 - ext4 /dev/sda3 rw\n";

class PlacesTest : public test::DesktopTest {
  protected:
    void SetUp() override {
        tree.File("mountinfo", kMountinfo);
        mounts = ReadMounts(tree.Path("mountinfo"));
    }
    test::TempTree tree;
    std::vector<TMountPoint> mounts;
};

TEST_F(PlacesTest, DriveTextsHoldOneSortedLinePerMountPointAndNoPseudoFileSystem) {
    // Reading drops nothing: pseudo file systems and both /home mounts are still there, and the
    // texts below do the filtering.
    ASSERT_EQ(mounts.size(), 13u);
    EXPECT_EQ(AllDrivesText(mounts).toStdString(),
              "/ ;\n"
              "/home/ ;\n"
              "/home/u/remote/ ;\n"
              "/media/u/usb stick/ ;\n"
              "/snap/core/17/ ;\n"
              "/tmp/ ;\n");
    // Of the six lines above, the fixed drives lose the sshfs, squashfs and tmpfs mounts, while
    // the USB stick stays. /home, mounted twice, has one line in both texts.
    EXPECT_EQ(FixedDrivesText(mounts).toStdString(),
              "/ ;\n"
              "/home/ ;\n"
              "/media/u/usb stick/ ;\n");
    EXPECT_EQ(AllDrivesText({}), "");
    EXPECT_EQ(FixedDrivesText({}), "");
}

TEST_F(PlacesTest, TheLiveDriveTextsKeepTheLineFormAndLeavePseudoFileSystemsOut) {
    // What is mounted here is unknown, so only the form of each line is checked and that a few
    // pseudo mounts are absent.
    for (const QString& text : {AllDrivesText(), FixedDrivesText()}) {
        for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
            SCOPED_TRACE(line.toStdString());
            EXPECT_TRUE(line.startsWith('/'));
            EXPECT_TRUE(line.endsWith("/ ;"));
            for (const char* pseudo : {"/proc/", "/sys/", "/dev/pts/"})
                EXPECT_NE(line, QString(pseudo) + " ;");
        }
    }
    // Every fixed drive is also one of the computer's.
    const QStringList all = AllDrivesText().split('\n');
    for (const QString& line : FixedDrivesText().split('\n', Qt::SkipEmptyParts))
        EXPECT_TRUE(all.contains(line));
}

// Holds the texts as std::string, which gtest prints readably when a comparison fails.
struct PlaceRow {
    TPlaceKind kind;
    std::string caption;
    std::string location;
};

std::vector<PlaceRow> Rows(const QList<TPlace>& places) {
    std::vector<PlaceRow> rows;
    for (const TPlace& p : places)
        rows.push_back({p.Kind, p.Caption.toStdString(), p.Location.toStdString()});
    return rows;
}

void ExpectRows(const QList<TPlace>& places, const std::vector<PlaceRow>& expected) {
    const std::vector<PlaceRow> rows = Rows(places);
    // Must stop here on a difference in length, as the loop indexes both lists by the same i. Only
    // this function returns; the calling test goes on.
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].kind, expected[i].kind);
        EXPECT_EQ(rows[i].caption, expected[i].caption);
        EXPECT_EQ(rows[i].location, expected[i].location);
    }
}

TEST_F(PlacesTest, ChooserListsFoldersThatExistThenTheFixedEntriesAndTheDrives) {
    const std::string home = tree.Dir("home");
    tree.Dir("home/Desktop");  // no Documents folder
    test::ScopedEnv homeEnv("HOME", home);
    test::ScopedEnv config("XDG_CONFIG_HOME", tree.Dir("config"));
    // Nothing creates this folder, yet the Recycle Bin is listed with its path: unlike Documents,
    // it does not depend on existing.
    test::ScopedEnv data("XDG_DATA_HOME", tree.Path("data"));
    test::ScopedEnv runtime("XDG_RUNTIME_DIR", tree.Dir("run"));
    const std::string& homeFolder = home;

    using K = TPlaceKind;
    // Network is /mnt here because run/gvfs does not exist yet; once it does, NetworkFolder()
    // gives that folder, as the end of the test shows.
    const std::vector<PlaceRow> tail = {
        {K::RecycleBin, "Recycle Bin", tree.Path("data/Trash/files")},
        {K::Network, "Network", "/mnt"},
        {K::Browse, "Browse...", "Browse"},
    };
    std::vector<PlaceRow> expected = {
        {K::Folder, QStandardPaths::displayName(QStandardPaths::HomeLocation).toStdString(), homeFolder},
        {K::Folder, QStandardPaths::displayName(QStandardPaths::DesktopLocation).toStdString(),
         homeFolder + "/Desktop"},
        {K::Computer, "Computer", ""},
        {K::LocalHardDrives, "Local Hard Drives", ""},
        // tmpfs and squashfs hold no drive of their own
        {K::Mount, "/", "/"},
        {K::Mount, "/home", "/home"},
        {K::Mount, "/home/u/remote", "/home/u/remote"},
        {K::Mount, "/media/u/usb stick", "/media/u/usb stick"},
    };
    expected.insert(expected.end(), tail.begin(), tail.end());
    ExpectRows(ChooserPlaces(mounts), expected);

    // Documents pointed at the home folder itself is not listed twice; gvfs's network folder appears.
    tree.File("config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n");
    const std::string gvfs = tree.Dir("run/gvfs");
    const QList<TPlace> again = ChooserPlaces(mounts);
    int homes = 0;
    // The comparison counts as 0 or 1. Documents is set to the home path with a slash at its end,
    // so it is the same folder only after the slash is dropped.
    for (const TPlace& p : again) homes += p.Location.toStdString() == homeFolder;
    EXPECT_EQ(homes, 1);
    EXPECT_EQ(NetworkFolder().toStdString(), gvfs);
}

TEST_F(PlacesTest, AContainerRootIsStillTheChoosersFirstDrive) {
    tree.File("container",
              "600 500 0:50 / / rw,relatime - overlay overlay rw,lowerdir=/l,upperdir=/u\n"
              "601 600 0:51 / /proc rw - proc proc rw\n"
              "602 600 254:1 /srv/data /data rw - ext4 /dev/vda1 rw\n");
    const std::vector<TMountPoint> container = ReadMounts(tree.Path("container"));
    // The overlay root counts among all drives though not among the fixed ones. For the last row
    // the mount point /data is shown, not /srv/data, the folder of the device that is mounted
    // there.
    EXPECT_EQ(AllDrivesText(container), "/ ;\n/data/ ;\n");
    EXPECT_EQ(FixedDrivesText(container), "/data/ ;\n");
    QStringList drives;
    for (const TPlace& p : ChooserPlaces(container))
        if (p.Kind == TPlace::Kind::Mount) drives.append(p.Location);
    EXPECT_EQ(drives, (QStringList{"/", "/data"}));
}

}  // namespace
}  // namespace corvid
