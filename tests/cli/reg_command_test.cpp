/*
 * Checks the reg command from its arguments to its printed records. One test parses arguments
 * alone and looks at the request and the kind of run chosen from it. The others run the whole
 * command, mostly against a Wine prefix written into a temporary folder, and compare exit status,
 * records and messages. Records go to standard output and are split by their end mark; counts and
 * complaints go to the error text. Tests that compare printed times first set the zone to UTC.
 */
#include "cli/reg_command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/cli/command_run.h"
#include "tests/registry/reg_fixture.h"
#include "tests/registry/scoped_zone.h"
#include "tests/support/scoped_env.h"

namespace corvid {
namespace {

using Strings = std::vector<std::string>;

using test::Result;

Result RunReg(const Strings& args) {
    return test::RunCommand(RunRegCommand, args);
}

// The end character closes a record rather than separating two, so "a\nb\n" gives two records and
// an empty text gives none.
Strings Lines(const std::string& text, char end = '\n') {
    Strings lines;
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != end) continue;
        lines.push_back(text.substr(from, i - from));
        from = i + 1;
    }
    // After a complete last record, from stands at the end of the text. Anything left over is
    // reported here and is not in the result.
    EXPECT_EQ(from, text.size()) << "the last record is not ended";
    return lines;
}

TEST(RegCommand, AnEmptyValueSearchSaysWhy) {
    EXPECT_NE(RunReg({"--hive", "HKLM", "--value"}).err.find("There is no Value to Search for."),
              std::string::npos);
}

TEST(RegCommand, ParsesTheRequest) {
    TRegCommand c;
    std::string error;
    // Values are given both after "=" and as the next argument. The "--" is needed because the
    // search text starts with a dash and would otherwise be taken for an option.
    ASSERT_TRUE(ParseRegArguments({"--prefix=/p", "--hive", "hkcu", "--delimiter", "--whole", "--case",
                                   "--from", "2011-01-01", "--to=2011-12-31", "--", "-run;x"},
                                  c, error))
        << error;
    EXPECT_EQ(c.Prefix, "/p");
    EXPECT_EQ(c.Hive, THive::CurrentUser);
    EXPECT_EQ(c.Request.Text, "-run;x");
    // The delimiter makes it a search for terms, and the dates add the period.
    EXPECT_EQ(ChooseRun(c.Request), TRegRun::KeyNameTermsInPeriod);
    EXPECT_TRUE(c.Request.MatchWholeString && c.Request.CaseSensitive);
    EXPECT_EQ(c.Request.PeriodStart, EncodeDate(2011, 1, 1));
    // An end date without a time takes in its whole day, up to 23:59:59, while a start date
    // without one begins at midnight.
    EXPECT_EQ(c.Request.PeriodEnd, EncodeDate(2011, 12, 31) + EncodeTime(23, 59, 59));
    // Parsing fills in the command it is given, so it is reset to keep settings of the last
    // request out of the next.
    c = {};
    EXPECT_FALSE(
        ParseRegArguments({"--hive", "HKEY_USERS", "--data", "x", "--to", "2011-06-01 12:30"}, c, error));
    c = {};
    ASSERT_TRUE(ParseRegArguments({"--hive", "HKEY_USERS", "--from", "2011-06-01 12:30:15"}, c, error))
        << error;
    EXPECT_EQ(c.Request.PeriodStart, EncodeDate(2011, 6, 1) + EncodeTime(12, 30, 15));
    // Without --to the period stays open, with an end later than any date a user would type.
    EXPECT_GT(c.Request.PeriodEnd, EncodeDate(9999, 1, 1));
    EXPECT_EQ(ChooseRun(c.Request), TRegRun::KeyNamesInPeriod);
    // find's name for letter case is taken too.
    c = {};
    ASSERT_TRUE(ParseRegArguments({"--hive", "HKLM", "--case-sensitive", "x"}, c, error)) << error;
    EXPECT_TRUE(c.Request.CaseSensitive);
    // The period is used only when a bound was given.
    EXPECT_FALSE(c.Request.UsePeriod);
}

