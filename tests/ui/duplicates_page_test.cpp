#include "ui/file_pages/find_duplicates_page.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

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
    // Trashes `row` from the list's menu, as a user does.
    void TrashRow(int row) {
        QTreeView* list = page->ResultList();
        list->selectionModel()->select(page->Model().index(row, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        emit list->customContextMenuRequested(QPoint(4, 4));
        QAction* trash = nullptr;
        for (QAction* action : page->ListMenu()->actions())
            if (action->text() == "Move to Trash") trash = action;
        ASSERT_NE(trash, nullptr);
        dialogs.answers = {true};
        trash->trigger();
        page->ListMenu()->close();
    }
    // The rows the list view shows selected.
    std::vector<int> SelectedRows() {
        std::vector<int> rows;
        for (const QModelIndex& index : page->ResultList()->selectionModel()->selectedRows())
            rows.push_back(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    std::vector<int> KeptRows() {
        std::vector<int> rows;
        for (int row = 0; row < page->Model().rowCount(); ++row)
            if (page->ListState().IsKept(static_cast<std::size_t>(row))) rows.push_back(row);
        return rows;
    }
    int RowOf(const QString& name) { return static_cast<int>(Names().indexOf(name)); }
    void Act(TDupAction action) {
        QSignalSpy finished(page.get(), &TFindDuplicatesPage::actionFinished);
        page->ActOnSelection(action);
        ASSERT_TRUE(finished.wait(10000));
    }
    QStringList Names() {
        QStringList n;
        for (const TResultRow& r : page->Model().Rows()) n << r.Caption();
        return n;
    }
    // The names in order, where the walk's order within a group does not matter.
    QStringList SortedNames() {
        QStringList n = Names();
        n.sort();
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
    tree.File("data/a2", ten);  // three in each: a group is still one after a delete
    tree.File("data/b", ten);
    tree.File("data/c", forged);
    tree.File("data/c2", forged);
    tree.File("data/d", forged);
    Search();
    ASSERT_EQ(page->Model().rowCount(), 6) << Names();
    EXPECT_EQ(Shades(), "gggwww");

    TrashRow(0);  // "Move to Trash" from the list's menu
    ASSERT_EQ(page->Model().rowCount(), 5);
    EXPECT_EQ(Shades(), "ggwww");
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

// The list stays true as files leave it: a trashed twin takes its group with it (a file alone is no
// duplicate), and the count and the bytes to free follow.
TEST_F(DuplicatesPageTest, ATrashedTwinTakesItsGroupOutOfTheList) {
    tree.File("data/a", "twin");
    tree.File("data/b", "twin");
    tree.File("data/x", "triple");
    tree.File("data/y", "triple");
    tree.File("data/z", "triple");
    Search();
    ASSERT_EQ(page->Model().rowCount(), 5) << Names();
    EXPECT_EQ(page->ReclaimLine(), "2 groups · 3 duplicate files · 16 bytes can be freed (16 bytes)");

    TrashRow(RowOf("a"));
    EXPECT_EQ(SortedNames(), (QStringList{"x", "y", "z"}));
    EXPECT_EQ(page->ResultLine(), "Found 3 Identical Files");
    EXPECT_EQ(page->ReclaimLine(), "1 group · 2 duplicate files · 12 bytes can be freed (12 bytes)");

    TrashRow(RowOf("y"));
    EXPECT_EQ(SortedNames(), (QStringList{"x", "z"}));
    EXPECT_EQ(page->ResultLine(), "Found 2 Identical Files");
}

TEST_F(DuplicatesPageTest, ZeroSizeFilesFollowTheHeadingBoxAtOnce) {
    tree.File("data/e1");
    tree.File("data/e2");
    tree.File("data/a", "same");
    tree.File("data/b", "same");
    Search();
    ASSERT_EQ(page->Model().rowCount(), 4);
    QPushButton* removeZeroSize = page->findChild<QPushButton*>(QLatin1String(names::kRemoveZeroSize));
    EXPECT_TRUE(removeZeroSize->isVisible());
    EXPECT_EQ(removeZeroSize->text(), "Remove Zero Size Files from the List");

    page->SetHideZeroSize(true);  // on the list shown, without a new search
    EXPECT_EQ(SortedNames(), (QStringList{"a", "b"}));
    EXPECT_FALSE(removeZeroSize->isVisible());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(tree.Path("data/e1"))));  // only the list changed

    // A list without empty files offers no removal of them, wherever it was opened from.
    page->SetHideZeroSize(false);
    const QString list = QString::fromStdString(tree.Path("result.cvqq"));
    dialogs.paths = {list};
    emit page->findChild<QLabel*>(QLatin1String(names::kFindDuplicates.SaveLinks[0]))
        ->linkActivated(QStringLiteral("#"));
    ASSERT_TRUE(page->OpenSavedList(list, false));
    EXPECT_EQ(page->Model().rowCount(), 2);
    EXPECT_FALSE(removeZeroSize->isVisible());
}

// Each rule selects all but one file of every group, marks the one it keeps, and never a whole group.
TEST_F(DuplicatesPageTest, KeepRulesSelectAllButOneAndMarkTheKeptFile) {
    tree.File("data/in/p", "0123456789", 3000);
    tree.File("data/long-folder-name/q", "0123456789", 1000);
    tree.File("data/r", "0123456789", 2000);
    Search();
    ASSERT_EQ(page->Model().rowCount(), 3) << Names();
    const struct {
        const char* name;
        TKeepRule rule;
        QString folder;  // answered to the folder rules' chooser
        const char* kept;
    } cases[] = {
        {.name = "newest", .rule = TKeepRule::Newest, .kept = "p"},
        {.name = "oldest", .rule = TKeepRule::Oldest, .kept = "q"},
        {.name = "shortest path", .rule = TKeepRule::ShortestPath, .kept = "r"},
        {.name = "longest path", .rule = TKeepRule::LongestPath, .kept = "q"},
        {.name = "first in a folder",
         .rule = TKeepRule::FirstIn,
         .folder = QString::fromStdString(tree.Path("data/in")),
         .kept = "p"},
        {.name = "first not in a folder",
         .rule = TKeepRule::NotIn,
         .folder = QString::fromStdString(tree.Path("data/in")),
         .kept = Names().indexOf("q") < Names().indexOf("r") ? "q" : "r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.paths = {c.folder};
        page->SelectAllBut(c.rule);
        const int kept = RowOf(QLatin1String(c.kept));
        EXPECT_EQ(KeptRows(), (std::vector<int>{kept}));
        std::vector<int> others;
        for (int row = 0; row < 3; ++row)
            if (row != kept) others.push_back(row);
        EXPECT_EQ(SelectedRows(), others);
    }
    EXPECT_NE(page->findChild<QLabel*>(QStringLiteral("ReclaimLine")), nullptr);

    page->InvertSelection();
    EXPECT_EQ(SelectedRows().size(), 1u);
    page->ClearSelection();
    EXPECT_TRUE(SelectedRows().empty());
    EXPECT_TRUE(KeptRows().empty());

    // A folder rule whose chooser is cancelled changes nothing.
    page->SelectAllBut(TKeepRule::Newest);
    const std::vector<int> before = SelectedRows();
    dialogs.paths = {QString()};
    page->SelectAllBut(TKeepRule::FirstIn);
    EXPECT_EQ(SelectedRows(), before);
}

TEST_F(DuplicatesPageTest, DeleteAsksWithTheBytesThenTheListFollowsTheDisk) {
    tree.File("data/a", "0123456789");
    tree.File("data/bb", "0123456789");
    tree.File("data/ccc", "0123456789");
    tree.File("data/x", "abcde");
    tree.File("data/yy", "abcde");
    Search();
    ASSERT_EQ(page->Model().rowCount(), 5) << Names();
    page->SelectAllBut(TKeepRule::ShortestPath);

    dialogs.answers = {false};  // the first time: No
    page->ActOnSelection(TDupAction::Delete);
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.shown.back().Text,
              "Delete the 3 selected files permanently? 25 bytes (25 bytes) will be gone for good; this "
              "cannot be undone.");
    EXPECT_EQ(page->Model().rowCount(), 5);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(tree.Path("data/bb"))));

    dialogs.answers = {true};
    Act(TDupAction::Delete);
    for (const char* gone : {"data/bb", "data/ccc", "data/yy"})
        EXPECT_FALSE(QFile::exists(QString::fromStdString(tree.Path(gone)))) << gone;
    for (const char* kept : {"data/a", "data/x"})
        EXPECT_TRUE(QFile::exists(QString::fromStdString(tree.Path(kept)))) << kept;
    // Each kept file is alone now: no group is left.
    EXPECT_EQ(page->Model().rowCount(), 0);
    EXPECT_EQ(page->ResultLine(), "Found 0 Identical Files");
    ASSERT_FALSE(dialogs.Messages().isEmpty());
    EXPECT_TRUE(dialogs.Messages().back().startsWith("3 files deleted · 25 bytes freed (25 bytes)"))
        << dialogs.Messages().back().toStdString();
}

// A file written after the search is skipped and named in the report; the others are linked, leave
// the list, and the file skipped keeps its group with the kept file.
TEST_F(DuplicatesPageTest, HardLinksReplaceTheCopiesAndAChangedFileIsReported) {
    tree.File("data/a", "0123456789", 1000);
    tree.File("data/bb", "0123456789", 1000);
    tree.File("data/cc", "0123456789", 1000);
    Search();
    ASSERT_EQ(SortedNames(), (QStringList{"a", "bb", "cc"}));
    page->SelectAllBut(TKeepRule::ShortestPath);  // "a" is kept
    tree.File("data/cc", "9876543210", 5000);     // the same size, other bytes, a new time

    dialogs.answers = {true};
    Act(TDupAction::HardLink);
    struct stat a {
    }, b{}, c{};
    ASSERT_EQ(::stat(tree.Path("data/a").c_str(), &a), 0);
    ASSERT_EQ(::stat(tree.Path("data/bb").c_str(), &b), 0);
    ASSERT_EQ(::stat(tree.Path("data/cc").c_str(), &c), 0);
    EXPECT_EQ(a.st_ino, b.st_ino);
    EXPECT_NE(a.st_ino, c.st_ino);
    EXPECT_EQ(SortedNames(), (QStringList{"a", "cc"}));
    // The file skipped stays selected, and the kept one marked, to act on again.
    EXPECT_EQ(SelectedRows(), (std::vector<int>{RowOf("cc")}));
    EXPECT_EQ(KeptRows(), (std::vector<int>{RowOf("a")}));
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.shown.back().Icon, TMessageIcon::Warning);
    const QString report = dialogs.Messages().back();
    EXPECT_TRUE(report.startsWith("1 file replaced by hard links, 1 skipped")) << report.toStdString();
    EXPECT_TRUE(report.contains(QString::fromStdString(tree.Path("data/cc")) + ": ")) << report.toStdString();
}

