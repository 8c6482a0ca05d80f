/*
 * Runs duplicate detection end to end on real temporary trees: a walk collects rows, a checksum
 * reader reads the candidates, and the grouped result is compared with hand-written groups. Most
 * checks turn a result into plain text or sets of relative paths, so a failure prints what was
 * found. BrokenInvariants applies rules that hold for whatever files a tree contains, and
 * RecordsDisagree holds the compact-record route to the row route. Substitute readers note the
 * reads, trigger a cancel at a chosen read or force checksum collisions. The remaining tests cover
 * the early reader, the row shades and the progress and result texts.
 */
#include "duplicates/detection.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>

#include "duplicates/dup_collect.h"
#include "duplicates/dup_records.h"
#include "duplicates/dup_request.h"
#include "duplicates/dup_row.h"
#include "duplicates/early_reader.h"
#include "results/sort_keys.h"
#include "tests/duplicates/crc_reference.h"
#include "tests/support/qt_printers.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

using Groups = std::set<std::set<std::string>>;

// The mask may hold several patterns parted by a semicolon, and a file matching two of them is
// reported twice, which some cases rely on.
TSearchCriteria PageCriteria(const test::TempTree& tree, const std::string& mask = "*") {
    TSearchCriteria c;
    SetDupStartupAttributes(c.Attributes);
    c.Files.SetFileName(mask);
    c.Files.SetLocation(tree.Root());
    return c;
}

// Binary mode keeps the bytes exact for the checksum and size checks. A path that can't be opened
// gives an empty string, not an error.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Follows links to the real file, so two names for one place compare equal. When realpath fails,
// for example on a deleted file, the path comes back unchanged.
std::string Resolved(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : path;
}

// What every result must satisfy, whatever the files: one entry per row in the group numbers, groups
// of two or more rows of one size and one Crc text, each Crc the file's real CRC-32, rows sorted by
// their Crc text, no file listed twice, and a new shade at every new group. Empty when all hold.
std::string BrokenInvariants(const TDetection& d, bool realCrc = true) {
    std::ostringstream why;
    // Checked first and returned at once, because the loop below reads d.Groups at each row's
    // index.
    if (d.Groups.size() != d.Rows.size()) return "group numbers do not match the rows";
    std::set<std::pair<dev_t, ino_t>> files;
    const std::vector<QString> shades = GroupShades(d.Rows, d.Groups);
    for (std::size_t i = 0; i < d.Rows.size(); ++i) {
        const TResultRow& row = d.Rows[i];
        const std::string path = row.FullPath().toStdString();
        // A group is a run of neighbouring rows with one number, so its edges show by looking one
        // row back and one ahead. With group numbers 0, 0, 1 the third row is both first and last,
        // which is a group of one.
        const bool first = i == 0 || d.Groups[i] != d.Groups[i - 1];
        const bool last = i + 1 == d.Rows.size() || d.Groups[i] != d.Groups[i + 1];
        if (first && last) why << "a group of one: " << path << "; ";
        // Comparing each row with the one before is enough: equality carries along the run to the
        // whole group.
        if (!first && (CellText(row, kDupCrc) != CellText(d.Rows[i - 1], kDupCrc) ||
                       CellText(row, kDupBytes) != CellText(d.Rows[i - 1], kDupBytes)))
            why << "a group mixes sizes or checksums at " << path << "; ";
        // From one row to the next the number may stay or rise by one, so numbers neither go back
        // nor leave gaps.
        if (i > 0 && d.Groups[i] != d.Groups[i - 1] && d.Groups[i] != d.Groups[i - 1] + 1)
            why << "group numbers skip at " << path << "; ";
        if (i > 0 && CompareText(CellText(d.Rows[i - 1], kDupCrc), CellText(row, kDupCrc)) > 0)
            why << "not sorted by the Crc text at " << path << "; ";
        // Within a group the shade must stay and at a group's first row it must change; the
        // comparison catches a failure of either.
        if (i > 0 && (shades[i] == shades[i - 1]) != !first)
            why << "shade does not follow the groups at " << path << "; ";
        struct stat st {};
        // stat follows links, so device and inode name the file itself, and a second path through
        // a symbolic or hard link counts as a repeat. A file that is gone by now is passed over
        // here.
        if (stat(path.c_str(), &st) == 0 && !files.insert({st.st_dev, st.st_ino}).second)
            why << "one file listed twice: " << path << "; ";
        // Reads the file again and uses an independent CRC, so the reader under test isn't its own
        // witness. Tests whose reader invents checksums pass false.
        if (realCrc) {
            const std::string bytes = ReadWhole(path);
            if (CellText(row, kDupCrc) != QString::number(test::ReferenceCrc32(bytes)))
                why << "wrong Crc for " << path << "; ";
            if (CellText(row, kDupBytes) != QString::number(bytes.size()))
                why << "wrong Bytes for " << path << "; ";
        }
    }
    if (!shades.empty() && shades[0] != "crvena") why << "the first group is not crvena; ";
    return why.str();
}

