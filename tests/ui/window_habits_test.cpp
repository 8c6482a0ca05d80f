// The window as a desktop user expects it: nothing typed or found is wiped unasked, filters that act
// are in sight, the usual keys work, and the window comes back at the size it was left.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include "duplicates/dup_run.h"
#include "findpage/find_run.h"
#include "registry/search_run.h"
#include "results/result_list_model.h"
#include "results/saved_list.h"
#include "tests/registry/reg_fixture.h"
#include "tests/support/settings_folder.h"
#include "tests/support/temp_tree.h"
#include "tests/ui/window_fixture.h"
#include "ui/common/location_picker.h"
#include "ui/common/object_names.h"
#include "ui/file_pages/find_duplicates_page.h"
#include "ui/file_pages/find_files_page.h"
#include "ui/file_pages/request_panels.h"
#include "ui/registry_pages/search_registry_page.h"

namespace corvid {
namespace {

// Drives a shown main window through its own widgets, found by object name, and checks what the
// user would then see: rows, texts, the page in front, the dialogs asked for. Every test gets a
// new fixture, and with it a new temporary tree, settings folder and window, so no test sees
// another's history or locations. Files are made under data-tree, that folder or one inside it is
// handed to a page, and a search is run to its end before its rows are counted. Answers to dialogs
// are scripted before the step that asks for them.
class WindowHabitsTest : public test::WindowFixture {
  protected:
    // Only names a place and makes nothing on disk, so a test can also name a folder that is not
    // there. An empty argument gives data-tree itself.
    QString D(const char* rel) { return QString::fromStdString(tree.Path(std::string("data-tree/") + rel)); }
    QComboBox* FileName() { return Find<QComboBox>(names::kFindFiles.Name.FileName); }
    // The folder two holds just these two files, so the row count is exact. A failed ASSERT here
    // leaves this helper only; the calling test runs on.
    void SearchTwoFiles() {
        tree.File("data-tree/two/a.txt");
        tree.File("data-tree/two/b.txt");
        Page().SetLocation(D("two"));
        Search();
        ASSERT_EQ(Page().Model().rowCount(), 2);
    }
    QString SavedListOfOne() {
        tree.File("data-tree/kept.txt");
        const QString list = QString::fromStdString(tree.Path("kept.cvq"));
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and so compile
        // only in void functions.
        EXPECT_TRUE(
            SaveResultList(
                {MakeSavedRow(QStringLiteral("kept.txt"), {D(""), "1 Bytes", "2024-01-01", ""}, 0)}, list)
                .Ok());
        return list;
    }
    QStringList HistoryItems(const QComboBox* box) {
        QStringList items;
        for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
        return items;
    }
};

TEST_F(WindowHabitsTest, TheLocationRadiosKeepTheNameTheTextAndTheResults) {
    SearchTwoFiles();
    // Typed after the search, so that two rows are there to be lost while the radios are clicked.
    FileName()->setCurrentText(QStringLiteral("report"));
    Find<QLineEdit>(names::kFindFiles.Name.Phrase)->setText(QStringLiteral("needle"));
    const names::TLocationPickerNames& radios = names::kFindFiles.Name.Locations;
    // The list radio comes first and last, so the change is checked both ways: from the list to
    // one location and back again.
    for (const char* radio : {radios.LocationList, radios.OneLocation, radios.LocationList}) {
        SCOPED_TRACE(radio);
        // The click goes near the left edge, on the button's mark. A radio button can be wider
        // than its caption, and a click in the middle, the default, could then land on empty room
        // that does not react.
        QTest::mouseClick(Find<QRadioButton>(radio), Qt::LeftButton, {}, QPoint(8, 8));
        EXPECT_EQ(FileName()->currentText(), "report");
        EXPECT_EQ(Find<QLineEdit>(names::kFindFiles.Name.Phrase)->text(), "needle");
        EXPECT_EQ(Page().Model().rowCount(), 2);
    }
    // A folder added to the list leaves the results too; the next search replaces them.
    tree.Dir("data-tree/only");
    tree.File("data-tree/only/c.txt");
    Page().SetLocation(D("only"));
    EXPECT_EQ(Page().Model().rowCount(), 2);
    // The name and the phrase are cleared first, since c.txt matches neither "report" nor "needle"
    // and would be filtered out.
    FileName()->setCurrentText(QString());
    Find<QLineEdit>(names::kFindFiles.Name.Phrase)->clear();
    Search();
    // One row and not three: the new search replaced the two old rows instead of adding to them.
    ASSERT_EQ(Page().Model().rowCount(), 1);
    EXPECT_EQ(Page().Model().Row(0).Caption(), "c.txt");
}

TEST_F(WindowHabitsTest, AListHandedOverAsksBeforeReplacingResultsNotSaved) {
    SearchTwoFiles();
    const QString list = SavedListOfOne();
    // Emptied first, so that entry 0 below is the question asked by this handover and the size
    // counts nothing earlier.
    dialogs.shown.clear();
    dialogs.answers = {false};
    window->ReceiveArguments({list});
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].Kind, "ask");
    EXPECT_EQ(dialogs.shown[0].Text,
              "Replace the current results with \"kept.cvq\"? They have not been saved.");
    // The answer was no, so the two rows found by the search are still there.
    EXPECT_EQ(Page().Model().rowCount(), 2);

