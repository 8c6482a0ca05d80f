/*
 * Checks the writer and the reader of saved result lists against real files in a temporary folder.
 * Rows go to disk through SaveAndReport and come back through LoadAndReport, and both pass what
 * went wrong to a recording dialog object, so a test can compare stored bytes, returned rows and
 * the message shown. Other tests build a file by hand from U16, I32 and Text, which pins the byte
 * format independently of the writer. A refused load must leave the caller's rows alone, so those
 * tests start from kShown. The recorder accumulates, so loops that count messages clear it before
 * each case.
 */
#include "results/saved_list.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <optional>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/recording_dialogs.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

using namespace std::string_literals;

// The image defaults to -1, so a test that leaves it out still stores four image bytes, all 0xFF.
TResultRow Row(const QString& caption, const QStringList& cells, std::int32_t image = -1) {
    return MakeSavedRow(caption, cells, image);
}

// Rows as readable lines, so a failed comparison shows which row differs and how.
std::vector<std::string> Describe(const TResultRows& rows) {
    std::vector<std::string> lines;
    for (const TResultRow& row : rows) {
        // The image index follows a "#" and each cell follows a bar: Row("ab", {"", "/d/"}, 4)
        // becomes "ab #4 |  | /d/". An empty cell therefore still shows, and differs from a cell
        // that is absent.
        std::string line = row.Caption().toStdString() + " #" + std::to_string(row.ImageIndex);
        for (const QString& cell : CellTexts(row)) line += " | " + cell.toStdString();
        lines.push_back(line);
    }
    return lines;
}

