/*
 * Drives the tree editor the way its window would, with clicks, context menu choices, in-place
 * renames and key releases, and compares the tree, the emitted signals, the dialogs and the store
 * file. The fixture writes a known store of two categories and three bookmarks, loads an editor on
 * it and records what the editor emits. Cut and rename work in two steps: the first only notes
 * what is pending, and a later paste, click or Enter carries it into the file. After a successful
 * edit the tree is rebuilt from the file, so positions must be looked up again by caption.
 */
#include "bookmarks/bookmark_tree_editor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractItemModelTester>
#include <memory>
#include <vector>

#include "tests/bookmarks/store_fixture.h"

namespace corvid {
namespace {

using test::Lines;

// Tools holds two bookmarks, Misc one; the file is sorted as start-up leaves it.
constexpr const char* kStore =
    "Misc#Notes#first line\x07\x07second line\x07#HKEY_CURRENT_USER\\Software\\Misc\r\n"
    "Tools#Run##HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RunMRU\r\n"
    "Tools#Shell#shell folders\x07#HKEY_CURRENT_USER\\Software\\Shell Folders\r\n";

// Holds one loaded editor with recorders for its signals. The helpers name nodes by caption
// because positions shift with each edit.
class TreeEditorTest : public test::StoreFixture {
  protected:
    // The store must be on disk before the editor is made, since Make loads it at once.
    void SetUp() override {
        WriteStore(kStore);
        Make();
    }

