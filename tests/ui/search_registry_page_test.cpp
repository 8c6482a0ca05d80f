/*
 * Drives TSearchRegistryPage as a user would, over small registry files written into a temporary
 * Wine prefix. Dialogs, program launches and the key viewer are replaced by objects that record
 * what is asked of them, so no box blocks a test. A typical test picks a mode, calls the fixture's
 * Search, which returns after the run's finished signal, and then reads the hive's model, the
 * recorded dialogs, the signals of the page or a saved file. Spies and dialog answers must be in
 * place before the click that uses them.
 */
#include "ui/registry_pages/search_registry_page.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/desktop/owner_queue_qt.h"
#include "platform/registry/registry.h"
#include "registry/page_state.h"
#include "registry/reg_hits.h"
#include "registry/results_model.h"
#include "registry/search_request.h"
#include "registry/search_run.h"
#include "tests/registry/fake_launcher.h"
#include "tests/registry/reg_fixture.h"
#include "tests/support/named_child.h"
#include "tests/support/qt_printers.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/settings_folder.h"
#include "tests/support/temp_tree.h"
#include "tests/ui/recording_key_viewer.h"
#include "ui/common/object_names.h"
#include "ui/registry_pages/registry_editor_opener.h"

namespace corvid {
namespace {

// Both numbers are positions in the row of hive tabs. The same index selects the model, the view,
// the Save button and the result flag of a hive, so a change in the tab order has to be followed
// here.
constexpr int kMachine = 2;
constexpr int kUser = 1;

// Reads in binary mode, so that line ends and byte order marks arrive as they were written. A file
// that cannot be opened gives an empty string, so callers have to check the size before they index
// into the result.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Members are declared with the parts first and what is built from them last. Destruction runs the
// other way: the page goes before the opener, and both go before the queue and the dialogs they
// were given.
class SearchRegistryPageTest : public testing::Test {
  protected:
    SearchRegistryPageTest() {
        // Done before the page is built, so that it finds the temporary settings and not those of
        // the user running the tests.
        test::UseSettingsFolder(tree.Dir("config"));
        launcher = std::make_shared<test::FakeLauncher>();
        // The loader is handed to the page as well, so searching and opening a key go through one
        // object. Loader and viewer already exist here, because their member initialisers run
        // before this body.
        opener = std::make_unique<TRegistryEditorOpener>(
            dialogs, queue, TKeyOpenerParts{.Launcher = launcher, .Loader = loader, .Viewer = viewer});
        page = std::make_unique<TSearchRegistryPage>(dialogs, *opener, loader);
        page->SetPrefix(QString::fromStdString(test::WritePrefix(tree)));
        // Child widgets of a hidden page report themselves as not visible, so the visibility
        // checks of the tests need the page shown.
        page->show();
    }
    template <typename T>
    T* Find(const char* name) {
        // T has to be the class of the widget that carries this object name.
        return test::NamedChild<T>(*page, name);
    }
    // Types the text on the hive's tab, clicks Search and waits for the end of the run.
    void Search(int hive, const QString& text) {
        // The tab comes first, because a search fills the list of the active tab.
        Find<QTabWidget>(names::kHiveTabs)->setCurrentIndex(hive);
        Find<QLineEdit>(names::kRegistryText)->setText(text);
        // Connected before the click, so that the end of the run cannot slip by unrecorded.
        QSignalSpy finished(&page->Run(), &TRegSearchRun::finished);
        // A hidden page cannot be clicked as a user would click it, so its slot is called
        // directly.
        if (page->isVisible())
            QTest::mouseClick(page->SearchButton(), Qt::LeftButton);
        else
            page->SearchClicked();
        // The wait runs the event loop and counts just the signals that arrive after it begins, so
        // it relies on the run ending from that loop. A refused search would use up the ten
        // seconds, which is why the test of refusals clicks the button itself. A failed assertion
        // here leaves this helper but not the calling test.
        ASSERT_TRUE(finished.wait(10000));
    }
    // Each search seems to take `took`: the page reads the clock when it starts and when it ends.
    void SetRunTime(std::chrono::steady_clock::duration took) {
        // The time is held by a shared pointer so that copies of the lambda advance the same
        // clock. Two readings in a row differ by `took`: with 11 seconds the start reads 11 and
        // the end 22. A further reading between the two would make the run seem longer.
        auto now = std::make_shared<std::chrono::steady_clock::time_point>();
        page->SetClock([now, took] { return *now += took; });
    }
    QString LastStatus(const QSignalSpy& status) {
        // With no signal recorded the result is a null string, so a test fails on its comparison
        // instead of indexing an empty list.
        return status.isEmpty() ? QString() : status.last()[0].toString();
    }
    QStringList KeyNames(int hive) {
        QStringList names;
        for (int row = 0; row < page->Model(hive).rowCount(); ++row) names << page->Model(hive).KeyName(row);
        return names;
    }