// The groups as sets of paths relative to the tree, a path through a link taken to where it leads.
Groups GroupsOf(const TDetection& d, const test::TempTree& tree) {
    // The root is resolved too, since row paths are resolved below and would not start with it if
    // the temporary folder itself lay behind a link. The slash makes the cut paths start with a
    // name.
    const std::string root = Resolved(tree.Root()) + "/";
    Groups groups;
    std::set<std::string> current;
    for (std::size_t i = 0; i < d.Rows.size(); ++i) {
        // Rows of one group are adjacent, so a change of number closes the set being filled.
        if (i > 0 && d.Groups[i] != d.Groups[i - 1]) {
            groups.insert(current);
            current.clear();
        }
        std::string path = Resolved(d.Rows[i].FullPath().toStdString());
        // The rfind call with position 0 is a prefix test. A path leading outside the tree stays
        // whole and so stands out in a failed comparison.
        current.insert(path.rfind(root, 0) == 0 ? path.substr(root.size()) : path);
    }
    // The last group has no following row to close it. The check also keeps an empty list from
    // yielding one empty group.
    if (!current.empty()) groups.insert(current);
    return groups;
}

// Sets iterate in sorted order, so equal groups give equal text whatever order the rows had: a
// pair a, b shows as "{ a b } ".
std::string Show(const Groups& groups) {
    std::string s;
    for (const auto& g : groups) {
        s += "{";
        for (const auto& p : g) s += " " + p;
        s += " } ";
    }
    return s.empty() ? "no groups" : s;
}

// One case on a temporary tree: files made, collected as the page collects, something done to the
// tree after the collection, then the detection with the program's reader.
struct Case {
    const char* name;
    std::function<void(test::TempTree&)> make;
    std::size_t collected;  // rows the walk reports, so the case's premise shows
    Groups groups;
    std::string mask = "*";
    // False lets the walk go through linked folders, so one file can be collected under two paths.
    bool ignoreJunctions = true;
    bool hideZero = false;
    // Runs once both collections are done and before either detection, so rows and records meet
    // the same changed files.
    std::function<void(test::TempTree&)> afterCollect = {};
    bool unprivileged = false;  // permissions must bind (the tests run as root)
};

// The command line's compact records must give the very rows of the list: same files, same order,
// same checksums and groups. Empty when they do.
std::string RecordsDisagree(const TDupRecords& records, const TRecordDetection& r, const TDetection& d) {
    // Equal counts come first, since the loop indexes both results together.
    if (r.Files.size() != d.Rows.size())
        return " records found " + std::to_string(r.Files.size()) + " files, rows " +
               std::to_string(d.Rows.size());
    for (std::size_t i = 0; i < r.Files.size(); ++i) {
        // The record is turned back into its path in bytes, so names that are not valid text are
        // compared exactly.
        if (records.Path(r.Files[i].Record) != d.Rows[i].FullPathBytes() || r.Files[i].Crc != d.Rows[i].Crc ||
            r.Files[i].Group != d.Groups[i])
            return " records differ at " + d.Rows[i].FullPathBytes();
    }
    return "";
}

