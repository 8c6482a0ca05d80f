// The window's start, its arguments, a later start's arguments, closing during work and uninstalling.

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <fstream>
#include <sstream>

#include "duplicates/dup_run.h"
#include "registry/search_run.h"
#include "results/result_list_model.h"
#include "results/saved_list.h"
#include "tests/registry/reg_fixture.h"
#include "tests/support/qt_printers.h"
#include "tests/support/scoped_env.h"
#include "tests/support/settings_folder.h"
#include "tests/support/temp_tree.h"
#include "tests/ui/window_services.h"
#include "ui/file_pages/find_duplicates_page.h"
#include "ui/file_pages/find_files_page.h"
#include "ui/registry_pages/search_registry_page.h"
#include "ui/window/main_window.h"

namespace corvid {
namespace {

class StartupTest : public testing::Test, protected test::WindowServices {
  protected:
    StartupTest() { test::UseSettingsFolder(tree.Dir("config")); }
    // The window as the program makes it, its data folder under this test's XDG_DATA_HOME.
    void Start() { window = MakeWindow(); }
    QString DataFolder() const { return QString::fromStdString(tree.Path("data/Corvid+/")); }
    std::string Store() const {
        std::ifstream in(tree.Path("data/Corvid+/fdata.dat"), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    QStringList Names(TResultListModel& model) {
        QStringList names;
        for (const TResultRow& r : model.Rows()) names << r.Caption();
        return names;
    }

    test::TempTree tree;
    test::ScopedEnv data{"XDG_DATA_HOME", tree.Dir("data")};
    std::unique_ptr<TMainForm> window;
};

TEST_F(StartupTest, AFirstStartMakesTheDataFolderAndTheDefaultStore) {
    Start();
    EXPECT_TRUE(QFile::exists(DataFolder() + "fdata.dat"));
    EXPECT_GT(Store().size(), 1000u);  // thirteen bookmarks with their descriptions
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(StartupTest, TheStoreIsTidiedAtEveryStart) {
    tree.File("data/Corvid+/fdata.dat",
              "Zeta#b##HKEY_USERS\\.Default\r\n   \r\nAlpha#a##HKEY_CURRENT_USER\r\n\r\n");
    Start();
    EXPECT_EQ(Store(), "Alpha#a##HKEY_CURRENT_USER\r\nZeta#b##HKEY_USERS\\.Default\r\n");
}

TEST_F(StartupTest, EachKindOfArgument) {
    tree.File("place/here.txt", "x");
    const QString place = QString::fromStdString(tree.Path("place"));
    const QString findList = QString::fromStdString(tree.Path("found.cvq"));
    const QString dupList = QString::fromStdString(tree.Path("found.cvqq"));
    const TResultRows rows = {
        MakeSavedRow(QStringLiteral("here.txt"), {place + "/", "1 Bytes", "2024-01-01", ""}, 0),
        MakeSavedRow(QStringLiteral("gone.txt"), {place + "/", "1 Bytes", "2024-01-01", ""}, 0)};
    ASSERT_TRUE(SaveResultList(rows, findList).Ok());
    ASSERT_TRUE(SaveResultList(rows, dupList).Ok());

    // A folder: both pages search it.
    Start();
    window->ApplyArguments({place});
    EXPECT_EQ(window->FindPage().SelectedLocations(), QStringList{place});

    // A ".cvq": its page shows the rows when the window comes up, the gone file marked.
    window = nullptr;
    Start();
    window->ApplyArguments({findList});
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->FindPage().Model().rowCount() == 2; }, 5000));
    EXPECT_EQ(window->Pages()->currentIndex(), 0);
    EXPECT_FALSE(window->FindPage().Model().IsMarkedMissing(0));
    EXPECT_TRUE(window->FindPage().Model().IsMarkedMissing(1));
    // Shown again (back from the tray), the list is not read again over what it shows now.
    window->FindPage().Model().Clear();
    window->hide();
    window->show();
    QCoreApplication::processEvents();  // where a reopening would be done
    EXPECT_EQ(window->FindPage().Model().rowCount(), 0);

    // A ".cvqq": the duplicate page.
    window = nullptr;
    Start();
    window->ApplyArguments({dupList});
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->DuplicatePage().Model().rowCount() == 2; }, 5000));
    EXPECT_EQ(window->Pages()->currentIndex(), 1);

    // Two arguments: the first is a location only, nothing is loaded.
    window = nullptr;
    Start();
    window->ApplyArguments({findList, place});
    window->show();
    QCoreApplication::processEvents();  // where a reopening would be done
    EXPECT_EQ(window->FindPage().Model().rowCount(), 0);
}

TEST_F(StartupTest, ALaterStartsFolderIsSearchedInTheRunningWindow) {
    const QString place = QString::fromStdString(tree.Dir("later"));
    Start();
    window->showMinimized();
    window->ReceiveArguments({place});
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(window->FindPage().SelectedLocations(), QStringList{place});
}

TEST_F(StartupTest, ClosingDuringAComparisonOrARegistryWalkEndsIt) {
    // A comparison that would read slowly for a long time.
    for (int i = 0; i < 40; ++i) tree.File("same/d" + std::to_string(i) + "/f", std::string(1 << 20, 'x'));
    Start();
    window->show();
    TFindDuplicatesPage& page = window->DuplicatePage();
    page.SetLocation(QString::fromStdString(tree.Path("same")));
    QSignalSpy comparing(&page.Run(), &TDupRun::comparingStarted);
    page.FindClicked();
    ASSERT_TRUE(comparing.wait(10000));
    window = nullptr;  // returns without reading the remaining files to their end
    SUCCEED();

    // A registry walk over a large hive.
    std::string system = test::RegHeader("REGISTRY\\\\Machine");
    for (int i = 0; i < 20000; ++i)
        system += test::KeyLine("Software\\\\Key" + std::to_string(i), 1300000000);
    Start();
    window->RegistryPage().SetPrefix(QString::fromStdString(test::WritePrefix(tree, system)));
    window->ShowPage(2);
    window->RegistryPage().SearchClicked();
    window = nullptr;
    SUCCEED();
}

TEST_F(StartupTest, UninstallRemovesWhatItWasToldTo) {
    struct Case {
        std::deque<bool> answers;
        bool storeStays;
        bool folderStays;
    };
    const Case cases[] = {
        {.answers = {false}, .storeStays = true, .folderStays = true},
        {.answers = {true, false}, .storeStays = true, .folderStays = true},
        {.answers = {true, true}, .storeStays = false, .folderStays = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers.size());
        Start();
        tree.File("data/Corvid+/3.mht", "page");
        bool desktopFilesRemoved = false;
        window->UninstallDesktopFiles = [&] { desktopFilesRemoved = true; };
        dialogs.shown.clear();
        dialogs.answers = c.answers;
        window->Uninstall();
        EXPECT_EQ(QFile::exists(DataFolder() + "fdata.dat"), c.storeStays);
        EXPECT_EQ(QFile::exists(DataFolder()), c.folderStays);
        const bool went = c.answers.size() == 2;
        EXPECT_EQ(desktopFilesRemoved, went);
        if (went) {
            EXPECT_FALSE(QFile::exists(DataFolder() + "3.mht"));
            EXPECT_EQ(dialogs.Messages().last(),
                      "Application removed.To install Corvid Seek again just start application.");
        }
        window = nullptr;
    }
}

}  // namespace
}  // namespace corvid
