// What `corvid-seek reg` answers on a prefix Wine wrote (tests/fixtures/wine_prefix: hostile keys
// imported with `wine reg import`) and on small prefixes of the tests' own: the hive's name is no part
// of what a key search looks at, letter case is ignored for every letter, every type of data can be
// found, links show their targets' values, a period takes whole seconds, and an unreadable hive file
// fails the run.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <sstream>

#include "platform/registry/reg_file.h"
#include "tests/cli/reg_run.h"
#include "tests/registry/reg_fixture.h"
#include "tests/registry/scoped_zone.h"

namespace corvid {
namespace {

using Strings = std::vector<std::string>;

// CORVID_FIXTURES has to be a string literal set by the build. The tests that use this prefix only
// search it, so they can share it.
const std::string kWinePrefix = std::string(CORVID_FIXTURES) + "/wine_prefix";

using Result = test::TRegRun;

Result RunReg(const std::string& prefix, const Strings& args) {
    return test::RunRegAt(prefix, args);
}

// Each record's key path below its hive ("Software\Run"), and "####" with the value name for a hit
// of a value; the time and, for data hits, the data are left out.
Strings Found(const Result& r, bool dataRun = false) {
    Strings found;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        // The time text ends at the first "@@". Taking the first one keeps a key such as "Key@@At"
        // whole, since its own "@@" comes later in the line.
        std::string path = line.substr(line.find("@@") + 2);
        // Drops the hive's name with its backslash: "HKEY_LOCAL_MACHINE\Software\Run" becomes
        // "Software\Run". A line with no backslash stays whole, because npos + 1 is 0.
        path = path.substr(path.find('\\') + 1);
        // Cut only for data runs, where "####" starts the part to leave out. In a key search the
        // same four characters can belong to a key's name, as in "Key####Hash", and cutting there
        // would hide the end of it.
        if (dataRun) path = path.substr(0, path.find("####"));
        found.push_back(path);
    }
    return found;
}

// One search and the paths it must give, in the order they are printed. An empty Found means that
// the run succeeds and prints no record.
struct Search {
    const char* Name;
    Strings Args;
    Strings Found;
};

// Compares the whole list, so an extra, missing or misplaced record fails the case. The trace
// names the case because every search goes through the same two checks.
void ExpectFound(const std::string& prefix, const std::vector<Search>& searches, bool dataRun = false) {
    for (const Search& s : searches) {
        SCOPED_TRACE(s.Name);
        const Result r = RunReg(prefix, s.Args);
        // Finding nothing is still status 0; a failing status is kept for hives that cannot be
        // read.
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Found(r, dataRun), s.Found);
    }
}

TEST(RegAnswers, AKeySearchLooksBelowTheHiveUnlessTheTextNamesIt) {
    // The texts are chosen to occur in the hive names: "local", "machine" and "key" are all part
    // of HKEY_LOCAL_MACHINE. If that name were looked at, each would hit every key of the hive.
    // The pasted paths are the exception: a text that begins with the hive's long or short name is
    // compared with the path from the hive down. In "machine;local" only the second term hits, and
    // it hits one key.
    ExpectFound(kWinePrefix,
                {
                    {.Name = "local in HKLM",
                     .Args = {"--hive", "HKLM", "local"},
                     .Found = {"Software\\CorvidT\\Local Settings"}},
                    {.Name = "machine in HKLM", .Args = {"--hive", "HKLM", "machine"}, .Found = {}},
                    {.Name = "key in HKLM",
                     .Args = {"--hive", "HKLM", "key"},
                     .Found = {"Software\\CorvidT\\Emoji\U0001F600Key", "Software\\CorvidT\\Key####Hash",
                               "Software\\CorvidT\\Key@@At", "Software\\CorvidT\\Quote\"Key",
                               "Software\\CorvidT\\Tab\tKey"}},
                    {.Name = "user in HKCU",
                     .Args = {"--hive", "HKCU", "user"},
                     .Found = {"Software\\CorvidU\\User Shell Folders"}},
                    {.Name = "classes in HKCR", .Args = {"--hive", "HKCR", "classes"}, .Found = {}},
                    {.Name = "users in HKU", .Args = {"--hive", "HKU", "users"}, .Found = {}},
                    {.Name = "config in HKCC", .Args = {"--hive", "HKCC", "config"}, .Found = {}},
                    {.Name = "a pasted full path",
                     .Args = {"--hive", "HKLM", "HKEY_LOCAL_MACHINE\\Software\\CorvidT\\Run"},
                     .Found = {"Software\\CorvidT\\Run"}},
                    {.Name = "a pasted path with the short name",
                     .Args = {"--hive", "HKLM", "hklm\\software\\corvidt\\run"},
                     .Found = {"Software\\CorvidT\\Run"}},
                    {.Name = "terms",
                     .Args = {"--hive", "HKLM", "--delimiter", "machine;local"},
                     .Found = {"Software\\CorvidT\\Local Settings"}},
                });
}

