#include "results/result_list_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include "results/sort_keys.h"

namespace corvid {
namespace {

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

TEST(SortKeys, SizeAndModifiedTextsStandForValues) {
    EXPECT_EQ(SizeTextValue(QStringLiteral("1,023 Bytes")), 1023.0);
    EXPECT_EQ(SizeTextValue(QStringLiteral("1.5 KB")), 1536.0);
    EXPECT_EQ(SizeTextValue(QStringLiteral("1.024,0 KB")), 1024.0 * 1024);  // a German list
    EXPECT_EQ(SizeTextValue(QStringLiteral("2,0 GB")), 2.0 * 1073741824);
    EXPECT_FALSE(SizeTextValue(QStringLiteral("Folder")));
    EXPECT_FALSE(SizeTextValue(QStringLiteral("Deleted")));
    auto size = [](const char* text) { return TSortKey{SizeTextValue(QString::fromUtf8(text)), text}; };
    auto modified = [](const char* text) {
        return TSortKey{ModifiedTextNumber(QString::fromUtf8(text)), text};
    };
    EXPECT_LT(CompareSortKeys(size("9.0 KB"), size("10.0 KB")), 0);
    EXPECT_LT(CompareSortKeys(size("1,023 Bytes"), size("1.0 KB")), 0);
    EXPECT_LT(CompareSortKeys(size("Folder"), size("1 Bytes")), 0);  // no value: first
    EXPECT_LT(CompareSortKeys(modified("2024-03-09 23:59:59"), modified("2024-03-10")), 0);
    EXPECT_EQ(ModifiedTextValue(QStringLiteral("2024-03-10 08:00:00    ")),
              QDateTime(QDate(2024, 3, 10), QTime(8, 0)));
    EXPECT_LT(CompareText(QStringLiteral("apple"), QStringLiteral("Banana")), 0);  // ASCII case folded
}

TEST(ResultListModel, SortsEachColumnByItsRuleAndToggles) {
    TResultListModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.AppendRows({Row("b", "10.0 KB", "2024-01-02"), Row("a", "9.0 KB", "2024-01-03"),
                  Row("C", "1,000 Bytes", "2023-12-31 10:00:00")});
    m.AppendRows({Row("d", "Folder", "2024-01-01")});
    m.Sort(TResultListModel::ColSize, false);
    EXPECT_EQ(Names(m), (QStringList{"d", "C", "a", "b"}));
    m.Sort(TResultListModel::ColSize, true);
    EXPECT_EQ(Names(m), (QStringList{"b", "a", "C", "d"}));
    m.Sort(TResultListModel::ColModified, false);
    EXPECT_EQ(Names(m), (QStringList{"C", "d", "b", "a"}));
    m.Sort(TResultListModel::ColName, false);
    EXPECT_EQ(Names(m), (QStringList{"a", "b", "C", "d"}));
}

TEST(ResultListModel, MissingMarksFollowRowsThroughSortAndRemoval) {
    TResultListModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.SetRows({Row("x", "1 Bytes", "2024-01-02    "), Row("y", "2 Bytes", "2024-01-01"),
               Row("z", "3 Bytes", "2024-01-03    ")});
    m.RefreshMissingMarks();
    EXPECT_FALSE(m.IsMarkedMissing(0));  // drawn only while marks are on
    m.SetMissingMarksOn(true);
    EXPECT_TRUE(m.IsMarkedMissing(0));
    EXPECT_FALSE(m.IsMarkedMissing(1));
    EXPECT_EQ(m.data(m.index(0, 0), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    EXPECT_TRUE(m.data(m.index(0, 0), Qt::FontRole).value<QFont>().strikeOut());
    m.Sort(TResultListModel::ColModified, false);
    EXPECT_EQ(Names(m), (QStringList{"y", "x", "z"}));
    EXPECT_FALSE(m.IsMarkedMissing(0));
    EXPECT_TRUE(m.IsMarkedMissing(1));
    EXPECT_EQ(m.RemoveRowsIf([&](int row) { return m.IsMarkedMissing(row); }), 2);
    EXPECT_EQ(Names(m), QStringList{"y"});
}

}  // namespace
}  // namespace corvid
