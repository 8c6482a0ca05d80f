/*
 * Checks the widths that TResultColumns gives the columns of a QTreeView, using real widgets that
 * are shown and measured. A test puts rows into the fixture's model, builds a view over it with
 * one of two builders, and compares column widths with what the view's own font needs for a text,
 * so hardly a pixel count depends on the font in use. Rows may be set before the view exists or
 * appended afterwards, and both ways are covered. User-set widths travel through QSettings, which
 * the fixture points at a temporary folder. One plain test covers the shortening of times.
 */
#include "ui/common/result_columns.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>

#include "results/result_list_model.h"
#include "results/row_texts.h"
#include "tests/support/settings_folder.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

// The model is shared by the views a test makes, while the views are locals of the tests and so
// are destroyed before it. The tree is declared first, so its folder goes last.
class ResultColumnsTest : public testing::Test {
  protected:
    // Stored column widths would otherwise carry over from one test to the next, or come from the
    // settings of whoever runs them. The redirection has to happen before a TResultColumns is
    // made.
    ResultColumnsTest() { test::UseSettingsFolder(tree.Dir("config")); }
    static TResultRow Row(const QString& name, const QString& folder, const QString& size,
                          const QString& type) {
        // The modified time is the same for all rows, since no test here varies it; the four texts
        // go in as folder, size, modified, type.
        return MakeSavedRow(name, {folder, size, QStringLiteral("2024-03-10 14:22:05"), type}, 0);
    }
    // Sizes and shows the view before attaching the columns, so that they meet a viewport that has
    // been laid out. The model is used as it stands: a test that wants its rows measured from the
    // start sets them before this call.
    std::unique_ptr<QTreeView> MakeView(int width) {
        auto view = std::make_unique<QTreeView>();
        view->setModel(&model);
        view->resize(width, 300);
        view->show();
        // Size and Modified get sample texts, which hold their width even with no rows. Type has
        // no sample but a cap of 0.16 of the list, so 800 pixels allow it 128. The last two
        // arguments are the columns that share the remaining room. "TestList" becomes part of the
        // settings key, as in ResultColumns/TestList/Name.
        columns = new TResultColumns(
            view.get(), QStringLiteral("TestList"),
            {{.Column = TResultListModel::ColSize, .Samples = {QStringLiteral("1,023 Bytes")}},
             {.Column = TResultListModel::ColModified, .Samples = {WidestModifiedText()}},
             {.Column = TResultListModel::ColType, .MaxShare = 0.16}},
            TResultListModel::ColName, TResultListModel::ColLocation);
        return view;
    }
    // A list set up as the Find Files page's: sortable headings, icons, the same samples.
    std::unique_ptr<QTreeView> MakeFindFilesView(int width) {
        // An icon takes room from the name's text, so a width that is enough without icons may cut
        // the name here. ShownWhole allows for that through the decoration role.
        model.SetIconProvider(
            [](const TResultRow&) { return QApplication::style()->standardIcon(QStyle::SP_FileIcon); });
        auto view = std::make_unique<QTreeView>();
        view->setModel(&model);
        // Without root decoration the first column has no indent for branch marks, which leaves
        // that room to the text.
        view->setRootIsDecorated(false);
        view->header()->setSectionsClickable(true);
        view->header()->setSortIndicatorShown(false);
        view->resize(width, 300);
        view->show();
        // The second size sample is 1023 shifted left by 30, that is 1,098,437,885,952 bytes. It
        // must be computed as a 64-bit value, because a 32-bit int would overflow. "Deleted" and
        // "Directory" are sampled so that words standing in place of a size or type fit as well.
        columns = new TResultColumns(view.get(), QStringLiteral("TestList"),
                                     {{.Column = TResultListModel::ColSize,
                                       .Samples = {FileSizeText(1023), FileSizeText(std::int64_t{1023} << 30),
                                                   QStringLiteral("Deleted")}},
                                      {.Column = TResultListModel::ColModified,
                                       .Samples = {WidestModifiedText()},
                                       .ToTheMinute = true},
                                      {.Column = TResultListModel::ColType,
                                       .Samples = {QStringLiteral("Directory")},
                                       .MaxShare = 0.16}},
                                     TResultListModel::ColName, TResultListModel::ColLocation);
        return view;
    }
    // Whether a cell's text is drawn whole (not elided), measured as the view's style lays the cell out.
    static bool ShownWhole(const QTreeView& view, const QModelIndex& index) {
        // The option is filled by hand the way an item delegate fills it, because the style works
        // out the text rectangle from its features, icon size and font.
        QStyleOptionViewItem option;
        option.initFrom(&view);
        option.rect = view.visualRect(index);
        option.features |= QStyleOptionViewItem::HasDisplay;
        option.text = index.data().toString();
        // The model hands out the time with its seconds although the list shows it to the minute.
        // Measuring the full text would call a cell cut that is drawn whole.
        if (index.column() == TResultListModel::ColModified) option.text = TimeToTheMinute(option.text);
        if (!index.data(Qt::DecorationRole).isNull()) {
            option.features |= QStyleOptionViewItem::HasDecoration;
            // A view whose icon size was not set reports an invalid one; the style's small icon
            // size then applies.
            option.decorationSize = view.iconSize().isValid()
                                        ? view.iconSize()
                                        : QSize(view.style()->pixelMetric(QStyle::PM_SmallIconSize),
                                                view.style()->pixelMetric(QStyle::PM_SmallIconSize));
            option.icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
        }
        const QRect text = view.style()->subElementRect(QStyle::SE_ItemViewItemText, &option, &view);
        // Item text is drawn with this margin on both sides. With a focus frame margin of 2 it is
        // 3, so a text 100 pixels wide needs a rectangle of at least 106.
        const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
        return view.fontMetrics().horizontalAdvance(option.text) <= text.width() - 2 * margin;
    }
    // The width a cell's text needs, as the view draws it (without the columns' own spare pixels).
    static int TextWidth(const QTreeView& view, const QString& text) {
        return view.fontMetrics().horizontalAdvance(text);
    }
    // A sum equal to the viewport's width means there is neither a gap at the right nor a need to
    // scroll sideways.
    static int SumOfWidths(const QTreeView& view) {
        int sum = 0;
        for (int c = 0; c < view.header()->count(); ++c) sum += view.columnWidth(c);
        return sum;
    }