TEST(RegAnswers, IgnoringCaseFoldsEveryLetter) {
    // These letters take two bytes each in UTF-8, so folding ASCII alone would miss them. The word
    // in sigma ends in the final form of the letter, while the stored name has the capital
    // throughout; both forms of the small letter have to fold to that capital. Whole names, parts,
    // terms and value names are each asked, so that no way of matching falls back to a narrower
    // folding.
    ExpectFound(kWinePrefix,
                {
                    {.Name = "whole key name",
                     .Args = {"--hive", "HKLM", "--whole", "\u00e4rger"},
                     .Found = {"Software\\CorvidT\\\u00c4rger"}},
                    {.Name = "final sigma folds like sigma",
                     .Args = {"--hive", "HKLM", "--whole", "\u03c3\u03af\u03c3\u03c5\u03c6\u03bf\u03c2"},
                     .Found = {"Software\\CorvidT\\\u03a3\u038a\u03a3\u03a5\u03a6\u039f\u03a3"}},
                    {.Name = "part of a key name",
                     .Args = {"--hive", "HKLM", "\u00e4RGER"},
                     .Found = {"Software\\CorvidT\\\u00c4rger"}},
                    {.Name = "terms",
                     .Args = {"--hive", "HKLM", "--delimiter", "\u00e4RGER;nothing"},
                     .Found = {"Software\\CorvidT\\\u00c4rger"}},
                    {.Name = "value names",
                     .Args = {"--hive", "HKLM", "--value", "\u00dcN\u00cf"},
                     .Found = {"Software\\CorvidT####\u00fcn\u00efcode"}},
                    {.Name = "whole value name",
                     .Args = {"--hive", "HKCU", "--value", "--whole", "\u00dcN\u00cfPATH"},
                     .Found = {"Software\\CorvidU####\u00fcn\u00efPath"}},
                });
    // Data hits are asked apart because their lines carry the data, which Found has to cut off.
    // The last case repeats the first one's words in small letters with --case and must find
    // nothing, which shows that the hit there came from folding.
    ExpectFound(
        kWinePrefix,
        {
            {.Name = "data",
             .Args = {"--hive", "HKLM", "--data", "\u03c9 NEEDLE"},
             .Found = {"Software\\CorvidT"}},
            {.Name = "whole data",
             .Args = {"--hive", "HKCU", "--data", "--whole", "\u03a3\u038a\u03a3\u03a5\u03a6\u039f\u03a3"},
             .Found = {"Software\\CorvidU"}},
            {.Name = "case kept",
             .Args = {"--hive", "HKLM", "--data", "--case", "\u03c9 needle"},
             .Found = {}},
        },
        true);
}

