// The Find Files page and `corvid-seek find` run one engine: on the same tree and the same request
// they list the same files in the same order.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <sstream>

#include "cli/find_command.h"
#include "findpage/find_run.h"
#include "platform/desktop/owner_queue_qt.h"
#include "results/result_list_model.h"
#include "shell/search_history.h"
#include "tests/support/fake_file_operations.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/temp_tree.h"
#include "ui/find_files_page.h"

namespace corvid {
namespace {

class PageAndCommandTest : public testing::Test {
  protected:
    PageAndCommandTest() {
        const QString config = QString::fromStdString(tree.Dir("config"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
        page = std::make_unique<TFindFilesPage>(dialogs, files, history, queue);
        // A tree with depth, hidden entries, several files per folder and names that sort other
        // than they are listed.
        for (const char* rel :
             {"b.txt", "a.txt", "Zeta/notes.md", "Zeta/deep/er/x.txt", "alpha/.hidden.txt",
              ".config/settings.ini", "alpha/beta/readme", "alpha/beta/c.TXT", "m/n/o/p.txt"})
            tree.File(std::string("data/") + rel, rel);
        tree.Dir("data/empty");
    }

    std::vector<std::string> PageLists(const QString& fileName, const QString& phrase) {
        page->SetLocation(QString::fromStdString(tree.Path("data")));
        page->findChild<QComboBox*>(QStringLiteral("Filename"))->setCurrentText(fileName);
        page->findChild<QLineEdit*>(QStringLiteral("Phrase"))->setText(phrase);
        QSignalSpy finished(&page->Run(), &TFindRun::searchFinished);
        page->FindClicked();
        EXPECT_TRUE(finished.wait(10000));
        std::vector<std::string> paths;
        for (const TResultRow& row : page->Model().Rows()) paths.push_back(row.FullPathBytes());
        return paths;
    }

    std::vector<std::string> CommandLists(std::vector<std::string> args) {
        args.push_back(tree.Path("data"));
        TStringSink out;
        std::ostringstream err;
        EXPECT_EQ(RunFindCommand(args, out, err), 0) << err.str();
        std::vector<std::string> paths;
        std::istringstream lines(out.Text);
        for (std::string line; std::getline(lines, line);) paths.push_back(line);
        return paths;
    }

    test::TempTree tree;
    test::RecordingDialogs dialogs;
    test::FakeFileOperations files;
    TSearchHistory history;
    TQtOwnerQueue queue;
    std::unique_ptr<TFindFilesPage> page;
};

TEST_F(PageAndCommandTest, SameFilesInTheSameOrder) {
    struct Case {
        const char* name;
        QString fileName, phrase;
        std::vector<std::string> args;
    };
    // Every attribute box ticked (the page's start-up state) takes every entry, as --all does.
    const Case cases[] = {
        {.name = "everything", .args = {"--all"}},
        {.name = "by name", .fileName = QStringLiteral("*.txt"), .args = {"--all", "--name", "*.txt"}},
        {.name = "by content", .phrase = QStringLiteral("beta"), .args = {"--all", "--contains", "beta"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> fromCommand = CommandLists(c.args);
        EXPECT_FALSE(fromCommand.empty());
        EXPECT_EQ(PageLists(c.fileName, c.phrase), fromCommand);
    }
}

}  // namespace
}  // namespace corvid