// Binary mode keeps zero bytes and line ends as stored. A file that cannot be opened gives an
// empty string, so a missing file shows up as a failed comparison and not as an error of its own.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Little-endian fields for building expected files by hand.
std::string U16(unsigned v) {
    // Two bytes carry values from 0 to 65535, low byte first: 20 becomes 14 00 in hex. Higher bits
    // are dropped by the cast to char.
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
std::string I32(std::int32_t v) {
    // The shifts work on the unsigned form, so a negative number gives its two's complement bytes:
    // -2 becomes FE FF FF FF.
    const auto u = static_cast<std::uint32_t>(v);
    return {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
            static_cast<char>(u >> 24)};
}
// The length in front counts bytes, not characters: "é" is written as 02 00 C3 A9. It covers zero
// bytes inside the text too, because std::string carries its own size.
std::string Text(const std::string& bytes) {
    return U16(static_cast<unsigned>(bytes.size())) + bytes;
}

// As the window saves and reopens: what goes wrong is told through the dialogs.
bool SaveAndReport(const TResultRows& rows, const QString& path, Dialogs& dialogs) {
    // True does not mean silence: a list cut at the row limit is saved, returns true and still
    // shows a message. Tests that expect no message therefore check the dialogs as well.
    return ReportSaveResult(SaveResultList(rows, path), dialogs);
}
bool LoadAndReport(TResultRows& rows, const QString& path, Dialogs& dialogs) {
    return ReportLoadError(LoadResultList(rows, path), dialogs);
}

class SavedListTest : public testing::Test {
  protected:
    // Turns a path relative to the temporary tree into the full QString path the list functions
    // take, while ReadBytes uses the std::string form from the same tree.
    QString Path(const std::string& rel) const { return QString::fromStdString(tree.Path(rel)); }
    // Rows a reader must leave alone when it refuses a file.
    const TResultRows kShown = {Row("shown.txt", {"/home/", "1 Bytes"}, 3)};

    // GoogleTest builds a new fixture for each test, so files and recorded messages do not carry
    // over from one test to the next.
    test::TempTree tree;
    test::RecordingDialogs dialogs;
};

// The five bytes are the three-letter mark and a two-byte row count of zero. The s suffix matters:
// without it the literal would end at its first zero byte and compare as three bytes.
TEST_F(SavedListTest, AnEmptyListIsFiveBytesAndReadsBackEmpty) {
    ASSERT_TRUE(SaveAndReport({}, Path("empty.cvq"), dialogs));
    EXPECT_EQ(ReadBytes(tree.Path("empty.cvq")), "LVF\0\0"s);
    // Starting from a filled list shows that a successful load replaces the rows: a reader that
    // only appended would leave the kShown row here.
    TResultRows rows = kShown;
    EXPECT_TRUE(LoadAndReport(rows, Path("empty.cvq"), dialogs));
    EXPECT_TRUE(rows.empty());
    EXPECT_TRUE(dialogs.shown.empty());
}

// Pins the order of the fields on disk: mark, row count, then for each row its cell count, image,
// caption and cells, with a two-byte length before each text.
TEST_F(SavedListTest, ByteLayout) {
    // A duplicate list's row (five cells, a missing mark) and a row without cells.
    const TResultRows rows = {
        Row("a.txt", {"/d/", "1 Bytes", "01.02.2024 10:00    ", "0000ABCD", "1"}, 0x01020304),
        Row("é", {}, -2),
    };
    ASSERT_TRUE(SaveAndReport(rows, Path("list.cvqq"), dialogs));
    // Written out as literals so that a mistake shared by writer and reader cannot hide. The
    // pieces are joined with + because a hex escape takes all the hex digits after it: "\x00"
    // directly followed by "a.txt" would swallow the "a". The image 0x01020304 appears as 04 03 02
    // 01, and the date cell is 0x14 = 20 bytes long, its four trailing spaces included.
    const std::string expected = "LVF"s + "\x02\x00"s +
                                 // row 1: cells, image, caption, five cells
                                 "\x05\x00"s + "\x04\x03\x02\x01"s + "\x05\x00"s + "a.txt" +  //
                                 "\x03\x00"s + "/d/" +                                        //
                                 "\x07\x00"s + "1 Bytes" +                                    //
                                 "\x14\x00"s + "01.02.2024 10:00    " +                       //
                                 "\x08\x00"s + "0000ABCD" +                                   //
                                 "\x01\x00"s + "1" +
                                 // row 2: no cells, image -2, the caption's two UTF-8 bytes
                                 "\x00\x00"s + "\xFE\xFF\xFF\xFF"s + "\x02\x00"s + "\xC3\xA9"s;
    EXPECT_EQ(ReadBytes(tree.Path("list.cvqq")), expected);
    EXPECT_TRUE(dialogs.shown.empty());
}

// Covers texts of one to four bytes per character, the smallest and largest image index, empty
// cells, an empty caption and a row with no cells. Nothing may be trimmed, merged or dropped, and
// the row order must hold.
TEST_F(SavedListTest, RoundTripKeepsEveryRowAsWritten) {
    const TResultRows rows = {
        Row("отчёт 2024.odt", {"/home/ana/Документы/", "12,0 KB", "05.03.2024 08:15", "OpenDocument"}, 12),
        Row("日本語.md", {"/srv/共有/", "1 Bytes", "", "Markdown"}, std::numeric_limits<std::int32_t>::max()),
        Row("😀 smile.png", {"/tmp/", "Folder"}, std::numeric_limits<std::int32_t>::min()),
        Row("", {"", ""}, 0),
        Row("no cells", {}),
        Row("odd \"quotes\" > and\ttabs", {"/a b/"}),
    };
    ASSERT_TRUE(SaveAndReport(rows, Path("round.cvq"), dialogs));
    TResultRows back = kShown;
    ASSERT_TRUE(LoadAndReport(back, Path("round.cvq"), dialogs));
    EXPECT_EQ(Describe(back), Describe(rows));
    EXPECT_TRUE(dialogs.shown.empty());
}

// The first list has two rows and the second has one, so a save that appended or kept an old row
// would show up in the comparison.
TEST_F(SavedListTest, SavingReplacesAnExistingList) {
    ASSERT_TRUE(SaveAndReport({Row("old", {"/x/"}), Row("old2", {})}, Path("l.cvq"), dialogs));
    ASSERT_TRUE(SaveAndReport({Row("new", {"/y/"})}, Path("l.cvq"), dialogs));
    TResultRows back;
    ASSERT_TRUE(LoadAndReport(back, Path("l.cvq"), dialogs));
    EXPECT_EQ(Describe(back), Describe({Row("new", {"/y/"})}));
}

// Creation fails in two ways here: the parent folder does not exist, or a folder already has the
// list's name. Both must give one error dialog and a false result.
TEST_F(SavedListTest, AListThatCannotBeCreatedIsReportedAndWritesNothing) {
    tree.Dir("folder.cvq");
    for (const char* rel : {"missing/list.cvq", "folder.cvq"}) {
        SCOPED_TRACE(rel);
        // Without this the first case's message would still be in front, and the checks on
        // shown[0] would look at the wrong dialog.
        dialogs.shown.clear();
        EXPECT_FALSE(SaveAndReport({Row("a", {})}, Path(rel), dialogs));
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].Title, "I/O Error");
        EXPECT_EQ(dialogs.shown[0].Icon, TMessageIcon::Error);
        // The message names the file without its folders: "missing/list.cvq" is expected as
        // "list.cvq". The reason after the colon is left open by comparing only the start.
        const QString name = QString::fromStdString(rel).section('/', -1);
        EXPECT_TRUE(dialogs.shown[0].Text.startsWith("Cannot create file \"" + name + "\": "))
            << dialogs.shown[0].Text.toStdString();
    }
    // A failed save must not create the parent folder on the way.
    struct stat st {};
    EXPECT_NE(stat(tree.Path("missing").c_str(), &st), 0);
}

