#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QPersistentModelIndex>
#include <fstream>
#include <sstream>

#include "platform/registry/reg_file.h"
#include "registry/hit_sort.h"
#include "registry/key_time.h"
#include "registry/page_state.h"
#include "registry/reg_hits.h"
#include "registry/registry_walk.h"
#include "registry/results_model.h"
#include "registry/save_file.h"
#include "tests/registry/reg_fixture.h"
#include "tests/registry/scoped_zone.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

using Strings = std::vector<std::string>;

std::uint64_t Utc(int y, int mo, int d, int h, int mi, int s) {
    return UnixSecondsToRegTime(static_cast<std::int64_t>((EncodeDate(y, mo, d) - 25569) * 86400) + h * 3600 +
                                mi * 60 + s);
}

// A hit of a key (no extra), of a value name or of string data (the extra is the name or the data).
TRegHit Hit(std::uint64_t time, std::string_view key, TRegHitKind kind = TRegHitKind::Key,
            std::string_view extra = {}) {
    TRegHit hit{.Time = time, .KeyPath = key, .Kind = kind};
    if (kind == TRegHitKind::ValueName) {
        hit.ValueName = extra;
        hit.ValueType = kRegDword;
    } else if (kind == TRegHitKind::Data) {
        hit.ValueName = "S";
        hit.ValueType = kRegSz;
        hit.Data = extra;
    }
    return hit;
}

TRegHits List(std::initializer_list<TRegHit> hits) {
    TRegHits list;
    for (const TRegHit& h : hits) list.Add(h);
    return list;
}

Strings KeyPaths(const TRegHits& hits) {
    Strings paths;
    for (std::size_t i = 0; i < hits.Size(); ++i) paths.emplace_back(hits[i].KeyPath);
    return paths;
}

