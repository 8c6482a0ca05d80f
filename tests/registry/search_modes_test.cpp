/*
 * These tests check the registry search from the request to the list of hits. The fixture writes a
 * small prefix to a temporary tree, loads it under UTC and hands each request to
 * RunRegistrySearch, and its helpers flatten the result to plain strings. Most mode tests are
 * tables of text, options and expected hits, compared in order and with duplicates, and many also
 * check which run ChooseRun picks. One test without the fixture builds a pseudo-random tree and
 * holds two search runs against each other. The last tests call the text helpers and DecideSearch
 * directly and need no registry.
 */
#include <gtest/gtest.h>

#include "registry/page_state.h"
#include "registry/registry_walk.h"
#include "tests/registry/reg_fixture.h"
#include "tests/registry/scoped_zone.h"

namespace corvid {
namespace {

using Strings = std::vector<std::string>;

const std::string kCu = "HKEY_CURRENT_USER\\";

// GoogleTest builds a new fixture object for each test, so every test gets its own tree and its
// own loaded registry, and nothing a test does to its members reaches the next one.
class SearchModes : public ::testing::Test {
  protected:
    // The registry is loaded here rather than in a member initializer, which puts the load after
    // m_zone has set TZ.
    void SetUp() override { m_registry = m_loader.Load(test::WritePrefix(m_tree)); }

    // The cancel object is local to the call, so no state of an earlier run carries over when a
    // test searches several times.
    TRegWalkResult Run(THive hive, const TRegSearchRequest& request) {
        TRegCancel cancel;
        return RunRegistrySearch(*m_registry, hive, request, cancel, {});
    }
    // "path" for a hit of a key, "path####extra" for a hit of a value (the hive name left out).
    Strings Hits(THive hive, const TRegSearchRequest& request, std::string* caption = nullptr) {
        TRegWalkResult r = Run(hive, request);
        // The caption is overwritten on every call, also with an empty string, so a test can reuse
        // one variable and still see that a later run left no name.
        if (caption) *caption = r.CaptionName;
        Strings hits;
        std::string hiveName = std::string(HiveName(hive)) + "\\";
        for (std::size_t i = 0; i < r.Hits.Size(); ++i) {
            const TRegHit hit = r.Hits[i];
            std::string path(hit.KeyPath);
            // With a start position of 0, rfind can match at the very beginning or not at all, so
            // this is a prefix test. The expectation does not stop the function: substr below
            // still runs on a wrong path, and throws if that path is shorter than the hive name.
            EXPECT_EQ(path.rfind(hiveName, 0), 0u) << path;
            // Both sides are booleans, so this works in both directions: a key-name search must
            // give key hits and nothing else, and the other modes must give none.
            EXPECT_EQ(hit.Kind == TRegHitKind::Key, request.Mode == TRegSearchMode::KeyName) << path;
            hits.push_back(path.substr(hiveName.size()));
            if (hit.Kind != TRegHitKind::Key) hits.back() += "####" + std::string(HitExtra(hit));
        }
        return hits;
    }
    // "name:type" of the value each hit names.
    Strings Values(THive hive, const TRegSearchRequest& request) {
        TRegWalkResult r = Run(hive, request);
        Strings values;
        // The type is printed as its number, so a REG_DWORD value called Num becomes "Num:4". A
        // default value has an empty name and starts with the colon.
        for (std::size_t i = 0; i < r.Hits.Size(); ++i)
            values.push_back(std::string(r.Hits[i].ValueName) + ":" + std::to_string(r.Hits[i].ValueType));
        return values;
    }