// A save that emptied the old file before writing would lose it when the write fails. This test
// makes the save fail with a good list in place, then reads that list back.
TEST_F(SavedListTest, AFailedSaveLeavesTheOldListWhole) {
    const TResultRows old = {Row("keep.txt", {"/k/", "9 Bytes"}, 1)};
    tree.Dir("lists");
    ASSERT_TRUE(SaveAndReport(old, Path("lists/keep.cvq"), dialogs));
    // The folder refuses the temporary file; as root it would not, so the save runs unprivileged.
    chmod(tree.Path("lists").c_str(), 0555);
    // The list itself stays writable for everybody, so the folder's 0555 is the one obstacle. A
    // save that wrote straight into the old file would succeed here and be caught by code 1.
    chmod(tree.Path("lists/keep.cvq").c_str(), 0666);
    const QString path = Path("lists/keep.cvq");
    // The body answers with a number instead of using expectations: 1 means the save went through,
    // 2 that the message was not the expected one, 0 that the save was refused as it should be.
    const int result = test::RunUnprivileged([&] {
        test::RecordingDialogs child;
        if (SaveAndReport({Row("lost.txt", {})}, path, child)) return 1;
        if (child.shown.size() != 1 || child.shown[0].Title != "I/O Error" ||
            !child.shown[0].Text.contains("\"keep.cvq\""))
            return 2;
        return 0;
    });
    EXPECT_EQ(result, 0);
    // Gives the owner write access to the folder again; with 0555 an owner other than root could
    // not delete what is in it.
    chmod(tree.Path("lists").c_str(), 0755);
    TResultRows back;
    ASSERT_TRUE(LoadAndReport(back, path, dialogs));
    EXPECT_EQ(Describe(back), Describe(old));
}

