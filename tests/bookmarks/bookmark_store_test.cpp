/*
 * Checks how bookmarks pass from the raw bytes of a store file to a sorted tree, and back to the
 * file after an edit. The text functions come first: bytes are split into lines, lines into fields
 * at "#", and descriptions into lines at the byte 0x07. The tree, model and line list tests build
 * on such lines in memory and touch no file. The rest run a store on a real data folder: lines are
 * read, handed to an edit or a write, and then the bytes on disk and the messages recorded in
 * dialogs are compared. Failing writes, killed writers, links and unreadable files are tried the
 * same way.
 */
#include "bookmarks/bookmark_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemModelTester>
#include <QDir>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bookmarks/bookmark_model.h"
#include "bookmarks/bookmark_tree.h"
#include "bookmarks/default_store.h"
#include "tests/bookmarks/store_fixture.h"
#include "tests/support/child_process.h"

namespace corvid {
namespace {

using test::Lines;

// Flattens a tree into one list that still shows its two levels: two leading spaces mark a
// bookmark, so a bookmark cannot pass for a category with the same caption.
QStringList Captions(const TBookmarkTree& tree) {
    QStringList captions;
    for (const TTreeRow& row : tree.Rows()) captions << (row.IsCategory ? row.Caption : "  " + row.Caption);
    return captions;
}

// A line end closes a line instead of separating two. So "a" and "a\r\n" both give one line,
// "\r\n" alone gives one empty line, and only empty input gives no line at all.
TEST(StoreText, LineEndsAreCrLfOrCrOrLf) {
    struct Case {
        const char* name;
        QByteArray bytes;
        TStoreLines lines;
    };
    // CR LF has to be taken as a pair before a lone CR counts as an end. In "a\r\r\nb" the first
    // CR closes "a" and the pair closes an empty line, which gives three lines. In "a\n\rb" the
    // two bytes are in the other order and make two ends.
    const std::vector<Case> cases = {
        {.name = "empty", .bytes = "", .lines = {}},
        {.name = "no final line end", .bytes = "a", .lines = Lines({"a"})},
        {.name = "final CR LF", .bytes = "a\r\n", .lines = Lines({"a"})},
        {.name = "mixed ends", .bytes = "a\nb\rc\r\nd", .lines = Lines({"a", "b", "c", "d"})},
        {.name = "CR then CR LF", .bytes = "a\r\r\nb", .lines = Lines({"a", "", "b"})},
        {.name = "lone line end", .bytes = "\r\n", .lines = Lines({""})},
        {.name = "LF CR is two ends", .bytes = "a\n\rb", .lines = Lines({"a", "", "b"})},
        {.name = "NUL kept", .bytes = QByteArray("a\0b\n", 4), .lines = {QByteArray("a\0b", 3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplitStoreText(c.bytes), c.lines);
    }
    // Joining puts CR LF after each line, the last one included, so split and join together bring
    // any mix of line ends to one form. No lines give no bytes, not a lone line end.
    EXPECT_EQ(JoinStoreText(Lines({"a", "", "b"})), QByteArray("a\r\n\r\nb\r\n"));
    EXPECT_EQ(JoinStoreText({}), QByteArray());
}

// The category runs to the first "#", the title to the second, and the key path follows the last
// one; the description is whatever lies between. The same fields are read twice, from the stored
// line and from the row text of the tree.
TEST(StoreText, FieldsOfLinesAndRows) {
    struct Case {
        const char* line;
        const char* category;
        const char* title;
        const char* description;
        const char* key;
    };
    // Traced for "Tools#Run#a#b\x07#HKEY_USERS": the category is "Tools", the title "Run", the key
    // path after the last "#" is "HKEY_USERS", and "a#b\x07" remains as the description. In
    // "Tools#Run" the only "#" already ends the category, so "Run" is a title and not a key path.
    const std::vector<Case> cases = {
        {"Tools#Run#one\x07two\x07#HKEY_CURRENT_USER\\Software", "Tools", "Run", "one\x07two\x07",
         "HKEY_CURRENT_USER\\Software"},
        {"Tools#Run##HKEY_CURRENT_USER", "Tools", "Run", "", "HKEY_CURRENT_USER"},
        // The key path is found from the end, so a description may hold "#".
        {"Tools#Run#a#b\x07#HKEY_USERS", "Tools", "Run", "a#b\x07", "HKEY_USERS"},
        // Fewer fields: the missing ones are empty.
        {"Tools#Run#HKEY_USERS", "Tools", "Run", "", "HKEY_USERS"},
        {"Tools#Run", "Tools", "Run", "", ""},
        {"Tools", "Tools", "", "", ""},
        {"#Run##K", "", "Run", "", "K"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const QByteArray line(c.line);
        EXPECT_EQ(LineCategory(line), QByteArray(c.category));
        EXPECT_EQ(LineTitle(line), QByteArray(c.title));
        // A bookmark row in the tree is a tab followed by the line without its category. The Row
        // functions expect that form, while the Line functions take the whole line.
        const QByteArray row = '\t' + LineAfterCategory(line);
        EXPECT_EQ(RowTitle(row), QString::fromUtf8(c.title));
        EXPECT_EQ(RowDescription(row), QByteArray(c.description));
        EXPECT_EQ(RowKeyPath(row), QString::fromUtf8(c.key));
    }
    // Only the field aimed at changes.
    EXPECT_EQ(LineWithTitle("Tools#Run#a#b#K", "Go"), QByteArray("Tools#Go#a#b#K"));
    // Here the title is the last field, and no "#" may be added after it.
    EXPECT_EQ(LineWithTitle("Tools#Run", "Go"), QByteArray("Tools#Go"));
    // The same word stands in the category, the title, the description and the key path, so a
    // plain text replacement would change all four.
    EXPECT_EQ(LineWithCategory("Misc#Misc#Misc#HKEY_CURRENT_USER\\Misc", "Other"),
              QByteArray("Other#Misc#Misc#HKEY_CURRENT_USER\\Misc"));
    // A typed line break would split the bookmark in two lines of the file.
    EXPECT_EQ(ComposeStoreLine("C\nD", "T\r", "", "K"), QByteArray("C D#T ##K"));
}

// In the file each description line is closed by the byte 0x07. The trip back is not exact: empty
// lines are stored but not shown, and a line break inside a typed line becomes a separator, so one
// typed line may come back as several.
TEST(StoreText, DescriptionLinesRoundTrip) {
    struct Case {
        const char* name;
        QStringList typed;
        QByteArray stored;
        QStringList shown;
    };
    // The literal is broken before "b" because a hex escape takes in every hex digit that follows
    // it: "\x07b" in one piece would be a single escape.
    const std::vector<Case> cases = {
        {.name = "empty", .typed = {}, .stored = "", .shown = {}},
        {.name = "empty line kept in the file, not shown",
         .typed = {"a", "", "b"},
         .stored = "a\x07\x07"
                   "b\x07",
         .shown = {"a", "b"}},
        {.name = "a line break inside a line",
         .typed = {"x\r\ny\nz"},
         .stored = "x\x07y\x07z\x07",
         .shown = {"x", "y", "z"}},
        {.name = "unicode", .typed = {"Ключ ✓"}, .stored = "Ключ ✓\x07", .shown = {"Ключ ✓"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JoinDescription(c.typed), c.stored);
        EXPECT_EQ(SplitDescription(c.stored), c.shown);
    }
    // A hand-written description without separators is one line.
    EXPECT_EQ(SplitDescription("plain"), QStringList{"plain"});
}

// Only the categories are sorted, and without regard to case, so "alpha" comes before "Beta". "z2"
// stays ahead of "z1" because the file has them in that order.
TEST(BookmarkTree, CategoriesSortIgnoringCaseAndBookmarksKeepFileOrder) {
    const TBookmarkTree tree(Lines({"Zeta#z2##K", "alpha#a##K", "Beta#b##K", "Zeta#z1##K"}));
    EXPECT_EQ(Captions(tree), (QStringList{"alpha", "  a", "Beta", "  b", "Zeta", "  z2", "  z1"}));
    // Positions count categories and bookmarks in one sequence: 3 categories and 4 bookmarks make
    // 7 rows.
    ASSERT_EQ(tree.Size(), 7);
    EXPECT_EQ(tree.Row(0).Text, QByteArray("alpha"));
    // Text is the row as the tree keeps it, with a tab in place of the category; Line is the
    // complete stored line. Edits find a bookmark in the file by the latter, so it must match byte
    // for byte.
    EXPECT_EQ(tree.Row(1).Text, QByteArray("\ta##K"));
    EXPECT_EQ(tree.Row(1).Line, QByteArray("alpha#a##K"));
    EXPECT_EQ(tree.CategoryNames(), (QStringList{"alpha", "Beta", "Zeta"}));
}

TEST(BookmarkTree, LetterCaseFormsOfACategoryAreOneCategory) {
    const TBookmarkTree tree(Lines({"tools#one##K1", "Misc#m##K", "Tools#two##K2", "TOOLS#three##K3"}));
    // The form met first names it; it holds the bookmarks of every form, in file order.
    EXPECT_EQ(Captions(tree), (QStringList{"Misc", "  m", "tools", "  one", "  two", "  three"}));
    // The rows are Misc 0, m 1, tools 2, one 3, two 4, three 5. Row 4 is listed under "tools" but
    // keeps "Tools" in its Line, since the file has that spelling.
    EXPECT_EQ(tree.Row(4).Line, QByteArray("Tools#two##K2"));
    EXPECT_EQ(tree.KeyPath(5), QStringLiteral("K3"));
}

// Malformed input never makes the load fail. Bytes that do not decode as UTF-8 appear as
// replacement characters in the caption, two for "\xff\xfe" and one for the cut-off "\xc3".
TEST(BookmarkTree, OddLinesLoadByTheFieldRules) {
    const TBookmarkTree tree(Lines({"", "   \t", "NoHash",
                                    "C#T#d1\x07\x07"
                                    "d2\x07#Key",
                                    "\xff\xfe#\xc3#x#K"}));
    // Blank lines are no bookmarks; a line without "#" is a category with one untitled bookmark.
    EXPECT_EQ(Captions(tree), (QStringList{"C", "  T", "NoHash", "  ", "\uFFFD\uFFFD", "  \uFFFD"}));
    EXPECT_EQ(tree.Description(1), (QStringList{"d1", "d2"}));
    EXPECT_EQ(tree.KeyPath(1), QStringLiteral("Key"));
    // Row 0 is a category, which has neither a key path nor a description of its own. Row 3 is the
    // untitled bookmark under "NoHash", and its key path is empty too.
    EXPECT_TRUE(tree.KeyPath(0).isEmpty());
    EXPECT_TRUE(tree.Description(0).isEmpty());
    EXPECT_TRUE(tree.KeyPath(3).isEmpty());
    // The row keeps the file's bytes even where they are not UTF-8.
    EXPECT_EQ(tree.Row(5).Line, QByteArray("\xff\xfe#\xc3#x#K"));
}

TEST(BookmarkTree, ModelShowsTwoLevelsAndMapsPositions) {
    TBookmarkModel model;
    // The tester listens to the model's signals and checks its structure at each change. In Fatal
    // mode a breach of the item model contract ends the test program, so it is attached before the
    // first tree is set.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.SetTree(TBookmarkTree(Lines({"B#b1##K", "A#a1##K", "B#b2##K", "C#x"})));
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.rowCount(model.index(1, 0)), 2);
    // A position is an index into the tree's flat rows, while the model speaks of parent and child
    // indexes; the two mappings must undo each other for every row. Here A is 0, a1 1, B 2, b1 3,
    // b2 4, C 5 and x 6. Only categories supply a font, and nothing is editable until a node is
    // named.
    for (int position = 0; position < model.Tree().Size(); ++position) {
        SCOPED_TRACE(position);
        const QModelIndex index = model.Index(position);
        EXPECT_EQ(model.Position(index), position);
        EXPECT_EQ(index.data().toString(), model.Tree().Row(position).Caption);
        EXPECT_EQ(index.data(Qt::FontRole).isValid(), model.Tree().Row(position).IsCategory);
        EXPECT_FALSE(index.flags() & Qt::ItemIsEditable);
    }
    // Position 4 is b2, whose category B stands at position 2.
    EXPECT_EQ(model.Index(4).parent(), model.Index(2));
    // One node at a time is open for editing. Setting data on it changes its caption in the model;
    // the same call on another row is refused.
    model.SetEditableNode(4);
    EXPECT_TRUE(model.Index(4).flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(model.setData(model.Index(4), QStringLiteral("renamed")));
    EXPECT_EQ(model.Index(4).data().toString(), QStringLiteral("renamed"));
    EXPECT_FALSE(model.setData(model.Index(3), QStringLiteral("not editable")));
    model.SetTree(TBookmarkTree());
    EXPECT_EQ(model.rowCount(), 0);
}

// The list is sorted with the old line still in it, and only then is the new text put in that
// place. "b#2" sorts to index 1, so "z#2" lands at index 1 as well, although by its own name it
// would come last.
TEST(StoreLines, ReplaceKeepsTheOldPlaceInAnOtherwiseSortedList) {
    TStoreLines lines = Lines({"b#2##K", "a#1##K", "d#4##K", "c#3##K"});
    ASSERT_TRUE(ReplaceStoreLine(lines, "b#2##K", "z#2##K"));
    EXPECT_EQ(lines, Lines({"a#1##K", "z#2##K", "c#3##K", "d#4##K"}));
    // Looked up by its bytes: a line differing in letter case only is another bookmark.
    TStoreLines twins = Lines({"T#Run##K", "T#run##K"});
    ASSERT_TRUE(RemoveStoreLine(twins, "T#run##K"));
    EXPECT_EQ(twins, Lines({"T#Run##K"}));
    // A line that is not in the list gives false and leaves the list untouched, which lets a
    // caller tell that the bookmark has gone.
    EXPECT_FALSE(RemoveStoreLine(twins, "T#gone##K"));
    EXPECT_FALSE(ReplaceStoreLine(twins, "T#gone##K", "T#x##K"));
    EXPECT_EQ(twins, Lines({"T#Run##K"}));
}

// The whole category field is compared, ignoring case. "misc" therefore belongs to "Misc", while
// "Miscellaneous" does not, and a title, description or key path holding the word does not count.
TEST(StoreLines, CategoryOperationsLookAtTheCategoryFieldOnly) {
    const TStoreLines lines = Lines({"Misc#a##HKEY_CURRENT_USER\\Software\\Misc",
                                     "Tools#Misc settings#Misc#K", "misc#b##K", "Miscellaneous#c##K"});
    TStoreLines removed = lines;
    RemoveCategoryLines(removed, "Misc");
    EXPECT_EQ(removed, Lines({"Tools#Misc settings#Misc#K", "Miscellaneous#c##K"}));

    // Renaming rewrites both letter case forms to the new name and does not sort: the two "Other"
    // lines stay where they were, with a "Tools" line between them.
    TStoreLines renamed = lines;
    RenameCategoryLines(renamed, "Misc", "Other");
    EXPECT_EQ(renamed, Lines({"Other#a##HKEY_CURRENT_USER\\Software\\Misc", "Tools#Misc settings#Misc#K",
                              "Other#b##K", "Miscellaneous#c##K"}));
}

class BookmarkStoreTest : public test::StoreFixture {};

// A missing file is a normal state, not an error: Read returns a value holding no lines and shows
// no message. An absent value is kept for a store that could not be read.
TEST_F(BookmarkStoreTest, AnEmptyOrMissingStoreGivesAnEmptyTree) {
    TBookmarkStore store(DataFolder(), dialogs);
    ASSERT_TRUE(store.Read().has_value());
    EXPECT_TRUE(TBookmarkTree(*store.Read()).IsEmpty());
    WriteStore("");
    ASSERT_TRUE(store.Read().has_value());
    EXPECT_TRUE(TBookmarkTree(*store.Read()).IsEmpty());
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(BookmarkStoreTest, AnEditRewritesOnlyTheLineItAimsAt) {
    // LF ends, bytes that are not UTF-8, a blank line: every other line keeps its bytes.
    WriteStore("b#x\xff##K\n\na#1#d\x07#HKEY_USERS\\\xe9\nc#gone##K");
    // The store here has four lines: b, a blank one, a, and c without a line end.
    TBookmarkStore store(DataFolder(), dialogs);
    TStoreLines lines = *store.Read();
    ASSERT_TRUE(store.RemoveLine(lines, "c#gone##K"));
    // The write sorts the remaining lines, with the blank one first, and ends each with CR LF. An
    // edit keeps the blank line; dropping such lines is left to Tidy.
    EXPECT_EQ(StoreBytes(), QByteArray("\r\na#1#d\x07#HKEY_USERS\\\xe9\r\nb#x\xff##K\r\n"));
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(BookmarkStoreTest, AWriteReplacesTheFileInsteadOfOverwritingIt) {
    WriteStore("old#1##K\r\n");
    // A second name for the old file's content: a write in place would change it too.
    ASSERT_EQ(link(StorePath().c_str(), tree.Path("data/witness").c_str()), 0);
    // The new content has to go to another file that then takes over the store's name. The
    // witness, a hard link, goes on naming the old content, so its unchanged bytes prove that the
    // old file was not written into.
    TBookmarkStore store(DataFolder(), dialogs);
    TStoreLines lines = *store.Read();
    ASSERT_TRUE(store.AppendLine(lines, "new#2##K"));
    EXPECT_EQ(StoreBytes(), QByteArray("old#1##K\r\nnew#2##K\r\n"));
    QFile witness(QString::fromStdString(tree.Path("data/witness")));
    ASSERT_TRUE(witness.open(QIODevice::ReadOnly));
    EXPECT_EQ(witness.readAll(), QByteArray("old#1##K\r\n"));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(DataFolder()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// The folder is read-only while the file keeps its own permissions. Replacing a file means
// creating and renaming entries in its folder, so that alone is enough to make the save fail.
TEST_F(BookmarkStoreTest, AStoreThatCannotBeWrittenIsReportedAndKeepsItsBytes) {
    WriteStore("keep#1##K\n");
    chmod(tree.Path("data").c_str(), 0555);
    // As root the folder would be writable anyway: the edit runs as an unprivileged user.
    const int result = test::RunUnprivileged([&] {
        // The checks report by return value: 0 is success, and each other number names the step
        // that went wrong.
        test::RecordingDialogs own;
        TBookmarkStore store(DataFolder(), own);
        std::optional<TStoreLines> lines = store.Read();
        if (!lines) return 1;
        if (store.AppendLine(*lines, "new#2##K")) return 2;
        if (own.shown.size() != 1) return 3;
        // Only the start and the end of the text are compared, because the reason between them
        // comes from the failed system call.
        const auto& box = own.shown.front();
        if (box.Title != "Corvid" || box.Icon != TMessageIcon::Error ||
            !box.Text.startsWith("The bookmarks could not be saved to \"" + DataFolder() + "fdata.dat\": ") ||
            !box.Text.endsWith(". The file keeps its previous bookmarks."))
            return 4;
        return 0;
    });
    // The permissions are restored before the checks, so the folder is writable again even when
    // one of them fails.
    chmod(tree.Path("data").c_str(), 0755);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(StoreBytes(), QByteArray("keep#1##K\n"));
}

// A store larger than the file system lets grow, and a kill -9 while stores are written over one
// another: the file keeps a whole store, the old one or the new one.
TEST_F(BookmarkStoreTest, AFullFileSystemOrAKillLeavesAWholeStore) {
    WriteStore("keep#1##K\r\n");
    const int full = test::RunWithFileSizeLimit(4096, [&] {
        test::RecordingDialogs own;
        TBookmarkStore store(DataFolder(), own);
        std::optional<TStoreLines> lines = store.Read();
        if (!lines) return 1;
        TStoreLines big = *lines;
        // Each added line takes at least 32 bytes with its CR LF, so 400 of them need more than
        // 12,800 bytes, about three times the limit of 4096.
        for (int i = 0; i < 400; ++i)
            big.push_back("category#title " + QByteArray::number(i) + "##HKEY_USERS\\x");
        if (store.Write(big)) return 2;
        return own.shown.size() == 1 ? 0 : 3;
    });
    EXPECT_EQ(full, 0) << "1: not read, 2: the write claimed success, 3: not one message";
    EXPECT_EQ(StoreBytes(), QByteArray("keep#1##K\r\n"));

    // The two stores differ in every line, so a file with lines from both, or one cut short,
    // equals neither. They are compared as ordered lists, and first#2 comes before first#10 in
    // them, so Write must also keep the order it is given.
    TStoreLines first, second;
    for (int i = 0; i < 3000; ++i) {
        first.push_back("first#" + QByteArray::number(i) + "##K");
        second.push_back("second#" + QByteArray::number(i) + "##K");
    }
    {
        // A whole store is put there before the first child starts. A kill that comes before the
        // child's first write then still finds one of the two expected contents.
        TBookmarkStore store(DataFolder(), dialogs);
        ASSERT_TRUE(store.Write(first));
    }
    // The fixed seed gives the same delays on each run, though where in a write the kill lands
    // still varies.
    std::mt19937 random(11);
    for (int round = 0; round < 20; ++round) {
        const pid_t child = test::StartChild([&] {
            TBookmarkStore store(DataFolder(), dialogs);
            // The loop has no end, so the child stops only when it is killed. It writes second
            // first and then alternates between the two.
            for (int i = 0;; ++i) (void)store.Write(i % 2 ? first : second);
            return 0;
        });
        ASSERT_GT(child, 0);
        // The delay is 0 to 19,999 microseconds, so over 20 rounds the kills are spread over
        // starting up, writing and replacing.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        ASSERT_TRUE(test::KillChild(child));
        const TStoreLines onDisk = StoreLinesOnDisk();
        ASSERT_TRUE(onDisk == first || onDisk == second) << "round " << round;
    }
}

// Whatever lies under the store's name is examined before it is read. A folder, a FIFO or an
// oversized file gives no value and one message with the reason.
TEST_F(BookmarkStoreTest, AStoreThatCannotBeReadIsReportedWithoutWaiting) {
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* why;
    };
    // The oversized file is one byte over kMaxStoreBytes, so the check meets the limit right at
    // its edge.
    const std::vector<Case> cases = {
        {.name = "a folder", .make = [&] { tree.Dir("data/fdata.dat"); }, .why = "it is not a file."},
        // A reader of a FIFO would wait for a writer forever.
        {.name = "a FIFO", .make = [&] { tree.Fifo("data/fdata.dat"); }, .why = "it is not a file."},
        {.name = "too large",
         .make = [&] { WriteStore(std::string(static_cast<std::size_t>(kMaxStoreBytes) + 1, 'x')); },
         .why = "it is larger than 4 MB."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have left a folder, a FIFO or a file under this name, and remove_all
        // clears each of them.
        std::filesystem::remove_all(StorePath());
        c.make();
        dialogs.shown.clear();
        TBookmarkStore store(DataFolder(), dialogs);
        EXPECT_FALSE(store.Read().has_value());
        EXPECT_EQ(dialogs.Messages(), QStringList{"The bookmarks could not be read from \"" + DataFolder() +
                                                  "fdata.dat\": " + c.why});
        // With false as its argument Read fails just the same but shows nothing, so the count of
        // messages stays at one.
        EXPECT_FALSE(store.Read(false).has_value());
        EXPECT_EQ(dialogs.shown.size(), 1u);
    }
}

// Unlike an edit, Tidy drops lines made up of blanks only. It writes only when the file would
// change.
TEST_F(BookmarkStoreTest, TidyingSortsAndDropsBlankLinesAndLeavesATidyFileAlone) {
    WriteStore("b#2##K\n \t\n\na#1##K");
    TBookmarkStore store(DataFolder(), dialogs);
    ASSERT_TRUE(store.Tidy());
    EXPECT_EQ(StoreBytes(), QByteArray("a#1##K\r\nb#2##K\r\n"));
    struct stat before {};
    ASSERT_EQ(stat(StorePath().c_str(), &before), 0);
    ASSERT_TRUE(store.Tidy());
    struct stat after {};
    ASSERT_EQ(stat(StorePath().c_str(), &after), 0);
    // A save puts a new file under the name and would so change the inode number. Equal numbers
    // show that the second call wrote nothing, which comparing the bytes could not tell.
    EXPECT_EQ(before.st_ino, after.st_ino);
    // With no file there is nothing to tidy: the call succeeds and must not create a store.
    std::filesystem::remove(StorePath());
    EXPECT_TRUE(store.Tidy());
    EXPECT_FALSE(store.Exists());
}

// Start-up writes the default store when there is none and tidies the one there (as the window does
// it): a store this program did not write is never rewritten, only reported, once.
TEST_F(BookmarkStoreTest, StartUpLeavesAStoreItDidNotWriteAsItIs) {
    // The notes are out of order on purpose: if they were taken for a store, tidying would swap
    // the two lines and the byte comparison would notice.
    const std::string notes = "b notes\na notes\n";
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* why;     // the end of the one message
        bool notes = false;  // the user's notes exist (a dangling link must not bring them into being)
    };
    const std::vector<Case> cases = {
        {.name = "a link to the user's notes",
         .make = [&] { tree.Symlink("data/fdata.dat", tree.File("notes.txt", notes)); },
         .why = "it is a link. A bookmark saved later replaces the link with a file of its own.",
         .notes = true},
        {.name = "a link to nothing",
         .make = [&] { tree.Symlink("data/fdata.dat", tree.Path("notes.txt")); },
         .why = "it is a link. A bookmark saved later replaces the link with a file of its own."},
        {.name = "a binary file",
         .make = [&] { WriteStore(std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR z#y\n", 20)); },
         .why = "it holds bytes that are not text."},
        {.name = "UTF-16 text",
         .make =
             [&] {
                 WriteStore(
                     std::string("\xff\xfe"
                                 "b\0#\0t\0#\0#\0K\0\r\0\n\0",
                                 20));
             },
         .why = "it is UTF-16 text, not the bookmarks' 8-bit text."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing a path that is a link removes the link and not the file it names, so the notes
        // need a removal of their own.
        std::filesystem::remove(StorePath());
        std::filesystem::remove(tree.Path("notes.txt"));
        c.make();
        struct stat before {};
        // lstat describes the link itself. stat would follow it, and would fail on the link that
        // points to nothing.
        ASSERT_EQ(lstat(StorePath().c_str(), &before), 0);
        const QByteArray bytes = StoreBytes();
        dialogs.shown.clear();

        // The same two steps as at start-up, in that order. The default store must not be written
        // over what is there, even when the name is a link to nothing, and both calls together may
        // show only one message.
        WriteDefaultStore(DataFolder(), dialogs);
        TBookmarkStore(DataFolder(), dialogs).Tidy();

        struct stat after {};
        ASSERT_EQ(lstat(StorePath().c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(StoreBytes(), bytes);
        // For the dangling link this must stay false: a write through the link would have created
        // the notes.
        EXPECT_EQ(std::filesystem::exists(tree.Path("notes.txt")), c.notes);
        EXPECT_EQ(dialogs.Messages(),
                  QStringList{"The bookmarks file \"" + DataFolder() +
                              "fdata.dat\" was not tidied and is left as it is: " + c.why});
    }
}

// An edit saves the store over its own name: a link there is replaced by a file, and the file it named
// keeps its bytes.
TEST_F(BookmarkStoreTest, ASaveReplacesALinkNotTheFileItNames) {
    const std::string notes = tree.File("notes.txt", "a#1##K\r\n");
    tree.Symlink("data/fdata.dat", notes);
    TBookmarkStore store(DataFolder(), dialogs);
    // Reading follows the link, so the bookmarks in the notes are loaded as usual. Only saving
    // treats the name differently.
    TStoreLines lines = *store.Read();
    EXPECT_EQ(lines, Lines({"a#1##K"}));
    ASSERT_TRUE(store.AppendLine(lines, "b#2##K"));
    struct stat st {};
    // lstat does not follow links, so a regular file here means that the link itself has been
    // replaced.
    ASSERT_EQ(lstat(StorePath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(StoreBytes(), QByteArray("a#1##K\r\nb#2##K\r\n"));
    QFile kept(QString::fromStdString(notes));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("a#1##K\r\n"));
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(BookmarkStoreTest, TheDefaultStoreHoldsTheThirteenBookmarks) {
    struct Row {
        const char* category;
        const char* title;
        const char* key;
    };
    // Compared by position, so the order counts as well. "XP tweaks,Vista,win 7  tweaks" is a
    // category of its own, with its two spaces kept, and it stands between two bookmarks of "XP
    // tweaks".
    const std::vector<Row> expected = {
        {"Vista Tweaks", "Add Copy to Folder and Move to Folder context menu",
         "HKEY_CLASSES_ROOT\\AllFilesystemObjects\\shellex\\ContextMenuHandlers"},
        {"Vista Tweaks", "Disable UAC using the Registry Editor",
         "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System"},
        {"Vista Tweaks", "Enable slow-motion window effects by holding down Shift key",
         "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\DWM"},
        {"Vista Tweaks", "Make \"Command Prompt Here\" Always Display for Drives in Windows Vista",
         "HKEY_CLASSES_ROOT\\Drive\\shell\\cmd"},
        {"Vista Tweaks", "Make \"Command Prompt Here\" Always Display for Folders in Windows Vista",
         "HKEY_CLASSES_ROOT\\Directory\\shell\\cmd"},
        {"Windows 7 tweaks", "Add \"Open with Notepad\" to the Context Menu for All Files",
         "HKEY_CLASSES_ROOT\\*\\shell"},
        {"Windows 7 tweaks",
         "Create a Context Menu Item to Copy a Text File To the Clipboard in Windows 7 / Vista / XP tweaks",
         "HKEY_CLASSES_ROOT\\txtfile\\shell"},
        {"Windows 7 tweaks", "Display a Text Message During Bootup of Windows 7",
         "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System"},
        {"Windows 7 tweaks", "Remove \"Shortcut\" Text From New Shortcuts in Windows 7 or Vista",
         "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer"},
        {"Windows 7 tweaks", "Show the Classic All Programs Menu in the Start Menu in Windows 7",
         "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"},
        {"XP tweaks", "Open Command Prompts at Folder Level", "HKEY_CLASSES_ROOT\\Directory\\shell"},
        {"XP tweaks,Vista,win 7  tweaks", "Delete Run History",
         "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RunMRU"},
        {"XP tweaks", "Create Legal Notice Logon Dialog Box",
         "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon"},
    };
    const QByteArray bytes = DefaultStoreBytes();
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // As many LF as CR LF means that no line ends in a bare LF.
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
    const TStoreLines lines = SplitStoreText(bytes);
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].title);
        const QByteArray& line = lines[static_cast<qsizetype>(i)];
        const QByteArray row = '\t' + LineAfterCategory(line);
        EXPECT_EQ(LineCategory(line), QByteArray(expected[i].category));
        EXPECT_EQ(LineTitle(line), QByteArray(expected[i].title));
        EXPECT_EQ(RowKeyPath(row), QString::fromUtf8(expected[i].key));
        // Several lines of explanation, none empty, no "#" that would blur the fields.
        const QByteArray description = RowDescription(row);
        EXPECT_GE(SplitDescription(description).size(), 4);
        EXPECT_TRUE(description.endsWith('\x07'));
        // Two separators in a row would be an empty description line, which is stored but never
        // shown.
        EXPECT_FALSE(description.contains("\x07\x07"));
        // Four fields need exactly three "#"; one more would mean that a title or description
        // contains the separator.
        EXPECT_EQ(line.count('#'), 3);
    }

    // No store exists yet at this point, so this call writes the file. The later call finds one,
    // writes nothing and still returns true.
    ASSERT_TRUE(WriteDefaultStore(DataFolder(), dialogs));
    EXPECT_EQ(StoreBytes(), bytes);
    // A store of the user's own is never replaced.
    WriteStore("mine#1##K\r\n");
    ASSERT_TRUE(WriteDefaultStore(DataFolder(), dialogs));
    EXPECT_EQ(StoreBytes(), QByteArray("mine#1##K\r\n"));
    EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
}  // namespace corvid
