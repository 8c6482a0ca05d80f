/*
 * Drives the registry bookmarks page through its widgets and its editor, while recorders stand in
 * for its dialogs, the program launcher and the read-only key view. The fixture writes a Wine
 * prefix and the default store into a temporary tree and shows a page over them. The key check and
 * the key opener both ask a callback for the registry to read, and the callback returns the
 * fixture's `source`, so a test moves a page that is already built to another registry by
 * assigning that one field. Results are then read from the recorders, from the bookmark tree and
 * from the bytes of fdata.dat.
 */
#include "ui/registry_pages/registry_bookmarks_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <functional>

#include "bookmarks/add_bookmark.h"
#include "bookmarks/bookmark_forms.h"
#include "bookmarks/bookmark_tree_editor.h"
#include "bookmarks/default_store.h"
#include "bookmarks/registry_key_lookup.h"
#include "platform/desktop/owner_queue_qt.h"
#include "tests/registry/fake_launcher.h"
#include "tests/registry/reg_fixture.h"
#include "tests/support/qt_printers.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/settings_folder.h"
#include "tests/support/temp_tree.h"
#include "tests/support/windows_fixture.h"
#include "tests/ui/recording_key_viewer.h"
#include "ui/common/object_names.h"
#include "ui/registry_pages/bookmark_forms.h"
#include "ui/registry_pages/registry_editor_opener.h"

namespace corvid {
namespace {

// The page's own dialogs, answered from the test.
class RecordingForms : public TBookmarkForms {
  public:
    // The result answers the notice's "do not display" question. It is read at the moment of the
    // call, so a test sets `doNotShowAgain` before the check that is to give that answer.
    bool ShowKeyExists() override {
        shown << "exists";
        return doNotShowAgain;
    }
    bool ShowKeyExistsUnreadable() override {
        shown << "unreadable";
        return doNotShowAgain;
    }
    // The default choice ends the check with this one entry in `shown`; JustBookmark makes the
    // page go on to ShowAddBookmark, which adds a second entry.
    TNotFoundChoice ShowKeyNotFound() override {
        shown << "not found";
        return notFoundChoice;
    }
    // Plays the whole dialog within the call: `fillAdd` acts as the user and calls Accept on the
    // logic before this returns. With `fillAdd` empty the dialog counts as closed without an
    // entry, though the key it was offered is still recorded.
    void ShowAddBookmark(TAddBookmark& logic) override {
        shown << "add " + logic.BookmarkKey;
        if (fillAdd) fillAdd(logic);
    }