// Two messages are told apart: a missing name or a folder counts as a file that does not exist,
// while an entry that exists but does not begin with the exact mark is foreign.
TEST_F(SavedListTest, AMissingOrForeignFileIsReportedAndTheRowsStay) {
    tree.Dir("a folder.cvq");
    tree.Fifo("pipe.cvq");  // never opened: reading a FIFO would wait for a writer for ever
    const QString kMissing = QStringLiteral("File \"%1\" does not exist!");
    const QString kForeign = QStringLiteral("\"%1\" is not a ListView file!");
    struct RefusedCase {
        std::string rel;
        // Unset and empty differ: "empty.cvq" has an engaged optional holding no bytes, so a file
        // of zero length is made, whereas "gone.cvq" has none and stays missing.
        std::optional<std::string> bytes;  // none: the entry is made above, or missing
        QString message;
    };
    // The wrong marks differ from "LVF" in one letter, in case, in length or by a byte in front,
    // so comparing part of the mark, ignoring case or searching for it further in would each let
    // one of them through.
    const RefusedCase cases[] = {
        {.rel = "gone.cvq", .message = kMissing},
        {.rel = "a folder.cvq", .message = kMissing},
        {.rel = "pipe.cvq", .message = kForeign},
        {.rel = "xvf.cvq", .bytes = "XVF\0\0"s, .message = kForeign},
        {.rel = "lxf.cvq", .bytes = "LXF\0\0"s, .message = kForeign},
        {.rel = "lvx.cvq", .bytes = "LVX\0\0"s, .message = kForeign},
        {.rel = "lower.cvq", .bytes = "lvf\0\0"s, .message = kForeign},
        {.rel = "short.cvq", .bytes = "LV"s, .message = kForeign},
        {.rel = "empty.cvq", .bytes = ""s, .message = kForeign},
        {.rel = "shifted.cvq", .bytes = "\0LVF\0\0"s, .message = kForeign},
        {.rel = "zip.cvq", .bytes = "PK\x03\x04 zip"s, .message = kForeign},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.rel);
        if (c.bytes) tree.File(c.rel, *c.bytes);
        dialogs.shown.clear();
        TResultRows rows = kShown;
        EXPECT_FALSE(LoadAndReport(rows, Path(c.rel), dialogs));
        EXPECT_EQ(Describe(rows), Describe(kShown));
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].Title, "I/O Error");
        EXPECT_EQ(dialogs.shown[0].Icon, TMessageIcon::Error);
        // arg() puts the relative name in place of %1; the names have no folder part, so this is
        // the whole name the user sees.
        EXPECT_EQ(dialogs.shown[0].Text, c.message.arg(QString::fromStdString(c.rel)));
    }
}

// Root may read a file whatever its mode, so the load runs unprivileged. Code 1 means the load
// succeeded, 2 a changed row count or a wrong number of messages, 3 a wrong title or text.
TEST_F(SavedListTest, AnUnreadableFileIsReported) {
    ASSERT_TRUE(SaveAndReport({Row("a", {})}, Path("secret.cvq"), dialogs));
    tree.Unreadable("secret.cvq");
    const QString path = Path("secret.cvq");
    const int result = test::RunUnprivileged([&] {
        test::RecordingDialogs child;
        TResultRows rows = kShown;
        if (LoadAndReport(rows, path, child)) return 1;
        if (rows.size() != 1 || child.shown.size() != 1) return 2;
        return child.shown[0].Title == "I/O Error" &&
                       child.shown[0].Text.startsWith("Cannot open file \"secret.cvq\": ")
                   ? 0
                   : 3;
    });
    EXPECT_EQ(result, 0);
}

// Cuts a valid file at each possible length, so every field boundary and every place inside a
// field is hit once. The rows include an empty caption, a row without cells and an empty cell,
// where a cut is easiest to overlook.
TEST_F(SavedListTest, EveryShorterPrefixOfAListIsRefusedAndTheRowsStay) {
    const TResultRows rows = {
        Row("one.txt", {"/a/", "1 Bytes", "x"}, 5),
        Row("", {}),
        Row("три.txt", {"", "Folder"}, -1),
    };
    ASSERT_TRUE(SaveAndReport(rows, Path("whole.cvq"), dialogs));
    const std::string whole = ReadBytes(tree.Path("whole.cvq"));
    // Makes sure the file holds more than mark and row count; otherwise the loop would test no cut
    // inside a row.
    ASSERT_GT(whole.size(), 5u);
    for (std::size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE("first " + std::to_string(length) + " bytes");
        tree.File("cut.cvq", whole.substr(0, length));
        dialogs.shown.clear();
        TResultRows shown = kShown;
        EXPECT_FALSE(LoadAndReport(shown, Path("cut.cvq"), dialogs));
        EXPECT_EQ(Describe(shown), Describe(kShown));
        ASSERT_EQ(dialogs.Messages().size(), 1);
        EXPECT_EQ(dialogs.shown[0].Title, "I/O Error");
        // With fewer than three bytes the mark is incomplete, so the file is foreign. From three
        // bytes on the mark is recognised, and even a row count cut in half at length 4 is told as
        // a list that ends too early.
        EXPECT_EQ(dialogs.Messages()[0],
                  length < 3
                      ? QString("\"cut.cvq\" is not a ListView file!")
                      : QString("\"cut.cvq\" is not a valid saved list: it ends before its last row."));
    }
    // The uncut bytes under the same name must load, which shows that the refusals came from the
    // cuts and not from the content.
    tree.File("cut.cvq", whole);
    TResultRows back;
    EXPECT_TRUE(LoadAndReport(back, Path("cut.cvq"), dialogs));
    EXPECT_EQ(Describe(back), Describe(rows));
}