TEST(KeyTime, LocalTimeUsesTheRulesOfTheKeysOwnDate) {
    struct Case {
        const char* Zone;
        std::uint64_t Time;
        const char* Text;
    };
    const Case cases[] = {
        // One hour east of UTC in winter: 12:15 UTC shows 13:15.
        {.Zone = "CET-1CEST,M3.5.0,M10.5.0/3",
         .Time = Utc(2011, 12, 14, 12, 15, 0),
         .Text = "14 Dec 2011 13:15:00"},
        // The same zone in summer adds two hours, whatever the date of the search.
        {.Zone = "CET-1CEST,M3.5.0,M10.5.0/3",
         .Time = Utc(2011, 7, 1, 12, 15, 0),
         .Text = "01 Jul 2011 14:15:00"},
        // A zone without daylight rules still gives real times.
        {.Zone = "JST-9", .Time = Utc(2011, 12, 14, 20, 0, 1), .Text = "15 Dec 2011 05:00:01"},
        {.Zone = "UTC0", .Time = 0, .Text = "01 Jan 1601 00:00:00"},
        {.Zone = "UTC0", .Time = Utc(2024, 2, 29, 23, 59, 59) + 9999999, .Text = "29 Feb 2024 23:59:59"},
        // Times a damaged file may hold beyond the year 9999 stop at its last second (found by fuzzing:
        // five-digit years did not read back).
        {.Zone = "JST-9", .Time = UINT64_MAX, .Text = "31 Dec 9999 23:59:59"},
        {.Zone = "JST-9", .Time = UnixSecondsToRegTime(253402300799LL), .Text = "31 Dec 9999 23:59:59"},
        {.Zone = "UTC0", .Time = UnixSecondsToRegTime(999999999999999999LL), .Text = "31 Dec 9999 23:59:59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        test::ScopedZone zone(c.Zone);
        TDateTime local = KeyTimeToLocal(c.Time);
        EXPECT_NE(local, 0.0);
        EXPECT_EQ(FormatKeyTime(local), c.Text);
        // The text reads back to the time it shows (to the second).
        std::optional<TDateTime> back = ParseKeyTime(c.Text);
        ASSERT_TRUE(back);
        EXPECT_EQ(FormatKeyTime(*back), c.Text);
    }
}

TEST(KeyTime, MonthNamesOfTheLocaleAndTextsThatAreNoTimes) {
    TMonthNames french = {"janv.", "f\u00e9vr.", "mars",  "avr.", "mai",  "juin",
                          "juil.", "ao\u00fbt",  "sept.", "oct.", "nov.", "d\u00e9c."};
    TDateTime t = EncodeDate(2011, 2, 3) + EncodeTime(4, 5, 6);
    EXPECT_EQ(FormatKeyTime(t, french), "03 f\u00e9vr. 2011 04:05:06");
    EXPECT_EQ(ParseKeyTime("03 f\u00e9vr. 2011 04:05:06", french), t);
    EXPECT_EQ(ParseKeyTime("03 FEB 2011 04:05:06"), t);
    for (const char* bad :
         {"", "03 Feb 2011", "3 Feb 2011 04:05:06", "03 Fev 2011 04:05:06", "31 Feb 2011 04:05:06",
          "03 Feb 2011 24:05:06", "03 Feb 2011 04-05-06", "xx Feb 2011 04:05:06"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseKeyTime(bad));
    }
}

TEST(RegHit, ColumnsAndSavedLinesComeFromTheValues) {
    test::ScopedZone zone("UTC0");
    const std::uint64_t t = Utc(2011, 12, 14, 13, 15, 0);
    struct Case {
        const char* Name;
        TRegHit Hit;
        const char* Extra;
        const char* Line;
    };
    const Case cases[] = {
        {.Name = "a key",
         .Hit = Hit(t, "HKEY_CURRENT_USER\\Software\\Classes"),
         .Extra = "",
         .Line = "14 Dec 2011 13:15:00\tHKEY_CURRENT_USER\\Software\\Classes"},
        {.Name = "a value name",
         .Hit = Hit(t, "HKCU\\Run", TRegHitKind::ValueName, "Path"),
         .Extra = "Path",
         .Line = "14 Dec 2011 13:15:00\tHKCU\\RunPath"},
        {.Name = "the default value's empty name",
         .Hit = Hit(t, "HKCU\\Run", TRegHitKind::ValueName, ""),
         .Extra = "",
         .Line = "14 Dec 2011 13:15:00\tHKCU\\Run"},
        {.Name = "string data, CR LF and all",
         .Hit = Hit(t, "HKLM\\K", TRegHitKind::Data, "line1\r\nline2\r\n"),
         .Extra = "line1\r\nline2\r\n",
         .Line = "14 Dec 2011 13:15:00\tHKLM\\Kline1\r\nline2\r\n"},
        // Separators of the command line's records inside names stay where they are.
        {.Name = "a key holding ####",
         .Hit = Hit(t, "HKCU\\Odd####Name"),
         .Extra = "",
         .Line = "14 Dec 2011 13:15:00\tHKCU\\Odd####Name"},
        {.Name = "a value of a key holding ####",
         .Hit = Hit(t, "HKCU\\Odd####Name", TRegHitKind::ValueName, "Value"),
         .Extra = "Value",
         .Line = "14 Dec 2011 13:15:00\tHKCU\\Odd####NameValue"},
        {.Name = "@@ in a key, #### in a value name",
         .Hit = Hit(t, "HKCU\\a@@b", TRegHitKind::ValueName, "x####y"),
         .Extra = "x####y",
         .Line = "14 Dec 2011 13:15:00\tHKCU\\a@@bx####y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(HitTimeText(c.Hit), "14 Dec 2011 13:15:00");
        EXPECT_EQ(HitExtra(c.Hit), c.Extra);
        EXPECT_EQ(HitSaveLine(c.Hit), c.Line);
    }
}

TEST(RegHits, KeepCopiesOfTheirTextsAndShareAKeysPath) {
    std::string key = "HKLM\\Software\\Run";
    std::string data = "a\r\nb\r\n";
    const std::string big(300000, 'x');  // longer than a block: a block of its own
    TRegHits hits;
    hits.Add(Hit(1, key));
    hits.Add(Hit(2, key, TRegHitKind::ValueName, "Path"));
    hits.Add(Hit(2, key, TRegHitKind::Data, data));
    hits.Add(Hit(2, key, TRegHitKind::Data, data));
    hits.Add(Hit(3, "HKLM\\Other", TRegHitKind::Data, big));
    key.assign(key.size(), '?');  // the list holds its own copies
    data.assign(data.size(), '?');
    ASSERT_EQ(hits.Size(), 5u);
    EXPECT_EQ(hits[0].KeyPath, "HKLM\\Software\\Run");
    EXPECT_EQ(hits[0].Kind, TRegHitKind::Key);
    EXPECT_EQ(hits[0].ValueType, kRegNone);
    EXPECT_EQ(hits[1].Kind, TRegHitKind::ValueName);
    EXPECT_EQ(hits[1].ValueName, "Path");
    EXPECT_EQ(hits[1].ValueType, kRegDword);
    EXPECT_EQ(hits[1].Time, 2u);
    EXPECT_EQ(hits[2].Data, "a\r\nb\r\n");
    EXPECT_EQ(hits[4].Data, big);
    // One key's hits share its path, and its string data.
    EXPECT_EQ(hits[1].KeyPath.data(), hits[0].KeyPath.data());
    EXPECT_EQ(hits[3].Data.data(), hits[2].Data.data());

    // Views stay where they are however much the list grows.
    const char* first = hits[0].KeyPath.data();
    for (int i = 0; i < 20000; ++i) hits.Add(Hit(4, "HKLM\\Key" + std::to_string(i)));
    EXPECT_EQ(hits[0].KeyPath.data(), first);
    EXPECT_EQ(hits[0].KeyPath, "HKLM\\Software\\Run");
    EXPECT_EQ(hits[20004].KeyPath, "HKLM\\Key19999");

    // Appended copies keep the sharing, a moved-from list is empty and can be filled again.
    TRegHits copy;
    copy.Append(hits);
    copy.Append(copy);
    ASSERT_EQ(copy.Size(), 2 * hits.Size());
    EXPECT_EQ(copy[1].KeyPath.data(), copy[0].KeyPath.data());
    EXPECT_EQ(copy[20005].KeyPath, "HKLM\\Software\\Run");
    EXPECT_EQ(copy[20009].Data, big);
    TRegHits moved = std::move(hits);
    EXPECT_EQ(moved.Size(), 20005u);
    EXPECT_TRUE(hits.Empty());  // NOLINT(bugprone-use-after-move): a moved-from list is empty
    hits.Add(Hit(5, "HKCU\\again"));
    EXPECT_EQ(KeyPaths(hits), Strings{"HKCU\\again"});
    EXPECT_EQ(moved[0].KeyPath, "HKLM\\Software\\Run");

    moved.Reorder({4, 0, 1, 2, 3});
    moved.Clear();
    EXPECT_TRUE(moved.Empty());
}

TEST(SaveFile, LinesEndInCrLf) {
    test::ScopedZone zone("UTC0");
    test::TempTree tree;
    const Strings lines = {
        HitSaveLine(Hit(Utc(2011, 12, 14, 13, 15, 0), "HKEY_CURRENT_USER\\Software\\Classes")),
        HitSaveLine(Hit(0, "HKEY_LOCAL_MACHINE\\K", TRegHitKind::Data, "line1\r\nline2\r\n"))};
    std::string error;
    std::string path = tree.Path("saved.txt");
    ASSERT_TRUE(WriteSaveFile(path, lines, error)) << error;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(),
              "14 Dec 2011 13:15:00\tHKEY_CURRENT_USER\\Software\\Classes\r\n"
              "01 Jan 1601 00:00:00\tHKEY_LOCAL_MACHINE\\Kline1\r\nline2\r\n\r\n");
    EXPECT_TRUE(WriteSaveFile(path, {}, error));  // an empty list writes an empty file
    EXPECT_EQ(std::ifstream(path).peek(), EOF);
    EXPECT_FALSE(WriteSaveFile(tree.Path("no/such/folder/x.txt"), lines, error));
    EXPECT_NE(error.find("Cannot create"), std::string::npos);
}

// A save larger than the file system lets it grow fails, says so, and leaves the old file whole.
TEST(SaveFile, AFullFileSystemKeepsTheOldFile) {
    test::TempTree tree;
    const std::string path = tree.Path("saved.txt");
    std::string error;
    ASSERT_TRUE(WriteSaveFile(path, {"old"}, error)) << error;
    const int result = test::RunWithFileSizeLimit(8192, [&] {
        const Strings many(2000, "HKEY_LOCAL_MACHINE\\Software\\Some\\Key");
        std::string why;
        if (WriteSaveFile(path, many, why)) return 1;
        return why.empty() ? 2 : 0;
    });
    EXPECT_EQ(result, 0) << "1: the save claimed success, 2: no reason given";
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "old\r\n");
}

