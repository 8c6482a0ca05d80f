// The Search Registry page's "Registry:" line: choosing a Wine prefix, a Windows folder (and its user
// profile) or a hive file, the refusals, the choice kept in the settings, and searches and key views of
// the offline registries, on hives made with hivex's writer.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <fstream>
#include <sstream>

#include "cli/output_sink.h"
#include "cli/reg_command.h"
#include "platform/desktop/owner_queue_qt.h"
#include "registry/page_state.h"
#include "registry/registry_choice.h"
#include "registry/results_model.h"
#include "registry/search_run.h"
#include "tests/registry/fake_launcher.h"
#include "tests/registry/reg_fixture.h"
#include "tests/support/named_child.h"
#include "tests/support/qt_printers.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/settings_folder.h"
#include "tests/support/temp_tree.h"
#include "tests/support/windows_fixture.h"
#include "tests/ui/recording_key_viewer.h"
#include "ui/common/elided_label.h"
#include "ui/common/object_names.h"
#include "ui/registry_pages/registry_editor_opener.h"
#include "ui/registry_pages/search_registry_page.h"

namespace corvid {
namespace {

// Drives the search page through its own buttons, over Wine prefixes and small offline registries
// built in temporary folders, and checks what it shows, stores and refuses. Answers are put into
// the recording dialogs before a click, and the boxes that came up are read back from them
// afterwards. A choice goes from a button to the page's source and into the settings, where a
// rebuilt page finds it again. Page and opener share one loader, and a search ends with a signal
// the tests wait for. The constants here are tab numbers, used both to select a tab and to pick
// its results model.
constexpr int kClasses = 0;
constexpr int kUser = 1;
constexpr int kMachine = 2;
constexpr int kUsers = 3;
constexpr int kConfig = 4;

class SearchRegistrySourcesTest : public testing::Test {
  protected:
    // The settings folder lies inside this test's own tree, so a choice kept by one page is there
    // for the next page of the same test. It must be set before MakePage, because the page reads
    // its source as it is built.
    SearchRegistrySourcesTest() { test::UseSettingsFolder(tree.Dir("config")); }
    ~SearchRegistrySourcesTest() override {
        // The page was built on the opener, so it has to go first.
        page.reset();
        opener.reset();
    }
    // The page as the window's start makes it: the source read from the settings.
    void MakePage() {
        // The old page goes before the opener is replaced below. Otherwise it would outlive the
        // opener it was built on.
        page.reset();
        // Launcher, loader and viewer belong to the fixture and outlast a rebuild, so their
        // records and counts run on across pages.
        opener = std::make_unique<TRegistryEditorOpener>(
            dialogs, queue, TKeyOpenerParts{.Launcher = launcher, .Loader = loader, .Viewer = viewer});
        page = std::make_unique<TSearchRegistryPage>(dialogs, *opener, loader);
        page->show();
    }
    template <typename T>
    T* Find(const char* name) {
        return test::NamedChild<T>(*page, name);
    }
    // Reads the label's full text, since the text on screen may be shortened to fit the width.
    QString SourceLine() { return Find<TElidedLabel>(names::kRegistrySource)->FullText(); }
    void Click(const char* button) { QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton); }
    // Sets up and runs one search by way of the controls, then waits up to ten seconds for its
    // end. The whole-string box is set on each call, so a tick from an earlier search does not
    // carry over. A failed ASSERT in here leaves this helper only; the calling test goes on.
    void Search(int hive, const char* mode, const QString& text, bool whole = false) {
        QTest::mouseClick(Find<QRadioButton>(mode), Qt::LeftButton);
        Find<QCheckBox>(names::kWholeStringBox)->setChecked(whole);
        Find<QTabWidget>(names::kHiveTabs)->setCurrentIndex(hive);
        Find<QLineEdit>(names::kRegistryText)->setText(text);
        // The spy must exist before the click, or it could miss the signal. Its wait counts
        // signals that arrive while it is waiting, so the run has to finish from the event loop
        // and not inside the click.
        QSignalSpy finished(&page->Run(), &TRegSearchRun::finished);
        QTest::mouseClick(page->SearchButton(), Qt::LeftButton);
        ASSERT_TRUE(finished.wait(10000));
    }
    // The rows as the command line writes its records: key path, then "####" and the third column with
    // its line breaks escaped.
    std::vector<std::string> Rows(int hive) {
        std::vector<std::string> rows;
        TRegResultsModel& model = page->Model(hive);
        for (int row = 0; row < model.rowCount(); ++row) {
            std::string line = model.KeyName(row).toStdString();
            const QString extra =
                model.data(model.index(row, TRegResultsModel::ColExtra), Qt::ToolTipRole).toString();
            // A hit on a key name is the bare path. Other hits get the separator and their text:
            // key K with the text a, CR, LF, b becomes K####a\r\nb, which stays on one line like
            // the command's output.
            if (model.Hits()[static_cast<std::size_t>(row)].Kind != TRegHitKind::Key) {
                line += "####";
                for (char c : extra.toStdString())
                    line += c == '\r'   ? std::string("\\r")
                            : c == '\n' ? std::string("\\n")
                                        : std::string(1, c);
            }
            rows.push_back(line);
        }
        return rows;
    }