TEST(RegAnswers, DataOfEveryTypeIsFoundAsItIsTyped) {
    // Data hits are cut down to their key, so a case passes only when exactly one record comes
    // back and it is from this key.
    const Strings corvidT = {"Software\\CorvidT"};
    // A number is found in decimal or in hex, with either case of the "x": 0X12C is 256 + 32 + 12
    // = 300. The value 4294967295 is the largest a dword holds, so it must be read as unsigned,
    // and 0x123456789a needs more than 32 bits. Bytes match with or without spaces. With --whole,
    // one string of a list may match by itself. Text holding a variable is found both ways: as
    // "%TEMP%\corvid" and as the path it expands to.
    ExpectFound(
        kWinePrefix,
        {
            {.Name = "dword in decimal", .Args = {"--hive", "HKLM", "--data", "300"}, .Found = corvidT},
            {.Name = "dword in hex", .Args = {"--hive", "HKLM", "--data", "0X12C"}, .Found = corvidT},
            {.Name = "whole dword",
             .Args = {"--hive", "HKLM", "--data", "--whole", "4294967295"},
             .Found = corvidT},
            {.Name = "qword",
             .Args = {"--hive", "HKLM", "--data", "--whole", "0x123456789a"},
             .Found = corvidT},
            {.Name = "bytes with spaces",
             .Args = {"--hive", "HKLM", "--data", "de ad be ef"},
             .Found = corvidT},
            {.Name = "bytes run together",
             .Args = {"--hive", "HKLM", "--data", "DEADBEEF"},
             .Found = corvidT},
            {.Name = "bytes of another type",
             .Args = {"--hive", "HKLM", "--data", "01 02 03"},
             .Found = corvidT},
            {.Name = "one string of several",
             .Args = {"--hive", "HKLM", "--data", "second needle"},
             .Found = corvidT},
            {.Name = "one whole string of several",
             .Args = {"--hive", "HKLM", "--data", "--whole", "\u00fcber"},
             .Found = corvidT},
            {.Name = "expanded",
             .Args = {"--hive", "HKLM", "--data", "C:\\windows\\system32\\expand.dll"},
             .Found = corvidT},
            {.Name = "expanded with the user's values",
             .Args = {"--hive", "HKLM", "--data", "--whole", "C:\\users\\root\\Temp\\corvid"},
             .Found = corvidT},
            {.Name = "as stored", .Args = {"--hive", "HKLM", "--data", "%TEMP%\\corvid"}, .Found = corvidT},
        },
        true);
}

TEST(RegAnswers, ShortHiveNamesStandForTheLongOnes) {
    // With --whole the text must equal the full name, so "HKLM" has to count as HKEY_LOCAL_MACHINE
    // before the comparison. That holds with --case too, where the short name still stands for the
    // long one.
    ExpectFound(kWinePrefix,
                {
                    {.Name = "whole, short name",
                     .Args = {"--hive", "HKLM", "--whole", "HKLM\\Software\\CorvidT\\Run"},
                     .Found = {"Software\\CorvidT\\Run"}},
                    {.Name = "whole, short name, case kept",
                     .Args = {"--hive", "HKCU", "--whole", "--case", "HKCU\\Software\\CorvidU\\Run"},
                     .Found = {"Software\\CorvidU\\Run"}},
                });
}

// Wine and its regedit show a link key with the values of the key it names.
TEST(RegAnswers, LinkKeysShowTheirTargetsValues) {
    test::TempTree tree;
    // Key names are written as the hive file holds them, with each backslash doubled; the C++
    // literal doubles them once more.
    std::string system = test::RegHeader("REGISTRY\\\\Machine");
    // The "#link" line marks the key as a link, and the value after it names the target.
    system += test::KeyLine("Software\\\\Alias", 1700000000) + "#link\n" +
              test::LinkValueLine("\\REGISTRY\\Machine\\Software\\Target");
    // This link points to a key that does not exist. It must add no record and must not fail the
    // run.
    system += test::KeyLine("Software\\\\Dangling", 1700000000) + "#link\n" +
              test::LinkValueLine("\\REGISTRY\\Machine\\Software\\Nowhere");
    // "Shown" is stored here only, so a hit under Alias can come only from following the link.
    system += test::KeyLine("Software\\\\Target", 1700000000) + "\"Shown\"=\"target value\"\n";
    const std::string prefix = test::WritePrefix(tree, system, "", "");
    // Both the link and its target are listed, in walk order. The value that holds the link's path
    // is not listed, even when it is searched for by name.
    ExpectFound(prefix, {
                            {.Name = "value names",
                             .Args = {"--hive", "HKLM", "--value", "shown"},
                             .Found = {"Software\\Alias####Shown", "Software\\Target####Shown"}},
                            {.Name = "the link's own value",
                             .Args = {"--hive", "HKLM", "--value", "SymbolicLinkValue"},
                             .Found = {}},
                        });
    ExpectFound(prefix,
                {{.Name = "data",
                  .Args = {"--hive", "HKLM", "--data", "target value"},
                  .Found = {"Software\\Alias", "Software\\Target"}}},
                true);
}

