#include "ui/file_pages/find_duplicates_page.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include "duplicates/dup_run.h"
#include "results/file_operations.h"
#include "results/result_list_model.h"
#include "shell/search_history.h"
#include "tests/duplicates/crc_reference.h"
#include "tests/support/fake_file_operations.h"
#include "tests/support/qt_printers.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/settings_folder.h"
#include "tests/support/temp_tree.h"
#include "ui/common/object_names.h"
#include "ui/file_pages/request_panels.h"

namespace corvid {
namespace {

// Reads like the program, but presses " Cancel" once it has read `cancelAfter` files.
class CancellingReader : public TChecksumReader {
  public:
    std::optional<TFileChecksum> Read(const TReadRequest& file, const TReadProgress& progress) override {
        auto result = FileCrc32(file.Path, progress);
        if (++reads == cancelAfter && page) page->Run().CancelComparison();
        return result;
    }
    int reads = 0;
    int cancelAfter = -1;
    TFindDuplicatesPage* page = nullptr;
};

class DuplicatesPageTest : public testing::Test {
  protected:
    DuplicatesPageTest() {
        test::UseSettingsFolder(tree.Dir("config"));
        reader = std::make_shared<CancellingReader>();
        page = std::make_unique<TFindDuplicatesPage>(dialogs, files, history, reader);
        reader->page = page.get();
        page->show();
    }
    void Search() {
        page->SetLocation(QString::fromStdString(tree.Path("data")));
        QSignalSpy finished(&page->Run(), &TDupRun::searchFinished);
        page->FindClicked();
        ASSERT_TRUE(finished.wait(10000));
    }
    // The shades as letters, g for the money-green background, w for white.
    std::string Shades() {
        std::string shades;
        for (TGroupShade shade : page->Model().Shades()) shades += shade == TGroupShade::Green ? 'g' : 'w';
        return shades;
    }
    QStringList Names() {
        QStringList n;
        for (const TResultRow& r : page->Model().Rows()) n << r.Caption();
        return n;
    }