    // Declared first and so destroyed last: the files remain until the page, opener and loader are
    // gone.
    test::TempTree tree;
    test::RecordingDialogs dialogs;
    TQtOwnerQueue queue;
    std::shared_ptr<test::FakeLauncher> launcher = std::make_shared<test::FakeLauncher>();
    std::shared_ptr<TRegSourceLoader> loader = std::make_shared<TRegSourceLoader>();
    std::shared_ptr<test::RecordingKeyViewer> viewer = std::make_shared<test::RecordingKeyViewer>();
    std::unique_ptr<TRegistryEditorOpener> opener;
    std::unique_ptr<TSearchRegistryPage> page;
};

// Each of the three buttons: what it asks, what it takes, and that a new page (the next start) finds
// the same choice.
TEST_F(SearchRegistrySourcesTest, EachKindIsChosenShownAndKeptForTheNextStart) {
    // The default fixture has the profiles alice and Bob; passing false leaves alice alone, and
    // then no list is to be offered.
    const test::WindowsFixture twoUsers;
    const test::WindowsFixture oneUser(false);
    const std::string prefix = test::WritePrefix(tree);
    // The folders are spelled in mixed case on purpose for the test: the fixture is accepted as a
    // Windows folder although its names differ in case from the Windows/System32/config of the
    // refusal message.
    const std::string hive = twoUsers.Root + "/windows/SYSTEM32/Config/SOFTWARE";
    // Fields a case leaves out take their defaults: no answers, no list offered, and for Expected
    // the Wine prefix kind with no user.
    const struct {
        const char* Case;
        const char* Button;
        std::string Path;
        std::vector<int> Choices;  // answers of the profile list
        TRegSource Expected;
        QStringList Offered;  // the profile list shown; empty: none shown
        const char* Line;
    } cases[] = {
        {.Case = "Wine prefix",
         .Button = names::kChooseWinePrefix,
         .Path = prefix,
         .Expected = {.Path = prefix},
         .Line = "Wine prefix "},
        {.Case = "Windows folder, two users",
         .Button = names::kChooseWindowsFolder,
         .Path = twoUsers.Root,
         .Choices = {1},
         .Expected = {.Kind = TRegSourceKind::WindowsFolder, .Path = twoUsers.Root, .User = "Bob"},
         .Offered = {"alice", "Bob"},
         .Line = "Windows folder "},
        {.Case = "Windows folder, one user",
         .Button = names::kChooseWindowsFolder,
         .Path = oneUser.Root,
         .Expected = {.Kind = TRegSourceKind::WindowsFolder, .Path = oneUser.Root, .User = "alice"},
         .Line = "Windows folder "},
        {.Case = "hive file",
         .Button = names::kChooseHiveFile,
         .Path = hive,
         .Expected = {.Kind = TRegSourceKind::HiveFile, .Path = hive},
         .Line = "Hive file "},
    };
    MakePage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        dialogs.shown.clear();
        dialogs.paths = {QString::fromStdString(c.Path)};
        // Both answer lists are replaced for each case, so nothing left over from the case before
        // can answer a dialog of this one.
        dialogs.choices = {c.Choices.begin(), c.Choices.end()};
        Click(c.Button);
        EXPECT_TRUE(dialogs.Messages().isEmpty()) << dialogs.Messages().join('\n').toStdString();
        QStringList offered;
        // With no profile list among the dialogs, offered stays empty and so matches a case that
        // expects none.
        for (const auto& shown : dialogs.shown)
            if (shown.Kind == "choose") offered = shown.Items;
        EXPECT_EQ(offered, c.Offered);
        EXPECT_EQ(page->Source(), c.Expected);
        EXPECT_EQ(SourceLine(), QString::fromStdString(RegSourceText(c.Expected)));
        // The check above takes its text from RegSourceText, the same function for every kind.
        // This one compares with a fixed wording, so a wrong text there would still be noticed.
        EXPECT_TRUE(SourceLine().startsWith(QLatin1String(c.Line))) << SourceLine().toStdString();
        // The rebuilt page has nothing but the settings to go by, which is how the next start is
        // imitated.
        MakePage();
        EXPECT_EQ(page->Source(), c.Expected);
        EXPECT_EQ(SourceLine(), QString::fromStdString(RegSourceText(c.Expected)));
    }
    // Asked again, the profile list opens at the user chosen before; cancelling it keeps the choice.
    dialogs.shown.clear();
    // The loop ended on a hive file, so Bob is first chosen again. The second click gets a path
    // but no answer to the list, which counts as cancelling.
    dialogs.paths = {QString::fromStdString(twoUsers.Root)};
    dialogs.choices = {1};
    Click(names::kChooseWindowsFolder);
    dialogs.shown.clear();
    dialogs.paths = {QString::fromStdString(twoUsers.Root)};
    Click(names::kChooseWindowsFolder);
    // Entry 0 is the folder chooser and entry 1 the profile list. Bob is at index 1 of alice, Bob.
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[1].Kind, "choose");
    EXPECT_EQ(dialogs.shown[1].Current, 1);
    EXPECT_EQ(page->Source().User, "Bob");
}

