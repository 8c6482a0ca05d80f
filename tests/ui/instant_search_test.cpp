// The Find Files page's "Instant" switch: typing in the name box is answered from the kept index with
// the rows a walk of the disk lists, one answer per pause in the typing; a file gone since the index
// saw it is marked missing when the list shows it; Find walks the disk when the switch is off or the
// index does not hold the location.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include "findpage/find_run.h"
#include "index/index_builder.h"
#include "index/index_file.h"
#include "index/live_index.h"
#include "results/result_list_model.h"
#include "shell/search_history.h"
#include "tests/index/index_fixture.h"
#include "tests/support/fake_file_operations.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/settings_folder.h"
#include "tests/support/temp_tree.h"
#include "ui/common/object_names.h"
#include "ui/file_pages/find_files_page.h"
#include "ui/file_pages/instant_search.h"
#include "ui/file_pages/instant_switch.h"

namespace corvid {
namespace {

std::vector<std::string> RowPaths(const TResultListModel& model) {
    std::vector<std::string> paths;
    for (const TResultRow& row : model.Rows()) paths.push_back(row.FullPathBytes());
    return paths;
}

class InstantSearchTest : public testing::Test {
  protected:
    InstantSearchTest() {
        test::UseSettingsFolder(store.Dir("config"));
        test::WriteSampleTree(tree);
        // The index holds the sample tree alone: `outside` is a location it does not cover.
        EXPECT_EQ(SaveIndexFile(BuildIndex({tree.Root()}), store.Path("names.idx")), "");
    }

    // The page with the index loaded and the location set.
    void OpenPage(const test::TempTree& location) {
        // One page listens to the index at a time.
        page.reset();
        page = std::make_unique<TFindFilesPage>(dialogs, files, history, &live);
        QSignalSpy ready(&page->Instant().Search(), &TInstantSearch::readyChanged);
        live.Start({.File = store.Path("names.idx"), .Keep = false});
        while (live.State() != TLiveIndexState::Ready) ASSERT_TRUE(ready.wait(10000));
        page->SetLocation(QString::fromStdString(location.Root()), true);
    }

    QComboBox* NameBox() const {
        return page->findChild<QComboBox*>(QLatin1String(names::kFindFiles.Name.FileName));
    }

    // Types `text` into the emptied name box and waits for the index's answer.
    void Type(const QString& text, QSignalSpy& answered) {
        NameBox()->lineEdit()->clear();
        answered.clear();
        QTest::keyClicks(NameBox()->lineEdit(), text);
        ASSERT_TRUE(answered.wait(10000));
    }

    // The rows of a Find that walks the disk for the name box's text.
    std::vector<std::string> WalkedRows() {
        page->Instant().setChecked(false);
        QSignalSpy finished(&page->Run(), &TFindRun::searchFinished);
        page->FindClicked();
        EXPECT_TRUE(finished.wait(10000));
        std::vector<std::string> rows = RowPaths(page->Model());
        page->Instant().setChecked(true);
        return rows;
    }

