/*
 * Runs TResultActions on real files in a temporary directory, with a fake in place of the
 * desktop's file operations and dialogs that record their texts and give prepared answers. A test
 * creates some files, fills the model with rows that may or may not have a file behind them, calls
 * an action by row number and compares the recorded messages, the recorded file operations and the
 * rows left. Answers and paths for dialogs have to be set before the action that asks for them.
 * The list flags and the model carry over between the steps of a test, so later expectations
 * depend on earlier steps.
 */
#include "results/result_actions.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "results/file_operations.h"
#include "results/result_list_model.h"
#include "tests/support/fake_file_operations.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

// The model is declared before the tester and the actions because both are built from it; members
// are destroyed in reverse order, so it also outlives them.
class ResultActionsTest : public testing::Test {
  protected:
    // Replaces all rows without asking whether a file exists, which is how a test gets a missing
    // row: it names a file it never created. "sub/old" becomes the name "old" at the location
    // ".../sub/", with the closing slash. Every row, a folder's too, says "1 Bytes", so its texts
    // tell nothing about what is on disk.
    void Fill(std::initializer_list<const char*> rel) {
        TResultRows rows;
        for (const char* r : rel) {
            // QFileInfo only splits the path here; fileName() and path() work on the text, so a
            // name with no file behind it is fine.
            QFileInfo info(QString::fromStdString(tree.Path(r)));
            rows.push_back(MakeSavedRow(info.fileName(),
                                        {info.path() + QLatin1Char('/'), QStringLiteral("1 Bytes"),
                                         QStringLiteral("2024-01-01"), QString()},
                                        0));
        }
        model.SetRows(std::move(rows));
    }
    QStringList Names() const {
        QStringList n;
        for (const TResultRow& r : model.Rows()) n << r.Caption();
        return n;
    }
    QString P(const char* rel) const { return QString::fromStdString(tree.Path(rel)); }

    test::TempTree tree;
    TResultListModel model;
    // In Fatal mode a change to the rows that breaks the item model contract ends the run at once,
    // even where no expectation looks at it.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    test::RecordingDialogs dialogs;
    test::FakeFileOperations files;
    TResultActions actions{model, dialogs, files};
};

TEST_F(ResultActionsTest, OpenAndShowRefuseMissingRows) {
    tree.File("here.txt");
    Fill({"here.txt", "gone.txt"});
    // Row 0 has its file and must open silently; row 1 fails both ways, with "at" in the message
    // for opening and "on" in the one for the location.
    actions.OpenRow(0);
    actions.OpenRow(1);
    actions.OpenLocation(1);
    EXPECT_EQ(files.opened, QStringList{P("here.txt")});
    EXPECT_EQ(dialogs.Messages(), (QStringList{"Selected File No Longer Exists at This Location.",
                                               "Selected File No Longer Exists on This Location."}));
}