    // Declared first, so it is constructed before the other members and destroyed after them: the
    // tree is written, loaded and searched while UTC is in force.
    test::ScopedZone m_zone{"UTC0"};
    test::TempTree m_tree;
    TRegistryLoader m_loader;
    std::shared_ptr<const TRegistry> m_registry;
};

// The order is part of the expectation: a parent comes first, then its whole subtree, then its
// next sibling, as in Classes, Classes\.cvq, ClassesExtra. The hive root itself is not listed.
const Strings kAllUserKeys = {
    "Software",
    "Software\\Classes",
    "Software\\Classes\\.cvq",
    "Software\\ClassesExtra",
    "Software\\Microsoft",
    "Software\\Microsoft\\Windows",
    "Software\\Microsoft\\Windows\\CurrentVersion",
    "Software\\Microsoft\\Windows\\CurrentVersion\\Run",
    "Software\\Microsoft\\Windows\\CurrentVersion\\RunMRU",
    "Software\\My App",
    "Software\\My App\\Classes",
    "Software\\Other",
    "Software\\Other\\CLASSES",
    "Software\\\u00dcberblick",
    "System",
    "System\\CurrentControlSet",
    "System\\CurrentControlSet\\Services",
    "System\\CurrentControlSet\\Services\\Run Services",
};

// Hits is compared as a whole vector, so the order of the hits and the number of times a path
// occurs both count.
struct Row {
    const char* Name;
    const char* Text;
    bool Whole;
    bool Case;
    Strings Hits;
};

TEST_F(SearchModes, KeyNamesWithoutDelimiter) {
    const char* classes = "HKEY_CURRENT_USER\\Software\\Classes";
    // Whether the text is reduced depends on the options. With neither option the full text is
    // sought in the full path, so "HKEY_CURRENT_USER\Software\Classes" misses My App\Classes. With
    // Whole or Case it shrinks to "Classes", which finds My App\Classes too. A text that is empty
    // from the start lists every key, while one that becomes empty by reduction finds nothing.
    const Row rows[] = {
        {.Name = "empty text lists every key",
         .Text = "",
         .Whole = false,
         .Case = false,
         .Hits = kAllUserKeys},
        {.Name = "empty text, whole and case", .Text = "", .Whole = true, .Case = true, .Hits = kAllUserKeys},
        {.Name = "contains, any case, full path, no reduction",
         .Text = classes,
         .Whole = false,
         .Case = false,
         .Hits = {"Software\\Classes", "Software\\Classes\\.cvq", "Software\\ClassesExtra"}},
        {.Name = "contains the reduced text, exact case",
         .Text = classes,
         .Whole = false,
         .Case = true,
         .Hits = {"Software\\Classes", "Software\\Classes\\.cvq", "Software\\ClassesExtra",
                  "Software\\My App\\Classes"}},
        {.Name = "reduced text equals the name, any case",
         .Text = classes,
         .Whole = true,
         .Case = false,
         .Hits = {"Software\\Classes", "Software\\My App\\Classes", "Software\\Other\\CLASSES"}},
        {.Name = "reduced text equals the name exactly",
         .Text = classes,
         .Whole = true,
         .Case = true,
         .Hits = {"Software\\Classes", "Software\\My App\\Classes"}},
        {.Name = "run, no options: every path holding run",
         .Text = "run",
         .Whole = false,
         .Case = false,
         .Hits = {"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                  "Software\\Microsoft\\Windows\\CurrentVersion\\RunMRU",
                  "System\\CurrentControlSet\\Services\\Run Services"}},
        {.Name = "any case folds every letter",
         .Text = "\u00fcBERBLICK",
         .Whole = false,
         .Case = false,
         .Hits = {"Software\\\u00dcberblick"}},
        {.Name = "exact case", .Text = "\u00fcberblick", .Whole = false, .Case = true, .Hits = {}},
        {.Name = "whole, any case folds every letter",
         .Text = "\u00fcberblick",
         .Whole = true,
         .Case = false,
         .Hits = {"Software\\\u00dcberblick"}},
        {.Name = "a bare hive name reduces to nothing",
         .Text = "HKEY_CURRENT_USER",
         .Whole = false,
         .Case = true,
         .Hits = {}},
        {.Name = "a trailing backslash reduces to nothing",
         .Text = "hkey_current_user\\",
         .Whole = true,
         .Case = false,
         .Hits = {}},
        {.Name = "another root is no hive: the text stays",
         .Text = "System\\CurrentControlSet",
         .Whole = false,
         .Case = true,
         .Hits = {"System\\CurrentControlSet", "System\\CurrentControlSet\\Services",
                  "System\\CurrentControlSet\\Services\\Run Services"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        TRegSearchRequest r;
        r.Text = row.Text;
        r.MatchWholeString = row.Whole;
        r.CaseSensitive = row.Case;
        // Checking the run as well keeps a row from passing through a different search that
        // happens to give the same hits.
        EXPECT_EQ(ChooseRun(r), TRegRun::KeyNames);
        EXPECT_EQ(Hits(THive::CurrentUser, r), row.Hits);
    }
}

TEST_F(SearchModes, WholeNameAnyCaseReportsTheLastComparedNameOutsideThePeriod) {
    TRegSearchRequest r;
    r.Text = "classes";
    r.MatchWholeString = true;
    std::string caption;
    Hits(THive::CurrentUser, r, &caption);
    // "Run Services" does not equal "classes". It is the caption because it is the last key of the
    // walk, as the end of kAllUserKeys shows, and not because it was found.
    EXPECT_EQ(caption, "Run Services");
    r.UsePeriod = true;
    // The bounds are counted in days and lie far apart, so the change of caption comes from using
    // a period at all and not from the dates of the keys.
    r.PeriodStart = -1e6;
    r.PeriodEnd = 1e6;
    Hits(THive::CurrentUser, r, &caption);
    // The variable still held "Run Services" before this call, so the empty string shows that the
    // second run reported no name.
    EXPECT_EQ(caption, "");
}

TEST_F(SearchModes, KeyNameTermsWithDelimiter) {
    // Hits follow the order of the keys, not of the terms: for "run ; ; services" the Services key
    // comes before the two records of Run Services, one for each term its path holds. A blank term
    // adds nothing, yet a wholly empty text lists every key once. With Whole set the term must
    // equal the key's own name, so "services" does not find Run Services.
    const Row rows[] = {
        {.Name = "run ; ; services: a path holding both is listed twice",
         .Text = "run ; ; services",
         .Whole = false,
         .Case = false,
         .Hits = {"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                  "Software\\Microsoft\\Windows\\CurrentVersion\\RunMRU",
                  "System\\CurrentControlSet\\Services", "System\\CurrentControlSet\\Services\\Run Services",
                  "System\\CurrentControlSet\\Services\\Run Services"}},
        {.Name = "a term beginning with a hive name stands for its last word",
         .Text = "HKEY_CURRENT_USER\\Run",
         .Whole = false,
         .Case = false,
         .Hits = {"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                  "Software\\Microsoft\\Windows\\CurrentVersion\\RunMRU",
                  "System\\CurrentControlSet\\Services\\Run Services"}},
        {.Name = "exact case, reduced terms contained (a short hive name reduces too)",
         .Text = ";Run;;HKCU\\Services;",
         .Whole = false,
         .Case = true,
         .Hits = {"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                  "Software\\Microsoft\\Windows\\CurrentVersion\\RunMRU",
                  "System\\CurrentControlSet\\Services", "System\\CurrentControlSet\\Services\\Run Services",
                  "System\\CurrentControlSet\\Services\\Run Services"}},
        {.Name = "exact case, a hive name reduces",
         .Text = "HKEY_CURRENT_USER\\x\\Services;other",
         .Whole = false,
         .Case = true,
         .Hits = {"System\\CurrentControlSet\\Services",
                  "System\\CurrentControlSet\\Services\\Run Services"}},
        {.Name = "whole names, any case",
         .Text = "run ; services;HKEY_CURRENT_USER\\Software\\Classes",
         .Whole = true,
         .Case = false,
         .Hits = {"Software\\Classes", "Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                  "Software\\My App\\Classes", "Software\\Other\\CLASSES",
                  "System\\CurrentControlSet\\Services"}},
        {.Name = "whole names, exact case",
         .Text = "Run;services",
         .Whole = true,
         .Case = true,
         .Hits = {"Software\\Microsoft\\Windows\\CurrentVersion\\Run"}},
        {.Name = "terms of blanks never match", .Text = " ; ;", .Whole = false, .Case = false, .Hits = {}},
        {.Name = "empty text lists every key once",
         .Text = "",
         .Whole = false,
         .Case = false,
         .Hits = kAllUserKeys},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        TRegSearchRequest r;
        r.Text = row.Text;
        r.UseDelimiter = true;
        r.MatchWholeString = row.Whole;
        r.CaseSensitive = row.Case;
        EXPECT_EQ(ChooseRun(r), TRegRun::KeyNameTerms);
        EXPECT_EQ(Hits(THive::CurrentUser, r), row.Hits);
    }

    // With the period the whole term is searched, hive name and all.
    TRegSearchRequest period;
    period.Text = "HKEY_CURRENT_USER\\Run";
    period.UseDelimiter = true;
    period.UsePeriod = true;
    period.PeriodStart = -1e6;
    period.PeriodEnd = 1e6;
    EXPECT_EQ(ChooseRun(period), TRegRun::KeyNameTermsInPeriod);
    // The same text found three keys in the table above, where it stood for "Run". Here it has to
    // occur in the path as written, and no Run key lies directly under the hive.
    EXPECT_EQ(Hits(THive::CurrentUser, period), Strings{});
    period.Text = "hkey_current_user\\software\\my app";
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the comma inside the braces.
    EXPECT_EQ(Hits(THive::CurrentUser, period), (Strings{"Software\\My App", "Software\\My App\\Classes"}));
}

TEST_F(SearchModes, ValueNames) {
    const std::string run = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    // Path and InstallPath belong to the same key, so that key appears twice and the part after
    // #### tells the records apart. As a whole name "path" equals just the first of them.
    const Row rows[] = {
        {.Name = "contains, any case: one record per value",
         .Text = "PATH",
         .Whole = false,
         .Case = false,
         .Hits = {run + "####Path", run + "####InstallPath"}},
        {.Name = "contains, exact case", .Text = "path", .Whole = false, .Case = true, .Hits = {}},
        {.Name = "contains, exact case, found",
         .Text = "Path",
         .Whole = false,
         .Case = true,
         .Hits = {run + "####Path", run + "####InstallPath"}},
        {.Name = "equals, any case",
         .Text = "path",
         .Whole = true,
         .Case = false,
         .Hits = {run + "####Path"}},
        {.Name = "equals exactly", .Text = "path", .Whole = true, .Case = true, .Hits = {}},
        {.Name = "equals exactly, found",
         .Text = "Path",
         .Whole = true,
         .Case = true,
         .Hits = {run + "####Path"}},
        {.Name = "no reduction in this mode",
         .Text = "HKEY_CURRENT_USER\\Path",
         .Whole = true,
         .Case = false,
         .Hits = {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        TRegSearchRequest r;
        r.Mode = TRegSearchMode::ValueName;
        r.Text = row.Text;
        r.MatchWholeString = row.Whole;
        r.CaseSensitive = row.Case;
        r.UseDelimiter = true;  // ignored by this mode, as is the period
        // The bounds are left at their defaults, since the expected run and hits must not depend
        // on them.
        r.UsePeriod = true;
        EXPECT_EQ(ChooseRun(r), TRegRun::ValueNames);
        EXPECT_EQ(Hits(THive::CurrentUser, r), row.Hits);
    }
}

TEST_F(SearchModes, StringData) {
    // All of the key's data as text: its strings, its bytes and its number.
    const std::string app =
        "Software\\My App\\Classes####Hello World\r\nhello world\r\n01 02\r\n0x00000001 (1)\r\n";
    // The extra text of a data hit is everything the key holds, each piece ended by \r\n,
    // whichever piece matched. That is why the rows below can share these two constants.
    const std::string run =
        "Software\\Microsoft\\Windows\\CurrentVersion\\Run####Run Default\r\nC:\\Tools\r\nc:\\tools\r\n";
    // Without Whole the key's joined text is searched once and gives one record, even if several
    // strings match. With Whole each piece is compared by itself: "hello world" in any case equals
    // both "Hello World" and "hello world", hence two identical records. A number also matches in
    // another spelling: "0x1" finds the value shown as "0x00000001 (1)", although that text does
    // not contain "0x1".
    const Row rows[] = {
        {.Name = "contains, any case: one record with all the key's strings",
         .Text = "HELLO world",
         .Whole = false,
         .Case = false,
         .Hits = {app}},
        {.Name = "contains, exact case", .Text = "hello world", .Whole = false, .Case = true, .Hits = {app}},
        {.Name = "contains, exact case, none", .Text = "HELLO", .Whole = false, .Case = true, .Hits = {}},
        {.Name = "the joined text is searched",
         .Text = "World\r\nhello",
         .Whole = false,
         .Case = true,
         .Hits = {app}},
        {.Name = "equals, any case: one record per equal string",
         .Text = "hello world",
         .Whole = true,
         .Case = false,
         .Hits = {app, app}},
        {.Name = "equals, any case, another key",
         .Text = "C:\\TOOLS",
         .Whole = true,
         .Case = false,
         .Hits = {run, run}},
        {.Name = "equals exactly", .Text = "hello world", .Whole = true, .Case = true, .Hits = {app}},
        {.Name = "bytes and numbers are found as they are typed, not as raw bytes",
         .Text = "\x01\x02",
         .Whole = false,
         .Case = false,
         .Hits = {}},
        {.Name = "bytes typed as hex", .Text = "01 02", .Whole = true, .Case = false, .Hits = {app}},
        {.Name = "a number typed in hex", .Text = "0x1", .Whole = true, .Case = false, .Hits = {app}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        TRegSearchRequest r;
        r.Mode = TRegSearchMode::StringData;
        r.Text = row.Text;
        r.MatchWholeString = row.Whole;
        r.CaseSensitive = row.Case;
        EXPECT_EQ(ChooseRun(r), TRegRun::StringData);
        EXPECT_EQ(Hits(THive::CurrentUser, r), row.Hits);
    }
    // An expandable string is found as stored and expanded (SystemRoot is C:\windows when the
    // prefix does not say otherwise).
    TRegSearchRequest expand;
    expand.Mode = TRegSearchMode::StringData;
    expand.Text = "%SystemRoot%";
    // One record is expected for the stored spelling and one for the expanded spelling, so having
    // both forms must not double the hit.
    EXPECT_EQ(Hits(THive::ClassesRoot, expand).size(), 1u);
    expand.Text = "c:\\windows\\system32\\notepad.exe";
    EXPECT_EQ(Hits(THive::ClassesRoot, expand).size(), 1u);
    // The values that matched, and their types.
    TRegSearchRequest typed;
    typed.Mode = TRegSearchMode::StringData;
    typed.MatchWholeString = true;
    // The decimal form finds the same number that "0x1" found above.
    typed.Text = "1";
    EXPECT_EQ(Values(THive::CurrentUser, typed), Strings{"Num:4"});
    // The bytes shown as "01 02" are also found when typed without the blank. Type 3 is
    // REG_BINARY.
    typed.Text = "0102";
    EXPECT_EQ(Values(THive::CurrentUser, typed), Strings{"Bin:3"});
}

TEST_F(SearchModes, HitsNameTheValueThatMatched) {
    // These are the endings that Values() puts after a name. Used alone, sz stands for a hit on
    // the default value, whose name is empty.
    const std::string sz = ":" + std::to_string(kRegSz), expandSz = ":" + std::to_string(kRegExpandSz);
    struct Case {
        const char* Name;
        TRegSearchRequest Request;
        Strings Values;
    };
    // A contained match names the first string that holds the text: "WORLD" is in Data1 and Data2,
    // but Data1 is reported. With exact case "hello" skips "Hello World" and names Data2. A match
    // that runs across two strings belongs to neither, so it has an empty name and kRegNone, which
    // keeps it distinct from a hit on the default value. The designated initializers must follow
    // the declaration order of TRegSearchRequest.
    const Case cases[] = {
        {.Name = "value names",
         .Request = {.Mode = TRegSearchMode::ValueName, .Text = "path"},
         .Values = {"Path" + sz, "InstallPath" + sz}},
        {.Name = "data: the first string holding the text",
         .Request = {.Mode = TRegSearchMode::StringData, .Text = "WORLD"},
         .Values = {"Data1" + sz}},
        {.Name = "data: the first string of the default value",
         .Request = {.Mode = TRegSearchMode::StringData, .Text = "default"},
         .Values = {sz}},
        {.Name = "data, exact case: the second string",
         .Request = {.Mode = TRegSearchMode::StringData, .Text = "hello", .CaseSensitive = true},
         .Values = {"Data2" + expandSz}},
        {.Name = "data spanning two strings: no one value",
         .Request = {.Mode = TRegSearchMode::StringData, .Text = "World\r\nhello"},
         .Values = {":" + std::to_string(kRegNone)}},
        {.Name = "whole data: each equal string",
         .Request = {.Mode = TRegSearchMode::StringData, .Text = "hello world", .MatchWholeString = true},
         .Values = {"Data1" + sz, "Data2" + expandSz}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Values(THive::CurrentUser, c.Request), c.Values);
    }
}

TEST_F(SearchModes, PeriodBoundsBothIncluded) {
    TRegSearchRequest r;
    r.UsePeriod = true;
    // PeriodBound takes the day from its first argument and the time of day from its second. The
    // 0.75 is dropped here, and so is the date in 2020, which leaves midnight of 1 January 2011.
    r.PeriodStart = PeriodBound(EncodeDate(2011, 1, 1) + 0.75, EncodeDate(2020, 5, 5));  // the pickers' parts
    // The 3.0 adds whole days to the time and must vanish, so the end is 23:59:59 on 31 December.
    r.PeriodEnd = PeriodBound(EncodeDate(2011, 12, 31), EncodeTime(23, 59, 59) + 3.0);
    EXPECT_EQ(r.PeriodStart, EncodeDate(2011, 1, 1));
    EXPECT_EQ(r.PeriodEnd, EncodeDate(2011, 12, 31) + EncodeTime(23, 59, 59));
    EXPECT_EQ(ChooseRun(r), TRegRun::KeyNamesInPeriod);
    // These are all the keys of the hive within the period. The searches that follow keep the
    // bounds and add a text, so their results are subsets of this list.
    const Strings inside = {"Software",
                            "Software\\Classes",
                            "Software\\Classes\\.txt",
                            "Software\\Microsoft",
                            "Software\\Microsoft\\Windows",
                            "Software\\Microsoft\\Windows\\CurrentVersion",
                            "Software\\Microsoft\\Windows\\CurrentVersion\\Run"};
    EXPECT_EQ(Hits(THive::LocalMachine, r), inside);
    r.Text = "run";
    EXPECT_EQ(Hits(THive::LocalMachine, r), Strings{"Software\\Microsoft\\Windows\\CurrentVersion\\Run"});
    r.UseDelimiter = true;
    r.Text = "classes;run";
    // The .txt key is a hit because "classes" occurs in its path, although not in its own name.
    EXPECT_EQ(Hits(THive::LocalMachine, r), (Strings{"Software\\Classes", "Software\\Classes\\.txt",
                                                     "Software\\Microsoft\\Windows\\CurrentVersion\\Run"}));

    // With the start after the end no date can lie inside. The text is emptied as well, so it
    // excludes nothing and the bounds alone account for the empty list, first with terms and then
    // without.
    std::swap(r.PeriodStart, r.PeriodEnd);
    r.Text = "";
    EXPECT_EQ(Hits(THive::LocalMachine, r), Strings{});
    r.UseDelimiter = false;
    EXPECT_EQ(Hits(THive::LocalMachine, r), Strings{});
}

// A key-name search looks only at what each key's name adds to its parent's path (and takes a
// parent's hit for its subkeys); with a period it looks at whole paths. Over a tree of short names,
// with texts that span names, both must list the same keys.
TEST(SearchModesDifferential, NamesAddedToTheParentsPathFindWhatWholePathsFind) {
    // This test has no fixture, so it sets the zone itself, again before anything is written or
    // loaded.
    test::ScopedZone zone("UTC0");
    test::TempTree tree;
    // The literal yields two backslashes in the text, the escaped form of one separator. The paths
    // built below join their names the same way.
    std::string system = test::RegHeader("REGISTRY\\\\Machine");
    // The fixed seed makes every run build the same tree, so a failure can be repeated.
    std::uint32_t seed = 7;
    // The unsigned arithmetic wraps at 32 bits by definition. Callers shift the result right by 16
    // because the low bits of such a generator repeat after short cycles.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int i = 0; i < 400; ++i) {
        std::string path;
        // The shifted value is at most 65535, so it fits an int and the remainder is never
        // negative: depth runs from 1 to 6. The first draw gives 3429651764, shifted 52332, which
        // is divisible by 6, so the first path has one name.
        const int depth = 1 + static_cast<int>(next() >> 16) % 6;
        for (int d = 0; d < depth; ++d) {
            if (d > 0) path += "\\\\";
            const int length = 1 + static_cast<int>(next() >> 16) % 3;
            // The letters are strings because the last one takes more than one byte in UTF-8. With
            // so few letters and such short names, many paths share parts, and some differ only in
            // case.
            static const char* const kLetters[] = {"a", "b", "A", "B", "\u00c4"};
            for (int c = 0; c < length; ++c) path += kLetters[(next() >> 16) % 5];
        }
        system += test::KeyLine(path, 1000000000 + i);
    }
    TRegistryLoader loader;
    const auto registry = loader.Load(test::WritePrefix(tree, system, "", ""));
    // The texts aim at the joints between names: "b\a" can begin in a parent's name and end in the
    // child's, "a\" can match only once a further name follows, and "machine" lies in the hive
    // name, which no key's own name can spell from these letters.
    for (const char* text : {"a", "ab", "b\\a", "a\\b", "ba\\ab", "HKLM\\a", "hkey_local_machine\\ab\\b",
                             "\\a", "a\\", "BAB", "machine", "\u00e4"}) {
        SCOPED_TRACE(text);
        TRegSearchRequest plain{.Text = text};
        // Both requests are the same except for the period, which is wide enough to leave out no
        // key and serves to select the run that looks at whole paths.
        TRegSearchRequest whole = plain;
        whole.UsePeriod = true;
        whole.PeriodStart = -1e9;
        whole.PeriodEnd = 1e9;
        TRegCancel cancel;
        const TRegWalkResult a = RunRegistrySearch(*registry, THive::LocalMachine, plain, cancel, {});
        const TRegWalkResult b = RunRegistrySearch(*registry, THive::LocalMachine, whole, cancel, {});
        // This has to be an ASSERT: the loop indexes b up to the size of a. A failure ends the
        // whole test, so the remaining texts are not tried.
        ASSERT_EQ(a.Hits.Size(), b.Hits.Size());
        for (std::size_t i = 0; i < a.Hits.Size(); ++i) EXPECT_EQ(a.Hits[i].KeyPath, b.Hits[i].KeyPath);
    }
}

TEST(SearchText, RootNameReductionTermsAndLastWord) {
    struct Reduction {
        const char* Text;
        const char* Reduced;
    };
    // Only a text that starts with a hive name is reduced, and what remains is the part after its
    // last backslash: "hkey_local_machine\a\b" gives "b", and a trailing backslash gives "". HKCUX
    // is no hive name, so that text stays whole.
    const Reduction reductions[] = {
        {.Text = "HKEY_CURRENT_USER\\Software\\Classes", .Reduced = "Classes"},
        {.Text = "hkey_local_machine\\a\\b", .Reduced = "b"},
        {.Text = "HKEY_USERS", .Reduced = ""},
        {.Text = "HKEY_CLASSES_ROOT\\", .Reduced = ""},
        {.Text = "HKCU\\Software", .Reduced = "Software"},
        {.Text = "HKCUX\\Software", .Reduced = "HKCUX\\Software"},
        {.Text = "Software\\Classes", .Reduced = "Software\\Classes"},
        {.Text = "", .Reduced = ""},
    };
    for (const Reduction& r : reductions) {
        SCOPED_TRACE(r.Text);
        EXPECT_EQ(RootNameReduction(r.Text), r.Reduced);
    }

    struct Terms {
        const char* Text;
        Strings Expected;
    };
    // Pieces of no length are dropped, but a piece of blanks is trimmed and kept as an empty term.
    // So ";;a;;b;" gives two terms, while " \t;x" gives "" and "x". The search has to skip such
    // empty terms itself.
    const Terms terms[] = {
        {.Text = "run ; ; services", .Expected = {"run", "", "services"}},
        {.Text = ";;a;;b;", .Expected = {"a", "b"}},
        {.Text = " \t;x", .Expected = {"", "x"}},
        {.Text = "one", .Expected = {"one"}},
        {.Text = "", .Expected = {}},
    };
    for (const Terms& t : terms) {
        SCOPED_TRACE(t.Text);
        EXPECT_EQ(SearchTerms(t.Text), t.Expected);
    }

    struct Word {
        const char* Term;
        const char* Last;
    };
    // Delimiters at the end are passed over, so "HKEY_CURRENT_USER\Run\" gives "Run", where
    // RootNameReduction would give an empty text. A letter outside ASCII does not end a word.
    const Word words[] = {
        {.Term = "hkey_current_user\\software\\my app", .Last = "app"},
        {.Term = "HKEY_CURRENT_USER\\Run\\", .Last = "Run"},
        {.Term = "HKEY_CURRENT_USER", .Last = "USER"},  // the underscore is a delimiter too
        {.Term = "a.b-c~d", .Last = "d"},
        {.Term = "caf\u00e9", .Last = "caf\u00e9"},
        {.Term = "...", .Last = ""},
    };
    for (const Word& w : words) {
        SCOPED_TRACE(w.Term);
        EXPECT_EQ(LastWord(w.Term), w.Last);
    }
    EXPECT_TRUE(BeginsWithHiveName("hkey_users\\x"));
    EXPECT_TRUE(BeginsWithHiveName("HKEY_CURRENT_CONFIG"));
    EXPECT_TRUE(BeginsWithHiveName("HKCU\\x"));
    EXPECT_TRUE(BeginsWithHiveName("hkcc"));
    // A hive name counts only if the text ends there or a backslash follows, so the extra letter
    // rules this out while "hkcc" alone passes.
    EXPECT_FALSE(BeginsWithHiveName("HKCUx"));
    EXPECT_FALSE(BeginsWithHiveName("HKEY_"));
}

TEST(SearchText, RefusalsAndRuns) {
    struct Case {
        TRegSearchMode Mode;
        const char* Text;
        std::optional<std::string> Refusal;
    };
    // An empty text is refused for values and data but not for key names, where it lists every
    // key. A single blank is not trimmed away and is accepted. The two messages differ in the
    // space before the exclamation mark, and the comparison is exact.
    const Case cases[] = {
        {.Mode = TRegSearchMode::KeyName, .Text = "", .Refusal = std::nullopt},
        {.Mode = TRegSearchMode::ValueName,
         .Text = "",
         .Refusal = "There is no Value to Search for. Please enter some search terms!"},
        {.Mode = TRegSearchMode::StringData,
         .Text = "",
         .Refusal = "There is no Data to Search for. Please enter some search terms !"},
        {.Mode = TRegSearchMode::ValueName, .Text = "x", .Refusal = std::nullopt},
        {.Mode = TRegSearchMode::StringData, .Text = " ", .Refusal = std::nullopt},
    };
    for (const Case& c : cases) {
        TRegSearchRequest r;
        r.Mode = c.Mode;
        r.Text = c.Text;
        EXPECT_EQ(DecideSearch(r).Refusal, c.Refusal);
    }
    // The STREQ form compares the characters; EXPECT_EQ on two C strings would compare their
    // addresses.
    EXPECT_STREQ(kRegMessageTitle, "Corvid");
    EXPECT_STREQ(kFinishedMessage, "Finished searching through the registry.");
    EXPECT_STREQ(kFinishedTitle, "Corvid Seek");
}

}  // namespace
}  // namespace corvid
