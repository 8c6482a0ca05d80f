#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QPersistentModelIndex>
#include <fstream>
#include <sstream>

#include "platform/registry/reg_file.h"
#include "registry/key_time.h"
#include "registry/page_state.h"
#include "registry/record_sort.h"
#include "registry/result_record.h"
#include "registry/results_model.h"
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

TEST(ResultRecord, SplitsIntoTheThreeColumns) {
    struct Case {
        std::string Record;
        const char* Time;
        const char* Key;
        const char* Extra;
    };
    const Case cases[] = {
        {.Record = MakeRecord("14 Dec 2011 13:15:00", "HKEY_CURRENT_USER\\Software\\Classes"),
         .Time = "14 Dec 2011 13:15:00",
         .Key = "HKEY_CURRENT_USER\\Software\\Classes",
         .Extra = ""},
        {.Record = MakeRecord("t", "HKCU\\Run", "Path"), .Time = "t", .Key = "HKCU\\Run", .Extra = "Path"},
        {.Record = MakeRecord("t", "HKCU\\Run", ""), .Time = "t", .Key = "HKCU\\Run", .Extra = ""},
        // A key name holding "####" is cut there; the rest shows in the third column.
        {.Record = MakeRecord("t", "HKCU\\Odd####Name"), .Time = "t", .Key = "HKCU\\Odd", .Extra = "Name"},
        {.Record = MakeRecord("t", "HKCU\\Odd####Name", "Value"),
         .Time = "t",
         .Key = "HKCU\\Odd",
         .Extra = "Name####Value"},
        // "@@" in a key name stays in the Key Name: the time never holds it.
        {.Record = MakeRecord("t", "HKCU\\a@@b", "x####y"),
         .Time = "t",
         .Key = "HKCU\\a@@b",
         .Extra = "x####y"},
        {.Record = "no separators", .Time = "no separators", .Key = "", .Extra = ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Record);
        TRecordColumns cols = SplitRecord(c.Record);
        EXPECT_EQ(cols.Time, c.Time);
        EXPECT_EQ(cols.KeyName, c.Key);
        EXPECT_EQ(cols.Extra, c.Extra);
    }
}

TEST(ResultRecord, SavedLinesRunTheColumnsTogetherWithCrLf) {
    test::TempTree tree;
    Strings cu = {MakeRecord("14 Dec 2011 13:15:00", "HKEY_CURRENT_USER\\Software\\Classes"),
                  MakeRecord("t", "HKEY_CURRENT_USER\\Run", "Path")};
    Strings lm = {MakeRecord("u", "HKEY_LOCAL_MACHINE\\Odd####Name"),
                  MakeRecord("v", "HKEY_LOCAL_MACHINE\\K", "line1\r\nline2\r\n")};
    Strings lines = SaveLines({nullptr, &cu, &lm, nullptr, nullptr});
    EXPECT_EQ(lines, (Strings{"14 Dec 2011 13:15:00HKEY_CURRENT_USER\\Software\\Classes",
                              "tHKEY_CURRENT_USER\\RunPath", "uHKEY_LOCAL_MACHINE\\OddName",
                              "vHKEY_LOCAL_MACHINE\\Kline1\r\nline2\r\n"}));
    std::string error;
    std::string path = tree.Path("saved.txt");
    ASSERT_TRUE(WriteSaveFile(path, lines, error)) << error;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(),
              "14 Dec 2011 13:15:00HKEY_CURRENT_USER\\Software\\Classes\r\ntHKEY_CURRENT_USER\\RunPath\r\n"
              "uHKEY_LOCAL_MACHINE\\OddName\r\nvHKEY_LOCAL_MACHINE\\Kline1\r\nline2\r\n\r\n");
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

TEST(RecordSort, TimeReversedFirstThenTextsIgnoringAsciiCase) {
    const Strings records = {
        MakeRecord("02 Jan 2012 00:00:00", "HKCU\\b", "x"),
        MakeRecord("31 Dec 2011 23:59:59", "HKCU\\C", "Y"),
        MakeRecord("02 Jan 2012 00:00:00", "HKCU\\a", "z"),
        MakeRecord("15 Mar 2010 10:00:00", "HKCU\\B2", "w"),
    };
    auto keys = [](const Strings& rs) {
        Strings k;
        for (const std::string& r : rs) k.emplace_back(SplitRecord(r).KeyName);
        return k;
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
        Strings sorted = records;
        SortRecords(sorted, state.Column, state.Reversed);
        EXPECT_EQ(keys(sorted), s.Keys);
    }
    EXPECT_LT(CompareIgnoringAsciiCase("apple", "Banana"), 0);
    EXPECT_EQ(CompareIgnoringAsciiCase("ABC", "abc"), 0);
    EXPECT_GT(CompareIgnoringAsciiCase("abcd", "ABC"), 0);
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

TEST_F(ResultsModel, RowsComeFromTheRecordsInBatches) {
    TRegResultsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Time");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Key Name");
    EXPECT_EQ(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "stringovi");

    model.AppendRecords({MakeRecord("02 Jan 2012 00:00:00", "HKCU\\b\u00e9", "x"),
                         MakeRecord("31 Dec 2011 23:59:59", "HKCU\\Odd####Name")});
    model.AppendRecords({MakeRecord("15 Mar 2010 10:00:00", "HKCU\\a")});
    model.AppendRecords({});
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), "02 Jan 2012 00:00:00");
    EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(), QString::fromUtf8("HKCU\\b\u00e9"));
    EXPECT_EQ(model.data(model.index(0, 2), Qt::DisplayRole).toString(), "x");
    EXPECT_EQ(model.KeyName(1), "HKCU\\Odd");
    EXPECT_EQ(model.data(model.index(1, 2), Qt::DisplayRole).toString(), "Name");
    EXPECT_EQ(model.KeyName(3), "");

    QPersistentModelIndex current = model.index(2, 1);
    model.Sort(0, true);  // oldest first
    EXPECT_EQ(model.KeyName(0), "HKCU\\a");
    EXPECT_EQ(current.row(), 0);  // the current row follows its record
    EXPECT_EQ(model.SaveLines(), (Strings{"15 Mar 2010 10:00:00HKCU\\a", "31 Dec 2011 23:59:59HKCU\\OddName",
                                          "02 Jan 2012 00:00:00HKCU\\b\u00e9x"}));

    // A refused search hides the rows; the records stay behind them until the next run.
    model.HideRows();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.Records().size(), 3u);
    EXPECT_TRUE(model.SaveLines().empty());
    model.Clear();
    EXPECT_TRUE(model.Records().empty());
    model.AppendRecords({MakeRecord("t", "HKCU\\new")});
    EXPECT_EQ(model.rowCount(), 1);

    // Save All: the views in tab order, each as it shows its rows.
    TRegResultsModel machine;
    machine.AppendRecords({MakeRecord("u", "HKLM\\a", "v")});
    TRegResultsModel hidden;
    hidden.AppendRecords({MakeRecord("w", "HKU\\b")});
    hidden.HideRows();
    EXPECT_EQ(SaveLinesOfViews({nullptr, &model, &machine, &hidden, nullptr}),
              (Strings{"tHKCU\\new", "uHKLM\\av"}));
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
