#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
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
#include "results/result_list_model.h"
#include "results/saved_list.h"
#include "tests/registry/reg_fixture.h"
#include "tests/support/fake_file_operations.h"
#include "tests/support/qt_printers.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/temp_tree.h"
#include "ui/find_files_page.h"
#include "ui/search_registry_page.h"

namespace corvid {
namespace {

class MainWindowTest : public testing::Test {
  protected:
    MainWindowTest() {
        const QString config = QString::fromStdString(tree.Dir("config"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        qputenv("XDG_DATA_HOME", QString::fromStdString(tree.Dir("data")).toUtf8());
        window = std::make_unique<TMainForm>(dialogs, files);
        window->show();
    }
    template <typename T>
    T* Find(const char* name) {
        T* w = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    TFindFilesPage& Page() { return window->FindPage(); }
    QStringList Names() {
        QStringList n;
        for (const TResultRow& r : Page().Model().Rows()) n << r.Caption();
        return n;
    }
    // Clicks Find and waits for the search's end.
    void Search() {
        QSignalSpy finished(&Page().Run(), &TFindRun::searchFinished);
        QTest::mouseClick(Find<QPushButton>("suiPanel7"), Qt::LeftButton);
        if (Page().Run().Busy()) {
            ASSERT_TRUE(finished.wait(10000));
        }
    }
    std::string Data(const char* rel) { return tree.Path(std::string("data-tree/") + rel); }

    test::TempTree tree;
    test::RecordingDialogs dialogs;
    test::FakeFileOperations files;
    std::unique_ptr<TMainForm> window;
};

TEST_F(MainWindowTest, TitleSizeTopBarAndHeadings) {
    EXPECT_EQ(window->windowTitle(), "Corvid Seek");
    EXPECT_EQ(window->minimumSize(), QSize(788, 500));
    EXPECT_EQ(Find<QPushButton>("suiPanel15")->text(), "        Find Files");
    EXPECT_EQ(Find<QPushButton>("suiPanel11")->text(), "    About");
    EXPECT_TRUE(Find<QLabel>("ffi")->isVisible());
    QTest::mouseClick(Find<QPushButton>("suiPanel13"), Qt::LeftButton);
    EXPECT_EQ(window->Pages()->currentIndex(), 4);
    EXPECT_FALSE(Find<QLabel>("ffi")->isVisible());
    EXPECT_TRUE(Find<QLabel>("lh")->isVisible());
    EXPECT_FALSE(Find<QCheckBox>("ikone")->isVisible());
    QTest::mouseClick(Find<QPushButton>("suiPanel15"), Qt::LeftButton);
    EXPECT_EQ(window->Pages()->currentIndex(), 0);
}

TEST_F(MainWindowTest, SearchFromTheControlsListsRowsAndTheStatus) {
    tree.File("data-tree/report.txt", "x");
    tree.File("data-tree/sub/report-2.txt", std::string(1536, 'y'));
    tree.File("data-tree/other.doc");
    Page().SetLocation(QString::fromStdString(Data("")));
    Find<QComboBox>("Filename")->setCurrentText(QStringLiteral("report"));
    Search();
    EXPECT_EQ(Names(), (QStringList{"report.txt", "report-2.txt"}));
    const TResultRow& second = Page().Model().Row(1);
    EXPECT_EQ(second.Location(), QString::fromStdString(Data("sub/")));
    EXPECT_EQ(CellText(second, 1), "1.5 KB");
    EXPECT_FALSE(CellText(second, 3).isEmpty());  // a type name
    EXPECT_TRUE(window->StatusText().startsWith("2 folder(s) searched and 2 file(s) found - "))
        << window->StatusText();
    EXPECT_EQ(Find<QPushButton>("suiPanel7")->text(), "Find");
    EXPECT_TRUE(Find<QLabel>("Label13")->isVisible());  // "Save Search"
}

TEST_F(MainWindowTest, EnterStartsTheSearchAndStopCancelsIt) {
    for (int i = 0; i < 200; ++i) tree.File("data-tree/d" + std::to_string(i) + "/f.txt");
    Page().SetLocation(QString::fromStdString(Data("")));
    QSignalSpy finished(&Page().Run(), &TFindRun::searchFinished);
    QTest::keyClick(Find<QLineEdit>("Phrase"), Qt::Key_Return);
    EXPECT_EQ(Find<QPushButton>("suiPanel7")->text(), "Stop");
    QTest::mouseClick(Find<QPushButton>("SuiPanel8"), Qt::LeftButton);  // any of the three stops
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(window->StatusText().startsWith("Search cancelled - ")) << window->StatusText();
    EXPECT_EQ(Find<QPushButton>("suiPanel7")->text(), "Find");
}

TEST_F(MainWindowTest, ClosingTheWindowDuringASearchWaitsForTheWalk) {
    for (int i = 0; i < 300; ++i) tree.File("data-tree/d" + std::to_string(i) + "/f.txt", "x");
    Page().SetLocation(QString::fromStdString(Data("")));
    QTest::mouseClick(Find<QPushButton>("suiPanel7"), Qt::LeftButton);
    ASSERT_TRUE(Page().Run().Busy());
    window.reset();  // the engines stop and are waited for before anything they use goes
    QCoreApplication::processEvents();
    SUCCEED();
}

TEST_F(MainWindowTest, SpecifyLocationsMessages) {
    tree.Dir("data-tree/a");
    QTest::mouseClick(Find<QRadioButton>("RadioButton2"), Qt::LeftButton);
    Search();
    EXPECT_EQ(dialogs.Messages().last(), "Please Add at Least One Directory in Locations to be Searched.");
    EXPECT_TRUE(window->StatusText().startsWith("0 folder(s) searched and 0 file(s) found - "))
        << window->StatusText();

    Page().SetLocation(QString::fromStdString(Data("a")));
    Page().SetLocation(QString::fromStdString(Data("a")));
    EXPECT_EQ(dialogs.Messages().last(), "Selected Location is Already in the Search List.");
    EXPECT_EQ(Find<QTreeWidget>("ListViewizabrani")->topLevelItemCount(), 1);
    EXPECT_EQ(Page().SelectedLocations().size(), 1);
}

TEST_F(MainWindowTest, IgnoreJunctionsEndsALinkLoop) {
    tree.File("data-tree/x/file.txt");
    tree.Symlink("data-tree/x/up", "..");
    Page().SetLocation(QString::fromStdString(Data("")));
    Search();
    // With every attribute box ticked folders are listed too; the link is listed, not walked again.
    QStringList names = Names();
    names.sort();
    EXPECT_EQ(names, (QStringList{"file.txt", "up", "x"}));
    EXPECT_TRUE(window->StatusText().startsWith("2 folder(s) searched and 3 file(s) found"))
        << window->StatusText();
}

TEST_F(MainWindowTest, HeaderClicksSortAndToggle) {
    tree.File("data-tree/big.bin", std::string(10 * 1024, 'x'));
    tree.File("data-tree/small.bin", std::string(9 * 1024, 'x'));
    tree.File("data-tree/tiny.bin", "x");
    Page().SetLocation(QString::fromStdString(Data("")));
    Search();
    QHeaderView* header = Page().ResultList()->header();
    emit header->sectionClicked(TResultListModel::ColSize);
    EXPECT_EQ(Names(), (QStringList{"tiny.bin", "small.bin", "big.bin"}));  // 9.0 KB before 10.0 KB
    emit header->sectionClicked(TResultListModel::ColSize);
    EXPECT_EQ(Names(), (QStringList{"big.bin", "small.bin", "tiny.bin"}));
}

TEST_F(MainWindowTest, ReopenedListMarksMissingRows) {
    tree.File("data-tree/here.txt");
    TResultRows rows = {MakeSavedRow(QStringLiteral("here.txt"),
                                     {QString::fromStdString(Data("")), "1 Bytes", "2024-01-01", ""}, 0),
                        MakeSavedRow(QStringLiteral("gone.txt"),
                                     {QString::fromStdString(Data("")), "1 Bytes", "2024-01-01", ""}, 0)};
    const QString list = QString::fromStdString(tree.Path("list.cvq"));
    ASSERT_TRUE(SaveResultList(rows, list).Ok());
    dialogs.paths = {list};
    emit Find<QLabel>("Label27")->linkActivated(QStringLiteral("#"));
    ASSERT_EQ(Page().Model().rowCount(), 2);
    EXPECT_FALSE(Page().Model().IsMarkedMissing(0));
    EXPECT_TRUE(Page().Model().IsMarkedMissing(1));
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
    const QString first = Page().Model().Row(0).FullPath();
    dialogs.answers = {false};
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(Page().Model().rowCount(), 2);  // declined
    dialogs.answers = {true};
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(Page().Model().rowCount(), 1);
    EXPECT_FALSE(QFile::exists(first));
}

TEST_F(MainWindowTest, OptionsMenuCountsAndDiscards) {
    QPushButton* options = Find<QPushButton>("Options");
    QList<QAction*> actions = options->menu()->actions();
    QAction* discard = actions.last();
    EXPECT_FALSE(discard->isEnabled());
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
    window->RegistryPage().SetPrefix(QString::fromStdString(test::WritePrefix(tree)));
    QTest::mouseClick(Find<QPushButton>("suiPanel20"), Qt::LeftButton);
    ASSERT_EQ(window->Pages()->currentIndex(), 2);
    Find<QLineEdit>("Edit1user")->setText(QStringLiteral("run"));
    QSignalSpy finished(&window->RegistryPage().Run(), &TRegSearchRun::finished);
    QTest::keyClick(Find<QLineEdit>("Edit1user"), Qt::Key_Return);
    EXPECT_FALSE(Find<QPushButton>("suiPanel7")->isEnabled());  // one search at a time
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(dialogs.Messages().last(), "Finished searching through the registry.");
    EXPECT_TRUE(Find<QPushButton>("suiPanel7")->isEnabled());
}

}  // namespace
}  // namespace corvid