    test::TempTree tree;
    // `paths` holds the answers given to file and folder dialogs, and `shown` lists what was put
    // on the screen. Tests clear `shown` before a step whose dialogs they count.
    test::RecordingDialogs dialogs;
    TQtOwnerQueue queue;
    std::shared_ptr<test::FakeLauncher> launcher;
    std::shared_ptr<TRegSourceLoader> loader = std::make_shared<TRegSourceLoader>();
    std::shared_ptr<test::RecordingKeyViewer> viewer = std::make_shared<test::RecordingKeyViewer>();
    std::unique_ptr<TRegistryEditorOpener> opener;
    std::unique_ptr<TSearchRegistryPage> page;
};

TEST_F(SearchRegistryPageTest, AKeySearchFillsTheActiveHiveAndEndsWithTheNotice) {
    SetRunTime(std::chrono::seconds(11));  // long enough to be told of
    QSignalSpy notice(page.get(), &TSearchRegistryPage::finishNotice);
    Search(kMachine, QStringLiteral("run"));
    // The lower-case search text finds both keys, so case is ignored and a part of the name is
    // enough. The list comparison also fixes their order.
    EXPECT_EQ(KeyNames(kMachine),
              (QStringList{"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                           "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce"}));
    // Stops the test here if the notice did not come, since the next lines index into it.
    ASSERT_EQ(notice.size(), 1);
    EXPECT_EQ(notice[0][0].toString(), "Corvid Seek");
    EXPECT_EQ(notice[0][1].toString(), "Finished searching through the registry.");
    // Idle again, with the hive's Save button and Save All.
    EXPECT_TRUE(page->SearchButton()->isVisible());
    EXPECT_FALSE(Find<QPushButton>(names::kRegistryCancel)->isVisible());
    EXPECT_TRUE(Find<QPushButton>(names::kHiveSaveButtons[kMachine])->isVisible());
    EXPECT_TRUE(Find<QLabel>(names::kSaveAllHives)->isVisible());
    EXPECT_EQ(page->State().ResultFlag(kMachine), kHiveHasRows);

    // Another hive's tab shows its own (empty) list and no Save button; back again, it returns.
    Find<QTabWidget>(names::kHiveTabs)->setCurrentIndex(kUser);
    // Save buttons follow the tab in front as well as the rows: the machine's button goes away
    // although its rows are still there, and the user's stays hidden because that list is empty.
    EXPECT_FALSE(Find<QPushButton>(names::kHiveSaveButtons[kMachine])->isVisible());
    EXPECT_FALSE(Find<QPushButton>(names::kHiveSaveButtons[kUser])->isVisible());
    Find<QTabWidget>(names::kHiveTabs)->setCurrentIndex(kMachine);
    EXPECT_TRUE(Find<QPushButton>(names::kHiveSaveButtons[kMachine])->isVisible());
}

TEST_F(SearchRegistryPageTest, EmptyValueAndDataSearchesAreRefused) {
    // Gives the list some rows first; otherwise finding it empty after a refusal would prove
    // nothing.
    Search(kUser, QStringLiteral("run"));
    ASSERT_GT(page->Model(kUser).rowCount(), 0);
    struct Case {
        const char* mode;
        const char* message;
    };
    for (const Case& c :
         {Case{names::kValueNameMode, kNoValueMessage}, Case{names::kDataMode, kNoDataMessage}}) {
        SCOPED_TRACE(c.mode);
        QTest::mouseClick(Find<QRadioButton>(c.mode), Qt::LeftButton);
        // The other modes have no delimiter and no period.
        EXPECT_FALSE(Find<QCheckBox>(names::kDelimiterBox)->isEnabled());
        EXPECT_FALSE(Find<QCheckBox>(names::kPeriodBox)->isEnabled());
        Find<QLineEdit>(names::kRegistryText)->clear();
        // Messages() has to hold this refusal alone, not the one from the case before.
        dialogs.shown.clear();
        QTest::mouseClick(page->SearchButton(), Qt::LeftButton);
        ASSERT_EQ(dialogs.Messages(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(dialogs.shown[0].Title, "Corvid");
        EXPECT_FALSE(page->Run().Busy());
        EXPECT_EQ(page->Model(kUser).rowCount(), 0);  // the view is emptied
        EXPECT_EQ(page->State().ResultFlag(kUser), kHiveNoRows);
        // The text field must stay open for typing, so that the user can correct the search that
        // was refused.
        EXPECT_FALSE(Find<QLineEdit>(names::kRegistryText)->isReadOnly());
    }
    // Going back to key names enables the two boxes again, so the other modes switch them off for
    // the time being and not for good.
    QTest::mouseClick(Find<QRadioButton>(names::kKeyNameMode), Qt::LeftButton);
    EXPECT_TRUE(Find<QCheckBox>(names::kDelimiterBox)->isEnabled());
    EXPECT_TRUE(Find<QCheckBox>(names::kPeriodBox)->isEnabled());
}

TEST_F(SearchRegistryPageTest, ValueNamesAndDataCarryTheirExtra) {
    // The mode is chosen before Search, because it decides what the coming run compares.
    QTest::mouseClick(Find<QRadioButton>(names::kValueNameMode), Qt::LeftButton);
    Search(kUser, QStringLiteral("path"));
    const TRegHits& hits = page->Model(kUser).Hits();
    ASSERT_EQ(hits.Size(), 2u);  // Path and InstallPath of one key: two hits
    EXPECT_EQ(hits[0].ValueName, "Path");
    EXPECT_EQ(hits[1].ValueName, "InstallPath");
    // Column 2 shows the value name of the second hit, the same text that the hit itself holds.
    EXPECT_EQ(page->Model(kUser).data(page->Model(kUser).index(1, 2), Qt::DisplayRole).toString(),
              "InstallPath");
}

// The "#" key Wine puts below every device interface: a double-click opens that key, not its parent.
TEST_F(SearchRegistryPageTest, DoubleClickOnAHitOfAKeyNamedHashOpensThatKey) {
    test::TempTree other;
    // Replaces the fixture's prefix with one from a second tree, which lives until the end of the
    // test and so covers both the search and the opening. The device key goes into the first file,
    // and the other two texts are empty.
    page->SetPrefix(QString::fromStdString(test::WritePrefix(other, test::DeviceClassesReg(), "", "")));
    QTest::mouseClick(Find<QRadioButton>(names::kValueNameMode), Qt::LeftButton);
    Search(kMachine, QStringLiteral("SymbolicLink"));
    ASSERT_EQ(page->Model(kMachine).rowCount(), 1);
    // The last part of the path is "#" alone. An opener that dropped it would land on the parent
    // key, which differs by just these two characters.
    const QString key = QString::fromUtf8(test::kDeviceClassKey) + QStringLiteral("\\#");
    const QModelIndex hit = page->Model(kMachine).index(0, 1);
    EXPECT_EQ(hit.data().toString(), key);
    page->View(kMachine)->setCurrentIndex(hit);
    EXPECT_EQ(page->BookmarkKey(), key);
    emit page->View(kMachine)->doubleClicked(hit);
    // Opening a key makes two launches, and the key path is among the arguments of the first.
    const auto calls = launcher->CallsOnceStarted(2);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].Arguments.contains(key)) << calls[0].Arguments.join(' ').toStdString();
}

TEST_F(SearchRegistryPageTest, SavingOneHiveOrAllWritesTheirLines) {
    Search(kMachine, QStringLiteral("run"));
    // This second run must leave the machine's rows alone, as they are saved below. It finds
    // nothing, so there is nothing for Save All to offer.
    Search(kUser, QStringLiteral("colors"));  // nothing in HKEY_CURRENT_USER
    EXPECT_EQ(page->Model(kUser).rowCount(), 0);
    EXPECT_FALSE(Find<QLabel>(names::kSaveAllHives)->isVisible());  // Save All follows the last run's hive

    const std::string one = tree.Path("one.txt");
    Find<QTabWidget>(names::kHiveTabs)->setCurrentIndex(kMachine);
    // The answer to the file dialog is set before the click, because the dialog is asked for while
    // the click is handled.
    dialogs.paths = {QString::fromStdString(one)};
    QTest::mouseClick(Find<QPushButton>(names::kHiveSaveButtons[kMachine]), Qt::LeftButton);
    std::ifstream in(one, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The expected text is built from the model's own lines, each closed by CR and LF. The search
    // for a full key path further down ties it to real content, so lines that are wrong in both
    // places do not pass.
    const std::string expected =
        page->Model(kMachine).SaveLines()[0] + "\r\n" + page->Model(kMachine).SaveLines()[1] + "\r\n";
    EXPECT_EQ(text.str(), expected);
    EXPECT_NE(text.str().find("HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"),
              std::string::npos);
}

TEST_F(SearchRegistryPageTest, DoubleClickOpensTheKeyAndRightClickAsksForABookmark) {
    // "runonce" matches one key, so row 0 is the last row and the space below it is empty.
    Search(kMachine, QStringLiteral("runonce"));
    ASSERT_EQ(page->Model(kMachine).rowCount(), 1);
    QTreeView* view = page->View(kMachine);
    const QModelIndex first = page->Model(kMachine).index(0, 1);
    view->setCurrentIndex(first);
    const QString key =
        QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce");
    EXPECT_EQ(page->BookmarkKey(), key);

    // A right-click shows a menu of one item, which asks for the bookmark; it asks nothing by itself.
    QSignalSpy bookmark(page.get(), &TSearchRegistryPage::bookmarkRequested);
    // With no current row left, the key for the bookmark has to come from the row under the
    // pointer.
    view->setCurrentIndex({});
    emit view->customContextMenuRequested(view->visualRect(first).center());
    EXPECT_TRUE(bookmark.isEmpty());
    // The menu is still open after the emit has returned, so it is shown without an event loop of
    // its own. One that blocked would keep the test from getting here.
    auto* menu = page->findChild<QMenu*>(QLatin1String(names::kRegistryRowMenu));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Add to Bookmarks...");
    // trigger() runs the action but does not close the menu as a real click would, so the test
    // hides it. The check further down needs it hidden to notice a second opening.
    menu->actions()[0]->trigger();
    menu->hide();
    ASSERT_EQ(bookmark.size(), 1);
    EXPECT_EQ(bookmark[0][0].toString(), key);
    // Below the last row there is nothing to bookmark.
    emit view->customContextMenuRequested(view->viewport()->rect().bottomLeft() - QPoint(-2, 2));
    EXPECT_FALSE(menu->isVisible());

    emit view->doubleClicked(first);
    // The first launch carries the key and the second starts regedit. Their order matters, since
    // the editor has to find the key already set when it comes up.
    const auto calls = launcher->CallsOnceStarted(2);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].Arguments.contains(key));
    EXPECT_EQ(calls[1].Arguments, QStringList{"regedit"});
}

// The sixth tab walks the five hives in tab order; each row's key path names its hive.
TEST_F(SearchRegistryPageTest, TheAllHivesTabSearchesTheFiveOneAfterTheOther) {
    const QString run = QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    Search(kAllHivesTab, QStringLiteral("run"));
    EXPECT_EQ(Find<QTabWidget>(names::kHiveTabs)->tabText(kAllHivesTab), "All hives");
    // Three rows come from the current user, two from the machine and three from HKEY_USERS, where
    // the user's keys appear again below the user's SID. The other two hives add none, which makes
    // eight.
    EXPECT_EQ(
        KeyNames(kAllHivesTab),
        (QStringList{"HKEY_CURRENT_USER" + run, "HKEY_CURRENT_USER" + run + "MRU",
                     "HKEY_CURRENT_USER\\System\\CurrentControlSet\\Services\\Run Services",
                     "HKEY_LOCAL_MACHINE" + run, "HKEY_LOCAL_MACHINE" + run + "Once",
                     "HKEY_USERS\\S-1-5-21-1-2-3-1000" + run, "HKEY_USERS\\S-1-5-21-1-2-3-1000" + run + "MRU",
                     "HKEY_USERS\\S-1-5-21-1-2-3-1000\\System\\CurrentControlSet\\Services\\Run Services"}));
    // The index of this tab equals the number of single hives, so the loop covers the tabs before
    // it. The rows go to the sixth list and are not copied to the lists of their own hives.
    for (int hive = 0; hive < kAllHivesTab; ++hive) EXPECT_EQ(page->Model(hive).rowCount(), 0) << hive;

    QPushButton* save = Find<QPushButton>(names::kHiveSaveButtons[kAllHivesTab]);
    EXPECT_TRUE(save->isVisible());
    EXPECT_EQ(save->text(), "Save All hives");
    const std::string path = tree.Path("all.txt");
    dialogs.paths = {QString::fromStdString(path)};
    QTest::mouseClick(save, Qt::LeftButton);
    const std::string saved = ReadBytes(path);
    // One line for each of the eight rows, counted by its line feed.
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 8);
}

// A name ending in ".reg" saves the keys found, with all their values, as Wine's export writes them.
TEST_F(SearchRegistryPageTest, SavingAsARegFileExportsTheKeysFound) {
    QTest::mouseClick(Find<QRadioButton>(names::kValueNameMode), Qt::LeftButton);
    Search(kUser, QStringLiteral("path"));  // two values of one key: the key once
    ASSERT_EQ(page->Model(kUser).rowCount(), 2);
    const std::string path = tree.Path("found.reg");
    // The ending of the chosen name selects the format; the button is the same one that writes
    // plain lines.
    dialogs.paths = {QString::fromStdString(path)};
    QTest::mouseClick(Find<QPushButton>(names::kHiveSaveButtons[kUser]), Qt::LeftButton);
    const std::string bytes = ReadBytes(path);
    // Guards the arithmetic below: for an empty file, size / 2 - 1 would wrap around to a huge
    // length.
    ASSERT_GE(bytes.size(), 2u);
    // Skips the two bytes of the byte order mark and counts in 16-bit units, so 200 bytes give 99
    // characters. The units are read in the byte order of the host, which agrees with FF FE on a
    // little-endian machine.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data() + 2),
                                            static_cast<qsizetype>(bytes.size() / 2 - 1));
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    // The default value "@" did not match the search but is written too, because the key is
    // exported whole. Two hits in one key still give one section.
    EXPECT_EQ(text,
              QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                             "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"
                             "@=\"Run Default\"\r\n\"Path\"=\"C:\\\\Tools\"\r\n"
                             "\"InstallPath\"=\"c:\\\\tools\"\r\n\r\n"));
}

// While Wine runs in the prefix the files may be up to 30 seconds old and lack the volatile keys: the
// status line says so, as the command line does.
TEST_F(SearchRegistryPageTest, AWineServerOfThePrefixIsSaidOnTheStatusLine) {
    const std::string prefix = page->Source().Path;
    struct stat st {};
    // Wine names the folder of a running server after the device and inode of the prefix, in
    // hexadecimal. Device 0x801 and inode 0x1a2b give "/server-801-1a2b". The test must therefore
    // stat the very path the page uses, and a failed call may not go on with zeros.
    ASSERT_EQ(::stat(prefix.c_str(), &st), 0);
    char server[64];
    std::snprintf(server, sizeof server, "/server-%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    // This file in the prefix holds the path of the folder below which the server's own folder
    // lies, so the page looks in the test tree and not in the system's usual place.
    tree.File("prefix/wineserver", tree.Path("wine") + "\n");
    const std::string lock = tree.File("wine" + std::string(server) + "/lock");

    QSignalSpy status(page.get(), &TSearchRegistryPage::statusText);
    // The lock file exists already but nobody holds it. Its presence alone must not bring up the
    // note, as a server that has ended can leave it behind.
    Search(kMachine, QStringLiteral("run"));
    EXPECT_FALSE(status.last()[0].toString().contains(QLatin1String(kWineServerRunningNote)));

    // A write lock needs a descriptor that is open for writing.
    const int fd = ::open(lock.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // The zeroed fields matter: l_start is then the first byte, and l_pid has to be 0 for this
    // kind of lock.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_len = 1;
    // The lock belongs to the open file description and not to the process. The page runs in this
    // same process, and an ordinary F_SETLK lock would not conflict with a check made from there.
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &fl), 0);  // held as the server holds it
    // The search has to end before the descriptor is closed, because closing it releases the lock.
    Search(kMachine, QStringLiteral("run"));
    ::close(fd);
    EXPECT_TRUE(status.last()[0].toString().contains(QLatin1String(kWineServerRunningNote)))
        << status.last()[0].toString().toStdString();
    // A running server adds the note but does not hold back the results.
    EXPECT_EQ(page->Model(kMachine).rowCount(), 2);
}

TEST_F(SearchRegistryPageTest, AMissingPrefixEndsWithItsReasonOnTheStatusLine) {
    // The run still ends with its finished signal, so the Search helper returns as it does for a
    // good prefix.
    page->SetPrefix(QString::fromStdString(tree.Path("no-such-prefix")));
    QSignalSpy status(page.get(), &TSearchRegistryPage::statusText);
    Search(kMachine, QStringLiteral("run"));
    EXPECT_EQ(page->Model(kMachine).rowCount(), 0);
    ASSERT_FALSE(status.isEmpty());
    EXPECT_TRUE(status.last()[0].toString().contains("no-such-prefix"))
        << status.last()[0].toString().toStdString();
}

// The end of a search is told only to a user who may not be watching: the window is hidden, or the
// run was long. Otherwise the status line says it, with the count of keys found.
TEST_F(SearchRegistryPageTest, TheFinishNoticeComesOnlyForAHiddenWindowOrALongRun) {
    // The second and third case close in on the limit: ten seconds are still quiet and eleven are
    // told. The hidden case is quick, so that its notice can come from the hidden window alone.
    const struct {
        const char* Case;
        bool Shown;
        int Seconds;
        bool Notice;
    } cases[] = {
        {.Case = "in view, quick", .Shown = true, .Seconds = 1, .Notice = false},
        {.Case = "in view, ten seconds", .Shown = true, .Seconds = 10, .Notice = false},
        {.Case = "in view, eleven seconds", .Shown = true, .Seconds = 11, .Notice = true},
        {.Case = "hidden, quick", .Shown = false, .Seconds = 1, .Notice = true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        // Set before Search, which looks at the visibility to choose between a click and a direct
        // call.
        page->setVisible(c.Shown);
        SetRunTime(std::chrono::seconds(c.Seconds));
        // Made anew for each case, so that the counts do not include the runs before.
        QSignalSpy notice(page.get(), &TSearchRegistryPage::finishNotice);
        QSignalSpy status(page.get(), &TSearchRegistryPage::statusText);
        Search(kMachine, QStringLiteral("run"));
        EXPECT_EQ(notice.size(), c.Notice ? 1 : 0);
        EXPECT_EQ(LastStatus(status), "2 keys found");
        EXPECT_TRUE(dialogs.shown.empty());
    }
}

TEST_F(SearchRegistryPageTest, TheStatusLineCountsKeysAndTheValueDataColumnShowsWhatMatched) {
    QSignalSpy status(page.get(), &TSearchRegistryPage::statusText);
    QTreeView* view = page->View(kUser);
    EXPECT_FALSE(view->isColumnHidden(TRegResultsModel::ColExtra));
    EXPECT_EQ(page->Model(kUser).headerData(TRegResultsModel::ColExtra, Qt::Horizontal, Qt::DisplayRole),
              "Value / Data");
    // Two values of one key: two rows, one key.
    QTest::mouseClick(Find<QRadioButton>(names::kValueNameMode), Qt::LeftButton);
    Search(kUser, QStringLiteral("path"));
    ASSERT_EQ(page->Model(kUser).rowCount(), 2);
    // The count is of distinct keys, not of rows: two rows of one key give "1 key found", in the
    // singular.
    EXPECT_EQ(LastStatus(status), "1 key found");
    QStringList shown;
    for (int row = 0; row < 2; ++row)
        shown << page->Model(kUser).index(row, TRegResultsModel::ColExtra).data().toString();
    EXPECT_EQ(shown, (QStringList{"Path", "InstallPath"}));
    EXPECT_GT(view->columnWidth(TRegResultsModel::ColKeyName),
              view->fontMetrics().horizontalAdvance("HKEY_CURRENT_USER\\Software"));

    // A wide window gives Key Name the larger part of the room; a width the user gave it stays.
    page->resize(1600, 600);
    const int wide = view->columnWidth(TRegResultsModel::ColKeyName);
    // Compared with the Time column, since the pixel widths themselves depend on font and style.
    EXPECT_GT(wide, view->columnWidth(TRegResultsModel::ColTime) * 3);
    // Stands for the user dragging the divider. After this, a change of the page's size must leave
    // the column alone.
    view->header()->resizeSection(TRegResultsModel::ColKeyName, 300);
    page->resize(1400, 600);
    EXPECT_EQ(view->columnWidth(TRegResultsModel::ColKeyName), 300);

    // Data of several values shows on one line, all of it in the tooltip.
    QTest::mouseClick(Find<QRadioButton>(names::kDataMode), Qt::LeftButton);
    Search(kUser, QStringLiteral("tools"));
    ASSERT_GE(page->Model(kUser).rowCount(), 1);
    const QModelIndex data = page->Model(kUser).index(0, TRegResultsModel::ColExtra);
    EXPECT_FALSE(data.data().toString().contains('\n')) << data.data().toString().toStdString();
    // The line breaks are kept in the tooltip, while the cell must have none because a row is one
    // line high.
    EXPECT_TRUE(data.data(Qt::ToolTipRole).toString().contains("\r\n"));
    EXPECT_TRUE(LastStatus(status).startsWith("1 key found")) << LastStatus(status).toStdString();
}

// A prefix whose files are missing or unreadable gives an error box that names the folder and what is
// missing; the status line keeps its note; no finish notice follows.
TEST_F(SearchRegistryPageTest, AMissingPrefixOrRegFileIsAnErrorBoxNamingTheFolderAndTheFile) {
    const std::string empty = tree.Dir("empty-prefix");
    const std::string machineOnly = tree.Dir("machine-only");
    // This prefix has the machine's file and nothing else, so one folder serves both for a search
    // that fails and for one that partly works.
    tree.File("machine-only/system.reg", test::MachineReg());
    // A status starts with the count and then " - " before the reason. In the last case the
    // machine's hive can be read, so its two keys are counted although the user's files are
    // missing.
    const struct {
        const char* Case;
        std::string Prefix;
        int Hive;
        std::vector<std::string> Named;
        const char* Status;
    } cases[] = {
        {.Case = "no folder",
         .Prefix = tree.Path("no-such-prefix"),
         .Hive = kMachine,
         .Named = {"no-such-prefix"},
         .Status = "0 keys found - "},
        {.Case = "no files",
         .Prefix = empty,
         .Hive = kMachine,
         .Named = {empty, "system.reg"},
         .Status = "0 keys found - "},
        {.Case = "no user.reg",
         .Prefix = machineOnly,
         .Hive = kUser,
         .Named = {machineOnly, "user.reg"},
         .Status = "0 keys found - "},
        {.Case = "all hives",
         .Prefix = machineOnly,
         .Hive = kAllHivesTab,
         .Named = {"user.reg", "userdef.reg"},
         .Status = "2 keys found - "},
    };
    page->setVisible(false);  // a notice would be due, but the box says more
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        page->SetPrefix(QString::fromStdString(c.Prefix));
        dialogs.shown.clear();
        QSignalSpy notice(page.get(), &TSearchRegistryPage::finishNotice);
        QSignalSpy status(page.get(), &TSearchRegistryPage::statusText);
        Search(c.Hive, QStringLiteral("run"));
        // There is one box for a run, even in the case where two files are missing and both must
        // be named in it.
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].Kind, "message");
        EXPECT_EQ(dialogs.shown[0].Icon, TMessageIcon::Error);
        for (const std::string& named : c.Named)
            EXPECT_TRUE(dialogs.shown[0].Text.contains(QString::fromStdString(named)))
                << dialogs.shown[0].Text.toStdString() << " lacks " << named;
        EXPECT_TRUE(notice.isEmpty());
        EXPECT_TRUE(LastStatus(status).startsWith(QLatin1String(c.Status)))
            << LastStatus(status).toStdString();
    }
    // The machine's hive alone is read from system.reg: no box.
    dialogs.shown.clear();
    // The prefix is still the one from the last case, which holds system.reg, so this step depends
    // on the order of the table.
    Search(kMachine, QStringLiteral("run"));
    EXPECT_TRUE(dialogs.shown.empty());
}