TEST_F(SearchRegistrySourcesTest, WhatIsNoWindowsFolderOrNoHiveIsRefused) {
    const test::WindowsFixture w;
    const std::string prefix = test::WritePrefix(tree);
    // Begins with regf, the signature of a real hive, so the first four bytes alone must not be
    // enough to accept a file.
    const std::string text = tree.File("notes.txt", "regf? not at all\n");
    const std::string zeros = tree.File("zeros.dat", std::string(8192, '\0'));
    const std::string truncated = tree.Path("truncated.hive");
    {
        // Takes the first 100 bytes of a genuine hive: the start is right, but the header is cut
        // off.
        std::ifstream in(w.Root + "/windows/SYSTEM32/Config/SOFTWARE", std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // the page opens the file.
        std::ofstream(truncated, std::ios::binary) << bytes.substr(0, 100);
    }
    // Each message must name the path and give its own reason. A Wine prefix is told apart from a
    // folder with no Windows in it at all, and so are a folder, a missing path and a file with the
    // wrong content.
    const struct {
        const char* Case;
        const char* Button;
        std::string Path;
        const char* Says;
    } cases[] = {
        {.Case = "a folder without Windows",
         .Button = names::kChooseWindowsFolder,
         .Path = tree.Dir("empty"),
         .Says = "has no Windows/System32/config folder"},
        {.Case = "a Wine prefix as a Windows folder",
         .Button = names::kChooseWindowsFolder,
         .Path = prefix,
         .Says = "holds no Windows installation"},
        {.Case = "a text file",
         .Button = names::kChooseHiveFile,
         .Path = text,
         .Says = "is not a Windows registry hive"},
        {.Case = "zeros",
         .Button = names::kChooseHiveFile,
         .Path = zeros,
         .Says = "is not a Windows registry hive"},
        {.Case = "cut short",
         .Button = names::kChooseHiveFile,
         .Path = truncated,
         .Says = "is not a Windows registry hive"},
        {.Case = "a folder as a hive",
         .Button = names::kChooseHiveFile,
         .Path = w.Root,
         .Says = "no regular file"},
        {.Case = "gone",
         .Button = names::kChooseHiveFile,
         .Path = tree.Path("gone"),
         .Says = "does not exist"},
    };
    MakePage();
    // Starts from a valid choice, so that a refusal which cleared or replaced the source would
    // show up in the comparison with before.
    page->SetPrefix(QString::fromStdString(prefix));
    const TRegSource before = page->Source();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        dialogs.shown.clear();
        dialogs.paths = {QString::fromStdString(c.Path)};
        Click(c.Button);
        // An ASSERT, because the checks below index the first message.
        ASSERT_EQ(dialogs.Messages().size(), 1);
        EXPECT_EQ(dialogs.shown.back().Icon, TMessageIcon::Error);
        EXPECT_TRUE(dialogs.Messages()[0].contains(QString::fromStdString(c.Path)));
        EXPECT_TRUE(dialogs.Messages()[0].contains(QLatin1String(c.Says)))
            << dialogs.Messages()[0].toStdString();
        EXPECT_EQ(page->Source(), before);
    }
    // Cancelling the chooser or the profile list changes nothing either.
    dialogs.shown.clear();
    // A null path is the chooser's answer when it is cancelled.
    dialogs.paths = {QString()};
    Click(names::kChooseHiveFile);
    dialogs.paths = {QString::fromStdString(w.Root)};
    Click(names::kChooseWindowsFolder);  // no answer to the profile list: cancelled
    EXPECT_TRUE(dialogs.Messages().isEmpty());
    EXPECT_EQ(page->Source(), before);
}

