/*
 * Checks how a Wine prefix on disk becomes a registry that can be queried, and how a running
 * wineserver is recognised by its lock. The hive tests write a prefix into a temporary tree, load
 * it through TRegistryLoader and query the returned snapshot by path or by hive. Trouble met while
 * loading is expected in StatusText(), with a registry object still returned, even for a missing
 * prefix. The server tests build the folder that WineServerFolders() computes and take a real lock
 * there, because the answer depends on the kernel's lock state and on who owns the folders.
 */
#include "platform/registry/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/registry/reg_fixture.h"
#include "tests/support/fifo_release.h"
#include "tests/support/scoped_env.h"

namespace corvid {
namespace {

using test::TempTree;

// Copies the names in the order given, so an expectation on the result checks the order of the
// subkeys too, and the strings outlive the temporary vector passed in.
std::vector<std::string> Names(const std::vector<THiveEntry>& entries) {
    std::vector<std::string> names;
    for (const THiveEntry& e : entries) names.emplace_back(e.Name);
    return names;
}

std::string KeyName(TKeyRef k) {
    return k ? std::string(k.File->Name(k.Id)) : std::string("<none>");
}

// Takes the lock a running server holds on `lock`: an open-file-description lock, seen by F_GETLK
// from this process too, like a server's. The descriptor, or -1.
int HoldServerLock(const std::string& lock) {
    // A write lock needs a descriptor open for writing, hence O_RDWR. Without O_CREAT a missing
    // lock file ends in -1 instead of being made here.
    const int fd = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
    // The empty braces zero l_start and l_pid; F_OFD_SETLK fails with EINVAL unless l_pid is 0.
    // With the fields below the lock covers the first byte of the file.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_len = 1;
    // F_OFD_SETLK does not wait for a conflicting lock, it fails. On success the caller owns the
    // descriptor, and closing it is what releases the lock.
    if (fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &fl) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

TEST(Registry, HivesAreMappedAsWineMapsThem) {
    TempTree tree;
    std::string prefix = test::WritePrefix(tree);
    TRegistryLoader loader;
    std::shared_ptr<const TRegistry> r = loader.Load(prefix);
    ASSERT_TRUE(r->PrefixFound());
    EXPECT_TRUE(r->Notes().empty()) << r->StatusText();
    EXPECT_EQ(r->UserSid(), "S-1-5-21-1-2-3-1000");

    EXPECT_EQ(Names(r->HiveSubkeys(THive::LocalMachine)), (std::vector<std::string>{"Software", "System"}));
    // The classes view is HKLM\Software\Classes itself.
    EXPECT_EQ(Names(r->HiveSubkeys(THive::ClassesRoot)), (std::vector<std::string>{".txt", "txtfile"}));
    // Compares key references, not names: the alias has to lead to the very key the full path
    // opens.
    EXPECT_EQ(r->HiveSubkeys(THive::ClassesRoot)[0].Key,
              r->OpenKey("HKEY_LOCAL_MACHINE\\Software\\Classes\\.txt"));
    EXPECT_EQ(Names(r->HiveSubkeys(THive::CurrentUser)), (std::vector<std::string>{"Software", "System"}));
    // HKEY_USERS joins two files: userdef.reg appears as .Default and user.reg under the user's
    // SID, so HKCU and that SID show the same keys.
    EXPECT_EQ(Names(r->HiveSubkeys(THive::Users)),
              (std::vector<std::string>{".Default", "S-1-5-21-1-2-3-1000"}));
    // Through the CurrentControlSet link to ControlSet001\Hardware Profiles\Current.
    EXPECT_EQ(Names(r->HiveSubkeys(THive::CurrentConfig)), std::vector<std::string>{"Software"});

    struct Case {
        const char* Path;
        const char* Found;  // the key's own name, or "<none>"
    };
    // Found is the name as the file spells it, not as the path does:
    // "hklm\\SOFTWARE\\classes\\.TXT" opens ".txt", so lookup ignores case. For a link it is the
    // target's name.
    const Case cases[] = {
        {.Path = "HKEY_LOCAL_MACHINE\\Software\\Classes\\.txt", .Found = ".txt"},
        {.Path = "hklm\\SOFTWARE\\classes\\.TXT", .Found = ".txt"},
        {.Path = "HKCR\\txtfile\\shell\\open\\command", .Found = "command"},
        {.Path = "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\Tcpip", .Found = "Tcpip"},
        {.Path = "HKLM\\System\\CurrentControlSet", .Found = "ControlSet001"},  // a link opens its target
        {.Path = "HKLM\\Software\\Wow6432Node\\Classes\\txtfile", .Found = "txtfile"},
        {.Path = "HKEY_CURRENT_CONFIG\\Software\\Fonts", .Found = "Fonts"},
        {.Path = "HKCU\\Software\\My App\\Classes", .Found = "Classes"},
        {.Path = "HKEY_USERS\\S-1-5-21-1-2-3-1000\\Software\\My App", .Found = "My App"},
        {.Path = "HKU\\.DEFAULT\\Control Panel\\Colors", .Found = "Colors"},
        {.Path = "HKEY_LOCAL_MACHINE\\Software\\Nothing", .Found = "<none>"},
        {.Path = "HKEY_USERS\\S-1-5-21-9\\Software", .Found = "<none>"},
        {.Path = "HKEY_USERS", .Found = "<none>"},
        {.Path = "HKEY_NOWHERE\\Software", .Found = "<none>"},
        {.Path = "", .Found = "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(KeyName(r->OpenKey(c.Path)), c.Found);
    }
    // This hive has a root key to open, unlike HKEY_USERS in the table above, which lists subkeys
    // but opens to nothing.
    EXPECT_TRUE(r->OpenKey("HKEY_LOCAL_MACHINE"));
}

TEST(Registry, LinkLoopsEndAndBadTargetsFindNothing) {
    TempTree tree;
    // Three links that cannot be resolved: Loop targets itself, Away points outside
    // \REGISTRY\Machine, and Empty is marked as a link but has no value naming a target.
    std::string system = test::RegHeader("REGISTRY\\\\Machine") + "[Loop] 1\n#link\n" +
                         test::LinkValueLine("\\REGISTRY\\Machine\\Loop") + "[Away] 1\n#link\n" +
                         test::LinkValueLine("\\Elsewhere\\Key") + "[Empty] 1\n#link\n";
    std::string prefix = test::WritePrefix(tree, system);
    TRegistryLoader loader;
    auto r = loader.Load(prefix);
    EXPECT_FALSE(r->OpenKey("HKLM\\Loop"));
    // Here the loop is met in the middle of a path, so links have to be bounded there as well as
    // on the last component.
    EXPECT_FALSE(r->OpenKey("HKLM\\Loop\\Below"));
    EXPECT_FALSE(r->OpenKey("HKLM\\Away"));
    EXPECT_FALSE(r->OpenKey("HKLM\\Empty"));
    // This system.reg has neither Software\Classes nor CurrentControlSet, so the two views that
    // start from them come out empty.
    EXPECT_TRUE(r->HiveSubkeys(THive::ClassesRoot).empty());
    EXPECT_TRUE(r->HiveSubkeys(THive::CurrentConfig).empty());
}

TEST(Registry, MissingPrefixAndFilesAreExplained) {
    TempTree tree;
    TRegistryLoader loader;
    auto none = loader.Load(tree.Path("no-such-prefix"));
    EXPECT_FALSE(none->PrefixFound());
    EXPECT_NE(none->StatusText().find("There is no Wine prefix at"), std::string::npos);
    // The cast relies on THive running from 0 to kHiveCount - 1 without gaps.
    for (int h = 0; h < kHiveCount; ++h) EXPECT_TRUE(none->HiveSubkeys(static_cast<THive>(h)).empty());

    // One prefix with three states: user.reg is good, userdef.reg has the wrong content and
    // system.reg is absent. Both problems must be told, while HKCU is still served from the good
    // file.
    tree.File("partial/user.reg", test::UserReg());
    tree.File("partial/userdef.reg", "not a registry file\n");
    auto partial = loader.Load(tree.Path("partial"));
    EXPECT_TRUE(partial->PrefixFound());
    std::string status = partial->StatusText();
    EXPECT_NE(status.find("No system.reg in"), std::string::npos) << status;
    EXPECT_NE(status.find("userdef.reg is not a Wine registry file"), std::string::npos) << status;
    EXPECT_TRUE(partial->HiveSubkeys(THive::LocalMachine).empty());
    EXPECT_FALSE(partial->HiveSubkeys(THive::CurrentUser).empty());

    // A line that cannot be read is skipped and counted. The text is searched, not compared whole,
    // because this prefix also lacks the other two hive files and the status may mention them.
    tree.File("skips/system.reg", test::MachineReg() + "nonsense\n");
    auto skips = loader.Load(tree.Path("skips"));
    EXPECT_NE(skips->StatusText().find("1 line(s) could not be read"), std::string::npos)
        << skips->StatusText();
}

TEST(Registry, LoaderParsesAFileAgainOnlyWhenItChanged) {
    TempTree tree;
    std::string prefix = test::WritePrefix(tree);
    TRegistryLoader loader;
    auto first = loader.Load(prefix);
    // The count runs over the loader's whole life: 3 files at first, still 3 after an unchanged
    // reload, 4 after one file is replaced, 7 after another prefix, 10 on coming back.
    EXPECT_EQ(loader.FilesParsed(), 3);
    auto second = loader.Load(prefix);
    EXPECT_EQ(loader.FilesParsed(), 3);
    // Both registries refer to the same parsed system.reg, which is why a reload of unchanged
    // files costs no parsing.
    EXPECT_EQ(first->System(), second->System());

    // The server replaces a file by renaming a new one over it.
    tree.File("new.reg", test::UserReg() + "\n[Software\\\\Added] 1\n");
    // rename() needs both paths on one filesystem, which the shared tree provides, and it gives
    // user.reg a new inode along with its new content.
    ASSERT_EQ(::rename(tree.Path("new.reg").c_str(), (prefix + "/user.reg").c_str()), 0);
    auto third = loader.Load(prefix);
    EXPECT_EQ(loader.FilesParsed(), 4);
    EXPECT_EQ(third->System(), first->System());
    EXPECT_TRUE(third->OpenKey("HKCU\\Software\\Added"));
    EXPECT_FALSE(first->OpenKey("HKCU\\Software\\Added"));  // a loaded registry never changes

    // Only the last prefix's files stay cached.
    test::TempTree otherTree;
    loader.Load(test::WritePrefix(otherTree));
    EXPECT_EQ(loader.FilesParsed(), 7);
    // Nothing in this prefix changed since the third load, yet its three files are parsed again,
    // because loading the other prefix displaced them.
    loader.Load(prefix);
    EXPECT_EQ(loader.FilesParsed(), 10);
}

TEST(Registry, HiveNames) {
    struct Case {
        const char* Text;
        std::optional<THive> Hive;
    };
    // The whole text has to be a hive name, in any case. "HKLM\\Software" gives nullopt, so a
    // caller holding a path must split off the hive part first.
    const Case cases[] = {
        {.Text = "HKEY_CLASSES_ROOT", .Hive = THive::ClassesRoot},
        {.Text = "hkcr", .Hive = THive::ClassesRoot},
        {.Text = "HKCU", .Hive = THive::CurrentUser},
        {.Text = "HKEY_local_MACHINE", .Hive = THive::LocalMachine},
        {.Text = "HKU", .Hive = THive::Users},
        {.Text = "HKEY_CURRENT_CONFIG", .Hive = THive::CurrentConfig},
        {.Text = "HKLM\\Software", .Hive = std::nullopt},
        {.Text = "", .Hive = std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ParseHiveName(c.Text), c.Hive);
    }
    EXPECT_EQ(HiveName(THive::Users), "HKEY_USERS");
    EXPECT_EQ(HiveShortName(THive::CurrentConfig), "HKCC");
}

TEST(Registry, DefaultPrefixFollowsWinePrefix) {
    // The environment belongs to the whole test process, so both guards are taken before the first
    // change.
    test::ScopedEnv wine("WINEPREFIX"), home("HOME");
    setenv("WINEPREFIX", "/srv/games/prefix", 1);
    EXPECT_EQ(DefaultWinePrefix(), "/srv/games/prefix");
    // WINEPREFIX wins while it is set; the folder under HOME is reached once it is gone.
    unsetenv("WINEPREFIX");
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(DefaultWinePrefix(), "/home/someone/.wine");
}

TEST(Registry, RunningServerIsSeenByItsLock) {
    TempTree tree;
    std::string prefix = tree.Dir("prefix");
    // A Debian build names its server folder in the prefix; the server holds a lock on "lock".
    tree.File("prefix/wineserver", tree.Path("tmpdir") + "\n");
    std::vector<std::string> folders = WineServerFolders(prefix);
    ASSERT_FALSE(folders.empty());
    struct stat st {};
    ASSERT_EQ(::stat(prefix.c_str(), &st), 0);
    char name[64];
    // Wine names the folder after the prefix's device and inode in lower-case hex: device 0x801
    // and inode 0x2a give "server-801-2a". Two 64-bit numbers need at most 41 bytes with the NUL.
    std::snprintf(name, sizeof name, "server-%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    EXPECT_EQ(folders[0], tree.Path("tmpdir/") + name);
    EXPECT_EQ(folders.back(), "/tmp/.wine-" + std::to_string(::getuid()) + "/" + name);

    EXPECT_FALSE(WineServerRunning(prefix));
    std::string lock = tree.File("tmpdir/" + std::string(name) + "/lock");
    EXPECT_FALSE(WineServerRunning(prefix));  // a lock file left by a server that ended

    const int fd = HoldServerLock(lock);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(WineServerRunning(prefix));
    ::close(fd);
    // The lock file is still there, but closing the descriptor dropped the lock. A prefix that
    // does not exist also answers false.
    EXPECT_FALSE(WineServerRunning(prefix));
    EXPECT_FALSE(WineServerRunning(tree.Path("missing")));
}

// Anyone who can write the prefix can put a FIFO where a hive file belongs; opened plainly, it holds
// the search (and the Search Registry page's Cancel) in open() for ever.
TEST(Registry, AFifoInPlaceOfAHiveFileIsToldAndNeverWaitedOn) {
    for (const char* name : {"system.reg", "user.reg", "userdef.reg"}) {
        SCOPED_TRACE(name);
        TempTree tree;
        const std::string prefix = test::WritePrefix(tree);
        // The regular file has to go first, since a FIFO cannot be made over an existing name.
        ASSERT_EQ(::unlink((prefix + "/" + name).c_str()), 0);
        const std::string fifo = tree.Fifo(std::string("prefix/") + name);
        std::shared_ptr<const TRegistry> registry;
        // The result is stored outside the lambda to be inspected afterwards, and is checked for
        // null before use in case the call did not complete.
        EXPECT_TRUE(
            test::EndsWithoutWaitingOnFifos([&] { registry = TRegistryLoader().Load(prefix); }, {fifo}));
        ASSERT_TRUE(registry);
        EXPECT_NE(registry->StatusText().find(name + std::string(": not a regular file")), std::string::npos)
            << registry->StatusText();
    }
}

// Wine's server lock and the file naming the server's folder are opened by the check too: a FIFO in
// either place must not hold it.
TEST(Registry, TheServerCheckNeverWaitsOnAFifo) {
    for (const bool lockIsFifo : {true, false}) {
        SCOPED_TRACE(lockIsFifo ? "lock" : "wineserver");
        TempTree tree;
        const std::string prefix = tree.Dir("prefix");
        std::string fifo;
        if (lockIsFifo) {
            tree.File("prefix/wineserver", tree.Path("tmpdir") + "\n");
            const std::string server = WineServerFolders(prefix).front();
            // Fifo() takes a path within the tree, so the root is cut off: with root "/tmp/t" the
            // folder "/tmp/t/tmpdir/server-1-2" becomes "/tmpdir/server-1-2".
            fifo = tree.Fifo(server.substr(tree.Root().size()) + "/lock");
        } else {
            fifo = tree.Fifo("prefix/wineserver");
        }
        // Starts as true so that the false expected below has to come from the check itself.
        bool running = true;
        EXPECT_TRUE(test::EndsWithoutWaitingOnFifos([&] { running = WineServerRunning(prefix); }, {fifo}));
        EXPECT_FALSE(running);
    }
}

// The server's folder and the one above it (/tmp/.wine-UID, which any user can make before the
// server does) count only when they are the user's own, as the server itself demands.
TEST(Registry, AServerFolderOfAnotherUserIsNotTrusted) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
    const uid_t nobody = 65534;
    for (const bool base : {true, false}) {
        SCOPED_TRACE(base ? "the folder above" : "the server's folder");
        TempTree tree;
        const std::string prefix = tree.Dir("prefix");
        tree.File("prefix/wineserver", tree.Path("tmpdir") + "\n");
        const std::string server = WineServerFolders(prefix).front();
        const std::string lock = tree.File(server.substr(tree.Root().size()) + "/lock");
        const int fd = HoldServerLock(lock);
        ASSERT_GE(fd, 0);
        // The lock is held throughout, and this first answer proves the setup works. The change of
        // owner is then the one difference that can turn the answer to false.
        EXPECT_TRUE(WineServerRunning(prefix));
        const std::string foreign = base ? tree.Path("tmpdir") : server;
        ASSERT_EQ(::chown(foreign.c_str(), nobody, nobody), 0);
        EXPECT_FALSE(WineServerRunning(prefix));
        ASSERT_EQ(::chown(foreign.c_str(), 0, 0), 0);
        ::close(fd);
    }
}

}  // namespace
}  // namespace corvid