    test::TempTree tree;
    TResultListModel model;
    // Points to the columns of the view made last. Both builders overwrite it, so a test with
    // several views reaches just the newest through it.
    TResultColumns* columns = nullptr;
};

TEST_F(ResultColumnsTest, TextColumnsShowTheirTextsAndNameAndLocationShareTheRest) {
    const QString longName = QStringLiteral("samesize-annual-summary-final-version-approved-by-board.txt");
    const QString longFolder =
        QStringLiteral("/data/projects/2024 quarterly reports/finance department/archive/");
    // The second row is as short as can be: the widths have to follow the longest text in a
    // column, not the last one.
    model.SetRows(
        {Row(longName, longFolder, QStringLiteral("146.5 KB"), QStringLiteral("plain text document")),
         Row(QStringLiteral("a"), QStringLiteral("/"), QStringLiteral("1 Bytes"),
             QStringLiteral("JPEG image"))});
    for (int width : {560, 800, 1600}) {
        SCOPED_TRACE(width);
        auto view = MakeView(width);
        const int available = view->viewport()->width();
        EXPECT_EQ(SumOfWidths(*view), available);  // no sideways scrolling
        EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
        // Size and Modified are never cut, neither their samples nor their rows.
        EXPECT_GE(view->columnWidth(TResultListModel::ColSize),
                  TextWidth(*view, QStringLiteral("1,023 Bytes")));
        EXPECT_GE(view->columnWidth(TResultListModel::ColModified), TextWidth(*view, WidestModifiedText()));
        // Type is whole where there is room, a sixth of the list at most where there is not.
        const int type = view->columnWidth(TResultListModel::ColType);
        // The cap is worked out in whole pixels: 800 available gives 128. The floor of 80 takes
        // over once less than 500 is available, where 16 percent would come to less.
        if (width >= 1600)
            EXPECT_GE(type, TextWidth(*view, QStringLiteral("plain text document")));
        else
            EXPECT_LE(type, std::max(available * 16 / 100, 80));
        // Name and Location split what is left; with room for both, both are whole.
        const int name = view->columnWidth(TResultListModel::ColName);
        const int location = view->columnWidth(TResultListModel::ColLocation);
        // Five wide letters stand for the least width at which a stretching column is still of
        // use.
        EXPECT_GE(name, TextWidth(*view, QStringLiteral("MMMMM")));
        EXPECT_GE(location, TextWidth(*view, QStringLiteral("MMMMM")));
        if (width >= 1600) {
            EXPECT_GE(name, TextWidth(*view, longName));
            EXPECT_GE(location, TextWidth(*view, longFolder));
        }
    }
}