// A settings file written before there were other sources names only the prefix.
TEST_F(SearchRegistrySourcesTest, AnOldSettingsFileWithOnlyAPrefixStillChoosesIt) {
    const std::string prefix = test::WritePrefix(tree);
    // Written before the page exists and before the settings are first read. No kind is named, and
    // the prefix kind is what a missing one means.
    tree.File("config/Tarnwick/rookery.conf", "[registry]\nprefix=" + prefix + "\n");
    EXPECT_EQ(ChosenRegistrySource(), (TRegSource{.Path = prefix}));
    MakePage();
    EXPECT_EQ(page->Source(), (TRegSource{.Path = prefix}));
    // Goes beyond the stored path: two rows show that the prefix is really read.
    Search(kMachine, names::kKeyNameMode, QStringLiteral("run"));
    EXPECT_EQ(page->Model(kMachine).rowCount(), 2);

    // Another kind chosen and then the prefix again: the prefix is where it was.
    const std::string hive = tree.Path("SOFTWARE");
    test::HiveBuilder().Key("Corvid").Write(hive);
    page->SetSource({.Kind = TRegSourceKind::HiveFile, .Path = hive});
    // SetSource has also written the choice to the settings, which are asked here directly and not
    // through the page.
    EXPECT_EQ(ChosenRegistrySource().Kind, TRegSourceKind::HiveFile);
    SetChosenRegistrySource({.Kind = TRegSourceKind::WinePrefix, .Path = prefix});
    // Compares the whole source, so neither the hive's path nor its kind may linger after the
    // switch back.
    EXPECT_EQ(ChosenRegistrySource(), (TRegSource{.Path = prefix}));
}

