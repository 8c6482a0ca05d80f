/*
 * Checks the result list model together with the helpers that read values out of row texts, choose
 * group shades and write saved lists. Rows come in two kinds: reopened ones, built from the texts
 * of a saved list, and searched ones, built from typed fields. The model shows, sorts and removes
 * both, while group ids and missing marks have to travel with their rows. Ids and marks are set
 * after the rows they belong to, and new rows start without ids.
 */
#include "results/result_list_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include <fstream>
#include <iterator>

#include "results/group_shades.h"
#include "results/row_texts.h"
#include "results/saved_list.h"
#include "results/sort_keys.h"
#include "tests/support/qt_printers.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

// Builds a reopened row in "/d/". The cells go in the order Location, Size, Modified, Type, and
// the name is kept apart from them.
TResultRow Row(const char* name, const char* size, const char* modified, const char* type = "") {
    return MakeSavedRow(QString::fromUtf8(name),
                        {QStringLiteral("/d/"), QString::fromUtf8(size), QString::fromUtf8(modified),
                         QString::fromUtf8(type)},
                        0);
}

QStringList Names(const TResultListModel& m) {
    QStringList n;
    for (const TResultRow& r : m.Rows()) n << r.Caption();
    return n;
}

// A separator's meaning depends on its place: in "1,023" the comma groups digits, in "2,0" it
// marks the decimals, and in "1.024,0" the last separator is the decimal one. Units are powers of
// 1024, so "1.5 KB" is 1536. A text without a number has no value, which is different from zero.
TEST(SortKeys, SizeAndModifiedTextsStandForValues) {
    EXPECT_EQ(SizeTextValue(QStringLiteral("1,023 Bytes")), 1023.0);
    EXPECT_EQ(SizeTextValue(QStringLiteral("1.5 KB")), 1536.0);
    EXPECT_EQ(SizeTextValue(QStringLiteral("1.024,0 KB")), 1024.0 * 1024);  // a German list
    EXPECT_EQ(SizeTextValue(QStringLiteral("2,0 GB")), 2.0 * 1073741824);
    EXPECT_FALSE(SizeTextValue(QStringLiteral("Folder")));
    EXPECT_FALSE(SizeTextValue(QStringLiteral("Deleted")));
    // A key pairs the value read from a text with the text itself.
    auto size = [](const char* text) { return TSortKey{SizeTextValue(QString::fromUtf8(text)), text}; };
    auto modified = [](const char* text) {
        return TSortKey{ModifiedTextNumber(QString::fromUtf8(text)), text};
    };
    // Compared as text, "10.0 KB" would come before "9.0 KB"; by value it is 9216 against 10240.
    EXPECT_LT(CompareSortKeys(size("9.0 KB"), size("10.0 KB")), 0);
    // Units are resolved before comparing: 1023 against 1024.
    EXPECT_LT(CompareSortKeys(size("1,023 Bytes"), size("1.0 KB")), 0);
    EXPECT_LT(CompareSortKeys(size("Folder"), size("1 Bytes")), 0);  // no value: first
    // A text with a time and one with only a date have to be comparable: the last second of the
    // 9th still precedes the bare 10th.
    EXPECT_LT(CompareSortKeys(modified("2024-03-09 23:59:59"), modified("2024-03-10")), 0);
    // Four blanks at the end are the mark of a missing row and must not spoil the reading of the
    // date.
    EXPECT_EQ(ModifiedTextValue(QStringLiteral("2024-03-10 08:00:00    ")),
              QDateTime(QDate(2024, 3, 10), QTime(8, 0)));
    // By character code "B" is 66 and "a" is 97, so without folding Banana would come first.
    EXPECT_LT(CompareText(QStringLiteral("apple"), QStringLiteral("Banana")), 0);  // ASCII case folded
}

// Only the one plain spelling of a number is taken: ASCII digits, no sign, blank, unit or leading
// zero. 4294967303 is 2^32 + 7 and would come out as 7 if the value were cut to 32 bits. The
// largest 64-bit value is still read, and the next one gives no value instead of wrapping round.
TEST(SortKeys, DecimalTextsAsTheDuplicateListWritesThem) {
    const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
        {"0", 0},
        {"7", 7},
        {"4294967303", 4294967303ULL},
        {"18446744073709551615", 18446744073709551615ULL},
        {"18446744073709551616", std::nullopt},  // one past the largest
        {"", std::nullopt},
        {"00", std::nullopt},
        {"07", std::nullopt},
        {"-1", std::nullopt},
        {" 1", std::nullopt},
        {"1 0", std::nullopt},
        {"1KB", std::nullopt},
        {"\u0661", std::nullopt},  // a digit, but not an ASCII one
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(DecimalTextValue(QString::fromUtf8(text)), value) << text;
}