TEST_F(ResultActionsTest, OpenSaysWhenNoApplicationOpenedTheFile) {
    tree.File("a.txt");
    Fill({"a.txt"});
    actions.OpenRow(0);
    EXPECT_TRUE(dialogs.shown.empty());
    // The first open succeeded without a message, so the one expected next can only come from the
    // refusal.
    files.refuseOpen = true;
    actions.OpenRow(0);
    EXPECT_EQ(dialogs.Messages(), QStringList{"No application is set up to open \"a.txt\"."});
    EXPECT_EQ(dialogs.shown.back().Title, "Corvid Seek");

    // Many at once are asked about first; what failed is summed up in one message.
    QStringList many;
    // The loop runs up to and including the limit, giving one path more than may be opened without
    // a question.
    for (int i = 0; i <= TResultActions::kOpenWithoutAsking; ++i) many << P("a.txt");
    files.opened.clear();
    // The answer no comes first, and the list of opened files was just emptied, so a single path
    // opened in spite of it would show.
    dialogs.answers = {false};
    actions.OpenPaths(many);
    EXPECT_TRUE(files.opened.isEmpty());
    EXPECT_EQ(dialogs.shown.back().Text, QStringLiteral("Open these %1 items?").arg(many.size()));
    dialogs.answers = {true};
    actions.OpenPaths(many);
    // The fake still refuses to open but notes each path it is asked for, so one refusal must not
    // stop the remaining paths from being tried.
    EXPECT_EQ(files.opened.size(), many.size());
    EXPECT_EQ(dialogs.Messages().last(),
              QStringLiteral("No application is set up to open \"a.txt\" and %1 other item(s).")
                  .arg(many.size() - 1));

    // A desktop whose opener tells only when it has ended: the message comes then.
    dialogs.shown.clear();
    files.refuseOpen = false;
    files.refuseLater = true;
    actions.OpenRow(0);
    // The open call itself returned no failure, so nothing may be shown until the stored callback
    // runs.
    EXPECT_TRUE(dialogs.shown.empty());
    ASSERT_EQ(files.laterRefusals.size(), 1U);
    files.laterRefusals.front()();
    EXPECT_EQ(dialogs.Messages(), QStringList{"No application is set up to open \"a.txt\"."});
    // Told after the list has gone, it is not reported.
    dialogs.shown.clear();
    {
        // The callback taken here outlives its TResultActions, so it must find out that its owner
        // is gone. The model and the dialogs are still alive, which means a message would be
        // recorded if one were sent.
        TResultActions gone(model, dialogs, files);
        gone.OpenPaths({P("a.txt")});
    }
    // The last callback belongs to the destroyed object; the first one came from the fixture's own
    // actions.
    files.laterRefusals.back()();
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(ResultActionsTest, MenuPathsPutFoldersFirstAndDropMissing) {
    tree.File("a.txt");
    tree.Dir("folder");
    Fill({"a.txt", "gone.txt", "folder"});
    // The folder's row has nothing in its texts that says folder, and it is the last one selected,
    // yet it must come first.
    EXPECT_EQ(actions.MenuPaths({0, 1, 2}), (QStringList{P("folder"), P("a.txt")}));
    EXPECT_FALSE(actions.PrepareMenu({1}));  // the one selected row is missing
    EXPECT_EQ(dialogs.Messages().last(), "Selected File No Longer Exists at This Location.");
}

TEST_F(ResultActionsTest, DeleteRemovesRowsOrMarksThemInAReopenedList) {
    // The first round removes the rows of deleted files, the second keeps them. Both start from
    // four rows and need their files made anew, since the round before deleted two of them.
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        tree.File("a.txt");
        tree.File("b.txt");
        tree.File("c.txt");
        Fill({"a.txt", "b.txt", "c.txt", "vanished.txt"});
        actions.KeepMissingRows = keep;
        dialogs.answers = {false};  // the confirmation declined: nothing happens
        actions.ApplyVerb(QStringLiteral("delete"), {0, 1});
        EXPECT_EQ(model.rowCount(), 4);
        dialogs.answers = {true};
        actions.ApplyVerb(QStringLiteral("delete"), {0, 1});
        if (!keep) {
            // Four rows, less the two deleted and the one whose file never existed, leave one.
            EXPECT_EQ(Names(), QStringList{"c.txt"});  // the vanished row goes too
        } else {
            EXPECT_EQ(model.rowCount(), 4);
            // Marks have to be switched on before IsMarkedMissing() reports them.
            model.SetMissingMarksOn(true);
            int marked = 0;
            for (int row = 0; row < model.rowCount(); ++row) marked += model.IsMarkedMissing(row);
            // The two deleted rows and vanished.txt count; c.txt still has its file.
            EXPECT_EQ(marked, 3);
        }
        tree.File("c.txt");
    }
}

