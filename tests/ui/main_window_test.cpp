/*
 * Drives the main window much as a user does, with clicks, keys and widget signals, and checks the
 * rows, status line, messages and files that follow. MainWindowTest builds a window on a temporary
 * tree; through WindowServices a test queues the answers and paths that dialogs will give, and
 * afterwards reads which messages were shown and which files were opened. Searches end
 * asynchronously, so a spy is set before a search starts and waited on before its results are
 * read. WindowUseTest adds helpers for paths, pages, selections and menus to the same fixture.
 */
#include "ui/window/main_window.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include "findpage/find_run.h"
#include "registry/search_run.h"
#include "results/file_operations.h"
#include "results/result_actions.h"
#include "results/result_list_model.h"
#include "results/saved_list.h"
#include "tests/registry/reg_fixture.h"
#include "tests/support/qt_printers.h"
#include "tests/support/settings_folder.h"
#include "tests/support/temp_tree.h"
#include "tests/ui/window_services.h"
#include "ui/common/location_picker.h"
#include "ui/common/object_names.h"
#include "ui/file_pages/find_files_page.h"
#include "ui/file_pages/request_panels.h"
#include "ui/registry_pages/search_registry_page.h"
#include "ui/window/notification_area.h"

namespace corvid {
namespace {

// The services are a base class, so tests reach dialogs and files as their own members. A base is
// built before the members and destroyed after them, so the services are there for the whole life
// of the window.
class MainWindowTest : public testing::Test, protected test::WindowServices {
  protected:
    // The settings folder and both XDG variables are set before MakeWindow, so whatever the window
    // reads while it is built comes from the temporary tree. qputenv changes the whole process;
    // the next test's fixture sets the variables again for its own tree.
    MainWindowTest() {
        test::UseSettingsFolder(tree.Dir("config"));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(tree.Path("config")));
        qputenv("XDG_DATA_HOME", QString::fromStdString(tree.Dir("data")).toUtf8());
        window = MakeWindow();
        window->show();
    }
    // The lookup goes through all descendants of the window, hidden pages included, so a control
    // can be read while another page is showing. T must be the widget's class or a base of it, or
    // the name does not match.
    template <typename T>
    T* Find(const char* name) {
        T* w = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    TFindFilesPage& Page() { return window->FindPage(); }
    // The captions come in the model's present order, so comparing them checks the sorting as well
    // as the content.
    QStringList Names() {
        QStringList n;
        for (const TResultRow& r : Page().Model().Rows()) n << r.Caption();
        return n;
    }
    // Clicks Find and waits for the search's end.
    void Search() {
        // The spy is connected before the click, so a search that ends quickly is not missed. If
        // the page refuses to search, Busy() is false and the method returns at once instead of
        // waiting ten seconds for a signal that will not come. The ASSERT leaves this method
        // alone: after a timeout the calling test goes on.
        QSignalSpy finished(&Page().Run(), &TFindRun::searchFinished);
        QTest::mouseClick(Find<QPushButton>(names::kFindFiles.FindButtons[0]), Qt::LeftButton);
        if (Page().Run().Busy()) {
            ASSERT_TRUE(finished.wait(10000));
        }
    }
    // An empty argument gives "data-tree/", with the slash at the end. The config and data folders
    // lie beside data-tree, not in it, so a search from here does not list settings files.
    std::string Data(const char* rel) { return tree.Path(std::string("data-tree/") + rel); }

    // Declared before the window and so destroyed after it: the tree outlives the window that
    // works in it.
    test::TempTree tree;
    std::unique_ptr<TMainForm> window;
};

TEST_F(MainWindowTest, TitleSizeTopBarAndHeadings) {
    EXPECT_EQ(window->windowTitle(), "Corvid Seek");
    EXPECT_EQ(window->minimumSize(), QSize(788, 500));
    EXPECT_EQ(Find<QPushButton>(names::kFindFilesButton)->text(), "        Find Files");
    EXPECT_EQ(Find<QPushButton>(names::kAboutButton)->text(), "    About");
    EXPECT_TRUE(Find<QLabel>(names::kFindFilesHeading)->isVisible());
    // The heading and the page must change together. Page 4 is the help page and page 0 is Find
    // Files; the box for icons is hidden while help shows.
    QTest::mouseClick(Find<QPushButton>(names::kHelpButton), Qt::LeftButton);
    EXPECT_EQ(window->Pages()->currentIndex(), 4);
    EXPECT_FALSE(Find<QLabel>(names::kFindFilesHeading)->isVisible());
    EXPECT_TRUE(Find<QLabel>(names::kHelpHeading)->isVisible());
    EXPECT_FALSE(Find<QCheckBox>(names::kNoIconsBox)->isVisible());
    QTest::mouseClick(Find<QPushButton>(names::kFindFilesButton), Qt::LeftButton);
    EXPECT_EQ(window->Pages()->currentIndex(), 0);
}

TEST_F(MainWindowTest, SearchFromTheControlsListsRowsAndTheStatus) {
    tree.File("data-tree/report.txt", "x");
    // 1536 bytes are 1.5 times 1024, which the size cell below shows as "1.5 KB".
    tree.File("data-tree/sub/report-2.txt", std::string(1536, 'y'));
    tree.File("data-tree/other.doc");
    Page().SetLocation(QString::fromStdString(Data("")));
    // The text matches as part of a name: it finds report.txt and report-2.txt and leaves
    // other.doc out.
    Find<QComboBox>(names::kFindFiles.Name.FileName)->setCurrentText(QStringLiteral("report"));
    Search();
    EXPECT_EQ(Names(), (QStringList{"report.txt", "report-2.txt"}));
    const TResultRow& second = Page().Model().Row(1);
    EXPECT_EQ(second.Location(), QString::fromStdString(Data("sub/")));
    EXPECT_EQ(CellText(second, 1), "1.5 KB");
    EXPECT_FALSE(CellText(second, 3).isEmpty());  // a type name
    // The start folder counts as searched, so data-tree and sub make 2. The text after the dash is
    // not compared.
    EXPECT_TRUE(window->StatusText().startsWith("2 folder(s) searched and 2 file(s) found - "))
        << window->StatusText();
    EXPECT_EQ(Find<QPushButton>(names::kFindFiles.FindButtons[0])->text(), "Find");
    EXPECT_TRUE(Find<QLabel>(names::kFindFiles.SaveLinks[0])->isVisible());  // "Save Search"
}

TEST_F(MainWindowTest, EnterStartsTheSearchAndStopCancelsIt) {
    // Many folders keep the walk going until the second click. Had the search ended by then, the
    // status line would not begin with "Search cancelled".
    for (int i = 0; i < 200; ++i) tree.File("data-tree/d" + std::to_string(i) + "/f.txt");
    Page().SetLocation(QString::fromStdString(Data("")));
    QSignalSpy finished(&Page().Run(), &TFindRun::searchFinished);
    QTest::keyClick(Find<QLineEdit>(names::kFindFiles.Name.Phrase), Qt::Key_Return);
    // Read straight after the key, with no wait: the caption has to change as the search starts,
    // not when its first results come in.
    EXPECT_EQ(Find<QPushButton>(names::kFindFiles.FindButtons[0])->text(), "Stop");
    QTest::mouseClick(Find<QPushButton>(names::kFindFiles.FindButtons[1]),
                      Qt::LeftButton);  // any of the three stops
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(window->StatusText().startsWith("Search cancelled - ")) << window->StatusText();
    EXPECT_EQ(Find<QPushButton>(names::kFindFiles.FindButtons[0])->text(), "Find");
}

TEST_F(MainWindowTest, ClosingTheWindowDuringASearchWaitsForTheWalk) {
    for (int i = 0; i < 300; ++i) tree.File("data-tree/d" + std::to_string(i) + "/f.txt", "x");
    Page().SetLocation(QString::fromStdString(Data("")));
    QTest::mouseClick(Find<QPushButton>(names::kFindFiles.FindButtons[0]), Qt::LeftButton);
    // Without a search still running at this point, destroying the window would prove nothing.
    ASSERT_TRUE(Page().Run().Busy());
    window.reset();  // the engines stop and are waited for before anything they use goes
    // Delivers what the search may have posted before the window went. The test passes by getting
    // here without a crash or a hang.
    QCoreApplication::processEvents();
    SUCCEED();
}

TEST_F(MainWindowTest, SpecifyLocationsMessages) {
    tree.Dir("data-tree/a");
    // The click is aimed near the top left corner because the default is the middle of the widget,
    // and a radio button stretched wider than its text does not take a click there.
    QTest::mouseClick(Find<QRadioButton>(names::kFindFiles.Name.Locations.LocationList), Qt::LeftButton, {},
                      QPoint(8, 8));
    // The location list is still empty. The user gets a message, and the status line still reports
    // a search of 0 folders.
    Search();
    EXPECT_EQ(dialogs.Messages().last(), "Please Add at Least One Directory in Locations to be Searched.");
    EXPECT_TRUE(window->StatusText().startsWith("0 folder(s) searched and 0 file(s) found - "))
        << window->StatusText();

    Page().SetLocation(QString::fromStdString(Data("a")));
    // The same folder a second time is refused with a message. Both the visible list and the
    // page's own selection must still hold one entry.
    Page().SetLocation(QString::fromStdString(Data("a")));
    EXPECT_EQ(dialogs.Messages().last(), "Selected Location is Already in the Search List.");
    EXPECT_EQ(Find<QTreeWidget>(names::kFindFiles.Name.Locations.Locations)->topLevelItemCount(), 1);
    EXPECT_EQ(Page().SelectedLocations().size(), 1);
}

TEST_F(MainWindowTest, IgnoreJunctionsEndsALinkLoop) {
    tree.File("data-tree/x/file.txt");
    // The link in x leads back to data-tree, so a walk that followed it would go round through
    // x/up/x/up.
    tree.Symlink("data-tree/x/up", "..");
    Page().SetLocation(QString::fromStdString(Data("")));
    Search();
    // With every attribute box ticked folders are listed too; the link is listed, not walked again.
    QStringList names = Names();
    // Sorted because the order in which the walk meets the entries is not what is tested here.
    names.sort();
    EXPECT_EQ(names, (QStringList{"file.txt", "up", "x"}));
    // Searched are data-tree and x. Found are x, file.txt and the link up, and the line counts all
    // three as files.
    EXPECT_TRUE(window->StatusText().startsWith("2 folder(s) searched and 3 file(s) found"))
        << window->StatusText();
}

TEST_F(MainWindowTest, HeaderClicksSortAndToggle) {
    // The sizes are chosen so that text order and number order differ: as text, "10.0 KB" would
    // come before "9.0 KB".
    tree.File("data-tree/big.bin", std::string(10 * 1024, 'x'));
    tree.File("data-tree/small.bin", std::string(9 * 1024, 'x'));
    tree.File("data-tree/tiny.bin", "x");
    Page().SetLocation(QString::fromStdString(Data("")));
    Search();
    QHeaderView* header = Page().ResultList()->header();
    // The signal is emitted directly, so the test does not depend on where the header section lies
    // on the screen. The first click sorts upwards, the second turns the order round.
    emit header->sectionClicked(TResultListModel::ColSize);
    EXPECT_EQ(Names(), (QStringList{"tiny.bin", "small.bin", "big.bin"}));  // 9.0 KB before 10.0 KB
    emit header->sectionClicked(TResultListModel::ColSize);
    EXPECT_EQ(Names(), (QStringList{"big.bin", "small.bin", "tiny.bin"}));
}

TEST_F(MainWindowTest, ReopenedListMarksMissingRows) {
    // Of the two rows saved below, here.txt alone has a file on the disk.
    tree.File("data-tree/here.txt");
    TResultRows rows = {MakeSavedRow(QStringLiteral("here.txt"),
                                     {QString::fromStdString(Data("")), "1 Bytes", "2024-01-01", ""}, 0),
                        MakeSavedRow(QStringLiteral("gone.txt"),
                                     {QString::fromStdString(Data("")), "1 Bytes", "2024-01-01", ""}, 0)};
    const QString list = QString::fromStdString(tree.Path("list.cvq"));
    ASSERT_TRUE(SaveResultList(rows, list).Ok());
    // Queued before the link is activated: this is the path the file dialog will hand back.
    dialogs.paths = {list};
    emit Find<QLabel>(names::kFindFiles.PreviousSearches)->linkActivated(QStringLiteral("#"));
    ASSERT_EQ(Page().Model().rowCount(), 2);
    EXPECT_FALSE(Page().Model().IsMarkedMissing(0));
    EXPECT_TRUE(Page().Model().IsMarkedMissing(1));
    // Cell 2 is the date. It was saved as "2024-01-01", so the four spaces at its end were added
    // when the list was reopened and the file was not found.
    EXPECT_TRUE(CellText(Page().Model().Row(1), 2).endsWith("    "));
}

TEST_F(MainWindowTest, DeleteKeyTrashesTheSelectedRowsAfterAsking) {
    tree.File("data-tree/a.txt");
    tree.File("data-tree/b.txt");
    Page().SetLocation(QString::fromStdString(Data("")));
    Search();
    ASSERT_EQ(Page().Model().rowCount(), 2);
    QTreeView* list = Page().ResultList();
    list->setFocus();
    list->selectionModel()->select(Page().Model().index(0, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Taken before the deletion, because afterwards row 0 is the other file.
    const QString first = Page().Model().Row(0).FullPath();
    // The answer to the question the Delete key brings up: false declines it, true accepts it.
    dialogs.answers = {false};
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(Page().Model().rowCount(), 2);  // declined
    dialogs.answers = {true};
    // The rows are not selected again: a refused deletion leaves the selection as it was, so the
    // key acts on the same file.
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(Page().Model().rowCount(), 1);
    EXPECT_FALSE(QFile::exists(first));
}

TEST_F(MainWindowTest, OptionsMenuCountsAndDiscards) {
    QPushButton* options = Find<QPushButton>(names::kFindFiles.Name.Options);
    QList<QAction*> actions = options->menu()->actions();
    // Discard is found by its place, the last action of the menu, while the two options are the
    // first and the second.
    QAction* discard = actions.last();
    EXPECT_FALSE(discard->isEnabled());
    // One option set leaves Discard off; with the second set as well it comes on. Discarding
    // clears both and turns itself off again.
    actions[0]->trigger();  // Whole Word
    EXPECT_FALSE(discard->isEnabled());
    actions[1]->trigger();  // Case Sensitive
    EXPECT_TRUE(discard->isEnabled());
    discard->trigger();
    EXPECT_FALSE(actions[0]->isChecked());
    EXPECT_FALSE(actions[1]->isChecked());
    EXPECT_FALSE(discard->isEnabled());
}

TEST_F(MainWindowTest, TheRegistryPageSearchesOnEnterAndTellsWhenDone) {
    // The registry searched is the one the fixture writes into the temporary tree.
    window->RegistryPage().SetPrefix(QString::fromStdString(test::WritePrefix(tree)));
    QTest::mouseClick(Find<QPushButton>(names::kSearchRegistryButton), Qt::LeftButton);
    ASSERT_EQ(window->Pages()->currentIndex(), 2);
    Find<QLineEdit>(names::kRegistryText)->setText(QStringLiteral("run"));
    // Set before the key is pressed, as in Search(); that helper serves the Find Files page and
    // cannot wait for this run.
    QSignalSpy finished(&window->RegistryPage().Run(), &TRegSearchRun::finished);
    QTest::keyClick(Find<QLineEdit>(names::kRegistryText), Qt::Key_Return);
    EXPECT_FALSE(Find<QPushButton>(names::kFindFiles.FindButtons[0])->isEnabled());  // one search at a time
    ASSERT_TRUE(finished.wait(10000));
    // Read as soon as the wait returns: by the time the end has been signalled, the message must
    // have been shown and the Find button freed.
    EXPECT_EQ(dialogs.Messages().last(), "Finished searching through the registry.");
    EXPECT_TRUE(Find<QPushButton>(names::kFindFiles.FindButtons[0])->isEnabled());
}

// The notification area as a test sees it: the notices it was asked to show.
class RecordingNotices : public TNotificationArea {
  public:
    // Joined as "title: text", which is why the notice expected below begins with "Corvid Seek: ".
    void ShowNotice(const QString& title, const QString& text) override { notices << title + ": " + text; }
    QStringList notices;
};

TEST_F(MainWindowTest, TheEndOfARegistrySearchIsToldFromTheNotificationAreaWhileTheWindowIsHidden) {
    const QString prefix = QString::fromStdString(test::WritePrefix(tree));
    const QString told = QStringLiteral("Finished searching through the registry.");
    // The end is told in one place, never in both: as a notice when the window is hidden and there
    // is an area to show it, otherwise as a message.
    const struct {
        const char* Case;
        bool Area;
        bool Shown;
        bool Notice;
    } cases[] = {
        {.Case = "hidden, with a notification area", .Area = true, .Shown = false, .Notice = true},
        {.Case = "shown", .Area = true, .Shown = true, .Notice = false},
        {.Case = "hidden, without a notification area", .Area = false, .Shown = false, .Notice = false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        // Declared before the window, so it is destroyed after it: the window is handed a plain
        // pointer and does not own the area.
        RecordingNotices area;
        std::unique_ptr<TMainForm> other = MakeWindow(c.Area ? &area : nullptr);
        if (c.Shown) other->show();
        other->RegistryPage().SetPrefix(prefix);
        // The list of shown dialogs grows through the whole test, so it is emptied before each
        // case.
        dialogs.shown.clear();
        QSignalSpy finished(&other->RegistryPage().Run(), &TRegSearchRun::finished);
        // Called directly, because in two of the three cases the window is hidden and has no
        // visible button to click.
        other->RegistryPage().SearchClicked();
        ASSERT_TRUE(finished.wait(10000));
        EXPECT_EQ(area.notices, c.Notice ? QStringList{"Corvid Seek: " + told} : QStringList{});
        EXPECT_EQ(dialogs.Messages(), c.Notice ? QStringList{} : QStringList{told});
    }
}

// The window as a user meets it: reopening, status lines, keys, locations, menus, states in words.
class WindowUseTest : public MainWindowTest {
  protected:
    QString P(const char* rel) { return QString::fromStdString(tree.Path(rel)); }
    QString D(const char* rel) { return QString::fromStdString(Data(rel)); }
    // The cast is not checked, so the index must be that of a file search page: 0 for Find Files
    // or 1 for Find Duplicates.
    TFileSearchPage& PageAt(int index) {
        return *static_cast<TFileSearchPage*>(window->Pages()->widget(index));
    }
    // Replaces the selection with whole rows. The first row given becomes the current one, set
    // with NoUpdate so that this does not change what was just selected. With no rows, nothing is
    // selected and the current row stays.
    void Select(QTreeView* view, const std::vector<int>& rows) {
        view->selectionModel()->clearSelection();
        for (int row : rows)
            view->selectionModel()->select(view->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (!rows.empty())
            view->selectionModel()->setCurrentIndex(view->model()->index(rows.front(), 0),
                                                    QItemSelectionModel::NoUpdate);
    }
    static QAction* Action(QMenu* menu, const QString& text) {
        for (QAction* a : menu->actions())
            if (a->text() == text) return a;
        ADD_FAILURE() << "no menu item " << text.toStdString();
        return nullptr;
    }
    // A saved list of one file that is there and one that is gone.
    QString HereAndGoneList() {
        tree.File("data-tree/here.txt");
        const QStringList cells = {D(""), "1 Bytes", "2024-01-01", ""};
        const QString list = P("here-and-gone.cvq");
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(SaveResultList({MakeSavedRow(QStringLiteral("here.txt"), cells, 0),
                                    MakeSavedRow(QStringLiteral("gone.txt"), cells, 0)},
                                   list)
                        .Ok());
        return list;
    }
};

TEST_F(WindowUseTest, AReopenThatReadsNoFileKeepsTheListItsStatusAndSaveLinks) {
    tree.File("data-tree/a.txt");
    tree.File("data-tree/b.txt");
    Page().SetLocation(D(""));
    Search();
    const QString status = window->StatusText();
    ASSERT_EQ(Page().Model().rowCount(), 2);
    tree.File("foreign.cvq", "not a saved list");
    // Three ways in which reopening brings no list: an empty path from a cancelled dialog, a file
    // in another format, and a path with no file.
    const struct {
        const char* Case;
        QString Path;
    } reopens[] = {{.Case = "cancelled", .Path = QString()},
                   {.Case = "foreign file", .Path = P("foreign.cvq")},
                   {.Case = "missing file", .Path = P("missing.cvq")}};
    for (const auto& reopen : reopens) {
        SCOPED_TRACE(reopen.Case);
        dialogs.paths = {reopen.Path};
        emit Find<QLabel>(names::kFindFiles.PreviousSearches)->linkActivated(QStringLiteral("#"));
        EXPECT_EQ(Page().Model().rowCount(), 2);
        EXPECT_EQ(window->StatusText(), status);
        EXPECT_TRUE(Find<QLabel>(names::kFindFiles.SaveLinks[0])
                        ->isVisible());  // "Save Search" still saves these rows
        // A reopen that brought no list must not switch this on: the rows still come from the
        // search.
        EXPECT_FALSE(Page().Actions().KeepMissingRows);
    }
    // A list read whole replaces the rows; the last search's line does not describe it.
    dialogs.paths = {HereAndGoneList()};
    emit Find<QLabel>(names::kFindFiles.PreviousSearches)->linkActivated(QStringLiteral("#"));
    EXPECT_EQ(Names(), (QStringList{"here.txt", "gone.txt"}));
    EXPECT_EQ(window->StatusText(), QString());
}

TEST_F(WindowUseTest, EachPageShowsItsOwnStatusLine) {
    tree.File("data-tree/a.txt");
    Page().SetLocation(D(""));
    Search();
    const QString findStatus = window->StatusText();
    ASSERT_FALSE(findStatus.isEmpty());
    // No search has run on the duplicates page, so its line is empty even though the other page
    // has one.
    QTest::mouseClick(Find<QPushButton>(names::kFindDuplicatesButton), Qt::LeftButton);
    EXPECT_EQ(window->StatusText(), QString());
    // A duplicate list reopened there leaves the Find Files page's line alone.
    const QString list = P("dups.cvqq");
    // A row of this page has five cells after the name, where a Find Files row has four.
    ASSERT_TRUE(SaveResultList(
                    {MakeSavedRow(QStringLiteral("a.txt"), {D(""), "1KB", "2024-01-01", "7", "1"}, 0)}, list)
                    .Ok());
    dialogs.paths = {list};
    emit Find<QLabel>(names::kFindDuplicates.PreviousSearches)->linkActivated(QStringLiteral("#"));
    EXPECT_EQ(PageAt(1).Model().rowCount(), 1);
    QTest::mouseClick(Find<QPushButton>(names::kFindFilesButton), Qt::LeftButton);
    EXPECT_EQ(window->StatusText(), findStatus);
}

TEST_F(WindowUseTest, EnterOnTheListOpensTheSelectedFilesAndKeepsTheList) {
    tree.File("data-tree/a.txt");
    tree.File("data-tree/b.txt");
    Page().SetLocation(D(""));
    Search();
    ASSERT_EQ(Page().Model().rowCount(), 2);
    // Sorted by name so that row 0 is a.txt and row 1 is b.txt, whatever order the walk found them
    // in.
    emit Page().ResultList()->header()->sectionClicked(TResultListModel::ColName);
    QTreeView* list = Page().ResultList();
    list->setFocus();
    // Set once for the whole test, so its count also covers the rename at the end.
    QSignalSpy began(&Page().Run(), &TFindRun::searchBegan);
    const struct {
        std::vector<int> Rows;
        QStringList Opened;
    } cases[] = {{.Rows = {1}, .Opened = {D("b.txt")}}, {.Rows = {0, 1}, .Opened = {D("a.txt"), D("b.txt")}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Rows.size());
        files.opened.clear();
        Select(list, c.Rows);
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_EQ(files.opened, c.Opened);
        EXPECT_EQ(began.count(), 0);  // no new search
        EXPECT_EQ(Names(), (QStringList{"a.txt", "b.txt"}));
        // Opening files must leave the selection as it was, with the same number of rows.
        EXPECT_EQ(static_cast<std::size_t>(list->selectionModel()->selectedRows().size()), c.Rows.size());
    }
    // In the name editor Enter ends the rename; it neither opens nor searches.
    files.opened.clear();
    // Opens the editor on the name cell of a.txt. The editor is created as a descendant of the
    // list, which is how it is found below.
    list->edit(Page().Model().index(0, 0));
    auto* editor = list->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("c.txt"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the editor hands its text over from the event loop
    EXPECT_TRUE(QFile::exists(D("c.txt")));
    EXPECT_TRUE(files.opened.isEmpty());
    EXPECT_EQ(began.count(), 0);
}

TEST_F(WindowUseTest, ATypedLocationIsSearchedAndAnUnusableOneIsReportedNotSearched) {
    tree.File("data-tree/a.txt");
    tree.File("plain.txt");
    QComboBox* chooser = Find<QComboBox>(names::kFindFiles.Name.Locations.Chooser);
    // One path does not exist; the other exists but is a file, and so cannot be searched either.
    const QString unusable[] = {P("nothing-here"), P("plain.txt")};
    for (const QString& path : unusable) {
        SCOPED_TRACE(path.toStdString());
        chooser->setEditText(path);
        QSignalSpy began(&Page().Run(), &TFindRun::searchBegan);
        // Returns without waiting, since a refused location leaves the run idle.
        Search();
        EXPECT_EQ(began.count(), 0);
        // Stops the test here if no dialog came, because back() on an empty list is undefined.
        ASSERT_FALSE(dialogs.shown.empty());
        EXPECT_EQ(dialogs.shown.back().Title, "Warning");
        EXPECT_EQ(dialogs.shown.back().Text, path + "is Not Available");
        EXPECT_EQ(window->StatusText(), QString());
    }
    chooser->setEditText(D(""));  // typed or pasted
    Search();
    EXPECT_EQ(Names(), QStringList{"a.txt"});
    EXPECT_TRUE(window->StatusText().startsWith("1 folder(s) searched and 1 file(s) found"))
        << window->StatusText();
}

TEST_F(WindowUseTest, SpecifyLocationsSearchesWhatIsThereAndReportsTheRest) {
    tree.File("data-tree/a/x.txt");
    tree.File("data-tree/b/y.txt");
    tree.Dir("data-tree/c");
    tree.Dir("data-tree/d");
    QTest::mouseClick(Find<QRadioButton>(names::kFindFiles.Name.Locations.LocationList), Qt::LeftButton, {},
                      QPoint(8, 8));
    Page().SetLocation(D("a"));
    Page().SetLocation(D("b"));
    // A folder typed in the chooser joins the list with Enter; no search starts.
    QComboBox* chooser = Find<QComboBox>(names::kFindFiles.Name.Locations.Chooser);
    chooser->setEditText(D("c"));
    // Set after the text is typed and before Enter, to show that the key adds the folder and does
    // not start a search.
    QSignalSpy began(&Page().Run(), &TFindRun::searchBegan);
    QTest::keyClick(chooser, Qt::Key_Return);
    EXPECT_EQ(began.count(), 0);
    EXPECT_EQ(Find<QTreeWidget>(names::kFindFiles.Name.Locations.Locations)->topLevelItemCount(), 3);
    // With the completions showing, Enter reaches the text alone: the same happens.
    chooser->setEditText(D("d"));
    emit chooser->lineEdit()->returnPressed();
    EXPECT_EQ(Find<QTreeWidget>(names::kFindFiles.Name.Locations.Locations)->topLevelItemCount(), 4);
    Page().SetLocation(D("d"));  // chosen again: refused as a duplicate
    EXPECT_EQ(dialogs.Messages().last(), "Selected Location is Already in the Search List.");

    // The folder goes after it was added to the list, so it is the search itself that has to
    // notice.
    QDir(D("b")).removeRecursively();
    Search();
    EXPECT_EQ(dialogs.shown.back().Text, D("b") + "is Not Available");
    EXPECT_EQ(Names(), QStringList{"x.txt"});
    // Searched are a, c and d; the last two are empty, which leaves x.txt as the one file found.
    EXPECT_TRUE(window->StatusText().startsWith("3 folder(s) searched and 1 file(s) found"))
        << window->StatusText();
    EXPECT_EQ(Find<QTreeWidget>(names::kFindFiles.Name.Locations.Locations)->topLevelItemCount(),
              4);  // the list stays as chosen
}

TEST_F(WindowUseTest, ACancelledBrowseKeepsTheLocation) {
    tree.File("data-tree/a.txt");
    Page().SetLocation(D(""));
    QComboBox* chooser = Find<QComboBox>(names::kFindFiles.Name.Locations.Chooser);
    const QString before = chooser->currentText();
    const int browse = chooser->findText(QStringLiteral("Browse..."));
    ASSERT_GE(browse, 0);
    // An empty path is what a cancelled dialog gives back.
    dialogs.paths = {QString()};
    // Setting the index from code does not emit activated(), so the signal follows by hand. At
    // this point the chooser shows "Browse...", and the page has to put the earlier location back.
    chooser->setCurrentIndex(browse);
    emit chooser->activated(browse);
    EXPECT_EQ(dialogs.shown.back().Kind, "folder");
    EXPECT_EQ(chooser->currentText(), before);
    Search();
    EXPECT_EQ(Names(), QStringList{"a.txt"});
}

TEST_F(WindowUseTest, AMissingFolderArgumentIsWarnedAboutOnceOverTheWindow) {
    std::unique_ptr<TMainForm> started = MakeWindow();
    // Drops whatever dialogs came up earlier, so the checks below count those of this window
    // alone.
    dialogs.shown.clear();
    const QString missing = P("no-such-folder");
    started->ApplyArguments({missing});
    EXPECT_TRUE(dialogs.shown.empty());  // not before the window is there
    started->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.Messages(), QStringList{missing + "is Not Available"});
    EXPECT_EQ(dialogs.shown.back().Title, "Warning");
    // Showing the window a second time must not repeat the warning.
    started->hide();
    started->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.Messages().size(), 1);
}

TEST_F(WindowUseTest, OneRightClickMenuHoldsTheFileActionsAndThePageItems) {
    const QString list = HereAndGoneList();
    const struct {
        int Page;
        const char* PreviousSearches;
        QString OpenLocation;
    } pages[] = {
        {.Page = 0, .PreviousSearches = names::kFindFiles.PreviousSearches, .OpenLocation = "Open Location"},
        {.Page = 1,
         .PreviousSearches = names::kFindDuplicates.PreviousSearches,
         .OpenLocation = "Open File Location"}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.Page);
        window->ShowPage(p.Page);
        TFileSearchPage& page = PageAt(p.Page);
        dialogs.paths = {list};
        emit page.findChild<QLabel*>(QLatin1String(p.PreviousSearches))->linkActivated(QStringLiteral("#"));
        ASSERT_EQ(page.Model().rowCount(), 2);
        // The order of the rows is not taken for granted. With here at 0 the missing row is 1 - 0
        // = 1, and with here at 1 it is 0.
        const int here = page.Model().Row(0).Caption() == "here.txt" ? 0 : 1;
        QTreeView* view = page.ResultList();
        // Selects the rows and then asks for the menu by signal, as a right click would. The
        // selection comes first because the enabled state of the items depends on it.
        auto openMenu = [&](const std::vector<int>& rows) {
            Select(view, rows);
            emit view->customContextMenuRequested(QPoint(4, 4));
            return page.ListMenu();
        };
        QMenu* menu = openMenu({here});
        ASSERT_TRUE(menu->isVisible());
        QStringList shown;
        // Separators and hidden items are left out, so the comparison covers what a user would
        // read, in order.
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->isVisible()) shown << a->text();
        EXPECT_EQ(shown, (QStringList{"Open", "Open Containing Folder", "Cut", "Copy", "Rename",
                                      "Move to Trash", p.OpenLocation, "Export List of Missing Files"}));
        for (const QString& text : shown) EXPECT_TRUE(Action(menu, text)->isEnabled()) << text.toStdString();
        files.opened.clear();
        Action(menu, "Open")->trigger();
        EXPECT_EQ(files.opened, QStringList{D("here.txt")});
        Action(menu, "Open Containing Folder")->trigger();
        EXPECT_EQ(files.shown.last(), D("here.txt"));
        menu->close();

        // Nothing there to act on: the file actions are off, the page's own items are not.
        menu = openMenu({1 - here});
        for (const char* text : {"Open", "Open Containing Folder", "Cut", "Copy", "Rename", "Move to Trash"})
            EXPECT_FALSE(Action(menu, text)->isEnabled()) << text;
        EXPECT_TRUE(Action(menu, p.OpenLocation)->isEnabled());
        menu->close();
        // Rename is for one row.
        menu = openMenu({0, 1});
        // One of the two selected files is there, and that is enough for Open to stay on.
        EXPECT_TRUE(Action(menu, "Open")->isEnabled());
        EXPECT_FALSE(Action(menu, "Rename")->isEnabled());
        menu->close();
    }
}

TEST_F(WindowUseTest, TheBoxesSayWhatTheyMeanInWords) {
    // The attribute boxes in the engine's order: Readonly, Hidden, System, Directory, Archive, ...
    QCheckBox* archive = Find<QCheckBox>(names::kFindFiles.Attributes.Attributes[4]);
    const struct {
        Qt::CheckState State;
        QString Words;
    } states[] = {{.State = Qt::Unchecked, .Words = "Archive: must be clear"},
                  {.State = Qt::PartiallyChecked, .Words = "Archive: ignored"},
                  {.State = Qt::Checked, .Words = "Archive: must be set"}};
    for (const auto& s : states) {
        SCOPED_TRACE(s.Words.toStdString());
        archive->setCheckState(s.State);
        EXPECT_EQ(archive->toolTip(), s.Words);
        EXPECT_EQ(archive->accessibleName(), s.Words);
    }
    // A box with three states goes from checked to unchecked on a click, so "must be set" turns
    // into "must be clear" without passing "ignored".
    archive->click();  // from set to clear, as a user's click goes
    EXPECT_EQ(archive->toolTip(), "Archive: must be clear");
    // The duplicates page has boxes of its own, and this one has not been touched: it shows the
    // state the page starts with.
    EXPECT_EQ(Find<QCheckBox>(names::kFindDuplicates.Attributes.Attributes[0])->toolTip(),
              "Readonly: must be set");

    // The date boxes show no caption in the compact grid: they carry it for the reader and the mouse.
    // By group (Created, Modified, Accessed): Before Date, Before Time, After Date, After Time.
    EXPECT_EQ(Find<QCheckBox>(names::kFindFiles.Date.Boxes[0])->toolTip(), "Before Date:");
    EXPECT_EQ(Find<QCheckBox>(names::kFindDuplicates.Date.Boxes[7])->toolTip(), "After Time:");
    EXPECT_EQ(Find<QCheckBox>(names::kFindFiles.Date.Boxes[10])->accessibleName(), "Accesed After Date:");
}

TEST_F(WindowUseTest, TheBusyIndicatorRunsWhileASearchDoes) {
    // Enough folders that the indicator can be seen running before the search ends.
    for (int i = 0; i < 50; ++i) tree.File("data-tree/d" + std::to_string(i) + "/f.txt");
    Page().SetLocation(D(""));
    auto* busy = Find<QProgressBar>(names::kSearchAnimation);
    EXPECT_FALSE(busy->isVisible());
    QSignalSpy finished(&Page().Run(), &TFindRun::searchFinished);
    QTest::mouseClick(Find<QPushButton>(names::kFindFiles.FindButtons[0]), Qt::LeftButton);
    EXPECT_TRUE(busy->isVisible());
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_FALSE(busy->isVisible());
}

TEST_F(WindowUseTest, EverySectionFitsTheSmallestWindow) {
    window->resize(window->minimumSize());
    // Each control of an open section lies wholly inside the window and every box around it, at
    // least at its smallest usable size.
    auto checkFits = [this](QWidget* panels) {
        // Lets the layout settle after a change of page or section; sizes read before that would
        // be the old ones.
        QCoreApplication::processEvents();
        for (QWidget* w : panels->findChildren<QWidget*>()) {
            // Only visible controls of these kinds are measured. Plain containers are checked
            // indirectly, as the boxes around them.
            if (!w->isVisible() || !(qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                                     qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QTreeWidget*>(w) ||
                                     qobject_cast<QLabel*>(w)))
                continue;
            SCOPED_TRACE(w->objectName().isEmpty() ? w->metaObject()->className()
                                                   : w->objectName().toStdString());
            EXPECT_GE(w->height(), w->minimumSizeHint().height());
            EXPECT_GE(w->width(), w->minimumSizeHint().width());
            // A control can lie inside the window and still be cut off by a nearer container, so
            // every parent up to the window is checked, with the control's rectangle mapped into
            // that parent's coordinates.
            for (QWidget* box = w->parentWidget(); box; box = box->parentWidget()) {
                const QRect inBox(w->mapTo(box, QPoint(0, 0)), w->size());
                EXPECT_TRUE(box->rect().contains(inBox)) << box->metaObject()->className();
                if (box == window.get()) break;
            }
        }
    };
    for (int page : {0, 1}) {
        window->ShowPage(page);
        TRequestPanels& panels = PageAt(page).Panels();
        for (int section : {0, 1, 2}) {
            // The page and section as one number in a failure message: 12 is section 2 of page 1.
            SCOPED_TRACE(page * 10 + section);
            panels.ShowPanel(section);
            checkFits(&panels);
        }
        SCOPED_TRACE("Specify Locations");
        // The first section again, now with the location list open, which shows other controls
        // than the single location measured above.
        panels.ShowPanel(0);
        const names::TFilePageNames& pageNames = page == 0 ? names::kFindFiles : names::kFindDuplicates;
        panels.findChild<QRadioButton*>(QLatin1String(pageNames.Name.Locations.LocationList))->click();
        // Makes sure the list is really open; otherwise the same layout would be measured twice.
        ASSERT_FALSE(panels.Locations().OneLocation());
        checkFits(&panels);
    }
}

}  // namespace
}  // namespace corvid
