// The file pages and their commands run one engine: on the same tree and the same request the Find
// Files page and `corvid-seek find` list the same files in the same order, and the Find Duplicate
// Files page (reading while it collects) and `corvid-seek dups` find the same groups.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <map>
#include <set>
#include <sstream>

#include "cli/dups_command.h"
#include "cli/find_command.h"
#include "duplicates/dup_run.h"
#include "findpage/find_run.h"
#include "results/result_list_model.h"
#include "shell/search_history.h"
#include "tests/support/fake_file_operations.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/settings_folder.h"
#include "tests/support/temp_tree.h"
#include "ui/common/object_names.h"
#include "ui/file_pages/find_duplicates_page.h"
#include "ui/file_pages/find_files_page.h"

namespace corvid {
namespace {

class PageAndCommandTest : public testing::Test {
  protected:
    PageAndCommandTest() {
        test::UseSettingsFolder(tree.Dir("config"));
        page = std::make_unique<TFindFilesPage>(dialogs, files, history);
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
        page->findChild<QComboBox*>(QLatin1String(names::kFindFiles.Name.FileName))->setCurrentText(fileName);
        page->findChild<QLineEdit*>(QLatin1String(names::kFindFiles.Name.Phrase))->setText(phrase);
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

using Groups = std::set<std::set<std::string>>;

TEST_F(PageAndCommandTest, TheDuplicatePageFindsTheGroupsOfTheCommand) {
    // Groups across folders, equal sizes with other bytes, empty files, more files than one
    // hand-over to the readers, and files that stand alone.
    for (int i = 0; i < 300; ++i) {
        const std::string bytes = "content " + std::to_string(i % 40);
        tree.File("dups/" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".dat", bytes);
    }
    for (int i = 0; i < 5; ++i)
        tree.File("dups/sizes/s" + std::to_string(i), std::string(100, char('a' + i)));
    tree.File("dups/sizes/twin", std::string(100, 'a'));
    tree.File("dups/empty1");
    tree.File("dups/empty2");

    TStringSink out;
    std::ostringstream err;
    ASSERT_EQ(RunDupsCommand({"-0", "--no-zero", tree.Path("dups")}, out, err), 0) << err.str();
    Groups fromCommand;
    std::set<std::string> group;
    std::size_t start = 0;
    for (std::size_t end; (end = out.Text.find('\0', start)) != std::string::npos; start = end + 1) {
        const std::string record = out.Text.substr(start, end - start);
        if (record.empty()) {
            fromCommand.insert(group);
            group.clear();
        } else {
            group.insert(record.substr(record.find(' ', record.find(' ') + 1) + 1));
        }
    }
    ASSERT_EQ(fromCommand.size(), 41u);  // the forty contents and the "a" twins

    TFindDuplicatesPage dups(dialogs, files, history);
    dups.SetLocation(QString::fromStdString(tree.Path("dups")));
    QSignalSpy finished(&dups.Run(), &TDupRun::searchFinished);
    dups.FindClicked();
    ASSERT_TRUE(finished.wait(20000));
    std::map<std::uint32_t, std::set<std::string>> byGroup;
    const std::vector<std::uint32_t>& numbers = dups.Model().Groups();
    ASSERT_EQ(numbers.size(), dups.Model().Rows().size());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const TResultRow& row = dups.Model().Rows()[i];
        if (row.Size > 0) byGroup[numbers[i]].insert(row.FullPathBytes());
    }
    Groups fromPage;
    for (const auto& [number, paths] : byGroup) fromPage.insert(paths);
    EXPECT_EQ(fromPage, fromCommand);
}

}  // namespace
}  // namespace corvid