// The page and `reg --windows` run the same searches over the same installation: the same rows, in the
// same order, hive by hive and mode by mode.
TEST_F(SearchRegistrySourcesTest, AWindowsFolderGivesThePageTheCommandLinesAnswers) {
    const test::WindowsFixture w;
    MakePage();
    page->SetSource({.Kind = TRegSourceKind::WindowsFolder, .Path = w.Root, .User = "alice"});
    // Tab and Hive name the same hive for the page and the command, as Mode and Option name the
    // same search; a null Option is the key name search. Whole has to agree with --whole. In the
    // data case, 0x12c is 1*256 + 2*16 + 12 = 300.
    const struct {
        int Tab;
        const char* Hive;
        const char* Mode;
        const char* Option;
        const char* Text;
        bool Whole;
        std::size_t Rows;
    } cases[] = {
        {kAllHivesTab, "all", names::kKeyNameMode, nullptr, "corvid", false, 8},
        {kMachine, "HKLM", names::kKeyNameMode, "--whole", "CurrentControlSet", true, 1},
        {kMachine, "HKLM", names::kValueNameMode, "--value", "greet", false, 1},
        {kClasses, "HKCR", names::kValueNameMode, "--value", "owner", false, 1},
        {kMachine, "HKLM", names::kDataMode, "--data", "0x12c", false, 1},
        {kConfig, "HKCC", names::kDataMode, "--data", "96", false, 1},
        {kUsers, "HKU", names::kDataMode, "--data", "default.bmp", false, 1},
        {kUser, "HKCU", names::kDataMode, "--data", "alice", false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Hive) + " " + c.Text);
        std::vector<std::string> args = {"--windows", w.Root, "--user", "alice", "--hive", c.Hive};
        if (c.Option) args.emplace_back(c.Option);
        args.emplace_back(c.Text);
        TStringSink out;
        std::ostringstream err;
        ASSERT_EQ(RunRegCommand(args, out, err), 0) << err.str();
        std::vector<std::string> expected;
        std::istringstream lines(out.Text);
        // Keeps what follows the first @@ of a line. For x@@K####v, the mark is found at 1 and the
        // rest is taken from 3, giving K####v, the form Rows builds.
        for (std::string line; std::getline(lines, line);)
            expected.push_back(line.substr(line.find("@@") + 2));

        Search(c.Tab, c.Mode, QString::fromLatin1(c.Text), c.Whole);
        EXPECT_EQ(Rows(c.Tab), expected);
        // The fixed count guards against both sides agreeing because both found nothing.
        EXPECT_EQ(expected.size(), c.Rows);
    }
    // The command is not given this loader, so the count covers the page alone: eight searches,
    // one read.
    EXPECT_EQ(loader->OfflineReads(), 1);  // read once, for every search
}

TEST_F(SearchRegistrySourcesTest, AnOfflineSourceThatIsGoneEndsTheSearchWithItsReason) {
    const std::string hive = tree.Path("SOFTWARE");
    test::HiveBuilder().Key("Corvid").Write(hive);
    MakePage();
    page->SetSource({.Kind = TRegSourceKind::HiveFile, .Path = hive});
    Search(kMachine, names::kKeyNameMode, QStringLiteral("corvid"));
    EXPECT_EQ(page->Model(kMachine).rowCount(), 1);

    // The first search has already loaded the hive. Removing the file now checks that the next
    // search notices, and does not answer from what was read before.
    ASSERT_EQ(std::remove(hive.c_str()), 0);
    dialogs.shown.clear();
    // Created after the successful search, so its texts come from the failing one.
    QSignalSpy status(page.get(), &TSearchRegistryPage::statusText);
    Search(kMachine, names::kKeyNameMode, QStringLiteral("corvid"));
    // The row of the first search must not stay behind as if it were the answer to this one.
    EXPECT_EQ(page->Model(kMachine).rowCount(), 0);
    ASSERT_EQ(dialogs.Messages().size(), 1);
    EXPECT_TRUE(dialogs.Messages()[0].contains(QString::fromStdString(hive + " does not exist")))
        << dialogs.Messages()[0].toStdString();
    ASSERT_FALSE(status.isEmpty());
    EXPECT_TRUE(status.last()[0].toString().contains(QLatin1String("does not exist")));
}