TEST(HitSort, TimeReversedFirstThenTextsIgnoringAsciiCase) {
    const std::uint64_t newest = Utc(2012, 1, 2, 0, 0, 0);
    const std::uint64_t middle = Utc(2011, 12, 31, 23, 59, 59);
    const std::uint64_t oldest = Utc(2010, 3, 15, 10, 0, 0);
    const auto records = [&] {
        return List({Hit(newest, "HKCU\\b", TRegHitKind::ValueName, "x"),
                     Hit(middle, "HKCU\\C", TRegHitKind::ValueName, "Y"),
                     Hit(newest, "HKCU\\a", TRegHitKind::ValueName, "z"),
                     Hit(oldest, "HKCU\\B2", TRegHitKind::ValueName, "w")});
    };
    TRegSortState state;  // column 0 at start: a first click on Time reverses at once
    struct Step {
        int Click;
        int Column;
        bool Reversed;
        Strings Keys;
    };
    const Step steps[] = {
        {.Click = 0, .Column = 0, .Reversed = true, .Keys = {"HKCU\\B2", "HKCU\\C", "HKCU\\b", "HKCU\\a"}},
        {.Click = 0, .Column = 0, .Reversed = false, .Keys = {"HKCU\\b", "HKCU\\a", "HKCU\\C", "HKCU\\B2"}},
        {.Click = 1, .Column = 1, .Reversed = false, .Keys = {"HKCU\\a", "HKCU\\b", "HKCU\\B2", "HKCU\\C"}},
        {.Click = 1, .Column = 1, .Reversed = true, .Keys = {"HKCU\\C", "HKCU\\B2", "HKCU\\b", "HKCU\\a"}},
        {.Click = 2, .Column = 2, .Reversed = false, .Keys = {"HKCU\\B2", "HKCU\\b", "HKCU\\C", "HKCU\\a"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "click " << s.Click << " reversed " << s.Reversed);
        state.Click(s.Click);
        EXPECT_EQ(state.Column, s.Column);
        EXPECT_EQ(state.Reversed, s.Reversed);
        TRegHits sorted = records();
        SortHits(sorted, state.Column, state.Reversed);
        EXPECT_EQ(KeyPaths(sorted), s.Keys);
    }
    EXPECT_LT(CompareIgnoringAsciiCase("apple", "Banana"), 0);
    EXPECT_EQ(CompareIgnoringAsciiCase("ABC", "abc"), 0);
    EXPECT_GT(CompareIgnoringAsciiCase("abcd", "ABC"), 0);

    // Times are compared as times: within one shown second, and past the last second a text can
    // show, the later write is the newer.
    TRegHits close = List({Hit(middle, "HKCU\\early"), Hit(middle + 5000000, "HKCU\\late"),
                           Hit(UINT64_MAX - 1, "HKCU\\far"), Hit(UINT64_MAX, "HKCU\\farthest")});
    SortHits(close, 0, false);
    EXPECT_EQ(KeyPaths(close), (Strings{"HKCU\\farthest", "HKCU\\far", "HKCU\\late", "HKCU\\early"}));
}

class ResultsModel : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "registry_tests";
            static char* argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
    }
};