    // Grows in call order over the whole test, so a test clears it between checks to see only the
    // answers to the latest one.
    QStringList shown;
    bool doNotShowAgain = false;
    TNotFoundChoice notFoundChoice = TNotFoundChoice::CheckSpelling;
    std::function<void(TAddBookmark&)> fillAdd;
};

class RegistryBookmarksPageTest : public testing::Test {
  protected:
    // The order matters: the settings folder is redirected and the prefix and the default store
    // are written before the page is built over them. `dataFolder` ends in a slash because file
    // names are appended to it directly.
    RegistryBookmarksPageTest() {
        test::UseSettingsFolder(tree.Dir("config"));
        source.Path = test::WritePrefix(tree);
        dataFolder = QString::fromStdString(tree.Dir("data")) + QLatin1Char('/');
        EXPECT_TRUE(WriteDefaultStore(dataFolder, dialogs));
        launcher = std::make_shared<test::FakeLauncher>();
        // The launcher and the viewer are shared pointers, so the test keeps its own hold on them
        // and can look at what the opener did with them.
        opener = std::make_unique<TRegistryEditorOpener>(
            dialogs, queue,
            TKeyOpenerParts{.Launcher = launcher, .Loader = loader, .Viewer = viewer, .Source = [this] {
                                return source;
                            }});
        page =
            std::make_unique<TRegistryBookmarksPage>(dialogs, forms, lookup, *opener, dataFolder, "marker");
        page->show();
    }
    const TBookmarkTree& Tree() { return page->Editor().Tree(); }
    // Gives the lowest row that is not a category, or -1 when there is none. A caller asking for
    // at least 1 rejects both -1 and a bookmark without a category row above it.
    int FirstBookmark() {
        for (int node = 0; node < Tree().Size(); ++node)
            if (!Tree().Row(node).IsCategory) return node;
        return -1;
    }
    // Captions in tree order, which the tests index by position: 0 is the classes root and 2 the
    // local machine root. A successful check replaces the root's bare name with the full key.
    QStringList Roots() {
        QStringList captions;
        auto* roots = page->findChild<QTreeWidget*>(QLatin1String(names::kRegistryRoots));
        for (int i = 0; i < roots->topLevelItemCount(); ++i) captions << roots->topLevelItem(i)->text(0);
        return captions;
    }
    // Reads the file afresh at each call, so two calls around an action show whether it wrote to
    // the store. A file that cannot be opened reads as empty.
    QByteArray StoreBytes() {
        QFile file(dataFolder + "fdata.dat");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Types the key and presses the button as a user would. The tests look at the outcome straight
    // after, with no wait, so they rely on the check being finished within the click.
    void Check(const QString& typed) {
        page->findChild<QLineEdit*>(QLatin1String(names::kTypedKey))->setText(typed);
        QTest::mouseClick(page->findChild<QPushButton*>(QLatin1String(names::kCheckKey)), Qt::LeftButton);
    }

    test::TempTree tree;
    test::RecordingDialogs dialogs;
    RecordingForms forms;
    TRegSource source;  // a Wine prefix until a test chooses another
    // One loader serves both the key lookup and the opener. It has to be declared before `lookup`,
    // whose initialiser is given this pointer, as members are initialised in declaration order.
    std::shared_ptr<TRegSourceLoader> loader = std::make_shared<TRegSourceLoader>();
    std::shared_ptr<test::RecordingKeyViewer> viewer = std::make_shared<test::RecordingKeyViewer>();
    TRegistryKeyLookup lookup{[this] { return source; }, loader};
    TQtOwnerQueue queue;
    QString dataFolder;
    std::shared_ptr<test::FakeLauncher> launcher;
    std::unique_ptr<TRegistryEditorOpener> opener;
    // Declared last and so destroyed first, while the opener, the lookup, the forms and the
    // dialogs it was built with still exist.
    std::unique_ptr<TRegistryBookmarksPage> page;
};

TEST_F(RegistryBookmarksPageTest, TheDefaultStoreShowsItsBookmarksWithTheirDescriptions) {
    ASSERT_GT(Tree().CategoryCount(), 1);
    const int bookmark = FirstBookmark();
    ASSERT_GE(bookmark, 1);
    QTreeView* view = page->Tree();
    view->expandAll();
    // The click needs the row's place on the screen, hence expandAll first: a row inside a
    // collapsed category has no rectangle to aim at.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(page->Editor().Model().Index(bookmark)).center());
    const QString key = page->Editor().SelectedKey();
    EXPECT_TRUE(key.startsWith("HKEY_")) << key.toStdString();
    const QString memo =
        page->findChild<QPlainTextEdit*>(QLatin1String(names::kBookmarkDescription))->toPlainText();
    EXPECT_GT(memo.count(QLatin1Char('\n')), 1) << memo.toStdString();  // several lines of description

    emit view->doubleClicked(page->Editor().Model().Index(bookmark));
    // The launches do not happen within the signal, so the wait keeps the event loop turning until
    // two are recorded. The lock is taken anew at each look and released in between, which lets
    // the launcher add its calls.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            std::lock_guard lock(launcher->Mutex);
            return launcher->Calls.size() == 2;
        },
        5000));
    std::lock_guard lock(launcher->Mutex);
    EXPECT_TRUE(launcher->Calls[0].Arguments.contains(key));
}