TEST(ResultRow, WhatAReopenedRowStandsForIsReadOnceFromItsTexts) {
    // The defaults describe a present file of unknown size, so a case names only what differs from
    // that.
    struct Case {
        const char* name;
        std::int32_t image = 0;
        QStringList cells;
        TRowKind kind = TRowKind::File;
        bool missing = false;
        std::int64_t size = kNoSize;
    };
    // Four cells are a Find Files row, five a duplicate row whose last cell holds the byte count.
    // Only that count sets the size: "1.5 KB" is a rounded text and leaves it unknown.
    // 9223372036854775808 is 2^63, which fits an unsigned 64-bit number but is one too many for
    // the signed size, so it counts as unknown too.
    const Case cases[] = {
        {.name = "a file of a Find Files list", .cells = {"/d/", "1.5 KB", "2024-01-01", "Text"}},
        {.name = "a folder by its image",
         .image = 1,
         .cells = {"/d/", "", "2024-01-01", ""},
         .kind = TRowKind::Folder},
        {.name = "a folder by its Type",
         .cells = {"/d/", "", "2024-01-01", "Directory"},
         .kind = TRowKind::Folder},
        {.name = "a folder by its Size",
         .cells = {"/d/", "Folder", "2024-01-01", ""},
         .kind = TRowKind::Folder},
        {.name = "missing", .cells = {"/d/", "1 Bytes", "2024-01-01    ", ""}, .missing = true},
        {.name = "a duplicate row", .cells = {"/d/", "1KB", "2024-01-01", "123", "1000"}, .size = 1000},
        {.name = "an empty duplicate", .cells = {"/d/", "0KB", "2024-01-01", "0", "0"}, .size = 0},
        {.name = "Bytes that are no number", .cells = {"/d/", "0KB", "2024-01-01", "0", "00"}},
        {.name = "Bytes past the largest size", .cells = {"/d/", "", "", "0", "9223372036854775808"}},
        {.name = "no cells at all"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TResultRow row = MakeSavedRow(QStringLiteral("f"), c.cells, c.image);
        EXPECT_TRUE(row.IsReopened());
        EXPECT_EQ(row.Kind, c.kind);
        EXPECT_EQ(CarriesMissingMark(row), c.missing);
        EXPECT_EQ(row.Size, c.size);
        // An unknown size is not an empty file; only a count of 0 is.
        EXPECT_EQ(row.ZeroSize(), c.size == 0);
        EXPECT_EQ(CellTexts(row), c.cells);  // the texts stay as the file gave them
    }
}

// A duplicate row has two size texts: the one on screen, worked out from the byte count, and the
// one it keeps for saving, in whole KB rounded up.
TEST(ResultListModel, TheDuplicateListShowsSizesAsFindFilesDoesAndSavesItsOwnTexts) {
    // A row as a search would fill it, with typed values and no texts.
    const auto searched = [](std::int64_t bytes) {
        TResultRow row;
        row.Folder = std::make_shared<const std::string>("/d/");
        row.Name = "f" + std::to_string(bytes);
        row.Size = bytes;
        row.Crc = 7;
        row.Modified = EncodeDate(2024, 1, 2);
        row.List = TRowList::Duplicate;
        return row;
    };
    const QString saved = QStringLiteral("/d/");
    // Six headers against five cells in the saved rows, because the name is not a cell.
    TResultListModel model(nullptr, {"Name", "Location", "Size", "Modified", "Crc", "Bytes"});
    model.SetRows({searched(16), searched(98304), searched(20000000), searched(0),
                   MakeSavedRow(QStringLiteral("r"), {saved, "19532KB", "2024-01-02", "7", "20000000"}, 0),
                   MakeSavedRow(QStringLiteral("n"), {saved, "96KB", "2024-01-02", "7", "no number"}, 0)});
    // Has to follow SetRows(), since it changes row 3 of the rows just set.
    model.MarkSizeDeleted(3);
    // 16 bytes are kept as "1KB" because a part of a KB counts as a whole one; 20000000 / 1024 is
    // 19531.25, kept as "19532KB", while on screen 20000000 / 1048576 gives "19.1 MB". Row 5 has
    // no readable byte count, so its own text is shown. "Deleted" replaces both texts.
    const struct {
        int Row;
        const char* Shown;
        const char* Kept;
    } cases[] = {
        {.Row = 0, .Shown = "16 Bytes", .Kept = "1KB"},
        {.Row = 1, .Shown = "96.0 KB", .Kept = "96KB"},
        {.Row = 2, .Shown = "19.1 MB", .Kept = "19532KB"},
        {.Row = 3, .Shown = "Deleted", .Kept = "Deleted"},
        {.Row = 4, .Shown = "19.1 MB", .Kept = "19532KB"},
        {.Row = 5, .Shown = "96KB", .Kept = "96KB"},  // no byte count to show it by
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Row);
        // The model's data() gives the text on screen, CellText() the one that is kept.
        EXPECT_EQ(model.index(c.Row, TResultListModel::ColSize).data().toString(),
                  QString::fromUtf8(c.Shown));
        EXPECT_EQ(CellText(model.Row(c.Row), kDupSize), QString::fromUtf8(c.Kept));
    }

    // The saved list holds the duplicate list's own texts, byte for byte.
    test::TempTree tree;
    const QString path = QString::fromStdString(tree.Path("list.cvqq"));
    ASSERT_TRUE(SaveResultList({model.Row(0)}, path).Error.isEmpty());
    const std::string modified = ModifiedText(EncodeDate(2024, 1, 2)).toStdString();
    using namespace std::string_literals;
    // After "LVF" come the row count and the cell count, two bytes each with the low byte first;
    // then each text follows its own two-byte length. The s suffix keeps the zero bytes, which
    // would end a plain literal. The pieces stay apart because a hex escape swallows the hex
    // digits after it: "\x00" joined to "f16" would read on into the name. The high length byte of
    // the date text is written as 0, so that text must stay below 256 bytes.
    const std::string expected = "LVF\x01\x00"s + "\x05\x00"s + "\xFF\xFF\xFF\xFF"s + "\x03\x00"s + "f16" +
                                 "\x03\x00"s + "/d/" + "\x03\x00"s + "1KB" +
                                 static_cast<char>(modified.size()) + "\x00"s + modified + "\x01\x00"s + "7" +
                                 "\x02\x00"s + "16";
    std::ifstream in(tree.Path("list.cvqq"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), expected);
}