TEST_F(ResultsModel, RowsComeFromTheHitsInBatches) {
    test::ScopedZone zone("UTC0");
    TRegResultsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Time");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Key Name");
    EXPECT_EQ(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Value / Data");

    model.AppendHits(List({Hit(Utc(2012, 1, 2, 0, 0, 0), "HKCU\\b\u00e9", TRegHitKind::ValueName, "x"),
                           Hit(Utc(2011, 12, 31, 23, 59, 59), "HKCU\\Odd####Name")}));
    model.AppendHits(List({Hit(Utc(2010, 3, 15, 10, 0, 0), "HKCU\\a")}));
    model.AppendHits(TRegHits());
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), "02 Jan 2012 00:00:00");
    EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(), QString::fromUtf8("HKCU\\b\u00e9"));
    EXPECT_EQ(model.data(model.index(0, 2), Qt::DisplayRole).toString(), "x");
    EXPECT_EQ(model.KeyName(1), "HKCU\\Odd####Name");
    EXPECT_EQ(model.data(model.index(1, 2), Qt::DisplayRole).toString(), "");
    EXPECT_EQ(model.KeyName(3), "");

    // The month names of the user's language.
    TMonthNames german = EnglishMonthNames();
    german[0] = "Jan.";
    model.SetMonthNames(german);
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), "02 Jan. 2012 00:00:00");
    model.SetMonthNames(EnglishMonthNames());

    QPersistentModelIndex current = model.index(2, 1);
    model.Sort(0, true);  // oldest first
    EXPECT_EQ(model.KeyName(0), "HKCU\\a");
    EXPECT_EQ(current.row(), 0);  // the current row follows its hit
    EXPECT_EQ(model.SaveLines(),
              (Strings{"15 Mar 2010 10:00:00\tHKCU\\a", "31 Dec 2011 23:59:59\tHKCU\\Odd####Name",
                       "02 Jan 2012 00:00:00\tHKCU\\b\u00e9x"}));

    // A refused search hides the rows; the hits stay behind them until the next run.
    model.HideRows();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.Hits().Size(), 3u);
    EXPECT_TRUE(model.SaveLines().empty());
    model.Clear();
    EXPECT_TRUE(model.Hits().Empty());
    model.AppendHits(List({Hit(0, "HKCU\\new")}));
    EXPECT_EQ(model.rowCount(), 1);

    // Save All: the views in tab order, each as it shows its rows.
    TRegResultsModel machine;
    machine.AppendHits(List({Hit(0, "HKLM\\a", TRegHitKind::Data, "v")}));
    TRegResultsModel hidden;
    hidden.AppendHits(List({Hit(0, "HKU\\b")}));
    hidden.HideRows();
    EXPECT_EQ(SaveLinesOfViews({nullptr, &model, &machine, &hidden, nullptr}),
              (Strings{"01 Jan 1601 00:00:00\tHKCU\\new", "01 Jan 1601 00:00:00\tHKLM\\av"}));
}