TEST_F(RegistryBookmarksPageTest, TheKeyCheckReadsTheWinePrefix) {
    // Found, with the root in any case: the notice, then the root's node names the key.
    Check(QStringLiteral("hkey_local_machine\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"));
    EXPECT_EQ(forms.shown, QStringList{"exists"});
    // The root typed in lower case comes back in its full upper-case form, so the caption reads
    // HKEY_LOCAL_MACHINE and then the path as typed. The classes root, which was not checked,
    // keeps its bare name.
    EXPECT_EQ(Roots()[2], "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    EXPECT_EQ(Roots()[0], "HKEY_CLASSES_ROOT");

    // "Do not display this dialog": a marker file, and no notice from then on.
    forms.shown.clear();
    // The answer is given by the notice itself, so this check still shows one; the marker file it
    // leaves silences the checks after it.
    forms.doNotShowAgain = true;
    Check(QStringLiteral("HKEY_CURRENT_USER\\Software\\My App"));
    EXPECT_EQ(forms.shown, QStringList{"exists"});
    EXPECT_TRUE(QFile::exists(dataFolder + "1A.mht"));
    forms.shown.clear();
    Check(QStringLiteral("HKEY_CLASSES_ROOT\\.txt"));  // through the merged classes view
    // Only the notice is gone: the key is still looked up and its root still renamed.
    EXPECT_TRUE(forms.shown.isEmpty());
    EXPECT_EQ(Roots()[0], "HKEY_CLASSES_ROOT\\.txt");

    // Not found; "Just bookmark the key" goes on to the add dialog with the key as typed.
    forms.notFoundChoice = TNotFoundChoice::JustBookmark;
    // `fillAdd` is empty here, so the add dialog is only recorded and nothing is accepted.
    Check(QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\No Such Key"));
    EXPECT_EQ(forms.shown, (QStringList{"not found", "add HKEY_LOCAL_MACHINE\\Software\\No Such Key"}));

    // No root at all: the user is told, and nothing else happens.
    forms.shown.clear();
    dialogs.shown.clear();
    Check(QStringLiteral("Software\\Wine"));
    EXPECT_TRUE(forms.shown.isEmpty());
    EXPECT_EQ(dialogs.Messages().size(), 1);
}

// The check and the opening of a key follow the registry chosen: a Windows installation's hives, or
// one hive file; the opening then shows our read-only view, since Wine's editor cannot open them.
TEST_F(RegistryBookmarksPageTest, TheKeyCheckAndTheOpeningFollowAnOfflineSource) {
    const test::WindowsFixture w;
    // The page is not rebuilt. Its lookup asks for the source at the next check and gets this one,
    // with alice as the user whose keys stand under HKEY_CURRENT_USER.
    source = {.Kind = TRegSourceKind::WindowsFolder, .Path = w.Root, .User = "alice"};
    const struct {
        const char* Typed;
        const char* Shown;  // notice, or "not found"
    } cases[] = {
        {"HKLM\\SOFTWARE\\Corvid\\Machine", "exists"},
        {"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Corvid", "exists"},  // through Select
        {"HKEY_CURRENT_USER\\Software\\CorvidU", "exists"},                             // alice's
        {"HKEY_CLASSES_ROOT\\.corvid", "exists"},  // alice's classes merged in
        {"HKEY_CURRENT_CONFIG\\Software\\Fonts", "exists"},
        {"HKEY_USERS\\S-1-5-21-1-2-3-1002\\Software\\CorvidU", "exists"},  // Bob's, under his SID
        {"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
         "not found"},  // the prefix's
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\No Such Key", "not found"},
    };
    // The notice answers "show again" and the not-found choice is the default, so each key gives
    // exactly one entry. The Run key is the telling case: it exists in the Wine prefix, and
    // finding it here would mean that the prefix was still being read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        forms.shown.clear();
        Check(QString::fromLatin1(c.Typed));
        EXPECT_EQ(forms.shown, QStringList{QLatin1String(c.Shown)});
    }
    // Eight keys were checked on a single read of the installation, so the loader keeps what it
    // has read while the source stays the same.
    EXPECT_EQ(loader->OfflineReads(), 1);

    // A double-click on the typed key: our view, no Wine.
    auto* typed = page->findChild<QLineEdit*>(QLatin1String(names::kTypedKey));
    typed->setText(QStringLiteral("HKCU\\Software\\CorvidU"));
    QTest::mouseDClick(typed, Qt::LeftButton);
    // The view arrives through the event loop some time after the double-click. Its path has the
    // short HKCU written out as HKEY_CURRENT_USER.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer->shown.empty(); }, 5000));
    EXPECT_EQ(viewer->shown[0].Path, "HKEY_CURRENT_USER\\Software\\CorvidU");
    ASSERT_EQ(viewer->shown[0].Values.size(), 1u);
    EXPECT_EQ(viewer->shown[0].Values[0].Data, "alice");
    std::lock_guard lock(launcher->Mutex);
    EXPECT_TRUE(launcher->Calls.empty());
}

TEST_F(RegistryBookmarksPageTest, AHiveFileIsCheckedUnderItsName) {
    const std::string hive = tree.Path("NTUSER.DAT");
    test::HiveBuilder().Key("Software\\CorvidU").Write(hive);
    source = {.Kind = TRegSourceKind::HiveFile, .Path = hive};
    // A lone hive hangs under the local machine root by its file name. The key was written as
    // Software\CorvidU and is found in lower case; the caption keeps the spelling typed.
    Check(QStringLiteral("HKLM\\NTUSER.DAT\\software\\corvidu"));
    EXPECT_EQ(forms.shown, QStringList{"exists"});
    EXPECT_EQ(Roots()[2], "HKEY_LOCAL_MACHINE\\NTUSER.DAT\\software\\corvidu");
    // A hive file that went away has no keys: not found, not a crash.
    ASSERT_EQ(std::remove(hive.c_str()), 0);
    // The source is unchanged since the successful check, so this also shows that the keys read
    // then do not outlive the file.
    forms.shown.clear();
    Check(QStringLiteral("HKLM\\NTUSER.DAT\\software\\corvidu"));
    EXPECT_EQ(forms.shown, QStringList{"not found"});
}

TEST_F(RegistryBookmarksPageTest, EscapeInTheNameEditorDropsTheRename) {
    const int bookmark = FirstBookmark();
    ASSERT_GE(bookmark, 1);
    const QString caption = Tree().Row(bookmark).Caption;
    const QByteArray store = StoreBytes();
    page->Tree()->expandAll();
    // The menu's two steps in a user's order: it opens, then a command is chosen for the node.
    page->Editor().MenuOpening();
    page->MenuCommand(bookmark, QLatin1String(names::kRenameBookmark));
    // The name is edited in place, in a line edit that the view creates as its own descendant once
    // the rename command starts the editing.
    auto* editor = page->Tree()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Never kept"));
    // Escape closes the editor without handing its text to the model, so the page itself has to
    // drop the rename that the command prepared.
    QTest::keyClick(editor, Qt::Key_Escape);
    // Nothing is left to reach the file at the next click.
    EXPECT_TRUE(page->Editor().PendingRename().Mark.isEmpty());
    EXPECT_FALSE(page->Editor().IsEditable());
    page->Editor().Click(0);
    EXPECT_EQ(Tree().Row(bookmark).Caption, caption);
    EXPECT_EQ(StoreBytes(), store);
}

TEST_F(RegistryBookmarksPageTest, AResultKeyIsBookmarkedIntoTheStore) {
    forms.fillAdd = [](TAddBookmark& logic) {
        EXPECT_TRUE(logic.Accept(QStringLiteral("Run at start"), QStringLiteral("Start-up"),
                                 {QStringLiteral("Programs started"), QStringLiteral("at log-on")}))
            << logic.BookmarkKey.toStdString();
    };
    const QString key =
        QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    page->AddBookmarkFor(key);
    QFile store(dataFolder + "fdata.dat");
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    const QByteArray bytes = store.readAll();
    // One record is category#title#description#key and a line end, with \x07 after each line of
    // the description. The literal is split after the first \x07 because a hex escape takes every
    // hex digit that follows, and the "a" of "at" would become part of it.
    EXPECT_TRUE(
        bytes.contains("Start-up#Run at start#Programs started\x07"
                       "at log-on\x07#" +
                       key.toUtf8() + "\r\n"))
        << bytes.toStdString();
    EXPECT_TRUE(Tree().CategoryNames().contains("Start-up"));

    // Deleted again from the tree's menu.
    int node = -1;
    for (int i = 0; i < Tree().Size(); ++i)
        if (Tree().Row(i).Caption == "Run at start") node = i;
    ASSERT_GE(node, 0);
    // Yes to the question that comes before the deletion. The bookmark was the only one in
    // "Start-up", so the category is expected to go as well.
    dialogs.answers = {true};
    page->Editor().MenuOpening();
    page->MenuCommand(node, QLatin1String(names::kDeleteBookmark));
    EXPECT_FALSE(Tree().CategoryNames().contains("Start-up"));
}

// Delete, from the menu or the key, asks first and says when the category goes with the bookmark;
// No keeps everything.
TEST_F(RegistryBookmarksPageTest, DeleteAsksFirstAndSaysWhatGoesWithTheBookmark) {
    forms.fillAdd = [](TAddBookmark& logic) {
        EXPECT_TRUE(logic.Accept(QStringLiteral("Only one"), QStringLiteral("Lonely"), {}));
    };
    page->AddBookmarkFor(QStringLiteral("HKEY_CURRENT_USER\\Software\\Wine"));
    // Looks the node up by caption at each use, since a row number taken before a change to the
    // tree may no longer fit; -1 means that the bookmark is gone.
    auto nodeOf = [this](const QString& caption) {
        for (int i = 0; i < Tree().Size(); ++i)
            if (Tree().Row(i).Caption == caption) return i;
        return -1;
    };
    // Taken after the bookmark was added, so the comparison below shows that No left the file with
    // the new record in it.
    const QByteArray store = StoreBytes();
    const int lonely = nodeOf("Only one");
    ASSERT_GE(lonely, 0);

    dialogs.shown.clear();
    dialogs.answers = {false};
    page->Editor().MenuOpening();
    page->MenuCommand(lonely, QLatin1String(names::kDeleteBookmark));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].Kind, "ask");
    EXPECT_EQ(dialogs.shown[0].Title, "Corvid Seek");
    EXPECT_EQ(
        dialogs.shown[0].Text,
        "Delete the bookmark \"Only one\"? It is the last one in \"Lonely\", so the category goes with it.");
    EXPECT_EQ(StoreBytes(), store);
    EXPECT_TRUE(Tree().CategoryNames().contains("Lonely"));

    // The Delete key on the selected node asks the same; Yes deletes.
    dialogs.shown.clear();
    dialogs.answers = {true};
    page->Tree()->expandAll();
    page->Tree()->setFocus();
    // The key press names no node: the tree deletes its current one, so focus and current index
    // are set first.
    page->Tree()->setCurrentIndex(page->Editor().Model().Index(nodeOf("Only one")));
    QTest::keyClick(page->Tree(), Qt::Key_Delete);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].Kind, "ask");
    EXPECT_EQ(nodeOf("Only one"), -1);
    EXPECT_FALSE(Tree().CategoryNames().contains("Lonely"));
}