    // The signals are connected before Load, so anything emitted during loading would be recorded
    // too. The tests count on loading to leave selected empty and expanded at 0.
    void Make() {
        editor = std::make_unique<TBookmarkTreeEditor>(DataFolder(), dialogs,
                                                       [this](const QString& key) { opened << key; });
        tester = std::make_unique<QAbstractItemModelTester>(
            &editor->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        QObject::connect(editor.get(), &TBookmarkTreeEditor::NodeSelected,
                         [this](int node) { selected.push_back(node); });
        QObject::connect(editor.get(), &TBookmarkTreeEditor::ExpandAll, [this] { ++expanded; });
        ASSERT_TRUE(editor->Load());
    }

    // The position of the first node with this caption.
    int Node(const QString& caption) const {
        // The comparison is exact, letter case included, and the first match wins: of two
        // bookmarks with the same title only the upper one can be reached this way.
        for (int i = 0; i < editor->Tree().Size(); ++i)
            if (editor->Tree().Row(i).Caption == caption) return i;
        // An ASSERT cannot be used in a function that returns a value, so the failure is added by
        // hand. The -1 is a position the editor ignores.
        ADD_FAILURE() << "no node " << caption.toStdString();
        return -1;
    }

    // Captions in display order, with bookmarks indented by two spaces to set them apart from
    // categories.
    QStringList Shown() const {
        QStringList captions;
        for (const TTreeRow& row : editor->Tree().Rows())
            captions << (row.IsCategory ? row.Caption : "  " + row.Caption);
        return captions;
    }

    // What the window does for a right-click, a menu choice and the end of the in-place edit.
    void Rename(int node, const QString& typed) {
        // The order matters: the right-click selects the node, the menu opens, and only
        // StartRename makes the caption editable. Setting the data ends the edit, so the node is
        // closed again right after it. The new name is then only pending, and a test has to click
        // or press Enter to bring it into the file.
        ASSERT_TRUE(editor->ContextMenuRequested(node));
        editor->MenuOpening();
        ASSERT_TRUE(editor->StartRename(node));
        ASSERT_TRUE(editor->IsEditable());
        ASSERT_TRUE(editor->Model().setData(editor->Model().Index(node), typed));
        EXPECT_FALSE(editor->IsEditable());
    }
    // Takes the menu item as a member pointer, so Cut, Paste and Delete all run through the same
    // right-click and menu opening.
    void FromMenu(int node, void (TBookmarkTreeEditor::*item)(int)) {
        ASSERT_TRUE(editor->ContextMenuRequested(node));
        editor->MenuOpening();
        (editor.get()->*item)(node);
    }

    std::unique_ptr<TBookmarkTreeEditor> editor;
    // Declared after the editor and so destroyed before it, because it watches the editor's model.
    std::unique_ptr<QAbstractItemModelTester> tester;
    // Key paths passed to the callback that opens a key, in the order of the calls.
    QStringList opened;
    // Positions sent with NodeSelected, oldest first.
    std::vector<int> selected;
    // The number of ExpandAll signals. The editor sends one after an edit that rebuilt the tree,
    // so 0 shows that no edit took place.
    int expanded = 0;
};

TEST_F(TreeEditorTest, AClickShowsTheDescriptionAndADoubleClickOpensTheKey) {
    EXPECT_EQ(Shown(), (QStringList{"Misc", "  Notes", "Tools", "  Run", "  Shell"}));
    QStringList memo;
    QObject::connect(editor.get(), &TBookmarkTreeEditor::DescriptionChanged,
                     [&](const QStringList& lines) { memo = lines; });

    editor->Click(Node("Notes"));
    // The stored description has an empty line between these two, which is not shown.
    EXPECT_EQ(memo, (QStringList{"first line", "second line"}));
    EXPECT_EQ(editor->SelectedKey(), QStringLiteral("HKEY_CURRENT_USER\\Software\\Misc"));
    EXPECT_EQ(editor->OldCaption(), QStringLiteral("Notes"));
    editor->DoubleClick();
    EXPECT_EQ(opened, QStringList{"HKEY_CURRENT_USER\\Software\\Misc"});

    // A category has no key path. Clicking it clears the memo and the selected key, so the double
    // click after it opens nothing and the count stays at 1.
    editor->Click(Node("Tools"));
    EXPECT_TRUE(memo.isEmpty());
    EXPECT_TRUE(editor->SelectedKey().isEmpty());
    editor->DoubleClick();
    EXPECT_EQ(opened.size(), 1);

    // -1 stands for a click beside the nodes: it is ignored, and the caption remembered last
    // stays.
    editor->Click(-1);
    EXPECT_EQ(editor->OldCaption(), QStringLiteral("Tools"));
    EXPECT_FALSE(editor->ContextMenuRequested(-1));
    EXPECT_TRUE(dialogs.shown.empty());
}

// The tree is still in memory after its file is gone, so the node can be found and its caption
// remembered. No key gets selected, which leaves the double click nothing to open.
TEST_F(TreeEditorTest, WithoutAStoreFileAClickOnlyRemembersTheCaption) {
    std::filesystem::remove(StorePath());
    editor->Click(Node("Run"));
    EXPECT_EQ(editor->OldCaption(), QStringLiteral("Run"));
    EXPECT_TRUE(editor->SelectedKey().isEmpty());
    editor->DoubleClick();
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(TreeEditorTest, CutAndPasteRules) {
    const QByteArray original = StoreBytes();

    // A category cannot be cut, and a paste after it finds nothing of it.
    FromMenu(Node("Tools"), &TBookmarkTreeEditor::Cut);
    EXPECT_EQ(dialogs.Messages(), QStringList{"Item \"Category\" can not be moved ."});
    // The refused cut leaves nothing pending, so the paste that follows adds no second message.
    EXPECT_FALSE(editor->PendingCut().Pending);
    FromMenu(Node("Misc"), &TBookmarkTreeEditor::Paste);
    EXPECT_EQ(dialogs.Messages().size(), 1);
    EXPECT_EQ(StoreBytes(), original);

    // Cutting changes nothing yet; pasting on a bookmark or into the same category is refused.
    FromMenu(Node("Run"), &TBookmarkTreeEditor::Cut);
    EXPECT_TRUE(editor->PendingCut().Pending);
    EXPECT_EQ(StoreBytes(), original);
    FromMenu(Node("Notes"), &TBookmarkTreeEditor::Paste);
    FromMenu(Node("Tools"), &TBookmarkTreeEditor::Paste);
    // Messages pile up over the whole test. A paste on a bookmark and one into the category the
    // cut came from are each refused with a text of their own, and the cut stays pending through
    // both.
    EXPECT_EQ(dialogs.Messages(), (QStringList{"Item \"Category\" can not be moved .", "Can not Paste Here .",
                                               "Can not Paste in the Same Category."}));
    EXPECT_EQ(StoreBytes(), original);
    EXPECT_EQ(expanded, 0);

    FromMenu(Node("Misc"), &TBookmarkTreeEditor::Paste);
    // A move changes only the category field. The new line takes the place of the old one, the
    // second, which here is also its sorted place.
    EXPECT_EQ(
        StoreLinesOnDisk(),
        Lines({"Misc#Notes#first line\x07\x07second line\x07#HKEY_CURRENT_USER\\Software\\Misc",
               "Misc#Run##HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RunMRU",
               "Tools#Shell#shell folders\x07#HKEY_CURRENT_USER\\Software\\Shell Folders"}));
    EXPECT_EQ(Shown(), (QStringList{"Misc", "  Notes", "  Run", "Tools", "  Shell"}));
    // After an edit the first node is selected, whichever node the menu was opened on.
    EXPECT_EQ(selected.back(), 0);
    EXPECT_EQ(expanded, 1);
    // The lines held for the edit are dropped afterwards, so a later edit cannot start from
    // outdated ones.
    EXPECT_TRUE(editor->StoreLines().isEmpty());

    // The cut was used up: another paste does nothing and says nothing.
    const QByteArray pasted = StoreBytes();
    FromMenu(Node("Tools"), &TBookmarkTreeEditor::Paste);
    EXPECT_EQ(StoreBytes(), pasted);
    EXPECT_EQ(dialogs.Messages().size(), 3);
}

// "tools" and "Tools" appear as one category with the bookmarks a and b, so a paste there is
// refused although the file spells the name in two ways.
TEST_F(TreeEditorTest, PasteIntoAnotherLetterCaseFormOfTheCategoryIsTheSameCategory) {
    WriteStore("tools#a##K\r\nTools#b##K\r\nX#c##K\r\n");
    ASSERT_TRUE(editor->Load());
    FromMenu(Node("a"), &TBookmarkTreeEditor::Cut);
    FromMenu(Node("tools"), &TBookmarkTreeEditor::Paste);
    EXPECT_EQ(dialogs.Messages(), QStringList{"Can not Paste in the Same Category."});
    FromMenu(Node("X"), &TBookmarkTreeEditor::Paste);
    // The moved line stays at the old line's place, index 0, and is not put beside the other X
    // line.
    EXPECT_EQ(StoreLinesOnDisk(), Lines({"X#a##K", "Tools#b##K", "X#c##K"}));
}

TEST_F(TreeEditorTest, ARefusedRenamePutsTheOldCaptionBackAndChangesNothing) {
    const QByteArray original = StoreBytes();
    struct Case {
        const char* typed;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"", "Please enter a title for this item."},
        {"Run#2", "Item title can not contain  \"#\" character."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs.shown.clear();
        Rename(Node("Run"), QString::fromUtf8(c.typed));
        EXPECT_EQ(dialogs.Messages(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(editor->Model().Index(Node("Run")).data().toString(), QStringLiteral("Run"));
        // The refused rename stays pending with the old caption as its name. "child" marks a
        // bookmark and "parent" a category.
        EXPECT_EQ(editor->PendingRename().Mark, QStringLiteral("child"));
        // The next click commits the unchanged name: the file stays as it was.
        editor->Click(Node("Notes"));
        EXPECT_TRUE(editor->PendingRename().Mark.isEmpty());
        // The original is already sorted and has CR LF ends, so saving the unchanged name leaves
        // the same bytes.
        EXPECT_EQ(StoreBytes(), original);
    }
}

TEST_F(TreeEditorTest, ARenameReachesTheFileAtTheNextClickWithTheRenamedCaption) {
    Rename(Node("Run"), QStringLiteral("Run history"));
    EXPECT_EQ(editor->PendingRename().Mark, QStringLiteral("child"));
    EXPECT_EQ(editor->PendingRename().OldTitle, QStringLiteral("Run"));
    // Not yet in the file.
    EXPECT_TRUE(StoreBytes().contains("Tools#Run##"));
    // The click first commits the rename, which rebuilds the tree. The clicked node does not stay
    // selected: the first category does.
    editor->Click(Node("Notes"));
    EXPECT_EQ(
        StoreLinesOnDisk(),
        Lines(
            {"Misc#Notes#first line\x07\x07second line\x07#HKEY_CURRENT_USER\\Software\\Misc",
             "Tools#Run history##HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\"
             "RunMRU",
             "Tools#Shell#shell folders\x07#HKEY_CURRENT_USER\\Software\\Shell Folders"}));
    // The tree was rebuilt and the first category selected, so the memo is empty.
    EXPECT_EQ(Shown(), (QStringList{"Misc", "  Notes", "Tools", "  Run history", "  Shell"}));
    EXPECT_EQ(selected.back(), 0);
    EXPECT_EQ(expanded, 1);
    EXPECT_TRUE(editor->Description().isEmpty());
    EXPECT_TRUE(editor->SelectedKey().isEmpty());

    // A title that already exists in the category is accepted, committed here by Enter.
    Rename(Node("Shell"), QStringLiteral("Run history"));
    // Releasing another key, such as Escape, must not commit; only Return and Enter do.
    editor->KeyReleased(Qt::Key_Escape);
    EXPECT_FALSE(editor->PendingRename().Mark.isEmpty());
    editor->KeyReleased(Qt::Key_Return);
    EXPECT_EQ(Shown(), (QStringList{"Misc", "  Notes", "Tools", "  Run history", "  Run history"}));
    EXPECT_TRUE(dialogs.shown.empty());
}

// A category exists only as the first field of its lines, so giving it a name already in use joins
// the two groups without a separate merge step.
TEST_F(TreeEditorTest, RenamingACategoryOntoAnotherMergesThem) {
    Rename(Node("Misc"), QStringLiteral("Tools"));
    EXPECT_EQ(editor->PendingRename().Mark, QStringLiteral("parent"));
    // In Qt, Key_Enter is the key on the keypad and Key_Return the main one; both commit.
    editor->KeyReleased(Qt::Key_Enter);
    // Notes comes first because its line is still the first in the file, and bookmarks follow file
    // order.
    EXPECT_EQ(Shown(), (QStringList{"Tools", "  Notes", "  Run", "  Shell"}));
    // Only the category field changed: the key path holding "Misc" is as it was.
    EXPECT_TRUE(StoreBytes().startsWith(
        "Tools#Notes#first line\x07\x07second line\x07#HKEY_CURRENT_USER\\Software\\Misc\r\n"));

    // Renaming the merged category renames every line of it.
    Rename(Node("Tools"), QStringLiteral("Everything"));
    // The new caption can already be found here, since the tree shows it from the end of the edit
    // on; the file gets it only with this click.
    editor->Click(Node("Everything"));
    EXPECT_EQ(Shown(), (QStringList{"Everything", "  Notes", "  Run", "  Shell"}));
    EXPECT_EQ(StoreLinesOnDisk().size(), 3);
    for (const QByteArray& line : StoreLinesOnDisk())
        EXPECT_TRUE(line.startsWith("Everything#")) << line.constData();
}

TEST_F(TreeEditorTest, ACancelledRenameLeavesNothingToCommit) {
    const QByteArray original = StoreBytes();
    // No menu is opened here. Cancelling has to undo what StartRename prepared, or the next click
    // would commit a rename that was never typed.
    ASSERT_TRUE(editor->StartRename(Node("Shell")));
    editor->EditCancelled();
    EXPECT_FALSE(editor->IsEditable());
    EXPECT_TRUE(editor->PendingRename().Mark.isEmpty());
    editor->Click(Node("Run"));
    EXPECT_EQ(StoreBytes(), original);
    EXPECT_EQ(expanded, 0);
}

// Delete itself never asks; the question belongs to ConfirmDelete, which the caller puts first.
// Deleting the last bookmark of a category removes the category as well, as no line names it any
// more.
TEST_F(TreeEditorTest, DeletingACategoryRemovesAllItsBookmarksWithoutAQuestion) {
    FromMenu(Node("Tools"), &TBookmarkTreeEditor::Delete);
    EXPECT_EQ(Shown(), (QStringList{"Misc", "  Notes"}));
    EXPECT_EQ(StoreLinesOnDisk().size(), 1);
    FromMenu(Node("Notes"), &TBookmarkTreeEditor::Delete);
    EXPECT_TRUE(editor->Tree().IsEmpty());
    EXPECT_EQ(StoreBytes(), QByteArray());
    EXPECT_TRUE(dialogs.shown.empty());
    // Right-clicks select Tools, then Notes; after an edit the first node, unless nothing is left.
    EXPECT_EQ(selected, (std::vector<int>{2, 0, 1}));
}

// The commit works on the file as it is at that moment, not on the lines known when the rename
// began. Otherwise the appended bookmark would be overwritten and lost.
TEST_F(TreeEditorTest, AnEditKeepsWhatTheFileGainedSinceTheMenuOpened) {
    Rename(Node("Shell"), QStringLiteral("Folders"));
    // Meanwhile the add dialog appends a bookmark.
    WriteStore(std::string(kStore) + "Added#New##HKEY_USERS\r\n");
    editor->Click(Node("Run"));
    EXPECT_EQ(Shown(), (QStringList{"Added", "  New", "Misc", "  Notes", "Tools", "  Run", "  Folders"}));
}

TEST_F(TreeEditorTest, ABookmarkGoneFromTheFileIsReportedAndTheTreeShowsTheFile) {
    // The position is taken before the file changes and stays valid, because the tree is not
    // rebuilt until the deletion is tried.
    const int run = Node("Run");
    ASSERT_TRUE(editor->ContextMenuRequested(run));
    editor->MenuOpening();
    // The file changes between opening the menu and choosing the item. Delete then does not find
    // the bookmark's line, leaves the file alone, reports it and loads the tree again.
    WriteStore("Misc#Notes##K\r\n");
    editor->Delete(run);
    EXPECT_EQ(dialogs.Messages(),
              QStringList{"The bookmark is no longer in \"" + DataFolder() +
                          "fdata.dat\": the file was changed meanwhile. Nothing was changed."});
    EXPECT_EQ(StoreBytes(), QByteArray("Misc#Notes##K\r\n"));
    EXPECT_EQ(Shown(), (QStringList{"Misc", "  Notes"}));
}

TEST_F(TreeEditorTest, AFailedWriteIsReportedAndTheTreeKeepsWhatTheFileHolds) {
    const QByteArray original = StoreBytes();
    chmod(tree.Path("data").c_str(), 0555);
    const int result = test::RunUnprivileged([&] {
        test::RecordingDialogs own;
        // A second editor with its own message recorder and no callback for opening keys. Node
        // still searches the fixture's tree, which was loaded from the same file and so has the
        // same positions.
        TBookmarkTreeEditor denied(DataFolder(), own, {});
        if (!denied.Load()) return 1;
        denied.MenuOpening();
        denied.Delete(Node("Tools"));
        if (own.Messages().size() != 1 ||
            !own.Messages().front().startsWith("The bookmarks could not be saved"))
            return 2;
        // Two categories and three bookmarks make 5 rows, so the tree still shows the category
        // whose deletion failed.
        return denied.Tree().Size() == 5 ? 0 : 3;
    });
    chmod(tree.Path("data").c_str(), 0755);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(StoreBytes(), original);
}

// The question depends on what would go: a category counts its bookmarks, with a wording of its
// own for a single one, and the last bookmark of a category also names the category that
// disappears with it.
TEST_F(TreeEditorTest, DeletingAsksAndSaysWhatGoesWithTheNode) {
    const struct {
        const char* Node;
        const char* Asked;
    } cases[] = {
        {.Node = "Tools", .Asked = "Delete the category \"Tools\" and its 2 bookmarks?"},
        {.Node = "Misc", .Asked = "Delete the category \"Misc\" and its bookmark?"},
        {.Node = "Run", .Asked = "Delete the bookmark \"Run\"?"},
        {.Node = "Notes",
         .Asked =
             "Delete the bookmark \"Notes\"? It is the last one in \"Misc\", so the category goes with it."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Node);
        dialogs.shown.clear();
        // The answer is set before each question; false stands for a refusal, which ConfirmDelete
        // passes on to its caller.
        dialogs.answers = {false};
        EXPECT_FALSE(editor->ConfirmDelete(Node(c.Node)));
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].Kind, "ask");
        EXPECT_EQ(dialogs.shown[0].Text, c.Asked);
    }
    dialogs.answers = {true};
    EXPECT_TRUE(editor->ConfirmDelete(Node("Run")));
    EXPECT_FALSE(editor->ConfirmDelete(-1));
    // Asking, even when the answer is yes, deletes nothing. The caller has to call Delete
    // afterwards.
    EXPECT_EQ(StoreBytes(), QByteArray(kStore));
}

}  // namespace
}  // namespace corvid