    dialogs.answers = {true};
    window->ReceiveArguments({list});
    ASSERT_EQ(Page().Model().rowCount(), 1);
    // The rows now come from a file: the next list replaces them without a question.
    dialogs.shown.clear();
    window->ReceiveArguments({list});
    EXPECT_TRUE(dialogs.shown.empty());

    // Saved results need no question either.
    SearchTwoFiles();
    // The path must be scripted before the link is activated, as the save dialog takes it while
    // the signal is being handled.
    dialogs.paths = {QString::fromStdString(tree.Path("saved.cvq"))};
    emit Find<QLabel>(names::kFindFiles.SaveLinks[0])->linkActivated(QStringLiteral("#"));
    // Saving showed a dialog of its own; without this the check below would count it as a
    // question.
    dialogs.shown.clear();
    window->ReceiveArguments({list});
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(Page().Model().rowCount(), 1);
}

TEST_F(WindowHabitsTest, ASearchedNameIsOfferedAtOnceOnBothPages) {
    // The folder is empty, so the search finds nothing: a name is offered because it was searched
    // for, not because it had a match.
    tree.Dir("data-tree");
    Page().SetLocation(D(""));
    FileName()->setCurrentText(QStringLiteral("holiday"));
    Search();
    EXPECT_EQ(FileName()->currentText(), "holiday");  // what is typed stays
    EXPECT_TRUE(HistoryItems(FileName()).contains("holiday"));
    // Nothing was typed or searched on the duplicates page, so the entry can only have come from
    // the history both pages share.
    EXPECT_TRUE(HistoryItems(Find<QComboBox>(names::kFindDuplicates.Name.FileName)).contains("holiday"));
}

TEST_F(WindowHabitsTest, AClosedSectionSaysWhatItFiltersAndSoDoesTheStatusLine) {
    tree.File("data-tree/a.txt");
    Page().SetLocation(D(""));
    TRequestPanels& panels = Page().Panels();
    auto* dateHeader = Find<QPushButton>(names::kFindFiles.Headers[1]);
    auto* sizeHeader = Find<QPushButton>(names::kFindFiles.Headers[2]);
    panels.ShowPanel(1);
    Find<QCheckBox>(names::kFindFiles.Date.Boxes[4])->setChecked(true);  // Modified Before Date
    Find<QDateEdit>(names::kFindFiles.Date.DatePickers[2])->setDate(QDate(2001, 12, 12));
    // Not Search(), which clicks FindButtons[0]: this search has to start while the Date section
    // is open, for the check of the status line further down.
    QTest::mouseClick(Find<QPushButton>(names::kFindFiles.FindButtons[1]), Qt::LeftButton);
    QSignalSpy finished(&Page().Run(), &TFindRun::searchFinished);
    // Waits only while the search runs. wait() counts just the signals sent after it begins, so
    // for a search already over it would sit out the 10000 ms and fail.
    if (Page().Run().Busy()) {
        ASSERT_TRUE(finished.wait(10000));
    }
    // The search ends on "Name and Location": the Date header shows its filter behind a mark.
    EXPECT_TRUE(dateHeader->text().startsWith(QStringLiteral("\u25CF Date \u00B7 modified before")))
        << dateHeader->text().toStdString();
    EXPECT_EQ(sizeHeader->text(), "Attributes and Size");
    // The file was made a moment ago, so "modified before 2001-12-12" leaves it out.
    EXPECT_EQ(Page().Model().rowCount(), 0);
    // It was open at Find: the status line names no hidden filter. The next search, with it closed, does.
    EXPECT_FALSE(window->StatusText().contains("also filtered")) << window->StatusText().toStdString();
    Search();
    EXPECT_TRUE(window->StatusText().contains("(also filtered by Date: modified before "))
        << window->StatusText().toStdString();
    // Opened, the section's controls say it; the header is plain again.
    panels.ShowPanel(1);
    EXPECT_EQ(dateHeader->text(), "Date");
}

