#include "ui/registry_pages/registry_bookmarks_page.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <functional>

#include "bookmarks/add_bookmark.h"
#include "bookmarks/bookmark_forms.h"
#include "bookmarks/bookmark_tree_editor.h"
#include "bookmarks/default_store.h"
#include "bookmarks/wine_key_lookup.h"
#include "platform/desktop/owner_queue_qt.h"
#include "registry/wine_prefix.h"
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

// The page's own dialogs, answered from the test.
class RecordingForms : public TBookmarkForms {
  public:
    bool ShowKeyExists() override {
        shown << "exists";
        return doNotShowAgain;
    }
    bool ShowKeyExistsUnreadable() override {
        shown << "unreadable";
        return doNotShowAgain;
    }
    TNotFoundChoice ShowKeyNotFound() override {
        shown << "not found";
        return notFoundChoice;
    }
    void ShowAddBookmark(TAddBookmark& logic) override {
        shown << "add " + logic.BookmarkKey;
        if (fillAdd) fillAdd(logic);
    }

    QStringList shown;
    bool doNotShowAgain = false;
    TNotFoundChoice notFoundChoice = TNotFoundChoice::CheckSpelling;
    std::function<void(TAddBookmark&)> fillAdd;
};

class RegistryBookmarksPageTest : public testing::Test {
  protected:
    RegistryBookmarksPageTest() {
        test::UseSettingsFolder(tree.Dir("config"));
        prefix = test::WritePrefix(tree);
        SetWinePrefix(QString::fromStdString(prefix));
        dataFolder = QString::fromStdString(tree.Dir("data")) + QLatin1Char('/');
        EXPECT_TRUE(WriteDefaultStore(dataFolder, dialogs));
        launcher = std::make_shared<test::FakeLauncher>();
        opener = std::make_unique<TRegistryEditorOpener>(dialogs, queue, launcher);
        page =
            std::make_unique<TRegistryBookmarksPage>(dialogs, forms, lookup, *opener, dataFolder, "marker");
        page->show();
    }
    const TBookmarkTree& Tree() { return page->Editor().Tree(); }
    int FirstBookmark() {
        for (int node = 0; node < Tree().Size(); ++node)
            if (!Tree().Row(node).IsCategory) return node;
        return -1;
    }
    QStringList Roots() {
        QStringList captions;
        auto* roots = page->findChild<QTreeWidget*>(QLatin1String(names::kRegistryRoots));
        for (int i = 0; i < roots->topLevelItemCount(); ++i) captions << roots->topLevelItem(i)->text(0);
        return captions;
    }
    QByteArray StoreBytes() {
        QFile file(dataFolder + "fdata.dat");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void Check(const QString& typed) {
        page->findChild<QLineEdit*>(QLatin1String(names::kTypedKey))->setText(typed);
        QTest::mouseClick(page->findChild<QPushButton*>(QLatin1String(names::kCheckKey)), Qt::LeftButton);
    }

    test::TempTree tree;
    test::RecordingDialogs dialogs;
    RecordingForms forms;
    std::string prefix;
    TWineKeyLookup lookup{[this] { return prefix; }};
    TQtOwnerQueue queue;
    QString dataFolder;
    std::shared_ptr<test::FakeLauncher> launcher;
    std::unique_ptr<TRegistryEditorOpener> opener;
    std::unique_ptr<TRegistryBookmarksPage> page;
};

TEST_F(RegistryBookmarksPageTest, TheDefaultStoreShowsItsBookmarksWithTheirDescriptions) {
    ASSERT_GT(Tree().CategoryCount(), 1);
    const int bookmark = FirstBookmark();
    ASSERT_GE(bookmark, 1);
    QTreeView* view = page->Tree();
    view->expandAll();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(page->Editor().Model().Index(bookmark)).center());
    const QString key = page->Editor().SelectedKey();
    EXPECT_TRUE(key.startsWith("HKEY_")) << key.toStdString();
    const QString memo =
        page->findChild<QPlainTextEdit*>(QLatin1String(names::kBookmarkDescription))->toPlainText();
    EXPECT_GT(memo.count(QLatin1Char('\n')), 1) << memo.toStdString();  // several lines of description

    emit view->doubleClicked(page->Editor().Model().Index(bookmark));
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
    EXPECT_EQ(Roots()[2], "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    EXPECT_EQ(Roots()[0], "HKEY_CLASSES_ROOT");

    // "Do not display this dialog": a marker file, and no notice from then on.
    forms.shown.clear();
    forms.doNotShowAgain = true;
    Check(QStringLiteral("HKEY_CURRENT_USER\\Software\\My App"));
    EXPECT_EQ(forms.shown, QStringList{"exists"});
    EXPECT_TRUE(QFile::exists(dataFolder + "1A.mht"));
    forms.shown.clear();
    Check(QStringLiteral("HKEY_CLASSES_ROOT\\.txt"));  // through the merged classes view
    EXPECT_TRUE(forms.shown.isEmpty());
    EXPECT_EQ(Roots()[0], "HKEY_CLASSES_ROOT\\.txt");

    // Not found; "Just bookmark the key" goes on to the add dialog with the key as typed.
    forms.notFoundChoice = TNotFoundChoice::JustBookmark;
    Check(QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\No Such Key"));
    EXPECT_EQ(forms.shown, (QStringList{"not found", "add HKEY_LOCAL_MACHINE\\Software\\No Such Key"}));

    // No root at all: the user is told, and nothing else happens.
    forms.shown.clear();
    dialogs.shown.clear();
    Check(QStringLiteral("Software\\Wine"));
    EXPECT_TRUE(forms.shown.isEmpty());
    EXPECT_EQ(dialogs.Messages().size(), 1);
}

TEST_F(RegistryBookmarksPageTest, EscapeInTheNameEditorDropsTheRename) {
    const int bookmark = FirstBookmark();
    ASSERT_GE(bookmark, 1);
    const QString caption = Tree().Row(bookmark).Caption;
    const QByteArray store = StoreBytes();
    page->Tree()->expandAll();
    page->Editor().MenuOpening();
    page->MenuCommand(bookmark, QLatin1String(names::kRenameBookmark));
    auto* editor = page->Tree()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Never kept"));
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
    page->Editor().MenuOpening();
    page->MenuCommand(node, QLatin1String(names::kDeleteBookmark));
    EXPECT_FALSE(Tree().CategoryNames().contains("Start-up"));
}

}  // namespace
}  // namespace corvid