    test::TempTree tree;
    test::RecordingDialogs dialogs;
    test::FakeFileOperations files;
    TSearchHistory history;
    std::shared_ptr<CancellingReader> reader;
    std::unique_ptr<TFindDuplicatesPage> page;
};

TEST_F(DuplicatesPageTest, GroupsAreShadedAndCounted) {
    tree.File("data/a.txt", "0123456789");
    tree.File("data/sub/b.txt", "0123456789");
    tree.File("data/c.txt", "abcdefghij");  // same size, other content
    tree.File("data/e1");
    tree.File("data/sub/e2");
    tree.File("data/.hidden/d.txt", "0123456789");  // hidden folders are searched on this page
    Search();
    ASSERT_EQ(page->Model().rowCount(), 5) << Names();
    EXPECT_EQ(page->ResultLine(), "Found 5 Identical Files");
    // The empty files' group comes first (Crc "0"), then the three copies.
    EXPECT_EQ(CellText(page->Model().Row(0), kDupBytes), "0");
    EXPECT_EQ(page->Model().Groups(), (std::vector<std::uint32_t>{0, 0, 1, 1, 1}));
    EXPECT_EQ(Shades(), "ggwww");
    EXPECT_EQ(page->Model().data(page->Model().index(0, 0), Qt::BackgroundRole).value<QBrush>().color(),
              QColor(192, 220, 192));
    EXPECT_FALSE(Names().contains("c.txt"));

    // "Remove Zero Size Files" shows for a first group of empty files and removes it.
    QPushButton* removeZeroSize = page->findChild<QPushButton*>(QLatin1String(names::kRemoveZeroSize));
    ASSERT_TRUE(removeZeroSize->isVisible());
    removeZeroSize->click();
    EXPECT_EQ(page->Model().rowCount(), 3);
    EXPECT_EQ(page->ResultLine(), "3 Identical Files Left After Removing Zero Size Files");
    EXPECT_EQ(Shades(), "ggg");
}

// Two groups of one size whose CRC-32 is the same (the 128-bit hash keeps them apart) keep their
// two shades after a file of the first is deleted: the shades follow the groups, not the texts.
TEST_F(DuplicatesPageTest, ForgedCrcCollisionKeepsTwoShadesAfterADelete) {
    const std::string ten = "0123456789";
    const std::string forged = *test::ForgeCrc32("abcdefghij", test::ReferenceCrc32(ten));
    tree.File("data/a", ten);
    tree.File("data/b", ten);
    tree.File("data/c", forged);
    tree.File("data/d", forged);
    Search();
    ASSERT_EQ(page->Model().rowCount(), 4) << Names();
    EXPECT_EQ(Shades(), "ggww");

    // "Move to Trash" on the first row, from the list's menu.
    QTreeView* list = page->ResultList();
    list->selectionModel()->select(page->Model().index(0, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    emit list->customContextMenuRequested(QPoint(4, 4));
    QAction* trash = nullptr;
    for (QAction* action : page->ListMenu()->actions())
        if (action->text() == "Move to Trash") trash = action;
    ASSERT_NE(trash, nullptr);
    dialogs.answers = {true};
    trash->trigger();
    page->ListMenu()->close();
    ASSERT_EQ(page->Model().rowCount(), 3);
    EXPECT_EQ(Shades(), "gww");
}

TEST_F(DuplicatesPageTest, DontShowZeroSizeFiles) {
    tree.File("data/e1");
    tree.File("data/e2");
    tree.File("data/x", "xy");
    tree.File("data/y", "xy");
    page->SetHideZeroSize(true);
    Search();
    EXPECT_EQ(page->Model().rowCount(), 2);
    EXPECT_FALSE(page->findChild<QPushButton*>(QLatin1String(names::kRemoveZeroSize))->isVisible());
}

TEST_F(DuplicatesPageTest, CancelWhileComparingKeepsWhatWasRead) {
    for (const char* name : {"data/1", "data/2", "data/3", "data/4"}) tree.File(name, "same bytes");
    reader->cancelAfter = 2;
    Search();
    EXPECT_EQ(page->ResultLine(), "Cancelled by User, so far  Found 2 Identical Files");
    EXPECT_EQ(page->Model().rowCount(), 2);
}

TEST_F(DuplicatesPageTest, SavedListRoundTripMarksMissingRows) {
    tree.File("data/a", "same");
    tree.File("data/b", "same");
    Search();
    ASSERT_EQ(page->Model().rowCount(), 2);
    const QString list = QString::fromStdString(tree.Path("result.cvqq"));
    dialogs.paths = {list};
    emit page->findChild<QLabel*>(QLatin1String(names::kFindDuplicates.SaveLinks[0]))
        ->linkActivated(QStringLiteral("#"));
    ASSERT_TRUE(QFile::exists(list));
    QFile::remove(QString::fromStdString(tree.Path("data/b")));
    dialogs.paths = {list};
    emit page->findChild<QLabel*>(QLatin1String(names::kFindDuplicates.PreviousSearches))
        ->linkActivated(QStringLiteral("#"));
    ASSERT_EQ(page->Model().rowCount(), 2);
    int missing = 0;
    for (int row = 0; row < 2; ++row) missing += page->Model().IsMarkedMissing(row);
    EXPECT_EQ(missing, 1);
}

// A reopened list keeps no ids: its groups are read from the Crc and Bytes values when it is loaded,
// and its empty files are known by their Bytes value.
TEST_F(DuplicatesPageTest, AReopenedListIsShadedByTheGroupsItsValuesGive) {
    tree.File("data/e1");
    tree.File("data/e2");
    tree.File("data/a", "0123456789");
    tree.File("data/b", "0123456789");
    tree.File("data/x", "abcdefghi");
    tree.File("data/y", "abcdefghi");
    Search();
    ASSERT_EQ(Shades(), "ggwwgg");
    const QString list = QString::fromStdString(tree.Path("result.cvqq"));
    dialogs.paths = {list};
    emit page->findChild<QLabel*>(QLatin1String(names::kFindDuplicates.SaveLinks[0]))
        ->linkActivated(QStringLiteral("#"));
    ASSERT_TRUE(QFile::exists(list));

    ASSERT_TRUE(page->OpenSavedList(list, false));  // as from the command line
    EXPECT_EQ(page->Model().Groups(), (std::vector<std::uint32_t>{0, 0, 1, 1, 2, 2}));
    EXPECT_EQ(Shades(), "ggwwgg");
    QPushButton* removeZeroSize = page->findChild<QPushButton*>(QLatin1String(names::kRemoveZeroSize));
    ASSERT_TRUE(removeZeroSize->isVisible());
    removeZeroSize->click();
    EXPECT_EQ(page->Model().rowCount(), 4);
    EXPECT_EQ(Shades(), "ggww");
}

TEST_F(DuplicatesPageTest, StopWhileCollectingStillRunsTheDetection) {
    for (int i = 0; i < 50; ++i) tree.File("data/d" + std::to_string(i) + "/same", "same");
    page->SetLocation(QString::fromStdString(tree.Path("data")));
    QSignalSpy finished(&page->Run(), &TDupRun::searchFinished);
    QSignalSpy status(page.get(), &TFindDuplicatesPage::statusText);
    page->FindClicked();
    EXPECT_EQ(page->SearchButton()->text(), "Stop");
    page->FindClicked();  // Stop
    ASSERT_TRUE(finished.wait(10000));
    bool cancelledShown = false;
    for (const QList<QVariant>& args : status)
        cancelledShown |= args[0].toString().startsWith("Search cancelled - ");
    EXPECT_TRUE(cancelledShown);
    EXPECT_TRUE(page->ResultLine().startsWith("Found ")) << page->ResultLine();
    EXPECT_EQ(page->SearchButton()->text(), "Find");
}

TEST_F(DuplicatesPageTest, EmptyLocationListFindsNothing) {
    page->findChild<QWidget*>(QLatin1String(names::kFindDuplicates.Name.Locations.LocationList))->setFocus();
    // On the indicator: a radio button takes clicks only on its indicator and caption.
    QTest::mouseClick(
        page->findChild<QWidget*>(QLatin1String(names::kFindDuplicates.Name.Locations.LocationList)),
        Qt::LeftButton, {}, QPoint(8, 8));
    QSignalSpy finished(&page->Run(), &TDupRun::searchFinished);
    page->FindClicked();
    EXPECT_EQ(dialogs.Messages().last(), "Please Add at Least One Directory in Locations to be Searched.");
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(page->ResultLine(), "Found 0 Identical Files");
}

}  // namespace
}  // namespace corvid