TEST_F(WindowHabitsTest, ADateTypedOverTheSelectionReplacesIt) {
    Page().Panels().ShowPanel(1);
    Find<QCheckBox>(names::kFindFiles.Date.Boxes[4])->setChecked(true);
    auto* date = Find<QDateEdit>(names::kFindFiles.Date.DatePickers[2]);
    // Differs from the typed date in year, month and day, so any part that the typing left alone
    // would show in the result.
    date->setDate(QDate(2026, 12, 15));
    date->setFocus();
    // Ctrl+A selects the whole date, as a user does before typing over it.
    QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(date, QStringLiteral("2001-02-03"));
    EXPECT_EQ(date->date(), QDate(2001, 2, 3));
    // A part typed short still moves on at its separator.
    QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
    // The month has one digit here, so it is the separator and not a second digit that ends it;
    // the 04 must then land in the day.
    QTest::keyClicks(date, QStringLiteral("2002-3-04"));
    EXPECT_EQ(date->date(), QDate(2002, 3, 4));
}

TEST_F(WindowHabitsTest, EscapeStopsTheRunningSearchFromAnyControl) {
    // Two hundred folders keep the search running until the key arrives; the check for Busy()
    // below fails the test if they do not.
    for (int i = 0; i < 200; ++i) tree.File("data-tree/d" + std::to_string(i) + "/f.txt");
    Page().SetLocation(D(""));
    QSignalSpy finished(&Page().Run(), &TFindRun::searchFinished);
    QTest::mouseClick(Find<QPushButton>(names::kFindFiles.FindButtons[0]), Qt::LeftButton);
    ASSERT_TRUE(Page().Run().Busy());
    // The key goes to the result list and not to the button that started the search, since Escape
    // has to work wherever the focus is.
    QTest::keyClick(Page().ResultList(), Qt::Key_Escape);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(window->StatusText().startsWith("Search cancelled - ")) << window->StatusText().toStdString();
    EXPECT_EQ(Find<QPushButton>(names::kFindFiles.FindButtons[0])->text(), "Find");
}

TEST_F(WindowHabitsTest, EscapeStopsTheDuplicateSearchAndTheRegistrySearch) {
    // Enough files that the collection is still running when it is told to stop.
    for (int i = 0; i < 1500; ++i)
        tree.File("data-tree/p" + std::to_string(i % 50) + "/f" + std::to_string(i),
                  std::string(4096, static_cast<char>('a' + i % 26)) + std::to_string(i % 750));
    TFindDuplicatesPage& dups = window->DuplicatePage();
    window->ShowPage(1);
    dups.SetLocation(D(""));
    QSignalSpy dupsFinished(&dups.Run(), &TDupRun::searchFinished);
    // Both spies are made before the search starts, so that neither signal can be missed.
    QSignalSpy comparing(&dups.Run(), &TDupRun::comparingStarted);
    dups.FindClicked();
    ASSERT_TRUE(dups.Run().Busy());
    QTest::keyClick(dups.ResultList(), Qt::Key_Escape);
    ASSERT_TRUE(dupsFinished.wait(30000));
    // The files collected so far are compared, as after the page's own Stop.
    ASSERT_EQ(comparing.count(), 1);
    EXPECT_TRUE(comparing.first()[0].toBool());  // the collection was cut short

    // The registry page: Escape from its text box is its Cancel button.
    TSearchRegistryPage& registry = window->RegistryPage();
    registry.SetPrefix(QString::fromStdString(test::WritePrefix(tree)));
    window->ShowPage(2);
    auto* text = Find<QLineEdit>(names::kRegistryText);
    text->setText(QStringLiteral("no such key"));
    QSignalSpy registryFinished(&registry.Run(), &TRegSearchRun::finished);
    // Watches the button's own signal, which shows that Escape goes through Cancel and does not
    // stop the search by another way.
    QSignalSpy cancelled(Find<QPushButton>(names::kRegistryCancel), &QPushButton::clicked);
    registry.SearchClicked();
    ASSERT_TRUE(registry.Run().Busy());
    QTest::keyClick(text, Qt::Key_Escape);
    EXPECT_EQ(cancelled.count(), 1);
    ASSERT_TRUE(registryFinished.wait(30000));
    // Nothing runs any more: Escape is the text box's again.
    QTest::keyClick(text, Qt::Key_Escape);
    // Still one click: the second Escape no longer reached the Cancel button.
    EXPECT_EQ(cancelled.count(), 1);
}