TEST_F(RegistryBookmarksPageTest, TheDescriptionPaneSaysHowToFillItWhileEmpty) {
    bool warned = false;
    for (QLabel* label : page->findChildren<QLabel*>())
        warned = warned || label->text().contains("what you are doing. Incorrectly modifying");
    EXPECT_TRUE(warned);

    auto* pane = page->findChild<QPlainTextEdit*>(QLatin1String(names::kBookmarkDescription));
    EXPECT_EQ(pane->toPlainText(), "");
    EXPECT_EQ(pane->placeholderText(), "Select a bookmark to see its notes");
    // The hint has to differ in colour from the pane's background, or it would be there but could
    // not be read.
    EXPECT_NE(pane->palette().color(QPalette::PlaceholderText), pane->palette().color(QPalette::Base));
    const int bookmark = FirstBookmark();
    page->Tree()->expandAll();
    QTest::mouseClick(page->Tree()->viewport(), Qt::LeftButton, {},
                      page->Tree()->visualRect(page->Editor().Model().Index(bookmark)).center());
    EXPECT_FALSE(pane->toPlainText().isEmpty());
}

// The add dialog as the window shows it: titled, with OK and Cancel; Cancel adds nothing.
TEST_F(RegistryBookmarksPageTest, TheAddDialogIsTitledAddBookmarkAndCancelAddsNothing) {
    // The real dialogs instead of the recorder, working on the page's own editor, so an accepted
    // bookmark would reach the store compared at the end.
    TQtBookmarkForms qtForms;
    TAddBookmark logic(page->Editor(), dialogs);
    logic.BookmarkKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Wine");
    const QByteArray store = StoreBytes();
    QString title;
    QStringList buttons;
    // The dialog runs its own loop: the test looks at it from there and presses Cancel.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == QLatin1String(names::kAddBookmarkDialog)) dialog = w;
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        for (QPushButton* b : dialog->findChildren<QPushButton*>()) buttons << b->text();
        // Gives Cancel something to throw away.
        dialog->findChild<QLineEdit*>(QLatin1String(names::kBookmarkTitle))->setText(QStringLiteral("Typed"));
        // Either branch closes the dialog. ShowAddBookmark returns only then, so a missing button
        // must not leave it open.
        if (auto* cancel = dialog->findChild<QPushButton*>(QLatin1String(names::kAddBookmarkCancel)))
            cancel->click();
        else
            static_cast<QDialog*>(dialog)->reject();
    });
    qtForms.ShowAddBookmark(logic);
    EXPECT_EQ(title, "Add Bookmark");
    EXPECT_EQ(buttons, (QStringList{"OK", "Cancel"}));
    EXPECT_EQ(StoreBytes(), store);
}

}  // namespace
}  // namespace corvid