// The time text shows seconds: a bound typed to the second takes in the whole of that second.
TEST(RegAnswers, PeriodBoundsTakeTheWholeSecondShown) {
    // The bounds are typed as local time while the keys are stamped in UTC; a zone with no offset
    // makes the two agree.
    test::ScopedZone zone("UTC0");
    test::TempTree tree;
    const long long seconds = test::UtcSeconds(2026, 12, 15, 16, 39, 23);
    char time[64];
    // Registry times count units of 100 nanoseconds, 10,000,000 to the second. Adding 9,999,999
    // puts the key on the last unit of 16:39:23, so an end bound of exactly 16:39:23.0000000 would
    // miss it.
    std::snprintf(time, sizeof time, "#time=%" PRIx64 "\n", UnixSecondsToRegTime(seconds) + 9999999);
    std::string system = test::RegHeader("REGISTRY\\\\Machine");
    // The "#time" line after the key's own line gives its time more finely than the whole seconds
    // there.
    system += test::KeyLine("Software\\\\Timed", seconds) + time;
    system += test::KeyLine("Software\\\\Later", seconds + 1);
    const std::string prefix = test::WritePrefix(tree, system, "", "");
    // "Software" has no line of its own but is listed as a key. Its time falls in second 23, as it
    // is in the first answer and not in the last. The end bound of second 22 reaches up to second
    // 23 without touching it, and a start at second 24 leaves out "Timed" although that key is
    // only one unit earlier.
    ExpectFound(
        prefix,
        {
            {.Name = "from and to that second",
             .Args = {"--hive", "HKLM", "--from", "2026-12-15 16:39:23", "--to", "2026-12-15 16:39:23", ""},
             .Found = {"Software", "Software\\Timed"}},
            {.Name = "to the second before",
             .Args = {"--hive", "HKLM", "--to", "2026-12-15 16:39:22", ""},
             .Found = {}},
            {.Name = "from the next second",
             .Args = {"--hive", "HKLM", "--from", "2026-12-15 16:39:24", ""},
             .Found = {"Software\\Later"}},
        });
}

// A hive whose file cannot be read is a failure of the run, not an empty answer; the other hives of
// the prefix still answer.
TEST(RegAnswers, AnUnreadableHiveFileFailsTheRun) {
    struct Case {
        const char* Name;
        std::function<void(test::TempTree&)> Damage;
    };
    // /dev/zero never comes to an end, so a reader that goes on to the end of the file would never
    // return. "missing" does nothing because system.reg is written by no other step.
    const Case cases[] = {
        {.Name = "no header", .Damage = [](test::TempTree& t) { t.File("prefix/system.reg", "garbage\n"); }},
        {.Name = "empty", .Damage = [](test::TempTree& t) { t.File("prefix/system.reg", ""); }},
        {.Name = "a folder", .Damage = [](test::TempTree& t) { t.Dir("prefix/system.reg"); }},
        {.Name = "a link to /dev/zero",
         .Damage = [](test::TempTree& t) { t.Symlink("prefix/system.reg", "/dev/zero"); }},
        {.Name = "missing", .Damage = [](test::TempTree&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        test::TempTree tree;
        // The user hives are sound in every case, so a failure below can come only from
        // system.reg.
        tree.File("prefix/user.reg", test::UserReg());
        tree.File("prefix/userdef.reg", test::DefaultUserReg());
        c.Damage(tree);
        const std::string prefix = tree.Path("prefix");
        // These three hives are all answered from system.reg, so each of them has to fail and name
        // that file.
        for (const char* hive : {"HKLM", "HKCR", "HKCC"}) {
            SCOPED_TRACE(hive);
            const Result r = RunReg(prefix, {"--hive", hive, "x"});
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_NE(r.err.find("system.reg"), std::string::npos) << r.err;
        }
        // These two do not depend on system.reg and must succeed however it is damaged.
        for (const char* hive : {"HKCU", "HKU"}) {
            SCOPED_TRACE(hive);
            EXPECT_EQ(RunReg(prefix, {"--hive", hive, "run"}).status, 0);
        }
    }

    test::TempTree tree;
    const std::string prefix = test::WritePrefix(tree);
    tree.Unreadable("prefix/user.reg");
    // Root can read a file whatever its mode, so the run is made without privileges; otherwise the
    // test would fail when started as root.
    const int status = test::RunUnprivileged([&] {
        return RunReg(prefix, {"--hive", "HKCU", "run"}).status;
    });
    EXPECT_EQ(status, 1);
    // The same prefix still answers for HKLM: an unreadable user.reg matters only to a search that
    // needs it.
    EXPECT_EQ(test::RunUnprivileged([&] { return RunReg(prefix, {"--hive", "HKLM", "run"}).status; }), 0);
}

}  // namespace
}  // namespace corvid
