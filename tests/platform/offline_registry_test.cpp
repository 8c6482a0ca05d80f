/*
 * Loads registries from hive files on disk and checks what a reader of the result sees. The first
 * group builds a Windows folder with a fixture, loads it for a chosen user and looks at the root
 * keys, which are put together from several hives. The second group loads single hive files: odd
 * names and types, damaged bytes, and a subkey list that loops. Both go through the same steps:
 * load, open a key by path, then read its values through the file and id the key reference
 * carries. Problems show up either as a refused load with an error text or as a loaded registry
 * with notes in its status text.
 */
#include "platform/registry/offline_registry.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/registry/hive_file.h"
#include "tests/support/fifo_release.h"
#include "tests/support/windows_fixture.h"

namespace corvid {
namespace {

using test::HiveBuilder;
using test::SzValue;
using test::WindowsFixture;

// The default user is named because the usual fixture holds two profiles, and a load that names
// none of several is refused. The EXPECT prints the load's error but does not stop the test.
std::shared_ptr<const TRegistry> LoadWindows(const WindowsFixture& w, const std::string& user = "alice") {
    TOfflineLoad load = LoadWindowsRegistry(w.Root, user);
    EXPECT_TRUE(load.Registry) << load.Error;
    return load.Registry;
}

// The key's values as "name=data" (strings) or "name:type" (other types), in stored order.
std::vector<std::string> ValuesOf(const TRegistry& r, std::string_view path) {
    std::vector<std::string> out;
    const TKeyRef key = r.OpenKey(path);
    // A marker instead of an empty list, so that a missing key cannot pass for a key without
    // values.
    if (!key) return {"<no key>"};
    TRegValues values;
    key.File->ReadValues(key.Id, values);
    for (const TRegValue& v : values) {
        // Only the two string types show their data. A DWORD, type 4, named "Count" comes out as
        // "Count:4", so comparisons against such an entry check the type and not the number.
        if (v.Type == kRegSz || v.Type == kRegExpandSz)
            out.push_back(std::string(v.Name) + "=" + std::string(v.Data));
        else
            out.push_back(std::string(v.Name) + ":" + std::to_string(v.Type));
    }
    return out;
}

// The names stay in the order the registry gives them, so the tests that compare these lists check
// the order as well.
std::vector<std::string> SubkeyNames(const TRegistry& r, THive hive) {
    std::vector<std::string> names;
    for (const THiveEntry& e : r.HiveSubkeys(hive)) names.emplace_back(e.Name);
    return names;
}

TEST(OfflineRegistry, MachineHivesMountedAsWindowsDoes) {
    WindowsFixture w;
    auto r = LoadWindows(w);
    EXPECT_EQ(SubkeyNames(*r, THive::LocalMachine),
              (std::vector<std::string>{"SOFTWARE", "SYSTEM", "SAM", "SECURITY"}));
    EXPECT_EQ(ValuesOf(*r, "HKLM\\SOFTWARE\\Corvid\\Machine"),
              (std::vector<std::string>{"Greeting=hello machine", "Count:4"}));
    // The long and the short name of the root both work, and "security" in lower case finds the
    // hive listed as "SECURITY".
    EXPECT_TRUE(r->OpenKey("HKEY_LOCAL_MACHINE\\SAM\\SAM\\Domains\\Account"));
    EXPECT_TRUE(r->OpenKey("HKLM\\security\\Policy\\Secrets"));
    for (THive hive :
         {THive::ClassesRoot, THive::CurrentUser, THive::LocalMachine, THive::Users, THive::CurrentConfig})
        EXPECT_TRUE(r->HiveRead(hive)) << HiveName(hive);
    // Notes hold what went wrong in an otherwise successful load, so a complete Windows folder
    // must leave none.
    EXPECT_TRUE(r->Notes().empty()) << r->StatusText();
}

TEST(OfflineRegistry, KeyTimesComeFromTheHive) {
    WindowsFixture w;
    auto r = LoadWindows(w);
    const TKeyRef key = r->OpenKey("HKLM\\SOFTWARE\\Corvid\\Machine");
    ASSERT_TRUE(key);
    EXPECT_EQ(key.File->LastWrite(key.Id), test::kMachineKeyTime);
}

TEST(OfflineRegistry, CurrentControlSetIsTheSetSelectNames) {
    WindowsFixture w;
    auto r = LoadWindows(w);
    EXPECT_EQ(ValuesOf(*r, "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Corvid"),
              (std::vector<std::string>{"ImagePath=corvid.sys"}));
    // The service of the set that is not selected must not show through the CurrentControlSet
    // path.
    EXPECT_FALSE(r->OpenKey("HKLM\\SYSTEM\\CurrentControlSet\\Services\\OldService"));
    // The current configuration is the set's hardware profile 0001.
    EXPECT_EQ(ValuesOf(*r, "HKCC\\Software\\Fonts"), (std::vector<std::string>{"LogPixels:4"}));
}

TEST(OfflineRegistry, CurrentConfigIsTheHardwareProfileIdConfigDbNames) {
    WindowsFixture w;
    test::HiveBuilder system;
    // This hive replaces the fixture's SYSTEM, so the path must repeat the fixture's spelling and
    // the write must come before the load. Select's Current of 1 leads to ControlSet001, whose
    // CurrentConfig of 2 leads to profile 0002. That profile holds "Docked", while 0001 holds
    // "LogPixels", so the value's name tells which profile was taken.
    system.Key("Select", {test::DwordValue("Current", 1)})
        .Key("ControlSet001\\Control\\IDConfigDB", {test::DwordValue("CurrentConfig", 2)})
        .Key("ControlSet001\\Hardware Profiles\\0001\\Software\\Fonts", {test::DwordValue("LogPixels", 96)})
        .Key("ControlSet001\\Hardware Profiles\\0002\\Software\\Fonts", {test::DwordValue("Docked", 1)})
        .Write(w.Root + "/windows/SYSTEM32/Config/SYSTEM");
    auto r = LoadWindows(w);
    EXPECT_EQ(ValuesOf(*r, "HKCC\\Software\\Fonts"), (std::vector<std::string>{"Docked:4"}));
}

TEST(OfflineRegistry, UsersHoldDefaultAndEveryProfileBySid) {
    WindowsFixture w;
    auto r = LoadWindows(w);
    // Only alice has a "_Classes" entry, listed right after her own SID; bob has no classes hive
    // and so gets no such entry.
    EXPECT_EQ(SubkeyNames(*r, THive::Users),
              (std::vector<std::string>{".DEFAULT", test::kAliceSid,
                                        std::string(test::kAliceSid) + "_Classes", test::kBobSid}));
    EXPECT_EQ(ValuesOf(*r, "HKU\\.DEFAULT\\Control Panel\\Desktop"),
              (std::vector<std::string>{"Wallpaper=default.bmp"}));
    EXPECT_EQ(ValuesOf(*r, std::string("HKU\\") + test::kBobSid + "\\Software\\CorvidU"),
              (std::vector<std::string>{"Name=bob"}));
}

TEST(OfflineRegistry, CurrentUserIsTheChosenProfile) {
    WindowsFixture w;
    struct Case {
        const char* User;
        const char* Name;
        const char* Sid;
    };
    // A user can be given by profile name in any case or by SID: "BOB" and bob's SID both lead to
    // the profile whose value says "bob".
    for (const Case& c : {Case{.User = "alice", .Name = "alice", .Sid = test::kAliceSid},
                          Case{.User = "BOB", .Name = "bob", .Sid = test::kBobSid},
                          Case{.User = test::kBobSid, .Name = "bob", .Sid = test::kBobSid}}) {
        SCOPED_TRACE(c.User);
        auto r = LoadWindows(w, c.User);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->UserSid(), c.Sid);
        EXPECT_EQ(ValuesOf(*r, "HKCU\\Software\\CorvidU"),
                  (std::vector<std::string>{std::string("Name=") + c.Name}));
    }
}

TEST(OfflineRegistry, ProfileMustBeChosenAmongSeveral) {
    WindowsFixture w;
    // No name and an unknown name end alike: no registry, UserMissing set, and an error listing
    // the profiles to choose from.
    for (const std::string user : {"", "carol"}) {
        SCOPED_TRACE(user);
        TOfflineLoad load = LoadWindowsRegistry(w.Root, user);
        EXPECT_FALSE(load.Registry);
        EXPECT_TRUE(load.UserMissing);
        EXPECT_NE(load.Error.find(" alice Bob."), std::string::npos) << load.Error;
    }
    // With a single profile there is nothing to choose, so an empty user name is enough.
    WindowsFixture single(false);
    TOfflineLoad load = LoadWindowsRegistry(single.Root, "");
    ASSERT_TRUE(load.Registry) << load.Error;
    EXPECT_EQ(load.Registry->UserSid(), test::kAliceSid);
}

TEST(OfflineRegistry, ClassesRootMergesTheUsersClassesOverTheMachines) {
    WindowsFixture w;
    auto alice = LoadWindows(w, "alice");
    // The machine's classes come first in their order, and a class only the user has, ".corvid",
    // follows them. "Shared" is in both and is listed once.
    EXPECT_EQ(SubkeyNames(*alice, THive::ClassesRoot),
              (std::vector<std::string>{".txt", "Shared", ".corvid"}));
    EXPECT_EQ(ValuesOf(*alice, "HKCR\\.txt"), (std::vector<std::string>{"=txtfile"}));
    EXPECT_EQ(ValuesOf(*alice, "HKCR\\.corvid"), (std::vector<std::string>{"=corvidfile"}));
    // A key both have shows the user's values only.
    EXPECT_EQ(ValuesOf(*alice, "HKCR\\Shared"), (std::vector<std::string>{"Owner=alice"}));
    // Bob has no classes of his own: the machine's show.
    auto bob = LoadWindows(w, "bob");
    EXPECT_EQ(ValuesOf(*bob, "HKCR\\Shared"), (std::vector<std::string>{"Owner=machine", "MachineOnly=m"}));
    EXPECT_FALSE(bob->OpenKey("HKCR\\.corvid"));
}

TEST(OfflineRegistry, NoWindowsFolderIsAnError) {
    test::TempTree tree;
    // System32 is there but has no config folder in it, so the search gets partway and the error
    // must name what it did not find.
    tree.Dir("Windows/System32");
    TOfflineLoad load = LoadWindowsRegistry(tree.Root(), "");
    EXPECT_FALSE(load.Registry);
    EXPECT_NE(load.Error.find("no Windows/System32/config folder"), std::string::npos) << load.Error;
}

TEST(OfflineRegistry, UnreadableHiveLeavesItsHivesUnread) {
    WindowsFixture w;
    // A block of zeros lacks the hive signature, so SYSTEM is refused while the load as a whole
    // succeeds. HKLM counts as unread because one of its hives is missing, and HKCC because it
    // comes from SYSTEM. HKCU and the SOFTWARE hive come from other files and still work.
    w.Tree.File("windows/SYSTEM32/Config/SYSTEM", std::string(8192, '\0'));
    auto r = LoadWindows(w);
    EXPECT_FALSE(r->HiveRead(THive::LocalMachine));
    EXPECT_FALSE(r->HiveRead(THive::CurrentConfig));
    EXPECT_TRUE(r->HiveRead(THive::CurrentUser));
    EXPECT_NE(r->StatusText().find("SYSTEM is not a Windows registry hive; it was not read."),
              std::string::npos)
        << r->StatusText();
    EXPECT_TRUE(r->OpenKey("HKLM\\SOFTWARE\\Corvid\\Machine"));
}

TEST(HiveFile, EveryValueTypeAndNameKeepsItsBytes) {
    test::TempTree tree;
    // The explicit lengths keep the NUL bytes, at which a plain literal would end. These eight
    // bytes are 0x12c, or 300, in little-endian order.
    const std::string qword("\x2c\x01\0\0\0\0\0\0", 8);
    // UTF-16LE text: "a", NUL, "b", NUL, and one more NUL that ends the list, ten bytes in all.
    const std::string multi("a\0\0\0b\0\0\0\0\0", 10);
    HiveBuilder()
        .Key("Types", {SzValue("sz", "text ✓"),
                       SzValue("expand", "%PATH%;x", kRegExpandSz),
                       {.Name = "multi", .Type = kRegMultiSz, .Data = multi},
                       test::DwordValue("dword", 0xdeadbeef),
                       {.Name = "qword", .Type = kRegQword, .Data = qword},
                       {.Name = "binary", .Type = kRegBinary, .Data = std::string("\0\xff]\"\\", 5)},
                       {.Name = "odd type", .Type = 0x12345, .Data = "x"},
                       {.Name = "empty", .Type = kRegBinary, .Data = ""},
                       {.Name = "quote\" back\\slash\ttab]", .Type = kRegSz, .Data = std::string("\0\0", 2)}})
        .Key("Odd]Key \"name\"\x01")
        .Write(tree.Path("odd.hive"));
    TOfflineLoad load = LoadHiveFileRegistry(tree.Path("odd.hive"));
    ASSERT_TRUE(load.Registry) << load.Error;
    // A single hive is mounted under HKLM with its file name as the key, so its own keys start
    // below "odd.hive".
    const TKeyRef key = load.Registry->OpenKey("HKLM\\odd.hive\\Types");
    ASSERT_TRUE(key);
    TRegValues values;
    key.File->ReadValues(key.Id, values);
    // This must stop the test on a mismatch, because the loop below uses the same index into
    // expected.
    ASSERT_EQ(values.Size(), 9u);
    struct Expected {
        std::string_view Name;
        std::uint32_t Type;
        std::string Data;
    };
    // The two string types come back as UTF-8 cut at the first NUL, so two zero bytes become an
    // empty string. Other types keep their raw bytes: the DWORD 0xdeadbeef is stored as ef be ad
    // de, and the multi-string stays in UTF-16 with its NULs.
    const Expected expected[] = {
        {.Name = "sz", .Type = kRegSz, .Data = "text ✓"},
        {.Name = "expand", .Type = kRegExpandSz, .Data = "%PATH%;x"},
        {.Name = "multi", .Type = kRegMultiSz, .Data = multi},
        {.Name = "dword", .Type = kRegDword, .Data = std::string("\xef\xbe\xad\xde", 4)},
        {.Name = "qword", .Type = kRegQword, .Data = qword},
        {.Name = "binary", .Type = kRegBinary, .Data = std::string("\0\xff]\"\\", 5)},
        {.Name = "odd type", .Type = 0x12345, .Data = "x"},
        {.Name = "empty", .Type = kRegBinary, .Data = ""},
        {.Name = "quote\" back\\slash\ttab]", .Type = kRegSz, .Data = ""},
    };
    for (std::size_t i = 0; i < values.Size(); ++i) {
        SCOPED_TRACE(expected[i].Name);
        EXPECT_EQ(values[i].Name, expected[i].Name);
        EXPECT_EQ(values[i].Type, expected[i].Type);
        EXPECT_EQ(values[i].Data, expected[i].Data);
    }
    EXPECT_TRUE(load.Registry->OpenKey("HKLM\\odd.hive\\Odd]Key \"name\"\x01"));
    EXPECT_EQ(load.Registry->System()->SkippedLines(), 0u);
}

TEST(HiveFile, BadFilesAreRefusedInTheProgramsWords) {
    test::TempTree tree;
    HiveBuilder().Key("A\\B\\C", {SzValue("v", std::string(5000, 'x'))}).Write(tree.Path("good.hive"));
    std::string good;
    {
        std::FILE* f = std::fopen(tree.Path("good.hive").c_str(), "rb");
        // The buffer has to hold the whole hive, as a single fread fills it and the damaged copies
        // below are cut from the result.
        char buf[65536];
        good.assign(buf, std::fread(buf, 1, sizeof buf, f));
        std::fclose(f);
    }
    std::string badChecksum = good;
    // Offset 0x30 lies within the first 508 bytes, which a hive header's checksum covers, so one
    // flipped bit makes the stored sum wrong.
    badChecksum[0x30] ^= 1;
    struct Case {
        const char* Name;
        std::string Bytes;
    };
    // The header block takes 4096 bytes. One case therefore ends just before the first bin, and
    // another keeps only 100 bytes of it.
    const Case cases[] = {
        {.Name = "empty", .Bytes = ""},
        {.Name = "zeros", .Bytes = std::string(16384, '\0')},
        {.Name = "header only", .Bytes = good.substr(0, 4096)},
        {.Name = "truncated bin", .Bytes = good.substr(0, 4096 + 100)},
        {.Name = "bad checksum", .Bytes = badChecksum},
        {.Name = "text", .Bytes = "WINE REGISTRY Version 2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = tree.File(std::string(c.Name) + ".hive", c.Bytes);
        TOfflineLoad load = LoadHiveFileRegistry(path);
        EXPECT_FALSE(load.Registry);
        EXPECT_EQ(load.Error, path + " is not a Windows registry hive.");
    }
    const std::string folder = tree.Dir("folder");
    EXPECT_EQ(LoadHiveFileRegistry(folder).Error,
              folder + " is not a Windows registry hive: it is no regular file.");
    // Opening a FIFO to read normally waits for a writer, so the load has to come back with an
    // error instead of waiting.
    const std::string fifo = tree.Fifo("fifo");
    EXPECT_EQ(LoadHiveFileRegistry(fifo).Error,
              fifo + " is not a Windows registry hive: it is no regular file.");
    EXPECT_EQ(LoadHiveFileRegistry(tree.Path("missing")).Error, tree.Path("missing") + " does not exist.");
}

TEST(HiveFile, SubkeyListPointingBackUpIsWalkedOnce) {
    // A\B's subkey list is A's, which holds B itself: hivex would hand out A\B\B\B... for ever.
    TOfflineLoad load = LoadHiveFileRegistry(CORVID_FIXTURES "/hive/cycle.hive");
    // One bad link does not refuse the file: the key that closes the loop is left out and counted,
    // and the rest stays readable.
    ASSERT_TRUE(load.Registry) << load.Error;
    const TRegistry& r = *load.Registry;
    EXPECT_EQ(ValuesOf(r, "HKLM\\cycle.hive\\A\\B"), (std::vector<std::string>{"v=loop"}));
    // B is reached once, below A; its second appearance, below itself, is the one skipped item in
    // the status text.
    EXPECT_FALSE(r.OpenKey("HKLM\\cycle.hive\\A\\B\\B"));
    EXPECT_EQ(r.StatusText(), std::string(CORVID_FIXTURES) +
                                  "/hive/cycle.hive: 1 key(s) or value(s) could not be read "
                                  "and were skipped.");
}

}  // namespace
}  // namespace corvid