// Wine puts a key named "#" below every device interface: its hits show and open that key, not
// its parent, and the value name stays whole in the third column.
TEST_F(ResultsModel, AKeyNamedHashShowsAndOpensWhole) {
    test::ScopedZone zone("UTC0");
    test::TempTree tree;
    TRegistryLoader loader;
    auto registry = loader.Load(test::WritePrefix(tree, test::DeviceClassesReg(), "", ""));
    const QString key = QString::fromUtf8(test::kDeviceClassKey) + QStringLiteral("\\#");
    struct Case {
        const char* Name;
        TRegSearchRequest Request;
        QString Extra;
    };
    const Case cases[] = {
        {.Name = "value name",
         .Request = {.Mode = TRegSearchMode::ValueName, .Text = "symboliclink"},
         .Extra = "SymbolicLink"},
        {.Name = "key name", .Request = {.Text = "#", .MatchWholeString = true}, .Extra = ""},
        {.Name = "string data",
         .Request = {.Mode = TRegSearchMode::StringData, .Text = "\\?\\ROOT#WINE"},
         .Extra = "\\\\?\\ROOT#WINE#0000#{1ca05180-a699-450a-9a0c-de4fbe3ddd89}\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRegCancel cancel;
        TRegWalkResult found = RunRegistrySearch(*registry, THive::LocalMachine, c.Request, cancel, {});
        TRegResultsModel model;
        model.AppendHits(found.Hits);
        ASSERT_EQ(model.rowCount(), 1);
        EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), "14 Nov 2023 22:13:20");
        EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(), key);
        // The cell shows the data on one line; its tooltip holds the text as saved.
        EXPECT_EQ(model.data(model.index(0, 2), Qt::ToolTipRole).toString(), c.Extra);
        EXPECT_EQ(model.data(model.index(0, 2), Qt::DisplayRole).toString(), QString(c.Extra).remove("\r\n"));
        EXPECT_EQ(model.KeyName(0), key);  // what a double-click opens and a bookmark stores
        EXPECT_EQ(QString::fromStdString(model.SaveLines()[0]), "14 Nov 2023 22:13:20\t" + key + c.Extra);
    }
}