// A row's name is one name in its folder. One that climbs out of it ("../../x") would show as present
// and have Open and Move to Trash act on a file outside the list: such a list is refused as malformed.
TEST_F(SavedListTest, ANameThatLeadsOutOfItsFolderIsRefused) {
    const std::string refused[] = {"../../victim.txt", "sub/file.txt", "/etc/passwd", "..", ".", "a/"};
    for (const std::string& name : refused) {
        SCOPED_TRACE(name);
        // The first row is valid on purpose: the message must count rows from one and name row 2,
        // and the good row read before it must not reach the caller.
        tree.File("odd.cvq", "LVF"s + U16(2) +                                        //
                                 U16(1) + I32(0) + Text("ok.txt") + Text("/data/") +  //
                                 U16(1) + I32(0) + Text(name) + Text("/data/"));
        dialogs.shown.clear();
        TResultRows rows = kShown;
        EXPECT_FALSE(LoadAndReport(rows, Path("odd.cvq"), dialogs));
        EXPECT_EQ(Describe(rows), Describe(kShown));
        EXPECT_EQ(
            dialogs.Messages(),
            QStringList{"\"odd.cvq\" is not a valid saved list: row 2 does not name a file in its folder."});
    }
    // Names that only look odd are names.
    for (const std::string name : {"..hidden", "...", ".profile", "a\\b", "x..y"}) {
        SCOPED_TRACE(name);
        // One row with one cell, the folder. A backslash is an ordinary character in a Linux file
        // name, and dots count as a path step only when the whole name is "." or "..".
        tree.File("fine.cvq", "LVF"s + U16(1) + U16(1) + I32(0) + Text(name) + Text("/data/"));
        TResultRows rows;
        EXPECT_TRUE(LoadAndReport(rows, Path("fine.cvq"), dialogs));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].Name, name);
    }
}

// Text("ab\0cd"s) is written with length 5 but shown as "ab". The reader must still move on by all
// five bytes: stopping after the zero would take "cd" for the length of the next text and garble
// the rest.
TEST_F(SavedListTest, ATextEndsAtItsFirstZeroByteButTakesItsDeclaredLength) {
    tree.File("zero.cvq", "LVF"s + U16(2) +                                                     //
                              U16(2) + I32(4) + Text("ab\0cd"s) + Text("\0x"s) + Text("/d/") +  //
                              U16(0) + I32(-1) + Text("next.txt"));
    TResultRows rows;
    ASSERT_TRUE(LoadAndReport(rows, Path("zero.cvq"), dialogs));
    // The cell "\0x" begins with its zero byte, so it comes back empty but still counts as a cell,
    // and the second row shows that the position stayed right.
    EXPECT_EQ(Describe(rows), Describe({Row("ab", {"", "/d/"}, 4), Row("next.txt", {})}));
}

TEST_F(SavedListTest, InvalidUtf8IsReadWithoutHarm) {
    // The "a" stands in a literal of its own because "\xFEa" would be read as one longer hex
    // escape.
    tree.File("bad.cvq", "LVF"s + U16(1) + U16(1) + I32(0) +
                             Text("\xFF\xFE"
                                  "a") +
                             Text("\xC3"));
    TResultRows rows;
    ASSERT_TRUE(LoadAndReport(rows, Path("bad.cvq"), dialogs));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].Caption().endsWith('a'));
    // A lone C3 starts a two-byte character that has no second byte. The cell may not vanish for
    // that, nor may the load fail.
    EXPECT_EQ(CellCount(rows[0]), 1);
}