TEST_F(DuplicatesPageTest, AGroupSelectedWholeByHandAsksFirst) {
    tree.File("data/a", "same");
    tree.File("data/b", "same");
    Search();
    page->ResultList()->selectAll();
    dialogs.answers = {false};
    page->ActOnSelection(TDupAction::Trash);
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.shown.back().Text,
              "Every file of 1 group is selected. The first file of each such group will be kept. Go on?");
    EXPECT_EQ(page->Model().rowCount(), 2);
}

// Cancel stops between files: whatever was reached, every file is whole or gone, and the list shows
// exactly the files still there.
TEST_F(DuplicatesPageTest, CancelDuringAnActionLeavesTheListTrueToTheDisk) {
    for (int group = 0; group < 20; ++group)
        for (const char* copy : {"a", "b", "c"})
            tree.File("data/" + std::to_string(group) + copy, "content of group " + std::to_string(group));
    Search();
    ASSERT_EQ(page->Model().rowCount(), 60);
    page->SelectAllBut(TKeepRule::ShortestPath);
    dialogs.answers = {true};
    QSignalSpy finished(page.get(), &TFindDuplicatesPage::actionFinished);
    page->ActOnSelection(TDupAction::Delete);
    emit page->findChild<QLabel*>(QLatin1String(names::kCancelComparison))
        ->linkActivated(QStringLiteral("#"));
    ASSERT_TRUE(finished.wait(10000));
    int listed = 0;
    for (const TResultRow& row : page->Model().Rows()) {
        ++listed;
        EXPECT_TRUE(QFile::exists(row.FullPath())) << row.FullPath().toStdString();
    }
    int onDisk = 0;
    for (int group = 0; group < 20; ++group) {
        int copies = 0;
        for (const char* copy : {"a", "b", "c"})
            copies +=
                QFile::exists(QString::fromStdString(tree.Path("data/" + std::to_string(group) + copy)));
        EXPECT_GE(copies, 1) << group;
        if (copies > 1) onDisk += copies;  // a group of one is no longer listed
    }
    EXPECT_EQ(listed, onDisk);
}

}  // namespace
}  // namespace corvid