    test::TempTree tree;
    test::TempTree outside;
    test::TempTree store;
    test::RecordingDialogs dialogs;
    test::FakeFileOperations files;
    TSearchHistory history;
    TLiveIndex live;
    std::unique_ptr<TFindFilesPage> page;
};

TEST_F(InstantSearchTest, TypingListsWhatTheWalkListsOnceTheTypingPauses) {
    OpenPage(tree);
    ASSERT_TRUE(page->Instant().isEnabled());
    ASSERT_TRUE(page->Instant().isChecked());
    struct Case {
        const char* name;
        QString typed;
    };
    const Case cases[] = {
        {.name = "a prefix, \"*\" appended", .typed = QStringLiteral("no")},
        {.name = "an extension mask", .typed = QStringLiteral("*.txt")},
        {.name = "letter case ignored", .typed = QStringLiteral("READ")},
        {.name = "two masks", .typed = QStringLiteral("*.md;*.log")},
        {.name = "nothing found", .typed = QStringLiteral("zzz")},
    };
    QSignalSpy answered(&page->Instant().Search(), &TInstantSearch::answered);
    QSignalSpy status(page.get(), &TFindFilesPage::statusText);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        status.clear();
        Type(c.typed, answered);
        // One answer for the whole word: each key cancelled the query of the one before.
        EXPECT_EQ(answered.count(), 1);
        EXPECT_FALSE(answered.at(0).at(1).toBool());
        const std::vector<std::string> typed = RowPaths(page->Model());
        ASSERT_EQ(status.count(), 1);
        EXPECT_TRUE(status.at(0).at(0).toString().startsWith(
            QStringLiteral("Index of %1 \u00B7 ").arg(QString::fromStdString(tree.Root()).chopped(1))))
            << status.at(0).at(0).toString().toStdString();
        EXPECT_EQ(typed, WalkedRows());
    }
}

TEST_F(InstantSearchTest, ANameTypedWhileTheIndexLoadsIsAnsweredOnceItIsReady) {
    page = std::make_unique<TFindFilesPage>(dialogs, files, history, &live);
    page->SetLocation(QString::fromStdString(tree.Root()), true);
    QTest::keyClicks(NameBox()->lineEdit(), QStringLiteral("no"));
    EXPECT_FALSE(page->Instant().isEnabled());
    QSignalSpy answered(&page->Instant().Search(), &TInstantSearch::answered);
    live.Start({.File = store.Path("names.idx"), .Keep = false});
    ASSERT_TRUE(answered.wait(10000));
    EXPECT_TRUE(page->Instant().isEnabled());
    const std::vector<std::string> typed = RowPaths(page->Model());
    EXPECT_FALSE(typed.empty());
    EXPECT_EQ(typed, WalkedRows());
}

TEST_F(InstantSearchTest, FindAnswersFromTheIndexWhileTheSwitchIsOn) {
    OpenPage(tree);
    NameBox()->setCurrentText(QStringLiteral("*.txt"));
    QSignalSpy walked(&page->Run(), &TFindRun::searchBegan);
    QSignalSpy answered(&page->Instant(), &TInstantSwitch::findAnswered);
    page->FindClicked();
    EXPECT_EQ(page->State(), TPageState::Searching);
    ASSERT_TRUE(answered.wait(10000));
    EXPECT_EQ(page->State(), TPageState::Idle);
    EXPECT_EQ(walked.count(), 0);
    const std::vector<std::string> fromIndex = RowPaths(page->Model());
    EXPECT_FALSE(fromIndex.empty());
    EXPECT_EQ(fromIndex, WalkedRows());
}

TEST_F(InstantSearchTest, ARowGoneSinceTheIndexSawItIsMarkedWhenShown) {
    OpenPage(tree);
    page->resize(900, 600);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    std::remove(tree.Path("docs/notes.txt").c_str());
    QSignalSpy answered(&page->Instant().Search(), &TInstantSearch::answered);
    QSignalSpy marked(&page->Model(), &QAbstractItemModel::dataChanged);
    Type(QStringLiteral("*.txt"), answered);
    if (!page->Model().HasMarkedMissing()) {
        ASSERT_TRUE(marked.wait(10000));
    }
    const std::vector<std::string> rows = RowPaths(page->Model());
    ASSERT_EQ(std::ranges::count(rows, tree.Path("docs/notes.txt")), 1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i]);
        EXPECT_EQ(page->Model().IsMarkedMissing(static_cast<int>(i)), rows[i] == tree.Path("docs/notes.txt"));
    }
}

TEST_F(InstantSearchTest, SwitchGreyedWithTheReasonWhereTheIndexCannotAnswer) {
    struct Case {
        const char* name;
        bool indexKept;
        const test::TempTree& location;
        QString tooltipStart;
    };
    const Case cases[] = {
        {.name = "no index kept", .indexKept = false, .location = tree, .tooltipStart = "No index of names"},
        {.name = "location outside the index",
         .indexKept = true,
         .location = outside,
         .tooltipStart = "The index of names does not hold this location"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.indexKept) {
            OpenPage(c.location);
        } else {
            page.reset();
            page = std::make_unique<TFindFilesPage>(dialogs, files, history);
            page->SetLocation(QString::fromStdString(c.location.Root()), true);
        }
        EXPECT_FALSE(page->Instant().isEnabled());
        EXPECT_TRUE(page->Instant().toolTip().startsWith(c.tooltipStart))
            << page->Instant().toolTip().toStdString();
        // Typing leaves the list alone; Find walks the disk.
        QSignalSpy answered(&page->Instant().Search(), &TInstantSearch::answered);
        QTest::keyClicks(NameBox()->lineEdit(), QStringLiteral("a"));
        EXPECT_FALSE(page->Instant().Search().Busy());
        QSignalSpy finished(&page->Run(), &TFindRun::searchFinished);
        page->FindClicked();
        EXPECT_TRUE(finished.wait(10000));
        EXPECT_EQ(answered.count(), 0);
        live.Stop();
    }
}

}  // namespace
}  // namespace corvid