TEST_F(WindowHabitsTest, HelpFindAndQuitKeys) {
    window->activateWindow();
    // Shortcuts act only in the active window, and the window system may grant activation late or
    // not at all, so the application is told directly as well.
    QApplication::setActiveWindow(window.get());
    QTest::keyClick(window.get(), Qt::Key_F1);
    EXPECT_EQ(window->Pages()->currentIndex(), 4);
    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(window->Pages()->currentIndex(), 0);
    // An editable combo box passes the focus on to the line edit inside it, so either of the two
    // may hold it.
    EXPECT_TRUE(FileName()->hasFocus() || FileName()->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(WindowHabitsTest, LocationsComeAndGoByKeyAndMenu) {
    tree.Dir("data-tree/a");
    tree.Dir("data-tree/b");
    // The list must be the chosen way first, so that the two calls below add two entries.
    QTest::mouseClick(Find<QRadioButton>(names::kFindFiles.Name.Locations.LocationList), Qt::LeftButton, {},
                      QPoint(8, 8));
    Page().SetLocation(D("a"));
    Page().SetLocation(D("b"));
    auto* list = Find<QTreeWidget>(names::kFindFiles.Name.Locations.Locations);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    list->setFocus();
    list->setCurrentItem(list->topLevelItem(0));
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    // The first entry, a, was the current one and is gone; b is left, written with the closing
    // semicolon.
    EXPECT_EQ(Page().SelectedLocations(), QStringList{D("b") + ";"});

    // An entry of the chooser can be taken out; the places it starts with cannot.
    auto* chooser = Find<QComboBox>(names::kFindFiles.Name.Locations.Chooser);
    // Deleting a from the list did not take it out of the chooser, which keeps its own entries.
    const int at = chooser->findText(D("a"));
    ASSERT_GE(at, 0);
    EXPECT_TRUE(Page().Panels().Locations().RemoveChooserEntry(at));
    EXPECT_EQ(chooser->findText(D("a")), -1);
    EXPECT_FALSE(Page().Panels().Locations().RemoveChooserEntry(chooser->count() - 1));
}

TEST_F(WindowHabitsTest, AMissingLocationDoesNotStayInTheChooser) {
    const QString missing = D("gone");
    window->ShowPage(2);
    window->ApplyArguments({missing});
    EXPECT_EQ(window->Pages()->currentIndex(), 0);  // a handed-over place brings Find Files forward
    auto* chooser = Find<QComboBox>(names::kFindFiles.Name.Locations.Chooser);
    // At the handover the missing folder does get an entry; it is the search that finds it absent
    // and takes the entry out.
    ASSERT_GE(chooser->findText(missing), 0);
    Search();
    EXPECT_EQ(dialogs.Messages().last(), missing + " is Not Available");
    EXPECT_EQ(chooser->findText(missing), -1);
    // Chosen later, a folder that is not there gets no entry at all.
    Page().SetLocation(missing);
    EXPECT_EQ(chooser->findText(missing), -1);
}

TEST_F(WindowHabitsTest, TheStatusLineFollowsTrashedRows) {
    SearchTwoFiles();
    ASSERT_TRUE(window->StatusText().contains(" and 2 file(s) found")) << window->StatusText().toStdString();
    QTreeView* list = Page().ResultList();
    list->setFocus();
    // Selects the whole row, as a click in the list would, so that Delete has one file to act on.
    list->selectionModel()->select(Page().Model().index(0, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Agrees to the question that comes before a file is trashed; the file operations themselves
    // are only recorded.
    dialogs.answers = {true};
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_EQ(Page().Model().rowCount(), 1);
    EXPECT_TRUE(window->StatusText().contains(" and 1 file(s) found")) << window->StatusText().toStdString();
}

TEST_F(WindowHabitsTest, SaveAndOpenDialogsStartAtHomeThenInTheLastFolderUsed) {
    SearchTwoFiles();
    const QString folder = QString::fromStdString(tree.Dir("lists"));
    dialogs.paths = {folder + "/two.cvq"};
    emit Find<QLabel>(names::kFindFiles.SaveLinks[0])->linkActivated(QStringLiteral("#"));
    ASSERT_EQ(dialogs.shown.back().Kind, "save");
    EXPECT_EQ(dialogs.shown.back().Dialog.Folder, QDir::homePath());
    // An empty path stands for a cancelled dialog: only the folder it started in matters here.
    dialogs.paths = {QString()};
    emit Find<QLabel>(names::kFindFiles.PreviousSearches)->linkActivated(QStringLiteral("#"));
    ASSERT_EQ(dialogs.shown.back().Kind, "open");
    // Compared as QDir values, so a slash at the end makes no difference.
    EXPECT_EQ(QDir(dialogs.shown.back().Dialog.Folder), QDir(folder));
}

TEST_F(WindowHabitsTest, TheWindowComesBackAtTheSizeItWasLeft) {
    EXPECT_LE(window->width(), 1024);
    EXPECT_LE(window->height(), 700);
    window->resize(900, 620);
    window->close();
    // The first window is closed but still exists, so the size must have been stored on closing
    // and not on destruction.
    std::unique_ptr<TMainForm> again = MakeWindow();
    EXPECT_EQ(again->size(), QSize(900, 620));
}

}  // namespace
}  // namespace corvid