// The shade depends on where the id changes, not on its value. With 0, 0, 2, 2 a rule of even and
// odd ids would paint both groups green, and with 1, 1, 2 the list would start white.
TEST(GroupShades, TheFirstGroupIsGreenAndEachChangeOfIdTurnsTheShade) {
    const TGroupShade g = TGroupShade::Green, w = TGroupShade::White;
    struct Case {
        const char* name;
        std::vector<std::uint32_t> groups;
        std::vector<TGroupShade> shades;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"one row", {0}, {g}},
        {"groups of two, three and two", {0, 0, 1, 1, 1, 2, 2}, {g, g, w, w, w, g, g}},
        {"a group removed from between two others", {0, 0, 2, 2}, {g, g, w, w}},
        {"the first group removed", {1, 1, 2}, {g, g, w}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShadesOfGroups(c.groups), c.shades);
    }
}

// A searched duplicate row with just a name and a size; the checksum and date are left at their
// defaults.
TResultRow DupRow(const char* name, std::int64_t size) {
    TResultRow row;
    row.Folder = std::make_shared<const std::string>("/d/");
    row.Name = name;
    row.Size = size;
    row.List = TRowList::Duplicate;
    return row;
}

// One letter per row, taken from column 0: "-" for no brush, "w" for white, "g" for any other
// colour. The exact green is therefore compared separately in the test below.
std::string ShadeLetters(const TResultListModel& m) {
    std::string letters;
    for (int row = 0; row < m.rowCount(); ++row) {
        const QVariant brush = m.data(m.index(row, 0), Qt::BackgroundRole);
        letters += !brush.isValid() ? '-' : brush.value<QBrush>().color() == QColor(Qt::white) ? 'w' : 'g';
    }
    return letters;
}