// Gives one line that equals Expected(c) only when everything holds: the invariants, a cancel and
// a disagreement of the records each add text only when there is something to report. A single
// comparison in the test thus covers all of them.
std::string RunCase(const Case& c, test::TempTree& tree) {
    TDupCollection collection = CollectDupRows(PageCriteria(tree, c.mask), c.ignoreJunctions);
    const TDupRecordCollection records =
        CollectDupRecords(PageCriteria(tree, c.mask), c.ignoreJunctions, false);
    // Taken now because the rows are moved into the detection below.
    const std::size_t collected = collection.Rows.size();
    if (c.afterCollect) c.afterCollect(tree);
    TFileCrc32Reader reader;
    TCompareCancel cancel;
    TDetectionOptions options;
    options.HideZeroSize = c.hideZero;
    const TDetection d = DetectDuplicates(std::move(collection.Rows), reader, options, cancel);
    const TRecordDetection r = DetectDuplicateRecords(records.Records, reader, options, cancel);
    return "collected " + std::to_string(collected) + ": " + Show(GroupsOf(d, tree)) + BrokenInvariants(d) +
           (d.Cancelled ? " cancelled" : "") + RecordsDisagree(records.Records, r, d);
}

// Runs the case where its permissions bind and brings the outcome back through a pipe.
std::string RunCaseWhereItBinds(const Case& c, test::TempTree& tree) {
    // Cases that don't depend on permissions run directly, without the pipe.
    if (!c.unprivileged) return RunCase(c, tree);
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    // The outcome is written whole before the reading below begins, so it must fit in the pipe's
    // buffer; a line of a few short names does.
    const int status = test::RunUnprivileged([&] {
        const std::string outcome = RunCase(c, tree);
        const bool written =
            write(fds[1], outcome.data(), outcome.size()) == static_cast<ssize_t>(outcome.size());
        return written ? 0 : 1;
    });
    // The read loop ends only when no write end is open. With this one still open, read would wait
    // forever once the text was used up.
    close(fds[1]);
    std::string outcome;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        outcome.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    // A short write or a failure in the lambda gives a nonzero status, so a cut-off outcome is not
    // taken for the real one.
    return status == 0 ? outcome : "the unprivileged run failed";
}

// Must keep the exact wording of the start of RunCase's line. Nothing stands here for broken
// rules, so any such text fails the case.
std::string Expected(const Case& c) {
    return "collected " + std::to_string(c.collected) + ": " + Show(c.groups);
}

// Ten bytes each with no byte in common by position: size alone makes them candidates and only the
// contents part them.
const std::string kTen = "0123456789";
const std::string kOtherTen = "abcdefghij";