TEST(RegCommand, PrintsRecordsInWalkOrder) {
    test::ScopedZone zone("UTC0");
    test::TempTree tree;
    const std::string prefix = test::WritePrefix(tree);
    struct Case {
        const char* Name;
        Strings Args;
        Strings Lines;
    };
    // The two Run keys are one second apart, at 23:59:59 and 00:00:00 across the new year. The
    // search up to 2011-12-31 must therefore keep the first and drop the second. In the data case
    // the line breaks are printed as backslash escapes, so that one record stays one line.
    const Case cases[] = {
        {.Name = "key names",
         .Args = {"--hive", "HKLM", "run"},
         .Lines =
             {"31 Dec 2011 23:59:59@@HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
              "01 Jan 2012 "
              "00:00:00@@HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce"}},
        {.Name = "period",
         .Args = {"--hive", "HKEY_LOCAL_MACHINE", "--from", "2011-12-01", "--to", "2011-12-31", "run"},
         .Lines =
             {"31 Dec 2011 23:59:59@@HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"}},
        {.Name = "classes view",
         .Args = {"--hive", "HKCR", "--whole", "command"},
         .Lines = {"15 Jun 2010 08:00:00@@HKEY_CLASSES_ROOT\\txtfile\\shell\\open\\command"}},
        {.Name = "value names",
         .Args = {"--hive", "HKCU", "--value", "path"},
         .Lines = {"01 Mar 2015 "
                   "12:00:00@@HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run####Path",
                   "01 Mar 2015 "
                   "12:00:00@@HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run####"
                   "InstallPath"}},
        {.Name = "data, one line per record",
         .Args = {"--hive", "HKCU", "--data", "World"},
         .Lines = {"01 Mar 2015 12:00:00@@HKEY_CURRENT_USER\\Software\\My App\\Classes####Hello "
                   "World\\r\\nhello world\\r\\n"}},
        {.Name = "users",
         .Args = {"--hive", "HKU", "--delimiter", "colors;nothing"},
         .Lines = {"01 Mar 2015 12:00:00@@HKEY_USERS\\.Default\\Control Panel\\Colors"}},
        {.Name = "no hits", .Args = {"--hive", "HKCC", "--case", "fonts"}, .Lines = {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Strings args = c.Args;
        args.insert(args.begin(), {"--prefix", prefix});
        Result r = RunReg(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Lines(r.out), c.Lines);
        // The count goes to the error text, which leaves the output with nothing but records.
        EXPECT_NE(r.err.find("record(s) found"), std::string::npos) << r.err;
    }

    // -0 prints each record exactly, ended by a NUL.
    Result exact = RunReg({"--prefix", prefix, "--hive", "HKCU", "--data", "-0", "World"});
    // The data keeps its real line breaks here, so only the NUL can tell where a record ends.
    EXPECT_EQ(Lines(exact.out, '\0'), Strings{"01 Mar 2015 12:00:00@@HKEY_CURRENT_USER\\Software\\My "
                                              "App\\Classes####Hello World\r\nhello world\r\n"});

    // The prefix comes from WINEPREFIX when not given.
    test::ScopedEnv wine("WINEPREFIX");
    // The last argument lets setenv replace a value that is already set.
    setenv("WINEPREFIX", prefix.c_str(), 1);
    EXPECT_EQ(Lines(RunReg({"--hive", "HKCC", ""}).out).size(), 2u);
}

// The record of a value of a key named "#" as Wine makes them: "####" follows the whole key path.
TEST(RegCommand, AKeyNamedHashIsPrintedWhole) {
    test::ScopedZone zone("UTC0");
    test::TempTree tree;
    const std::string prefix = test::WritePrefix(tree, test::DeviceClassesReg(), "", "");
    // The key's path ends in "\#", so its value's record reads "\#####SymbolicLink": five marks in
    // a row, the first belonging to the key and the other four to the separator.
    const std::string key = std::string(test::kDeviceClassKey) + "\\#";
    Result r = RunReg({"--prefix", prefix, "--hive", "HKLM", "--value", "symboliclink"});
    EXPECT_EQ(Lines(r.out), Strings{"14 Nov 2023 22:13:20@@" + key + "####SymbolicLink"});
    r = RunReg({"--prefix", prefix, "--hive", "HKLM", "--whole", "#"});
    EXPECT_EQ(Lines(r.out), Strings{"14 Nov 2023 22:13:20@@" + key});
}

TEST(RegCommand, MissingOrDamagedPrefixes) {
    test::TempTree tree;
    Result none = RunReg({"--prefix", tree.Path("nowhere"), "--hive", "HKLM", "x"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("There is no Wine prefix at"), std::string::npos);

    // This folder exists but holds no system.reg, which is a different message from a folder that
    // is not there.
    tree.File("empty/readme.txt", "not a prefix\n");
    Result empty = RunReg({"--prefix", tree.Path("empty"), "--hive", "HKLM", ""});
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.err.find("No system.reg in"), std::string::npos);

    // The two added lines are the two that are counted: one is plain text, the other a key line
    // without its closing bracket.
    const std::string prefix = test::WritePrefix(tree, test::MachineReg() + "garbage line\n[Broken\n",
                                                 test::UserReg(), test::DefaultUserReg());
    Result damaged = RunReg({"--prefix", prefix, "--hive", "HKLM", "Tcpip"});
    // Lines that cannot be read are skipped and reported, and the keys before them are still
    // found, so the run succeeds.
    EXPECT_EQ(damaged.status, 0);
    EXPECT_EQ(Lines(damaged.out).size(), 1u);
    EXPECT_NE(damaged.err.find("2 line(s) could not be read"), std::string::npos) << damaged.err;
}

}  // namespace
}  // namespace corvid