TEST(PageState, SaveButtonsSaveAllAndCancelFollowTheRules) {
    TRegPageState s;
    EXPECT_EQ(s.ResultFlag(1), "");
    EXPECT_TRUE(s.CancelEnabled(3));

    // A run on HKEY_CURRENT_USER (tab 1) that finds rows.
    s.SearchClicked(1);
    EXPECT_EQ(s.ResultFlag(1), "ne");
    s.WalkStarted(1);
    EXPECT_EQ(s.WalkMarker(), "zabrani");
    EXPECT_FALSE(s.SaveAllVisible());
    s.TabShown(2);  // switching tabs during the walk
    EXPECT_FALSE(s.CancelEnabled(2));
    s.TabShown(1);
    EXPECT_TRUE(s.CancelEnabled(1));
    s.RunEnded(1, 12);
    EXPECT_EQ(s.WalkMarker(), "");
    EXPECT_EQ(s.ResultFlag(1), "da");
    EXPECT_TRUE(s.SaveButtonVisible(1));
    EXPECT_TRUE(s.SaveAllVisible());
    EXPECT_TRUE(s.CancelEnabled(4));

    // A run on HKEY_LOCAL_MACHINE with no hits: its Save button and Save All stay hidden.
    s.TabShown(2);
    EXPECT_FALSE(s.SaveButtonVisible(1));
    s.SearchClicked(2);
    s.WalkStarted(2);
    s.RunEnded(2, 0);
    EXPECT_EQ(s.ResultFlag(2), "ne");
    EXPECT_FALSE(s.SaveButtonVisible(2));
    EXPECT_FALSE(s.SaveAllVisible());
    // Back on the first tab its own flag decides; Save All reflects only the last run.
    s.TabShown(1);
    EXPECT_TRUE(s.SaveButtonVisible(1));
    EXPECT_FALSE(s.SaveAllVisible());

    // A refused search keeps the Save button until the next tab switch.
    s.Refused(1);
    EXPECT_EQ(s.ResultFlag(1), "ne");
    EXPECT_TRUE(s.SaveButtonVisible(1));
    s.TabShown(1);
    EXPECT_FALSE(s.SaveButtonVisible(1));
}

TEST(PageState, OptionBoxesFollowTheMode) {
    TRegOptionBoxes b;
    b.DelimiterChecked = true;
    b.PeriodChecked = true;
    b.PeriodBoxClicked();
    EXPECT_TRUE(b.PeriodGroupEnabled);
    b.ModeChosen(TRegSearchMode::ValueName);
    EXPECT_FALSE(b.DelimiterEnabled || b.DelimiterChecked || b.PeriodEnabled || b.PeriodChecked ||
                 b.PeriodGroupEnabled);
    b.ModeChosen(TRegSearchMode::KeyName);
    EXPECT_TRUE(b.DelimiterEnabled && b.PeriodEnabled);
    EXPECT_FALSE(b.DelimiterChecked || b.PeriodChecked || b.PeriodGroupEnabled);
    b.PeriodBoxClicked();
    EXPECT_TRUE(b.PeriodGroupEnabled);
    b.PeriodBoxClicked();
    EXPECT_FALSE(b.PeriodGroupEnabled);
}

}  // namespace
}  // namespace corvid