TEST_F(ResultActionsTest, TrashRefusedOffersPermanentDeletion) {
    tree.File("a.txt");
    Fill({"a.txt"});
    files.refuseTrash = true;
    // Two questions need two answers: the first confirms the deletion, the second accepts deleting
    // for good once the trash has refused.
    dialogs.answers = {true, true};
    actions.ApplyVerb(QStringLiteral("delete"), {0});
    EXPECT_EQ(files.deleted, QStringList{P("a.txt")});
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(ResultActionsTest, CutRowsLeaveWhenTheirFilesMove) {
    tree.File("a.txt");
    tree.File("b.txt");
    tree.File("c.txt");
    Fill({"a.txt", "b.txt", "c.txt"});
    // ApplyVerb() returns true for a cut and, further down, false for a copy.
    EXPECT_TRUE(actions.ApplyVerb(QStringLiteral("cut"), {0, 2}));
    EXPECT_TRUE(files.clipboardCut);
    EXPECT_EQ(files.clipboard, (QStringList{P("a.txt"), P("c.txt")}));
    EXPECT_EQ(actions.DropVanishedCutRows(), 0);  // nothing moved yet
    QFile::rename(P("a.txt"), P("moved-a.txt"));
    QFile::remove(P("b.txt"));  // not cut, but gone: leaves with the cut rows
    // The cut a.txt has moved and b.txt is gone, which makes two. The cut c.txt stays because its
    // file is still in place: being cut alone does not remove a row.
    EXPECT_EQ(actions.DropVanishedCutRows(), 2);
    EXPECT_EQ(Names(), QStringList{"c.txt"});

    // Row 0 is c.txt by now. The copy has to clear the cut state the earlier verb left on the
    // clipboard.
    EXPECT_FALSE(actions.ApplyVerb(QStringLiteral("copy"), {0}));
    EXPECT_FALSE(files.clipboardCut);
}

TEST_F(ResultActionsTest, RenameRules) {
    tree.File("a.txt", "A");
    tree.File("b.txt", "B");
    tree.File("sub/old/in.txt");
    tree.File("sub/older/in.txt");
    // Row 1 is a folder, row 2 a file inside it, and row 3 lies in a folder whose name merely
    // begins with the same letters.
    Fill({"a.txt", "sub/old", "sub/old/in.txt", "sub/older/in.txt"});

    // Only what the file system refuses is refused, each with its own reason.
    const struct {
        QString Name;
        QString Message;
    } refused[] = {
        {.Name = QString(), .Message = "A filename cannot be empty."},
        {.Name = ".",
         .Message = "A filename cannot be \".\" or \"..\": they name folders that are always there."},
        {.Name = "..",
         .Message = "A filename cannot be \".\" or \"..\": they name folders that are always there."},
        {.Name = "x/y.txt",
         .Message = "A filename cannot contain \"/\": it separates the folders of a path."},
        {.Name = QStringLiteral("x") + QChar(u'\0') + QStringLiteral("y"),
         .Message = "A filename cannot contain the NUL character."},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.Name.toStdString());
        // ApplyRename() returns the name the row ends up with: the old one after a refusal, the
        // new one after a success.
        EXPECT_EQ(actions.ApplyRename(0, row.Name), "a.txt");
        EXPECT_EQ(dialogs.shown.back().Text, row.Message);
        EXPECT_EQ(dialogs.shown.back().Title, "Corvid Seek");
        EXPECT_TRUE(QFileInfo::exists(P("a.txt")));
    }
    // Characters other systems forbid are a Linux file's own business.
    EXPECT_EQ(actions.ApplyRename(0, QStringLiteral("what? *now*: <a|b> \"q\\.txt")),
              "what? *now*: <a|b> \"q\\.txt");
    EXPECT_TRUE(QFileInfo::exists(P("what? *now*: <a|b> \"q\\.txt")));
    // Renames the file back, since the steps below expect row 0 to be a.txt again.
    EXPECT_EQ(actions.ApplyRename(0, QStringLiteral("a.txt")), "a.txt");

    // b.txt exists on disk but has no row, so the clash must be found in the folder and not in the
    // list.
    EXPECT_EQ(actions.ApplyRename(0, QStringLiteral("b.txt")), "a.txt");
    EXPECT_EQ(dialogs.shown.back().Text,
              "Can not Rename a.txt. A File with the same name already exists. Enter a different filename ");
    EXPECT_EQ(dialogs.shown.back().Icon, TMessageIcon::Warning);

    EXPECT_EQ(actions.ApplyRename(0, QStringLiteral("c.txt")), "c.txt");
    EXPECT_TRUE(QFileInfo::exists(P("c.txt")));
    EXPECT_EQ(model.Row(0).Caption(), "c.txt");

    // A folder renamed: rows below it follow, a folder of a similar name does not.
    EXPECT_EQ(actions.ApplyRename(1, QStringLiteral("new")), "new");
    EXPECT_EQ(model.Row(2).Location(), P("sub/new/"));
    // Replacing the bare text "sub/old" would turn "sub/older/" into "sub/newer/"; the match has
    // to end at a folder boundary.
    EXPECT_EQ(model.Row(3).Location(), P("sub/older/"));
}