TEST(ResultListModel, GroupShadesFollowTheIdsThroughRemovalAndSort) {
    TResultListModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.SetRows({DupRow("a1", 5), DupRow("a2", 5), DupRow("b1", 5), DupRow("b2", 5), DupRow("c1", 7),
               DupRow("c2", 7)});
    EXPECT_EQ(ShadeLetters(m), "------");  // no ids yet
    // One id per row in row order, given after SetRows().
    m.SetGroups({0, 0, 1, 1, 2, 2});
    EXPECT_EQ(ShadeLetters(m), "ggwwgg");
    EXPECT_EQ(m.data(m.index(0, 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(192, 220, 192));

    // The middle group gone: the two groups left beside each other keep two shades.
    EXPECT_EQ(m.RemoveRowsIf([&](int row) { return m.Row(row).Name[0] == 'b'; }), 2);
    EXPECT_EQ(m.Groups(), (std::vector<std::uint32_t>{0, 0, 2, 2}));
    EXPECT_EQ(ShadeLetters(m), "ggww");

    // Sorted, the ids go with their rows.
    m.Sort(TResultListModel::ColName, true);
    EXPECT_EQ(Names(m), (QStringList{"c2", "c1", "a2", "a1"}));
    EXPECT_EQ(m.Groups(), (std::vector<std::uint32_t>{2, 2, 0, 0}));
    // Group 2 was white before the sort and is green now that it leads; the shades are worked out
    // again from the new order.
    EXPECT_EQ(ShadeLetters(m), "ggww");

    // Ids for fewer rows than there are shade those rows only; new rows take no ids.
    m.SetGroups({4});
    EXPECT_EQ(ShadeLetters(m), "g---");
    m.SetRows({DupRow("x", 1)});
    EXPECT_TRUE(m.Groups().empty());
    EXPECT_EQ(ShadeLetters(m), "-");
}

TEST(ResultListModel, SortsEachColumnByItsRuleAndToggles) {
    TResultListModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.AppendRows({Row("b", "10.0 KB", "2024-01-02"), Row("a", "9.0 KB", "2024-01-03"),
                  Row("C", "1,000 Bytes", "2023-12-31 10:00:00")});
    // Appended separately, so the sorts below have to cover rows from both calls.
    m.AppendRows({Row("d", "Folder", "2024-01-01")});
    m.Sort(TResultListModel::ColSize, false);
    // "Folder" has no value and comes first, then 1000, 9216 and 10240 bytes.
    EXPECT_EQ(Names(m), (QStringList{"d", "C", "a", "b"}));
    m.Sort(TResultListModel::ColSize, true);
    // Descending is the full reverse, so the row without a value goes last.
    EXPECT_EQ(Names(m), (QStringList{"b", "a", "C", "d"}));
    m.Sort(TResultListModel::ColModified, false);
    EXPECT_EQ(Names(m), (QStringList{"C", "d", "b", "a"}));
    m.Sort(TResultListModel::ColName, false);
    // Case is ignored; by character code "C" would lead.
    EXPECT_EQ(Names(m), (QStringList{"a", "b", "C", "d"}));
}

TEST(ResultListModel, MissingMarksFollowRowsThroughSortAndRemoval) {
    TResultListModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // x and z carry the four blanks that mark a missing row. y stays unmarked although nothing
    // here creates "/d/y", so the marks come from the texts and not from the disk.
    m.SetRows({Row("x", "1 Bytes", "2024-01-02    "), Row("y", "2 Bytes", "2024-01-01"),
               Row("z", "3 Bytes", "2024-01-03    ")});
    // Collects the marks, which stay hidden until they are switched on.
    m.RefreshMissingMarks();
    EXPECT_FALSE(m.IsMarkedMissing(0));  // drawn only while marks are on
    m.SetMissingMarksOn(true);
    EXPECT_TRUE(m.IsMarkedMissing(0));
    EXPECT_FALSE(m.IsMarkedMissing(1));
    EXPECT_EQ(m.data(m.index(0, 0), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    EXPECT_TRUE(m.data(m.index(0, 0), Qt::FontRole).value<QFont>().strikeOut());
    m.Sort(TResultListModel::ColModified, false);
    // The dates put y first, so x moves from row 0 to row 1 and its mark has to move with it.
    EXPECT_EQ(Names(m), (QStringList{"y", "x", "z"}));
    EXPECT_FALSE(m.IsMarkedMissing(0));
    EXPECT_TRUE(m.IsMarkedMissing(1));
    // Removes by mark, x and z, which also shows that z kept its own through the sort.
    EXPECT_EQ(m.RemoveRowsIf([&](int row) { return m.IsMarkedMissing(row); }), 2);
    EXPECT_EQ(Names(m), QStringList{"y"});
}

}  // namespace
}  // namespace corvid