// "Change..." browses dot-folders too, and takes only a folder holding system.reg and user.reg.
TEST_F(SearchRegistryPageTest, ChangeRefusesAFolderThatIsNotAWinePrefix) {
    // A copy of the source as it was, to show that a refusal changes nothing.
    const TRegSource before = page->Source();
    const std::string empty = tree.Dir("home/.hidden-but-empty");
    tree.File("half/system.reg", test::MachineReg());
    tree.File("home/.wine/system.reg", test::MachineReg());
    tree.File("home/.wine/user.reg", test::UserReg());
    const std::string wine = tree.Path("home/.wine");
    // The folder that is accepted has to stay last: once it is taken, the comparison with `before`
    // would fail for the cases after it.
    const struct {
        const char* Case;
        std::string Folder;
        const char* Missing;  // nullptr: taken
    } cases[] = {
        {.Case = "no registry files", .Folder = empty, .Missing = "no system.reg and no user.reg"},
        {.Case = "no user.reg", .Folder = tree.Path("half"), .Missing = "no user.reg"},
        {.Case = "a file", .Folder = tree.Path("half/system.reg"), .Missing = "is not a folder"},
        {.Case = "a prefix", .Folder = wine, .Missing = nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        dialogs.shown.clear();
        // The folder dialog answers with this path, so even a file can be handed over as if it had
        // been chosen.
        dialogs.paths = {QString::fromStdString(c.Folder)};
        QTest::mouseClick(Find<QPushButton>(names::kChooseWinePrefix), Qt::LeftButton);
        ASSERT_GE(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].Kind, "folder");
        // A prefix such as .wine starts with a dot, so a dialog that leaves out hidden entries
        // would not offer it.
        EXPECT_TRUE(dialogs.shown[0].Dialog.ShowHidden);
        if (c.Missing) {
            // The folder dialog is the first entry and the error box the second. A folder that is
            // taken leaves the dialog as the single entry.
            ASSERT_EQ(dialogs.shown.size(), 2u);
            EXPECT_EQ(dialogs.shown[1].Icon, TMessageIcon::Error);
            EXPECT_TRUE(dialogs.shown[1].Text.contains(QString::fromStdString(c.Folder)));
            EXPECT_TRUE(dialogs.shown[1].Text.contains(QLatin1String(c.Missing)))
                << dialogs.shown[1].Text.toStdString();
            EXPECT_EQ(page->Source(), before);
        } else {
            EXPECT_EQ(dialogs.shown.size(), 1u);
            EXPECT_EQ(page->Source().Path, wine);
        }
    }
}

}  // namespace
}  // namespace corvid