// The row count has two bytes, so 65535 is the most a file can state. One row more would wrap to
// zero if it were written unchecked; instead the extra rows are dropped and the user is told,
// while the save counts as successful.
TEST_F(SavedListTest, RowsPastTheLimitAreLeftOutAndTheUserIsTold) {
    struct Case {
        int rows;
        int saved;
        QStringList messages;
    };
    const std::vector<Case> cases = {
        {kMaxSavedRows, kMaxSavedRows, {}},
        {kMaxSavedRows + 1,
         kMaxSavedRows,
         {"Only the first 65535 of 65536 rows were saved: a saved list holds at most 65535 rows."}},
        {70000,
         kMaxSavedRows,
         {"Only the first 65535 of 70000 rows were saved: a saved list holds at most 65535 rows."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        TResultRows rows;
        // Caption and image are both the row's index, so the last row read back proves where the
        // cut fell: with 70000 rows it must be number 65534.
        for (int i = 0; i < c.rows; ++i) rows.push_back(Row(QString::number(i), {"/f/"}, i));
        dialogs.shown.clear();
        ASSERT_TRUE(SaveAndReport(rows, Path("big.cvq"), dialogs));
        EXPECT_EQ(dialogs.Messages(), c.messages);
        if (!c.messages.isEmpty()) {
            EXPECT_EQ(dialogs.shown[0].Title, "Corvid");
            EXPECT_EQ(dialogs.shown[0].Icon, TMessageIcon::Information);
        }
        // The count sits right after the three-byte mark. In all three cases it must read 65535,
        // bytes FF FF.
        EXPECT_EQ(ReadBytes(tree.Path("big.cvq")).substr(3, 2), U16(static_cast<unsigned>(c.saved)));
        TResultRows back;
        ASSERT_TRUE(LoadAndReport(back, Path("big.cvq"), dialogs));
        ASSERT_EQ(back.size(), static_cast<std::size_t>(c.saved));
        EXPECT_EQ(Describe({back.front(), back.back()}), Describe({rows.front(), rows[c.saved - 1]}));
    }
}

// A text also has a two-byte length, so it is cut at 65535 bytes, but not in the middle of a UTF-8
// character.
TEST_F(SavedListTest, LongTextsAreCutAtACharacterBoundary) {
    struct Case {
        const char* character;
        int bytesEach;
    };
    // 65535 = 3 * 21845: a three-byte character fits exactly; the others back up over a split one.
    const std::vector<Case> cases = {{"a", 1}, {"é", 2}, {"€", 3}, {"😀", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.character);
        const QString unit = QString::fromUtf8(c.character);
        // Builds a text a little over 70000 bytes and the longest one that fits. For the four-byte
        // character that is 17501 repeats against 65535 / 4 = 16383, or 65532 bytes: the three
        // bytes left over cannot hold another character.
        const QString longText = unit.repeated(70000 / c.bytesEach + 1);
        const QString fitting = unit.repeated(65535 / c.bytesEach);
        // The text just below the limit stays whole, and the cell after a cut one still reads.
        ASSERT_TRUE(SaveAndReport({Row(longText, {longText, fitting, "after"})}, Path("long.cvq"), dialogs));
        TResultRows back;
        ASSERT_TRUE(LoadAndReport(back, Path("long.cvq"), dialogs));
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0].Caption(), fitting);
        // "after" can be read only if the length stored for the cut text equals the bytes really
        // written.
        EXPECT_EQ(CellTexts(back[0]), (QStringList{fitting, fitting, "after"}));
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(SavedListTest, CellsPastTheLimitAreLeftOut) {
    QStringList cells;
    // The loop includes 65535 and so makes 65536 cells, one more than the two-byte cell count can
    // state.
    for (int i = 0; i <= 65535; ++i) cells << QString::number(i % 10);
    ASSERT_TRUE(SaveAndReport({Row("many", cells), Row("next", {"/n/"})}, Path("cells.cvq"), dialogs));
    TResultRows back;
    ASSERT_TRUE(LoadAndReport(back, Path("cells.cvq"), dialogs));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(CellTexts(back[0]), cells.mid(0, 65535));
    // The row behind the cut one must still be found, so the dropped cell may leave neither bytes
    // nor a wrong count in the file.
    EXPECT_EQ(Describe({back[1]}), Describe({Row("next", {"/n/"})}));
}

}  // namespace
}  // namespace corvid