// The first text loses ":23" and the other four come back unchanged. The last one is there to
// catch a rule that is too simple: it has colons and is 17 characters long, so cutting at the last
// colon or after 16 characters would damage it.
TEST(TimeToTheMinuteTest, OnlyADateAndTimeLosesItsSeconds) {
    const struct {
        const char* Text;
        const char* Shown;
    } cases[] = {{.Text = "2026-12-15 23:27:23", .Shown = "2026-12-15 23:27"},
                 {.Text = "2026-12-15", .Shown = "2026-12-15"},
                 {.Text = "Deleted", .Shown = "Deleted"},
                 {.Text = "", .Shown = ""},
                 {.Text = "12:34:56 and more", .Shown = "12:34:56 and more"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(TimeToTheMinute(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Shown));
    }
}

TEST_F(ResultColumnsTest, ATypicalNameIsWholeBeforeTheLocationIsShortened) {
    const QString name = QStringLiteral("holiday-photo-0042.jpg");
    const QString folder =
        QStringLiteral("/home/user/Pictures/2026 summer holiday in the mountains/day three/");
    model.SetRows({Row(name, folder, QStringLiteral("4.8 MB"), QStringLiteral("JPEG image"))});
    // The list of the smallest usable window, next to the request panels.
    auto view = MakeView(500);
    // At this width the name and the folder cannot both be whole. The name wins, and Location
    // gives way, though not below its five wide letters.
    EXPECT_GE(view->columnWidth(TResultListModel::ColName), TextWidth(*view, name));
    EXPECT_LT(view->columnWidth(TResultListModel::ColLocation), TextWidth(*view, folder));
    EXPECT_GE(view->columnWidth(TResultListModel::ColLocation), TextWidth(*view, QStringLiteral("MMMMM")));
    EXPECT_EQ(SumOfWidths(*view), view->viewport()->width());
}

TEST_F(ResultColumnsTest, ATypicalNameIsWholeInTheSmallestWindows) {
    const QString folder =
        QStringLiteral("/home/user/Pictures/2026 summer holiday in the mountains/day three/");
    // All rows are in place before the views are built, so the long fourth name is measured
    // together with the three typical ones and could pull the widths its way.
    model.SetRows({Row(QStringLiteral("holiday-photo-0042.jpg"), folder, QStringLiteral("149.8 KB"),
                       QStringLiteral("JPEG image")),
                   Row(QStringLiteral("holiday-photo-0043.jpg"), folder, QStringLiteral("16 Bytes"),
                       QStringLiteral("JPEG image")),
                   Row(QStringLiteral("holiday-photo-0044.jpg"), folder, QStringLiteral("3 Bytes"),
                       QStringLiteral("JPEG image")),
                   // One long name among them does not leave the typical ones cut.
                   Row(QStringLiteral("2026 summer holiday in the mountains"), folder,
                       QStringLiteral("0 Bytes"), QStringLiteral("Directory"))});
    // The Find Files list's width in windows of 788x500 and 800x550, beside the request panel.
    for (int width : {465, 477, 500}) {
        SCOPED_TRACE(width);
        auto view = MakeFindFilesView(width);
        // Row 3, the long name, is left out because it may be cut.
        for (int row = 0; row < 3; ++row) {
            SCOPED_TRACE(row);
            // Type and Location are not asked to be whole, since these two give up room in a
            // narrow list.
            for (int column : {int{TResultListModel::ColName}, int{TResultListModel::ColSize},
                               int{TResultListModel::ColModified}})
                EXPECT_TRUE(ShownWhole(*view, model.index(row, column))) << column;
        }
        // Location keeps its elision mark and the last letters of the folder.
        EXPECT_GE(view->columnWidth(TResultListModel::ColLocation),
                  TextWidth(*view, QStringLiteral("\u2026ee/")));
        EXPECT_EQ(SumOfWidths(*view), view->viewport()->width());
    }
}

TEST_F(ResultColumnsTest, FirstRowsOfASearchWidenTheColumnsAndResizingRelaysThem) {
    // The model is still empty, so these first widths come without any row and serve as the
    // baseline for growth.
    auto view = MakeView(1400);
    const int emptySize = view->columnWidth(TResultListModel::ColSize);
    const int emptyType = view->columnWidth(TResultListModel::ColType);
    // The size text is wider than the "1,023 Bytes" sample, so the column has to grow beyond its
    // sample when the row arrives.
    model.AppendRows({Row(QStringLiteral("x"), QStringLiteral("/"), QStringLiteral("1,023,999.9 GB"),
                          QStringLiteral("OpenDocument Spreadsheet Template"))});
    EXPECT_GT(view->columnWidth(TResultListModel::ColSize), emptySize);
    EXPECT_GE(view->columnWidth(TResultListModel::ColSize),
              TextWidth(*view, QStringLiteral("1,023,999.9 GB")));
    EXPECT_GT(view->columnWidth(TResultListModel::ColType), emptyType);
    // Rows past the measured ones do not move the columns.
    TResultRows many(TResultColumns::kMeasuredRows,
                     Row(QStringLiteral("y"), QStringLiteral("/"), QString(), QString()));
    // With the row above, the model now holds one row more than kMeasuredRows, so whatever is
    // appended next lies past the measured ones.
    model.AppendRows(std::move(many));
    // Taken after the filler rows and before the wide one, so that a change can come from the wide
    // row alone.
    const int size = view->columnWidth(TResultListModel::ColSize);
    model.AppendRows(
        {Row(QStringLiteral("z"), QStringLiteral("/"), QStringLiteral("999,999,999,999.9 GB"), QString())});
    EXPECT_EQ(view->columnWidth(TResultListModel::ColSize), size);

    // The sum is checked without running the event loop in between, so the columns must be laid
    // out again as part of the resize.
    view->resize(700, 300);
    EXPECT_EQ(SumOfWidths(*view), view->viewport()->width());
}

// Two blocks stand for two runs. The first view is destroyed at the end of its block, so the
// second can learn the widths from the settings alone.
TEST_F(ResultColumnsTest, AColumnTheUserSizedKeepsItsWidthInTheNextRun) {
    {
        auto view = MakeView(900);
        view->header()->resizeSection(TResultListModel::ColSize, 150);  // as a drag of its divider does
        view->header()->resizeSection(TResultListModel::ColName, 260);
        EXPECT_EQ(columns->UserWidth(TResultListModel::ColSize), 150);
        // The list grows by 200 pixels, and neither of the two sized columns may take part in
        // that.
        view->resize(1100, 300);
        EXPECT_EQ(view->columnWidth(TResultListModel::ColSize), 150);
        EXPECT_EQ(view->columnWidth(TResultListModel::ColName), 260);
        EXPECT_EQ(SumOfWidths(*view), view->viewport()->width());  // Location took the rest
    }
    {
        auto view = MakeView(900);
        // These widths are there as soon as the view is built, with no resizing by the test.
        EXPECT_EQ(view->columnWidth(TResultListModel::ColSize), 150);
        EXPECT_EQ(view->columnWidth(TResultListModel::ColName), 260);
        // A double-click on the divider gives the column back to the automatic sizing.
        emit view->header()->sectionHandleDoubleClicked(TResultListModel::ColSize);
        // Zero means that the user has set no width for the column.
        EXPECT_EQ(columns->UserWidth(TResultListModel::ColSize), 0);
        EXPECT_EQ(SumOfWidths(*view), view->viewport()->width());
    }
    // Opened with the same organisation and application names as the code under test, since
    // QSettings finds its file by them. Giving Size back removes its key instead of storing a
    // zero, and leaves the width of Name alone.
    QSettings settings(QStringLiteral("Tarnwick"), QStringLiteral("rookery"));
    EXPECT_FALSE(settings.contains(QStringLiteral("ResultColumns/TestList/Size")));
    EXPECT_EQ(settings.value(QStringLiteral("ResultColumns/TestList/Name")).toInt(), 260);
}

}  // namespace
}  // namespace corvid