// A hive missing from the installation leaves the hives read from it incomplete: a box names it.
TEST_F(SearchRegistrySourcesTest, AMissingHiveIsNamedWhenItsHiveIsSearched) {
    const test::WindowsFixture w;
    // SAM belongs to the machine hive, so its loss must not disturb a search of the user hive.
    ASSERT_EQ(std::remove((w.Root + "/windows/SYSTEM32/Config/SAM").c_str()), 0);
    MakePage();
    page->SetSource({.Kind = TRegSourceKind::WindowsFolder, .Path = w.Root, .User = "alice"});
    Search(kUser, names::kKeyNameMode, QStringLiteral("corvid"));
    EXPECT_TRUE(dialogs.Messages().isEmpty()) << dialogs.Messages().join('\n').toStdString();
    // The messages are not cleared between the two searches: a single one in all means that the
    // user search raised none.
    Search(kMachine, names::kKeyNameMode, QStringLiteral("corvid"));
    ASSERT_EQ(dialogs.Messages().size(), 1);
    EXPECT_TRUE(dialogs.Messages()[0].contains(QLatin1String("No SAM in")))
        << dialogs.Messages()[0].toStdString();
    EXPECT_EQ(page->Model(kMachine).rowCount(), 3);  // what could be read is still searched
}

// A double-click on a result of an offline registry shows the key in our read-only view: Wine is not
// started. On a Wine prefix it is, as before.
TEST_F(SearchRegistrySourcesTest, DoubleClickOnAnOfflineResultShowsTheKeyView) {
    const test::WindowsFixture w;
    MakePage();
    page->SetSource({.Kind = TRegSourceKind::WindowsFolder, .Path = w.Root, .User = "alice"});
    Search(kMachine, names::kKeyNameMode, QStringLiteral("machine"));
    ASSERT_EQ(page->Model(kMachine).rowCount(), 1);
    QTreeView* view = page->View(kMachine);
    // Emitting the view's signal directly avoids having to work out where the row lies on screen.
    emit view->doubleClicked(page->Model(kMachine).index(0, 0));
    // The key is not shown within the signal itself, so the event loop has to run until the viewer
    // receives it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer->shown.empty(); }, 5000));
    // Refers into the viewer's list, so it is used only before the next key is opened.
    const TKeyView& shown = viewer->shown[0];
    EXPECT_EQ(shown.Path, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvid\\Machine");
    EXPECT_EQ(shown.Source, RegSourceText(page->Source()));
    ASSERT_EQ(shown.Values.size(), 2u);
    EXPECT_EQ(shown.Values[1].Data, "0x0000012c (300)");
    EXPECT_TRUE(launcher->Calls.empty());
    EXPECT_TRUE(dialogs.Messages().isEmpty());

    // A key gone from the registry (typed in a bookmark, say) is told, not shown.
    opener->Open(QStringLiteral("HKLM\\SOFTWARE\\No such key"));
    // The refusal arrives later as well. It repeats the path as typed, with HKLM, whereas the view
    // above gives the hive's full name.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.Messages().isEmpty(); }, 5000));
    EXPECT_TRUE(dialogs.Messages()[0].contains(QLatin1String("There is no key HKLM\\SOFTWARE\\No such key")))
        << dialogs.Messages()[0].toStdString();
    // Still the one view from the double-click: the missing key opened no second, empty one.
    EXPECT_EQ(viewer->shown.size(), 1u);
}

}  // namespace
}  // namespace corvid