TEST(Detection, GroupsOnTrees) {
    // Contents made to share kTen's CRC-32, built from a ten-byte text, an eleven-byte text and
    // another ten-byte text. The checksum can't part them from kTen, so the cases below show that
    // size and bytes do.
    const std::string forged = *test::ForgeCrc32(kOtherTen, test::ReferenceCrc32(kTen));
    const std::string forgedLonger = *test::ForgeCrc32(kOtherTen + "k", test::ReferenceCrc32(kTen));
    const std::string forgedThird = *test::ForgeCrc32("ABCDEFGHIJ", test::ReferenceCrc32(kTen));
    const Case cases[] = {
        {"equal pair, a different file of their size, a size of its own",
         [&](test::TempTree& t) {
             // Four rows are collected but two are listed: c.txt shares the size and differs in
             // content, and lone.txt has a size no other file has.
             t.File("a.txt", kTen);
             t.File("b.txt", kTen);
             t.File("c.txt", kOtherTen);
             t.File("lone.txt", "xyz");
         },
         4,
         {{"a.txt", "b.txt"}}},
        {"two empty files",
         [](test::TempTree& t) {
             t.File("e1");
             t.File("e2");
         },
         2,
         {{"e1", "e2"}}},
        {"two empty files with zero sizes hidden",
         [](test::TempTree& t) {
             // Hiding works in the detection and not in the walk, so two rows are still collected.
             t.File("e1");
             t.File("e2");
         },
         2,
         {},
         "*",
         true,
         true},
        {"empty files beside an unreadable 5-byte file (and a readable one of its size)",
         [](test::TempTree& t) {
             // The locked file can't be read, which leaves "open" as the only readable file of
             // five bytes, and so without a group. The empty pair must come through untouched.
             // Root would read the locked file anyway, hence the unprivileged run.
             t.File("e1");
             t.File("e2");
             t.File("locked", "12345");
             t.Unreadable("locked");
             t.File("open", "12345");
         },
         4,
         {{"e1", "e2"}},
         "*",
         true,
         false,
         {},
         true},
        {"a file deleted between collection and detection",
         [](test::TempTree& t) {
             t.File("a", kTen);
             t.File("b", kTen);
             t.File("gone", kTen);
         },
         3,
         {{"a", "b"}},
         "*",
         true,
         false,
         [](test::TempTree& t) { std::filesystem::remove(t.Path("gone")); }},
        {"files that changed size between collection and detection (their rows would show the old size)",
         [](test::TempTree& t) {
             // After the walk grew1 and grew2 become 11 bytes and stay equal to each other, so by
             // content alone they would pair. Their rows still say 10, so they must be left out.
             t.File("a", kTen);
             t.File("b", kTen);
             t.File("grew1", kOtherTen);
             t.File("grew2", kOtherTen);
         },
         4,
         {{"a", "b"}},
         "*",
         true,
         false,
         [](test::TempTree& t) {
             t.File("grew1", kOtherTen + "!");
             t.File("grew2", kOtherTen + "!");
         }},
        {"one file matched by two masks",
         [](test::TempTree& t) {
             // Three rows for two files: a.txt matches both masks. Its two rows have equal size
             // and bytes but are one file, so they make no group.
             t.File("a.txt", kTen);
             t.File("c.txt", kOtherTen);
         },
         3,
         {},
         "*.txt;a*"},
        {"a file matched by two masks beside its twin",
         [](test::TempTree& t) {
             // One of the two rows for a.txt must go while the other still pairs with b.txt.
             t.File("a.txt", kTen);
             t.File("b.txt", kTen);
         },
         3,
         {{"a.txt", "b.txt"}},
         "*.txt;a*"},
        {"a folder walked twice through a link",
         [](test::TempTree& t) {
             // The walk reports real/x.bin and alias/x.bin, two paths to one file, which is no
             // duplicate.
             t.File("real/x.bin", kTen);
             t.Symlink("alias", "real");
         },
         2,
         {},
         "*",
         false},
        {"a folder walked twice through a link, beside a twin",
         [](test::TempTree& t) {
             // Whichever path to x.bin survives, GroupsOf resolves it to real/x.bin, so the
             // expected group doesn't depend on that choice.
             t.File("real/x.bin", kTen);
             t.Symlink("alias", "real");
             t.File("copy.bin", kTen);
         },
         3,
         {{"copy.bin", "real/x.bin"}},
         "*",
         false},
        {"a hard link",
         [](test::TempTree& t) { std::filesystem::create_hard_link(t.File("a.bin", kTen), t.Path("h.bin")); },
         2,
         {}},
        {"sizes 9 and 10",
         [](test::TempTree& t) {
             // Sizes are ordered as text, where "10" comes before "9"; both pairs must survive
             // that order, and n3 must drop out on content.
             t.File("n1", "123456789");
             t.File("n2", "123456789");
             t.File("n3", "abcdefghi");
             t.File("t1", kTen);
             t.File("t2", kTen);
         },
         5,
         {{"n1", "n2"}, {"t1", "t2"}}},
        {"a forged CRC-32 collision between two pairs of one size",
         [&](test::TempTree& t) {
             // All five share one checksum, so only a comparison of bytes finds the two pairs, and
             // "e" has no twin.
             t.File("a", kTen);
             t.File("b", kTen);
             t.File("c", forged);
             t.File("d", forged);
             t.File("e", forgedThird);
         },
         5,
         {{"a", "b"}, {"c", "d"}}},
        {"a forged CRC-32 collision across sizes",
         [&](test::TempTree& t) {
             // Both pairs carry the same Crc text and stand next to each other in the sorted list,
             // so the size has to part them.
             t.File("a", kTen);
             t.File("b", kTen);
             t.File("c", forgedLonger);
             t.File("d", forgedLonger);
         },
         4,
         {{"a", "b"}, {"c", "d"}}},
        {"a FIFO among empty files",
         [](test::TempTree& t) {
             // A FIFO reports size 0 like the empty files, and opening one to read would block
             // until a writer came. It is collected as a row but must not be grouped.
             t.File("e1");
             t.File("e2");
             t.Fifo("pipe");
         },
         3,
         {{"e1", "e2"}}},
        {"hidden files and files in hidden folders, not folders",
         [](test::TempTree& t) {
             // Only the two files count as collected; neither .dir nor empty-folder gives a row.
             t.File(".h1", kTen);
             t.File(".dir/h2", kTen);
             t.Dir("empty-folder");
         },
         2,
         {{".dir/h2", ".h1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew in each round, so no case sees the files of another.
        test::TempTree tree;
        c.make(tree);
        EXPECT_EQ(RunCaseWhereItBinds(c, tree), Expected(c));
    }
}

// A reader that notes each path and hands over to the program's reader.
class RecordingReader : public TChecksumReader {
  public:
    // The path is noted and the hook runs before the file is opened. A hook that sets a cancel
    // flag therefore acts while this file counts as being read, and an abandoned file is still in
    // the list.
    std::optional<TFileChecksum> Read(const TReadRequest& file, const TReadProgress& progress) override {
        paths.push_back(file.Path);
        if (onRead) onRead(paths.size());
        return FileCrc32(file.Path, progress);
    }
    std::vector<std::string> paths;
    // Receives the number of reads including the current one; may be left empty.
    std::function<void(std::size_t reads)> onRead;
};

// Four of the five files are read: "c" is the only one of its size. Reading "a" and "b" is needed
// although they turn out to differ.
TEST(Detection, ReadsOnlyFilesThatShareTheirSizeOnceEachInRowOrder) {
    test::TempTree tree;
    tree.File("a", kTen);
    tree.File("b", kOtherTen);
    tree.File("c", "xyz");
    tree.File("d", "123456789");
    tree.File("e", "123456789");
    TDupCollection collection = CollectDupRows(PageCriteria(tree), true);
    RecordingReader reader;
    TCompareCancel cancel;
    std::vector<std::string> announced;
    const TDetection d =
        DetectDuplicates(std::move(collection.Rows), reader, {}, cancel, [&](const TComparingStep& s) {
            // The index counts from 0, so it equals the number of steps announced before this one.
            EXPECT_EQ(s.Index, announced.size());
            EXPECT_EQ(s.Count, 4u);
            EXPECT_EQ(s.Bytes,
                      QString::fromStdString(ReadWhole(s.Path.toStdString())).size() == 10 ? "10" : "9");
            announced.push_back(s.Path.toStdString());
        });
    // Each announcement belongs to one read, in the same order.
    EXPECT_EQ(announced, reader.paths);
    ASSERT_EQ(reader.paths.size(), 4u);
    // "10" sorts before "9": the ten-byte files are read first.
    EXPECT_EQ(std::set<std::string>(reader.paths.begin(), reader.paths.begin() + 2),
              (std::set<std::string>{tree.Path("a"), tree.Path("b")}));
    EXPECT_EQ(GroupsOf(d, tree), (Groups{{"d", "e"}}));
    EXPECT_EQ(DupResultLine(d.Rows.size(), d.Cancelled), "Found 2 Identical Files");
}

TEST(Detection, CancelAfterTheSecondFileKeepsWhatWasCompared) {
    test::TempTree tree;
    // Four equal files, so without the cancel all of them would form one group.
    for (const char* name : {"a", "b", "c", "d"}) tree.File(name, kTen);
    TDupCollection collection = CollectDupRows(PageCriteria(tree), true);
    RecordingReader reader;
    TCompareCancel cancel;
    // The user's Cancel arrives while the second file is read: that file is still finished.
    reader.onRead = [&](std::size_t reads) {
        if (reads == 2) cancel.Stop = true;
    };
    std::size_t announced = 0;
    const TDetection d = DetectDuplicates(std::move(collection.Rows), reader, {}, cancel,
                                          [&](const TComparingStep&) { ++announced; });
    EXPECT_EQ(reader.paths.size(), 2u);
    EXPECT_EQ(announced, 2u);
    EXPECT_TRUE(d.Cancelled);
    // The expected pair is taken from what was read, so the test doesn't fix which two come first.
    // Cutting off Root()'s length matches GroupsOf's relative names only when Root() ends in a
    // slash.
    EXPECT_EQ(
        GroupsOf(d, tree),
        (Groups{{reader.paths[0].substr(tree.Root().size()), reader.paths[1].substr(tree.Root().size())}}));
    EXPECT_EQ(BrokenInvariants(d), "");
    EXPECT_EQ(DupResultLine(d.Rows.size(), d.Cancelled),
              "Cancelled by User, so far  Found 2 Identical Files");
}

TEST(Detection, CancelAlsoDropsEmptyFilesAndQuitAbandonsTheFileBeingRead) {
    test::TempTree tree;
    tree.File("e1");
    tree.File("e2");
    // Two blocks each, so a read can be stopped after the first with something still left to read.
    tree.File("big1", std::string(2 * kCrcBlockSize, 'q'));
    tree.File("big2", std::string(2 * kCrcBlockSize, 'q'));
    {
        // The empty files are read first ("0" sorts first) and the cancel comes after all four: the
        // big pair stays, the empty files go, as after any cancel.
        TDupCollection collection = CollectDupRows(PageCriteria(tree), true);
        RecordingReader reader;
        TCompareCancel cancel;
        reader.onRead = [&](std::size_t reads) {
            // The fourth read is the last one, so every file has been compared when the cancel is
            // noticed.
            if (reads == 4) cancel.Stop = true;
        };
        const TDetection d = DetectDuplicates(std::move(collection.Rows), reader, {}, cancel);
        EXPECT_TRUE(d.Cancelled);
        EXPECT_EQ(GroupsOf(d, tree), (Groups{{"big1", "big2"}}));
    }
    {
        // Closing the window while the third file is read stops that read after its first block.
        TDupCollection collection = CollectDupRows(PageCriteria(tree), true);
        RecordingReader reader;
        TCompareCancel cancel;
        reader.onRead = [&](std::size_t reads) {
            // Reads one and two are the empty files, so the third is one of the big files.
            if (reads == 3) cancel.Quit = true;
        };
        const TDetection d = DetectDuplicates(std::move(collection.Rows), reader, {}, cancel);
        EXPECT_EQ(reader.paths.size(), 3u);
        EXPECT_TRUE(d.Cancelled);
        // The empty files go as after any cancel, and the one big file begun has no checksum to
        // pair with.
        EXPECT_TRUE(d.Rows.empty());
    }
}

// Every file gets the same CRC-32 whatever its contents, as a collision would give them.
class CollidingReader : public TChecksumReader {
  public:
    std::optional<TFileChecksum> Read(const TReadRequest& file, const TReadProgress& progress) override {
        std::optional<TFileChecksum> sum = FileCrc32(file.Path, progress);
        // Only the checksum is replaced; the rest of the real result is kept, and a failed read
        // stays a failure.
        if (sum) sum->Crc32 = 77;
        return sum;
    }
};

// All five files have ten bytes and checksum 77, so everything hangs on the byte comparison; "e"
// matches none and is dropped.
TEST(Detection, FilesWithEqualSizeAndCrcButOtherContentsStayApart) {
    test::TempTree tree;
    tree.File("a", kTen);
    tree.File("b", kTen);
    tree.File("c", kOtherTen);
    tree.File("d", kOtherTen);
    tree.File("e", "ABCDEFGHIJ");
    TDupCollection collection = CollectDupRows(PageCriteria(tree), true);
    CollidingReader reader;
    TCompareCancel cancel;
    const TDetection d = DetectDuplicates(std::move(collection.Rows), reader, {}, cancel);
    EXPECT_EQ(GroupsOf(d, tree), (Groups{{"a", "b"}, {"c", "d"}}));
    // Passes false because 77 is not the files' real CRC-32.
    EXPECT_EQ(BrokenInvariants(d, false), "");
    for (const TResultRow& row : d.Rows) EXPECT_EQ(CellText(row, kDupCrc), "77");
    // The Crc and size texts are the same in all four rows, so the change of shade can only come
    // from the group numbers.
    EXPECT_EQ(GroupShades(d.Rows, d.Groups), (std::vector<QString>{"crvena", "crvena", "zuta", "zuta"}));
}

// The same rows through every way of reading: one thread, helpers reading ahead, and an early
// reader fed by the walk. Rows, their order and their groups must not depend on it.
TEST(Detection, EveryWayOfReadingGivesTheSameList) {
    test::TempTree tree;
    // A fixed seed gives the same tree on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int i = 0; i < 400; ++i) {
        // Few sizes and few contents: many groups, many same-size files that differ.
        const std::size_t size = rng() % 6 * 1000 + (i % 3 == 0 ? kCrcBlockSize : 0);
        const std::string bytes(size, static_cast<char>('a' + rng() % 4));
        tree.File("d" + std::to_string(i % 17) + "/f" + std::to_string(i), bytes);
    }
    // The files of d3 are collected twice, so each way of reading must also settle on the same one
    // of two paths.
    tree.Symlink("again", "d3");
    auto run = [&](TChecksumReader& reader, unsigned helpers,
                   const std::function<void(const TFileDetails&)>& onMatch) {
        // Collected afresh on each call because the detection takes the rows over. The callback
        // sees matches during the walk, which is how the early reader gets its files.
        TDupCollection collection = CollectDupRows(PageCriteria(tree), false, onMatch);
        TCompareCancel cancel;
        TDetectionOptions options;
        options.ReadHelpers = helpers;
        return DetectDuplicates(std::move(collection.Rows), reader, options, cancel);
    };
    TFileCrc32Reader plain;
    const TDetection one = run(plain, 0, {});
    // Without this, every comparison with an empty list would pass and prove nothing.
    ASSERT_FALSE(one.Rows.empty());
    EXPECT_EQ(BrokenInvariants(one), "");
    auto same = [&](const TDetection& other) {
        // A failed size check leaves this lambda, which keeps the loop from indexing past the
        // shorter list.
        ASSERT_EQ(other.Rows.size(), one.Rows.size());
        EXPECT_EQ(other.Groups, one.Groups);
        for (std::size_t i = 0; i < one.Rows.size(); ++i) {
            EXPECT_EQ(other.Rows[i].FullPath(), one.Rows[i].FullPath()) << i;
            EXPECT_EQ(CellTexts(other.Rows[i]), CellTexts(one.Rows[i])) << i;
        }
    };
    for (unsigned helpers : {1u, 3u}) {
        SCOPED_TRACE(helpers);
        same(run(plain, helpers, {}));
    }
    for (unsigned helpers : {0u, 1u, 3u}) {
        SCOPED_TRACE("compact records with helpers: " + std::to_string(helpers));
        const TDupRecordCollection records = CollectDupRecords(PageCriteria(tree), false, false);
        TCompareCancel cancel;
        TDetectionOptions options;
        options.ReadHelpers = helpers;
        const TRecordDetection r = DetectDuplicateRecords(records.Records, plain, options, cancel);
        EXPECT_EQ(RecordsDisagree(records.Records, r, one), "");
    }
    for (unsigned workers : {0u, 1u, 2u}) {
        SCOPED_TRACE("early reader with workers: " + std::to_string(workers));
        // A new reader per round, since it holds the files added during one walk. Zero workers is
        // included: every row must still get its checksum.
        TEarlyReader early(workers);
        same(run(early, workers,
                 [&](const TFileDetails& info) { early.Add(info.Folder, info.Name, info.FileSize); }));
    }
}

TEST(EarlyReader, AnswersForRowsItDoesNotKnowAndAfterAStop) {
    test::TempTree tree;
    const std::string a = tree.File("a", kTen);
    const std::string b = tree.File("b", kTen);
    TEarlyReader early(1);
    // The number in a read request counts the files in the order they were added: "a" is 0 and "b"
    // is 1.
    early.Add(tree.Root(), "a", 10);
    early.Add(tree.Root(), "b", 10);
    early.EndOfWalk();
    // Stopped before the first request. Whether the worker had got to a file by then is open, and
    // the answer must be the same either way.
    early.Stop();
    const std::uint32_t crc = test::ReferenceCrc32(kTen);
    EXPECT_EQ(early.Read({0, a}, {})->Crc32, crc);
    EXPECT_EQ(early.Read({1, b}, {})->Crc32, crc);
    // A row under another path than it was added with, or never added: read from its path.
    const std::string c = tree.File("c", kOtherTen);
    EXPECT_EQ(early.Read({0, c}, {})->Crc32, test::ReferenceCrc32(kOtherTen));
    EXPECT_EQ(early.Read({7, c}, {})->Crc32, test::ReferenceCrc32(kOtherTen));
    // A file that can't be read gives no checksum at all, rather than one of zero.
    EXPECT_FALSE(early.Read({2, tree.Path("missing")}, {}));
}

TEST(Detection, NothingToCompare) {
    TFileCrc32Reader reader;
    TCompareCancel cancel;
    const TDetection d = DetectDuplicates({}, reader, {}, cancel);
    EXPECT_TRUE(d.Rows.empty());
    // An empty list is a finished search, not a cancelled one.
    EXPECT_FALSE(d.Cancelled);
    EXPECT_EQ(DupResultLine(d.Rows.size(), d.Cancelled), "Found 0 Identical Files");
}

// Only the Crc and byte texts vary; the other cells are fixed filler the shades must not depend
// on.
TResultRow ShadeRow(const char* crc, const char* bytes) {
    return MakeSavedRow(QStringLiteral("f"), {"/", "1KB", "2024-01-01", crc, bytes}, 0);
}

TEST(GroupShades, ShadesAlternateByGroupAndTheFirstIsCrvena) {
    const QString c = "crvena", z = "zuta";
    struct ShadeCase {
        const char* name;
        TResultRows rows;
        // When empty or of another length than the rows, the Crc and size texts decide. For the
        // texts 7, 7, 8 with numbers 0, 1 the first two rows still share a shade.
        std::vector<std::uint32_t> groups;
        std::vector<QString> shades;
    };
    const ShadeCase cases[] = {
        {"empty", {}, {}, {}},
        {"one row", {ShadeRow("5", "10")}, {}, {c}},
        {"groups of two, three and two",
         {ShadeRow("1", "10"), ShadeRow("1", "10"), ShadeRow("2", "10"), ShadeRow("2", "10"),
          ShadeRow("2", "10"), ShadeRow("3", "9"), ShadeRow("3", "9")},
         {},
         {c, c, z, z, z, c, c}},
        {"equal Crc texts of different sizes are two groups",
         {ShadeRow("7", "10"), ShadeRow("7", "10"), ShadeRow("7", "11"), ShadeRow("7", "11")},
         {},
         {c, c, z, z}},
        {"group numbers part rows whose texts are equal",
         {ShadeRow("7", "10"), ShadeRow("7", "10"), ShadeRow("7", "10"), ShadeRow("7", "10")},
         {0, 0, 1, 1},
         {c, c, z, z}},
        {"group numbers of another length are not used",
         {ShadeRow("7", "10"), ShadeRow("7", "10"), ShadeRow("8", "10")},
         {0, 1},
         {c, c, z}},
        {"rows without cells (a foreign saved list)",
         {TResultRow{}, TResultRow{}, ShadeRow("1", "1")},
         {},
         {c, c, z}},
    };
    for (const ShadeCase& sc : cases) {
        SCOPED_TRACE(sc.name);
        EXPECT_EQ(GroupShades(sc.rows, sc.groups), sc.shades);
    }
    // The two shades swap into each other, so a third group gets the first one's shade again.
    EXPECT_EQ(OtherShade(c), z);
    EXPECT_EQ(OtherShade(z), c);
}

TEST(ComparingTexts, CaptionGaugeAndResultLine) {
    // The pairs fit a choice by the last digit of the byte count: "10" goes with "3" and not with
    // "1", and "65" goes with "2" and "8" and not with "6". An empty text gives no dots.
    const std::pair<const char*, const char*> captions[] = {
        {"10", "Comparing Files"},      {"3", "Comparing Files"},     {"1", "Comparing Files ."},
        {"4", "Comparing Files ."},     {"7", "Comparing Files ."},   {"2", "Comparing Files . ."},
        {"65", "Comparing Files . ."},  {"8", "Comparing Files . ."}, {"6", "Comparing Files . . ."},
        {"9", "Comparing Files . . ."}, {"", "Comparing Files"},
    };
    for (const auto& [bytes, caption] : captions) EXPECT_EQ(ComparingCaption(bytes), caption) << bytes;

    struct GaugeCase {
        std::size_t index, count;
        int gauge;
    };
    // Halves go to the even neighbour: 12.5 -> 12, 37.5 -> 38.
    for (const GaugeCase& g : {GaugeCase{0, 4, 0}, GaugeCase{1, 8, 12}, GaugeCase{3, 8, 38},
                               GaugeCase{2, 3, 67}, GaugeCase{99, 100, 99}, GaugeCase{0, 0, 0}})
        EXPECT_EQ(ComparingGauge(g.index, g.count), g.gauge) << g.index << "/" << g.count;

    // The two spaces before "Found" in the cancelled text are part of what is expected.
    EXPECT_EQ(DupResultLine(4, false), "Found 4 Identical Files");
    EXPECT_EQ(DupResultLine(2, true), "Cancelled by User, so far  Found 2 Identical Files");
}

}  // namespace
}  // namespace corvid
