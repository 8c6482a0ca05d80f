// `corvid-seek reg --windows DIR` and `--hive-file FILE`: the same searches and outputs as on a Wine
// prefix, over hive files made with hivex's writer.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/cli/reg_run.h"
#include "tests/support/windows_fixture.h"

namespace corvid {
namespace {

using test::TRegRun;
using test::WindowsFixture;

// Runs the reg command inside the test process with both of its output streams captured, so that
// status, records and messages can be checked together. The tests that search first build a
// Windows folder or a single hive file on disk, pass its path as an argument, and compare the
// printed records with the local time cut off. Across these tests status 0 means the search ran, 1
// that a source or hive could not be read, and 2 that the arguments were refused or left a choice
// open.
TRegRun RunReg(std::vector<std::string> args) {
    TStringSink out;
    std::ostringstream err;
    const int status = RunRegCommand(args, out, err);
    return {status, out.Text, err.str()};
}

// Each record's key path and what follows it (the time before "@@" is local time).
std::vector<std::string> Records(const std::string& out) {
    std::vector<std::string> records;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) records.push_back(line.substr(line.find("@@") + 2));
    return records;
}

// The expected lists are compared as whole vectors, so a record that is missing, extra or out of
// order fails the case.
TEST(RegOffline, WindowsFolderIsSearchedInEveryMode) {
    WindowsFixture w;
    const std::string kAlice = test::kAliceSid;
    struct Case {
        std::vector<std::string> Args;
        std::vector<std::string> Records;
    };
    // With alice chosen, her CorvidU key is expected twice in the first case: under
    // HKEY_CURRENT_USER and under her SID in HKEY_USERS. Numbers match in either notation: 0x12c
    // finds 300 (256 + 32 + 12), and 96 finds 0x60 (6 * 16). A data match prints the key's other
    // data too, which is why "hello machine" stands before the number that was searched for.
    const Case cases[] = {
        {.Args = {"--hive", "all", "corvid"},
         .Records = {"HKEY_CLASSES_ROOT\\.corvid", "HKEY_CURRENT_USER\\Software\\CorvidU",
                     "HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvid", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvid\\Machine",
                     "HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet002\\Services\\Corvid",
                     "HKEY_USERS\\" + kAlice + "\\Software\\CorvidU",
                     "HKEY_USERS\\" + kAlice + "_Classes\\.corvid",
                     "HKEY_USERS\\" + std::string(test::kBobSid) + "\\Software\\CorvidU"}},
        {.Args = {"--hive", "HKLM", "--whole", "CurrentControlSet"},
         .Records = {"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet"}},
        {.Args = {"--hive", "HKLM", "--value", "greet"},
         .Records = {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvid\\Machine####Greeting"}},
        {.Args = {"--hive", "HKCR", "--value", "owner"}, .Records = {"HKEY_CLASSES_ROOT\\Shared####Owner"}},
        {.Args = {"--hive", "HKLM", "--data", "0x12c"},
         .Records =
             {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvid\\Machine####hello machine\\r\\n0x0000012c (300)\\r\\n"}},
        {.Args = {"--hive", "HKCC", "--data", "96"},
         .Records = {"HKEY_CURRENT_CONFIG\\Software\\Fonts####0x00000060 (96)\\r\\n"}},
        {.Args = {"--hive", "HKU", "--data", "default.bmp"},
         .Records = {"HKEY_USERS\\.DEFAULT\\Control Panel\\Desktop####default.bmp\\r\\n"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--windows", w.Root, "--user", "alice"};
        // The case's arguments go last, so the search text stays at the end of the command line.
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        SCOPED_TRACE(c.Args.back());
        const TRegRun run = RunReg(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Records(run.out), c.Records) << run.out;
    }
}

// One run must both print JSON and write the export file.
TEST(RegOffline, JsonAndExportWork) {
    WindowsFixture w;
    test::TempTree out;
    const std::string exported = out.Path("found.reg");
    // The search matches the value Count alone, yet the export is expected to hold Greeting as
    // well: it writes the matching key with its other values.
    const TRegRun run = RunReg({"--windows", w.Root, "--user", "alice", "--hive", "HKLM", "--json",
                                "--export", exported, "--value", "Count"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(
        run.out,
        "{\"hive\":\"HKEY_LOCAL_MACHINE\",\"key\":\"HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Corvid\\\\Machine\","
        "\"time\":\"2024-01-02T16:04:05.0000000Z\",\"value\":\"Count\",\"type\":\"REG_DWORD\",\"data\":300}"
        "\n");
    std::ifstream in(exported, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string utf8;
    // Narrows UTF-16LE to ASCII by keeping each low byte whose high byte is 0. The byte order mark
    // FF FE drops out because its second byte is not 0, and the bound i + 1 keeps an odd last byte
    // from being read as a pair.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        if (text[i + 1] == 0) utf8 += text[i];
    EXPECT_NE(utf8.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvid\\Machine]"), std::string::npos) << utf8;
    EXPECT_NE(utf8.find("\"Greeting\"=\"hello machine\""), std::string::npos) << utf8;
    // The export writes the number as eight hex digits without a prefix, where the JSON above has
    // 300.
    EXPECT_NE(utf8.find("\"Count\"=dword:0000012c"), std::string::npos) << utf8;
}

// HKEY_CURRENT_USER depends on the profile, so with two profiles and no --user the command must
// refuse with status 2 and list the names to choose from.
TEST(RegOffline, ProfileChoice) {
    WindowsFixture w;
    TRegRun run = RunReg({"--windows", w.Root, "--hive", "HKCU", "--data", "o"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("Several user profiles in " + w.Root + ": alice Bob. Choose one with --user."),
              std::string::npos)
        << run.err;
    // The folder is listed as Bob, so "bob" also checks that the profile name is matched without
    // regard to case.
    run = RunReg({"--windows", w.Root, "--user", "bob", "--hive", "HKCU", "--data", "o"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Records(run.out),
              (std::vector<std::string>{"HKEY_CURRENT_USER\\Software\\CorvidU####bob\\r\\n"}));
}

// A lone hive file has no place in a registry of its own, so its keys appear below
// HKEY_LOCAL_MACHINE and the file's name. Although all hives are asked for, the key must be
// reported once.
TEST(RegOffline, HiveFileIsSearchedBelowItsName) {
    test::TempTree tree;
    test::HiveBuilder()
        .Key("Run\\Corvid", {test::SzValue("Path", "/opt/corvid")})
        .Write(tree.Path("NTUSER.DAT"));
    TRegRun run = RunReg({"--hive-file", tree.Path("NTUSER.DAT"), "--hive", "all", "--data", "corvid"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Records(run.out),
              (std::vector<std::string>{"HKEY_LOCAL_MACHINE\\NTUSER.DAT\\Run\\Corvid####/opt/corvid\\r\\n"}));
}

TEST(RegOffline, UnreadableHivesFailTheSearchesOfTheirHives) {
    WindowsFixture w;
    // 4096 bytes of x stand in the place of the SYSTEM hive, so the file exists and can be opened
    // but is not a hive.
    const std::string system = w.Tree.File("windows/SYSTEM32/Config/SYSTEM", std::string(4096, 'x'));
    // HKEY_CURRENT_USER does not need SYSTEM, so the broken file costs a warning and the status
    // stays 0.
    TRegRun run = RunReg({"--windows", w.Root, "--user", "alice", "--hive", "HKCU", "corvid"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find(system + " is not a Windows registry hive; it was not read."), std::string::npos)
        << run.err;
    // HKEY_LOCAL_MACHINE does include SYSTEM, so the same broken file now makes the search fail.
    run = RunReg({"--windows", w.Root, "--user", "alice", "--hive", "HKLM", "corvid"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("HKEY_LOCAL_MACHINE could not be searched"), std::string::npos) << run.err;

    // With --hive-file there is nothing else to search, so a bad file is an error rather than a
    // warning, and the whole error text is compared.
    const std::string bad = w.Tree.File("bad.hive", std::string(100, '\0'));
    run = RunReg({"--hive-file", bad, "--hive", "HKLM"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "corvid-seek reg: " + bad + " is not a Windows registry hive.\n");
    run = RunReg({"--windows", w.Tree.Path("Users"), "--hive", "HKLM"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("it has no Windows/System32/config folder."), std::string::npos) << run.err;
}

// The paths are made up: status 2, not 1, shows that the combination itself is refused. The last
// case has --user without the --windows folder whose profiles it would choose from.
TEST(RegOffline, SourcesExcludeEachOther) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--prefix", "/p", "--windows", "/w", "--hive", "HKLM"},
          std::vector<std::string>{"--windows", "/w", "--hive-file", "/f", "--hive", "HKLM"},
          std::vector<std::string>{"--user", "alice", "--hive", "HKLM"}}) {
        SCOPED_TRACE(args[0]);
        const TRegRun run = RunReg(args);
        EXPECT_EQ(run.status, 2);
    }
}

}  // namespace
}  // namespace corvid
