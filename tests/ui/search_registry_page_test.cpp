#include "ui/registry_pages/search_registry_page.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <fstream>
#include <sstream>

#include "platform/desktop/owner_queue_qt.h"
#include "registry/reg_hits.h"
#include "registry/results_model.h"
#include "registry/search_request.h"
#include "registry/search_run.h"
#include "tests/registry/fake_launcher.h"
#include "tests/registry/reg_fixture.h"
#include "tests/support/qt_printers.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/settings_folder.h"
#include "tests/support/temp_tree.h"
#include "ui/common/object_names.h"
#include "ui/registry_pages/registry_editor_opener.h"

namespace corvid {
namespace {

constexpr int kMachine = 2;
constexpr int kUser = 1;

class SearchRegistryPageTest : public testing::Test {
  protected:
    SearchRegistryPageTest() {
        test::UseSettingsFolder(tree.Dir("config"));
        launcher = std::make_shared<test::FakeLauncher>();
        opener = std::make_unique<TRegistryEditorOpener>(dialogs, queue, launcher);
        page = std::make_unique<TSearchRegistryPage>(dialogs, *opener);
        page->SetPrefix(QString::fromStdString(test::WritePrefix(tree)));
        page->show();
    }
    template <typename T>
    T* Find(const char* name) {
        T* w = page->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Types the text on the hive's tab, clicks Search and waits for the end of the run.
    void Search(int hive, const QString& text) {
        Find<QTabWidget>(names::kHiveTabs)->setCurrentIndex(hive);
        Find<QLineEdit>(names::kRegistryText)->setText(text);
        QSignalSpy finished(&page->Run(), &TRegSearchRun::finished);
        QTest::mouseClick(page->SearchButton(), Qt::LeftButton);
        ASSERT_TRUE(finished.wait(10000));
    }
    QStringList KeyNames(int hive) {
        QStringList names;
        for (int row = 0; row < page->Model(hive).rowCount(); ++row) names << page->Model(hive).KeyName(row);
        return names;
    }

    test::TempTree tree;
    test::RecordingDialogs dialogs;
    TQtOwnerQueue queue;
    std::shared_ptr<test::FakeLauncher> launcher;
    std::unique_ptr<TRegistryEditorOpener> opener;
    std::unique_ptr<TSearchRegistryPage> page;
};

TEST_F(SearchRegistryPageTest, AKeySearchFillsTheActiveHiveAndEndsWithTheNotice) {
    QSignalSpy notice(page.get(), &TSearchRegistryPage::finishNotice);
    Search(kMachine, QStringLiteral("run"));
    EXPECT_EQ(KeyNames(kMachine),
              (QStringList{"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                           "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce"}));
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
    EXPECT_FALSE(Find<QPushButton>(names::kHiveSaveButtons[kMachine])->isVisible());
    EXPECT_FALSE(Find<QPushButton>(names::kHiveSaveButtons[kUser])->isVisible());
    Find<QTabWidget>(names::kHiveTabs)->setCurrentIndex(kMachine);
    EXPECT_TRUE(Find<QPushButton>(names::kHiveSaveButtons[kMachine])->isVisible());
}

TEST_F(SearchRegistryPageTest, EmptyValueAndDataSearchesAreRefused) {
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
        dialogs.shown.clear();
        QTest::mouseClick(page->SearchButton(), Qt::LeftButton);
        ASSERT_EQ(dialogs.Messages(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(dialogs.shown[0].Title, "Corvid");
        EXPECT_FALSE(page->Run().Busy());
        EXPECT_EQ(page->Model(kUser).rowCount(), 0);  // the view is emptied
        EXPECT_EQ(page->State().ResultFlag(kUser), kHiveNoRows);
        EXPECT_FALSE(Find<QLineEdit>(names::kRegistryText)->isReadOnly());
    }
    QTest::mouseClick(Find<QRadioButton>(names::kKeyNameMode), Qt::LeftButton);
    EXPECT_TRUE(Find<QCheckBox>(names::kDelimiterBox)->isEnabled());
    EXPECT_TRUE(Find<QCheckBox>(names::kPeriodBox)->isEnabled());
}

TEST_F(SearchRegistryPageTest, ValueNamesAndDataCarryTheirExtra) {
    QTest::mouseClick(Find<QRadioButton>(names::kValueNameMode), Qt::LeftButton);
    Search(kUser, QStringLiteral("path"));
    const TRegHits& hits = page->Model(kUser).Hits();
    ASSERT_EQ(hits.Size(), 2u);  // Path and InstallPath of one key: two hits
    EXPECT_EQ(hits[0].ValueName, "Path");
    EXPECT_EQ(hits[1].ValueName, "InstallPath");
    EXPECT_EQ(page->Model(kUser).data(page->Model(kUser).index(1, 2), Qt::DisplayRole).toString(),
              "InstallPath");
}

// The "#" key Wine puts below every device interface: a double-click opens that key, not its parent.
TEST_F(SearchRegistryPageTest, DoubleClickOnAHitOfAKeyNamedHashOpensThatKey) {
    test::TempTree other;
    page->SetPrefix(QString::fromStdString(test::WritePrefix(other, test::DeviceClassesReg(), "", "")));
    QTest::mouseClick(Find<QRadioButton>(names::kValueNameMode), Qt::LeftButton);
    Search(kMachine, QStringLiteral("SymbolicLink"));
    ASSERT_EQ(page->Model(kMachine).rowCount(), 1);
    const QString key = QString::fromUtf8(test::kDeviceClassKey) + QStringLiteral("\\#");
    const QModelIndex hit = page->Model(kMachine).index(0, 1);
    EXPECT_EQ(hit.data().toString(), key);
    page->View(kMachine)->setCurrentIndex(hit);
    EXPECT_EQ(page->BookmarkKey(), key);
    emit page->View(kMachine)->doubleClicked(hit);
    const auto calls = launcher->CallsOnceStarted(2);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].Arguments.contains(key)) << calls[0].Arguments.join(' ').toStdString();
}

TEST_F(SearchRegistryPageTest, SavingOneHiveOrAllWritesTheirLines) {
    Search(kMachine, QStringLiteral("run"));
    Search(kUser, QStringLiteral("colors"));  // nothing in HKEY_CURRENT_USER
    EXPECT_EQ(page->Model(kUser).rowCount(), 0);
    EXPECT_FALSE(Find<QLabel>(names::kSaveAllHives)->isVisible());  // Save All follows the last run's hive

    const std::string one = tree.Path("one.txt");
    Find<QTabWidget>(names::kHiveTabs)->setCurrentIndex(kMachine);
    dialogs.paths = {QString::fromStdString(one)};
    QTest::mouseClick(Find<QPushButton>(names::kHiveSaveButtons[kMachine]), Qt::LeftButton);
    std::ifstream in(one, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string expected =
        page->Model(kMachine).SaveLines()[0] + "\r\n" + page->Model(kMachine).SaveLines()[1] + "\r\n";
    EXPECT_EQ(text.str(), expected);
    EXPECT_NE(text.str().find("HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"),
              std::string::npos);
}

TEST_F(SearchRegistryPageTest, DoubleClickOpensTheKeyAndRightClickAsksForABookmark) {
    Search(kMachine, QStringLiteral("runonce"));
    ASSERT_EQ(page->Model(kMachine).rowCount(), 1);
    QTreeView* view = page->View(kMachine);
    const QModelIndex first = page->Model(kMachine).index(0, 1);
    view->setCurrentIndex(first);
    const QString key =
        QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce");
    EXPECT_EQ(page->BookmarkKey(), key);

    QSignalSpy bookmark(page.get(), &TSearchRegistryPage::bookmarkRequested);
    emit view->customContextMenuRequested(view->visualRect(first).center());
    ASSERT_EQ(bookmark.size(), 1);
    EXPECT_EQ(bookmark[0][0].toString(), key);

    emit view->doubleClicked(first);
    const auto calls = launcher->CallsOnceStarted(2);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].Arguments.contains(key));
    EXPECT_EQ(calls[1].Arguments, QStringList{"regedit"});
}

TEST_F(SearchRegistryPageTest, AMissingPrefixEndsWithItsReasonOnTheStatusLine) {
    page->SetPrefix(QString::fromStdString(tree.Path("no-such-prefix")));
    QSignalSpy status(page.get(), &TSearchRegistryPage::statusText);
    Search(kMachine, QStringLiteral("run"));
    EXPECT_EQ(page->Model(kMachine).rowCount(), 0);
    ASSERT_FALSE(status.isEmpty());
    EXPECT_TRUE(status.last()[0].toString().contains("no-such-prefix"))
        << status.last()[0].toString().toStdString();
}

}  // namespace
}  // namespace corvid