TEST_F(ResultActionsTest, RefusedRenameIsReportedAndTheRowKeepsItsName) {
    tree.File("locked/a.txt");
    Fill({"locked/a.txt"});
    tree.Unreadable("locked");  // root ignores permissions: the file's disappearance stands in there
    QFile::remove(P("locked/a.txt"));
    EXPECT_EQ(actions.ApplyRename(0, QStringLiteral("b.txt")), "a.txt");
    EXPECT_EQ(model.Row(0).Caption(), "a.txt");
    // Only the start is compared, as the two ways to fail need not give the same reason.
    EXPECT_TRUE(dialogs.Messages().last().startsWith("Can not rename \"a.txt\" to \"b.txt\""));
    EXPECT_EQ(dialogs.shown.back().Title, "Corvid Seek");
}

TEST_F(ResultActionsTest, DuplicateListWordingAndCutRule) {
    tree.File("a.txt", "A");
    tree.File("b.txt", "B");
    tree.File("c.txt", "C");
    Fill({"a.txt", "b.txt", "c.txt", "gone.txt"});
    actions.DuplicateList = true;
    actions.OpenRow(3);
    // The same call on an ordinary list says "at"; the duplicate list says "on".
    EXPECT_EQ(dialogs.Messages().last(), "Selected File No Longer Exists on This Location.");

    // A rename started from the menu words its warning with two blanks; the next direct edit does not.
    actions.RenameFromMenu = true;
    EXPECT_EQ(actions.ApplyRename(0, QStringLiteral("b.txt")), "a.txt");
    EXPECT_EQ(dialogs.shown.back().Text,
              "Can not Rename a.txt. A File with the same name  already exists. Enter a different filename ");
    // The flag serves one rename and is cleared even though that rename was refused, so the next
    // warning has a single blank again.
    EXPECT_FALSE(actions.RenameFromMenu);
    EXPECT_EQ(actions.ApplyRename(0, QStringLiteral("b.txt")), "a.txt");
    EXPECT_EQ(dialogs.shown.back().Text,
              "Can not Rename a.txt. A File with the same name already exists. Enter a different filename ");

    // Only cut rows whose files left go; the missing row that was never cut stays.
    actions.ApplyVerb(QStringLiteral("cut"), {0, 1});
    QFile::rename(P("a.txt"), P("elsewhere.txt"));
    // Of the cut rows only a.txt has left. On an ordinary list gone.txt would have gone with it,
    // as b.txt does in the cut test above.
    EXPECT_EQ(actions.DropVanishedCutRows(), 1);
    EXPECT_EQ(Names(), (QStringList{"b.txt", "c.txt", "gone.txt"}));
}

TEST_F(ResultActionsTest, ExportAndMarkMissingRows) {
    tree.File("here.txt");
    tree.Dir("folder");
    Fill({"here.txt", "gone.txt", "folder", "gone-folder"});
    // The path the save dialog will hand back.
    dialogs.paths = {P("out.txt")};
    actions.ExportMissingList();
    QFile out(P("out.txt"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // One full path per line in row order, each line closed by CR LF, the last one included;
    // missing files and folders are treated alike.
    EXPECT_EQ(out.readAll(), (P("gone.txt") + "\r\n" + P("gone-folder") + "\r\n").toUtf8());
    actions.WriteDeletedIntoMissingRows();
    // Cell 1 is the Size text, cell 0 being the location. Only missing rows are overwritten.
    EXPECT_EQ(CellText(model.Row(1), 1), "Deleted");
    EXPECT_EQ(CellText(model.Row(0), 1), "1 Bytes");

    // Nothing missing: an empty file.
    Fill({"here.txt"});
    dialogs.paths = {P("empty.txt")};
    actions.ExportMissingList();
    EXPECT_EQ(QFileInfo(P("empty.txt")).size(), 0);
}

}  // namespace
}  // namespace corvid
