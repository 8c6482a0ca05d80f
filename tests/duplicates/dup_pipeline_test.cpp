/*
 * Builds small temporary trees, runs the duplicate search on them and compares the groups found
 * with those expected. The path is the same in most tests: a walk collects records, Find passes
 * them with a checksum reader to FindDuplicates, and the outcome becomes rows with one group id
 * per row. GroupsOf turns those into sets of relative paths, which forget order, while
 * BrokenInvariants checks the order, ids, checksums and shades that the sets can't show. Special
 * readers stand in for the program's own to record reads, raise a cancel at a chosen read or force
 * equal checksums. The last tests work on hand-made rows and plain numbers without a tree.
 */
#include "duplicates/dup_pipeline.h"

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
#include "duplicates/dup_request.h"
#include "duplicates/dup_row.h"
#include "duplicates/dup_texts.h"
#include "duplicates/early_reader.h"
#include "duplicates/reopened_groups.h"
#include "platform/file_attributes.h"
#include "results/group_shades.h"
#include "results/sort_keys.h"
#include "tests/duplicates/crc_reference.h"
#include "tests/support/qt_printers.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

using Groups = std::set<std::set<std::string>>;

// The mask may hold several masks split by semicolons. A file that matches two of them is
// collected twice, which some cases rely on.
TSearchCriteria PageCriteria(const test::TempTree& tree, const std::string& mask = "*") {
    TSearchCriteria c;
    SetDupStartupAttributes(c.Attributes);
    c.Files.SetFileName(mask);
    c.Files.SetLocation(tree.Root());
    return c;
}

// Binary mode keeps the bytes as they are on disk, so that size and checksum can be compared. A
// file that can't be opened gives an empty string, not an error.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Falls back to the path as given when realpath fails, for instance because the file no longer
// exists. The buffer must hold PATH_MAX bytes, as realpath is not told its size.
std::string Resolved(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : path;
}

// What the pipeline found, as the list shows it: the groups' rows and their ids.
struct Found {
    TResultRows Rows;
    // Runs parallel to Rows: Groups[i] is the id of the group that Rows[i] belongs to.
    std::vector<std::uint32_t> Groups;
    bool Cancelled = false;
};

// Rows and ids are both taken from groups.Files in its order, which is what makes row i and id i
// belong together. Sorting or filtering one of them here without the other would mix up the
// groups.
Found Find(const TDupRecords& records, TChecksumReader& reader, const TDupOptions& options,
           const TCompareCancel& cancel, const TComparingProgress& progress = {}) {
    const TDupGroups groups = FindDuplicates(records, reader, options, cancel, progress);
    Found found{GroupRows(records, groups.Files), {}, groups.Cancelled};
    for (const TDupFile& file : groups.Files) found.Groups.push_back(file.Group);
    return found;
}

// What every result must satisfy, whatever the files: one id per row, groups of two or more rows of
// one size and one Crc text, ids numbered from 0 without gaps, each Crc the file's real CRC-32, rows
// sorted by their Crc text, no file listed twice, and a new shade at every new group. Empty when all
// hold.
std::string BrokenInvariants(const Found& d, bool realCrc = true) {
    // Faults are gathered instead of returned at the first one, so a failing test shows them
    // together.
    std::ostringstream why;
    // This one returns at once, because the loop below indexes Groups and the shades by row
    // number.
    if (d.Groups.size() != d.Rows.size()) return "group numbers do not match the rows";
    if (!d.Groups.empty() && d.Groups[0] != 0) why << "the first group is not 0; ";
    // Device and inode name a file whatever path led to it, so a hard link or a path through a
    // symbolic link counts as the same file.
    std::set<std::pair<dev_t, ino_t>> files;
    const std::vector<TGroupShade> shades = ShadesOfGroups(d.Groups);
    for (std::size_t i = 0; i < d.Rows.size(); ++i) {
        const TResultRow& row = d.Rows[i];
        const std::string path = row.FullPath().toStdString();
        // A row is first or last in its group when the neighbour's id differs or there is no
        // neighbour. With ids 0 0 1 the third row is both, so it is reported as a group of one.
        const bool first = i == 0 || d.Groups[i] != d.Groups[i - 1];
        const bool last = i + 1 == d.Rows.size() || d.Groups[i] != d.Groups[i + 1];
        if (first && last) why << "a group of one: " << path << "; ";
        // Comparing with the row before is enough: equality carries along the run, so a whole
        // group is covered.
        if (!first && (CellText(row, kDupCrc) != CellText(d.Rows[i - 1], kDupCrc) ||
                       CellText(row, kDupBytes) != CellText(d.Rows[i - 1], kDupBytes)))
            why << "a group mixes sizes or checksums at " << path << "; ";
        // From one row to the next the id may stay or rise by one. Together with the check that
        // the first id is 0, this rules out gaps and ids that come back later.
        if (i > 0 && d.Groups[i] != d.Groups[i - 1] && d.Groups[i] != d.Groups[i - 1] + 1)
            why << "group numbers skip at " << path << "; ";
        // The order is that of texts, not numbers, and equal texts may follow each other, since
        // two groups can share a checksum and differ in size or contents.
        if (i > 0 && CompareText(CellText(d.Rows[i - 1], kDupCrc), CellText(row, kDupCrc)) > 0)
            why << "not sorted by the Crc text at " << path << "; ";
        // Both sides must agree: inside a group the shade stays, and at the first row of a new
        // group it changes.
        if (i > 0 && (shades[i] == shades[i - 1]) != !first)
            why << "shade does not follow the groups at " << path << "; ";
        struct stat st {};
        // stat follows links, so the entry is the file a link leads to. A path that stat can't
        // reach is left out of this check.
        if (stat(path.c_str(), &st) == 0 && !files.insert({st.st_dev, st.st_ino}).second)
            why << "one file listed twice: " << path << "; ";
        // Turned off for readers that make up their checksums. The Bytes check is then skipped as
        // well.
        if (realCrc) {
            const std::string bytes = ReadWhole(path);
            if (CellText(row, kDupCrc) != QString::number(test::ReferenceCrc32(bytes)))
                why << "wrong Crc for " << path << "; ";
            if (CellText(row, kDupBytes) != QString::number(bytes.size()))
                why << "wrong Bytes for " << path << "; ";
        }
    }
    if (!shades.empty() && shades[0] != TGroupShade::Green) why << "the first group is not green; ";
    return why.str();
}

// The groups as sets of paths relative to the tree, a path through a link taken to where it leads.
Groups GroupsOf(const Found& d, const test::TempTree& tree) {
    // The root is resolved too, because the rows' paths are: if the temporary folder itself lay
    // behind a link, the prefix would not match otherwise. realpath drops a trailing slash, so one
    // is added to be cut off with the root.
    const std::string root = Resolved(tree.Root()) + "/";
    Groups groups;
    std::set<std::string> current;
    for (std::size_t i = 0; i < d.Rows.size(); ++i) {
        // A change of id closes the set collected so far. Only neighbours are compared, so the ids
        // must come in runs.
        if (i > 0 && d.Groups[i] != d.Groups[i - 1]) {
            groups.insert(current);
            current.clear();
        }
        std::string path = Resolved(d.Rows[i].FullPath().toStdString());
        // A path that leads outside the tree keeps its full form.
        current.insert(path.rfind(root, 0) == 0 ? path.substr(root.size()) : path);
    }
    // No change of id follows the last group, so it is added here. The test for empty keeps a
    // result without rows from becoming one empty group.
    if (!current.empty()) groups.insert(current);
    return groups;
}

// One group of a and b reads "{ a b } ". No groups get words of their own, so that the case is
// visible in a failure message.
std::string Show(const Groups& groups) {
    std::string s;
    for (const auto& g : groups) {
        s += "{";
        for (const auto& p : g) s += " " + p;
        s += " } ";
    }
    return s.empty() ? "no groups" : s;
}

// One case on a temporary tree: files made, collected as the page and the command line collect,
// something done to the tree after the collection, then the pipeline with the program's reader.
struct Case {
    // The cases below fill these members by position, so a new member belongs at the end, with a
    // default; put in between, it would shift the values that follow.
    const char* name;
    std::function<void(test::TempTree&)> make;
    std::size_t collected;  // records the walk collects, so the case's premise shows
    // Paths relative to the tree, with links resolved, as GroupsOf gives them.
    Groups groups;
    std::string mask = "*";
    // When false, the walk also goes into folders reached through a link.
    bool ignoreJunctions = true;
    bool hideZero = false;
    // Runs when the records already hold the old sizes but nothing has been read yet. Left empty,
    // it is skipped.
    std::function<void(test::TempTree&)> afterCollect = {};
    bool unprivileged = false;  // permissions must bind (the tests run as root)
};

// The outcome is one string, so that it can also cross a process boundary. Broken invariants and a
// cancel are appended to it, and as Expected never contains them, either makes the comparison
// fail.
std::string RunCase(const Case& c, test::TempTree& tree) {
    const TDupRecordCollection collected =
        CollectDupRecords(PageCriteria(tree, c.mask), c.ignoreJunctions, false);
    if (c.afterCollect) c.afterCollect(tree);
    TFileCrc32Reader reader;
    TCompareCancel cancel;
    TDupOptions options;
    options.HideZeroSize = c.hideZero;
    const Found d = Find(collected.Records, reader, options, cancel);
    return "collected " + std::to_string(collected.Records.Count()) + ": " + Show(GroupsOf(d, tree)) +
           BrokenInvariants(d) + (d.Cancelled ? " cancelled" : "");
}

// Runs the case where its permissions bind and brings the outcome back through a pipe.
std::string RunCaseWhereItBinds(const Case& c, test::TempTree& tree) {
    if (!c.unprivileged) return RunCase(c, tree);
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    const int status = test::RunUnprivileged([&] {
        const std::string outcome = RunCase(c, tree);
        // The pipe is read only after the run has ended, so the outcome goes out in one write and
        // has to fit into the pipe's buffer. A short write is reported as a failed run.
        const bool written =
            write(fds[1], outcome.data(), outcome.size()) == static_cast<ssize_t>(outcome.size());
        return written ? 0 : 1;
    });
    // The write end must be closed here before reading. While this process still held it open,
    // read would never see the end of the data and the loop below would wait forever.
    close(fds[1]);
    std::string outcome;
    char buf[4096];
    // One read may return just part of the text, so pieces are appended until read gives 0 at the
    // end or a negative value on an error.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        outcome.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    return status == 0 ? outcome : "the unprivileged run failed";
}

// Must be worded exactly like the start of the string RunCase builds, because the two are compared
// as text.
std::string Expected(const Case& c) {
    return "collected " + std::to_string(c.collected) + ": " + Show(c.groups);
}

// Both strings are ten bytes long, so files made from them share a size and only their contents
// tell them apart.
const std::string kTen = "0123456789";
const std::string kOtherTen = "abcdefghij";

TEST(DupPipeline, GroupsOnTrees) {
    // The forged strings have the checksum of kTen but other contents. Files holding them can be
    // told from kTen files only by size, as with forgedLonger, or by comparing the bytes.
    const std::string forged = *test::ForgeCrc32(kOtherTen, test::ReferenceCrc32(kTen));
    const std::string forgedLonger = *test::ForgeCrc32(kOtherTen + "k", test::ReferenceCrc32(kTen));
    const std::string forgedThird = *test::ForgeCrc32("ABCDEFGHIJ", test::ReferenceCrc32(kTen));
    const Case cases[] = {
        {"equal pair, a different file of their size, a size of its own",
         [&](test::TempTree& t) {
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
             // Both files are still collected: the option acts in the search, not in the walk.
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
             // The locked file shares its size with the open one, so a read of it is due and
             // fails. That leaves the open file without a twin, and the empty pair must not suffer
             // from the failure.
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
             // Both grown files are rewritten with the same 11 bytes. They are true duplicates by
             // then, so what keeps them out is that their size no longer matches the collected
             // one.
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
             // The first mask matches both files and the second matches a.txt again, which makes
             // three records of two files. A file is no duplicate of itself, so no group results.
             t.File("a.txt", kTen);
             t.File("c.txt", kOtherTen);
         },
         3,
         {},
         "*.txt;a*"},
        {"a file matched by two masks beside its twin",
         [](test::TempTree& t) {
             t.File("a.txt", kTen);
             t.File("b.txt", kTen);
         },
         3,
         {{"a.txt", "b.txt"}},
         "*.txt;a*"},
        {"a folder walked twice through a link",
         [](test::TempTree& t) {
             t.File("real/x.bin", kTen);
             t.Symlink("alias", "real");
         },
         2,
         {},
         "*",
         false},
        {"a folder walked twice through a link, beside a twin",
         [](test::TempTree& t) {
             // The link yields a second record for x.bin. Whichever of the two the group keeps,
             // GroupsOf resolves it to real/x.bin, so the expected path does not depend on the
             // choice.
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
             // All five files share checksum and size, so only a comparison of contents can split
             // them into two pairs and drop the fifth.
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
             // The two pairs share a checksum but have 10 and 11 bytes, so they must come out as
             // two groups with the same Crc text.
             t.File("a", kTen);
             t.File("b", kTen);
             t.File("c", forgedLonger);
             t.File("d", forgedLonger);
         },
         4,
         {{"a", "b"}, {"c", "d"}}},
        {"a FIFO among empty files",
         [](test::TempTree& t) {
             // The FIFO is collected as a record but must not end up in a group. A plain open of a
             // FIFO for reading waits for a writer, so a search that did this would hang here.
             t.File("e1");
             t.File("e2");
             t.Fifo("pipe");
         },
         3,
         {{"e1", "e2"}}},
        {"hidden files and files in hidden folders, not folders",
         [](test::TempTree& t) {
             t.File(".h1", kTen);
             t.File(".dir/h2", kTen);
             t.Dir("empty-folder");
         },
         2,
         {{".dir/h2", ".h1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh tree, so no files are left over from the one before.
        test::TempTree tree;
        c.make(tree);
        EXPECT_EQ(RunCaseWhereItBinds(c, tree), Expected(c));
    }
}

// A reader that notes each path and hands over to the program's reader.
class RecordingReader : public TChecksumReader {
  public:
    // The path is noted before onRead is called, so the count includes the file about to be read.
    // A cancel set in onRead is therefore in place before the first byte of that file is read.
    std::optional<TFileChecksum> Read(const TReadRequest& file, const TReadProgress& progress) override {
        paths.push_back(file.Path);
        if (onRead) onRead(paths.size());
        return FileCrc32(file.Path, progress);
    }
    std::vector<std::string> paths;
    std::function<void(std::size_t reads)> onRead;
};

TDupRecords RecordsOf(const test::TempTree& tree, bool ignoreJunctions = true) {
    return CollectDupRecords(PageCriteria(tree), ignoreJunctions, false).Records;
}

TEST(DupPipeline, ReadsOnlyFilesThatShareTheirSizeOnceEachInSizeTextOrder) {
    test::TempTree tree;
    tree.File("a", kTen);
    tree.File("b", kOtherTen);
    tree.File("c", "xyz");
    tree.File("d", "123456789");
    tree.File("e", "123456789");
    const TDupRecords records = RecordsOf(tree);
    RecordingReader reader;
    TCompareCancel cancel;
    std::vector<std::string> announced;
    // Index counts from 0 and must equal the number of steps announced before. Count is the number
    // of files to be read: 4 of the 5 collected, as the three-byte file shares its size with none.
    const Found d = Find(records, reader, {}, cancel, [&](const TComparingStep& s) {
        EXPECT_EQ(s.Index, announced.size());
        EXPECT_EQ(s.Count, 4u);
        EXPECT_EQ(records.Size(s.Record), ReadWhole(records.Path(s.Record)).size());
        announced.push_back(records.Path(s.Record));
    });
    EXPECT_EQ(announced, reader.paths);
    // Asserted rather than expected, because the next check advances an iterator by two.
    ASSERT_EQ(reader.paths.size(), 4u);
    // "10" sorts before "9": the ten-byte files are read first.
    EXPECT_EQ(std::set<std::string>(reader.paths.begin(), reader.paths.begin() + 2),
              (std::set<std::string>{tree.Path("a"), tree.Path("b")}));
    // The ten-byte files were read as well, but differ in contents.
    EXPECT_EQ(GroupsOf(d, tree), (Groups{{"d", "e"}}));
    EXPECT_EQ(DupResultLine(d.Rows.size(), d.Cancelled), "Found 2 Identical Files");
}

// With an action to follow, a size that exactly two plain files share is handed on unread (the
// action compares them); a size of three files, or a pair with a link, is read as always.
TEST(DupPipeline, PairsOfOneSizeAreLeftUnreadForTheAction) {
    test::TempTree tree;
    // Holds the target of the link, so that the walk of the first tree meets this file through the
    // link alone.
    test::TempTree outside;
    tree.File("a", kTen);
    tree.File("b", kOtherTen);
    tree.File("d", "123456789");
    tree.File("e", "123456789");
    tree.File("f", "five5");
    tree.File("g", "same5");
    tree.File("h", "same5");
    tree.File("s", "12345678");
    ASSERT_EQ(symlink(outside.File("t", "12345678").c_str(), tree.Path("u").c_str()), 0);
    const TDupRecords records = RecordsOf(tree);
    for (const bool leave : {false, true}) {
        SCOPED_TRACE(leave);
        RecordingReader reader;
        TCompareCancel cancel;
        const TDupGroups groups = FindDuplicates(records, reader, {.LeavePairsUnread = leave}, cancel);
        std::set<std::string> read(reader.paths.begin(), reader.paths.end());
        std::set<std::set<std::string>> unread;
        // Unread is a flat list in which entries 0 and 1 form a pair, 2 and 3 the next. Writing
        // the bound as i + 1 < size keeps an empty list from wrapping around below zero.
        for (std::size_t i = 0; i + 1 < groups.Unread.size(); i += 2)
            unread.insert({records.Path(groups.Unread[i]), records.Path(groups.Unread[i + 1])});
        EXPECT_EQ(groups.Unread.size() % 2, 0u);
        // Three files share the size of f, g and h, and u is a link beside s, so neither size
        // qualifies to be left unread.
        const std::set<std::string> always{tree.Path("f"), tree.Path("g"), tree.Path("h"), tree.Path("s"),
                                           tree.Path("u")};
        if (!leave) {
            EXPECT_EQ(read.size(), 9u);
            EXPECT_TRUE(unread.empty());
            continue;
        }
        EXPECT_EQ(read, always);
        // The set would hide a file that was read twice, so the number of reads is checked too.
        EXPECT_EQ(reader.paths.size(), always.size());
        // The files a and b are handed on although their contents differ: a pair here means equal
        // size, nothing more.
        EXPECT_EQ(unread, (std::set<std::set<std::string>>{{tree.Path("a"), tree.Path("b")},
                                                           {tree.Path("d"), tree.Path("e")}}));
        // The groups read are found as before: the pairs are not among them.
        std::set<std::string> grouped;
        // The file f is missing from the groups although it was read, since its contents differ
        // from those of g and h.
        for (const TDupFile& file : groups.Files) grouped.insert(records.Path(file.Record));
        EXPECT_EQ(grouped,
                  (std::set<std::string>{tree.Path("g"), tree.Path("h"), tree.Path("s"), tree.Path("u")}));
    }
}

TEST(DupPipeline, CancelAfterTheSecondFileKeepsWhatWasCompared) {
    test::TempTree tree;
    for (const char* name : {"a", "b", "c", "d"}) tree.File(name, kTen);
    const TDupRecords records = RecordsOf(tree);
    RecordingReader reader;
    TCompareCancel cancel;
    // The user's Cancel arrives while the second file is read: that file is still finished.
    reader.onRead = [&](std::size_t reads) {
        if (reads == 2) cancel.Stop = true;
    };
    std::size_t announced = 0;
    const Found d = Find(records, reader, {}, cancel, [&](const TComparingStep&) { ++announced; });
    EXPECT_EQ(reader.paths.size(), 2u);
    EXPECT_EQ(announced, 2u);
    EXPECT_TRUE(d.Cancelled);
    // Which two files come first depends on the walk, so the expected group is built from the
    // paths actually read.
    EXPECT_EQ(
        GroupsOf(d, tree),
        (Groups{{reader.paths[0].substr(tree.Root().size()), reader.paths[1].substr(tree.Root().size())}}));
    EXPECT_EQ(BrokenInvariants(d), "");
    EXPECT_EQ(DupResultLine(d.Rows.size(), d.Cancelled),
              "Cancelled by User, so far  Found 2 Identical Files");
}

TEST(DupPipeline, CancelKeepsTheGroupsConfirmedSoFarButNoEmptyFilesAndQuitAbandonsTheFileBeingRead) {
    test::TempTree tree;
    tree.File("e1");
    tree.File("e2");
    // Two blocks each, so that there is a point between blocks at which a quit can break off the
    // read.
    tree.File("big1", std::string(2 * kCrcBlockSize, 'q'));
    tree.File("big2", std::string(2 * kCrcBlockSize, 'q'));
    tree.File("big3", std::string(2 * kCrcBlockSize, 'q'));
    {
        // The empty files are read first ("0" sorts first), and the cancel comes while the fourth
        // file is read: the two big files read so far stay, the empty files go, as after any cancel.
        RecordingReader reader;
        TCompareCancel cancel;
        reader.onRead = [&](std::size_t reads) {
            if (reads == 4) cancel.Stop = true;
        };
        const Found d = Find(RecordsOf(tree), reader, {}, cancel);
        // Reads one and two are the empty files, three and four are big ones, and the fifth file
        // is never started.
        ASSERT_EQ(reader.paths.size(), 4u);
        EXPECT_TRUE(d.Cancelled);
        EXPECT_EQ(GroupsOf(d, tree), (Groups{{reader.paths[2].substr(tree.Root().size()),
                                              reader.paths[3].substr(tree.Root().size())}}));
        EXPECT_TRUE(reader.paths[2].find("big") != std::string::npos);
    }
    {
        // Closing the window while the third file is read stops that read after its first block.
        RecordingReader reader;
        TCompareCancel cancel;
        reader.onRead = [&](std::size_t reads) {
            // Unlike Stop, Quit does not let the current file finish. No big file has a complete
            // checksum then, and the empty pair is dropped as after a cancel, so no rows remain.
            if (reads == 3) cancel.Quit = true;
        };
        const Found d = Find(RecordsOf(tree), reader, {}, cancel);
        EXPECT_EQ(reader.paths.size(), 3u);
        EXPECT_TRUE(d.Cancelled);
        EXPECT_TRUE(d.Rows.empty());
    }
}

// Every file gets the same CRC-32 whatever its contents, as a collision would give them.
class CollidingReader : public TChecksumReader {
  public:
    std::optional<TFileChecksum> Read(const TReadRequest& file, const TReadProgress& progress) override {
        // The file is really read, so a failed read still gives no value. Only the checksum is
        // replaced.
        std::optional<TFileChecksum> sum = FileCrc32(file.Path, progress);
        if (sum) sum->Crc32 = 77;
        return sum;
    }
};

TEST(DupPipeline, FilesWithEqualSizeAndCrcButOtherContentsStayApart) {
    test::TempTree tree;
    tree.File("a", kTen);
    tree.File("b", kTen);
    tree.File("c", kOtherTen);
    tree.File("d", kOtherTen);
    tree.File("e", "ABCDEFGHIJ");
    CollidingReader reader;
    TCompareCancel cancel;
    const Found d = Find(RecordsOf(tree), reader, {}, cancel);
    EXPECT_EQ(GroupsOf(d, tree), (Groups{{"a", "b"}, {"c", "d"}}));
    // The checksum 77 is made up, so the comparison with the real CRC-32 has to be off.
    EXPECT_EQ(BrokenInvariants(d, false), "");
    for (const TResultRow& row : d.Rows) EXPECT_EQ(CellText(row, kDupCrc), "77");
    // The ids separate two groups although every row shows the same checksum and size.
    EXPECT_EQ(d.Groups, (std::vector<std::uint32_t>{0, 0, 1, 1}));
}

// The same files through every way of reading: one thread, helpers reading ahead, and an early
// reader fed by the walk under each file's record. Files, their order and their groups must not
// depend on it.
TEST(DupPipeline, EveryWayOfReadingGivesTheSameList) {
    test::TempTree tree;
    // The seed is fixed and the generator's sequence is laid down by the standard, so each run
    // makes the same files.
    std::mt19937 rng(7);
    for (int i = 0; i < 400; ++i) {
        // Few sizes and few contents: many groups, many same-size files that differ.
        const std::size_t size = rng() % 6 * 1000 + (i % 3 == 0 ? kCrcBlockSize : 0);
        // Six base sizes, with or without an added block, and four letters give at most 45
        // different contents for 400 files: one empty, and four for each of up to eleven other
        // sizes.
        const std::string bytes(size, static_cast<char>('a' + rng() % 4));
        // Spreads the files over 17 folders; file 20, for example, becomes d3/f20 and is met again
        // through the link made below.
        tree.File("d" + std::to_string(i % 17) + "/f" + std::to_string(i), bytes);
    }
    tree.Symlink("again", "d3");
    tree.Dir("d5/folder");  // a match that is no record: records and matches count apart
    TSearchCriteria criteria = PageCriteria(tree);
    // Sets each attribute to be ignored, so that the folder match, too, can reach the callback,
    // where IsDupCandidate turns it away.
    for (const TAttributeProperty& property : AttributeProperties())
        criteria.Attributes.SetStatus(property.Bit, fsIgnore);
    auto run = [&](TChecksumReader& reader, unsigned helpers, TEarlyReader* early) {
        TDupRecords records;
        WalkForDuplicates(criteria, false, [&](const TFileDetails& info) {
            if (!IsDupCandidate(info, false)) return;
            // Add has to come before AddDupRecord: the count before adding is the index the new
            // record will get, and Read later finds the file by it.
            if (early)
                early->Add(static_cast<std::uint32_t>(records.Count()), info.Folder, info.Name,
                           info.FileSize);
            AddDupRecord(records, info);
        });
        // Tells the reader that no more files will come, before the search starts to ask for them.
        if (early) early->EndOfWalk();
        TCompareCancel cancel;
        TDupOptions options;
        options.ReadHelpers = helpers;
        return Find(records, reader, options, cancel);
    };
    TFileCrc32Reader plain;
    const Found one = run(plain, 0, nullptr);
    // Two empty lists would be equal as well, so without rows the comparisons below would prove
    // nothing.
    ASSERT_FALSE(one.Rows.empty());
    EXPECT_EQ(BrokenInvariants(one), "");
    auto same = [&](const Found& other) {
        // An assertion leaves only this lambda, but that is enough to keep the loop from indexing
        // past the shorter list.
        ASSERT_EQ(other.Rows.size(), one.Rows.size());
        EXPECT_EQ(other.Groups, one.Groups);
        for (std::size_t i = 0; i < one.Rows.size(); ++i) {
            EXPECT_EQ(other.Rows[i].FullPath(), one.Rows[i].FullPath()) << i;
            EXPECT_EQ(CellTexts(other.Rows[i]), CellTexts(one.Rows[i])) << i;
        }
    };
    for (unsigned helpers : {1u, 3u}) {
        SCOPED_TRACE("helpers: " + std::to_string(helpers));
        same(run(plain, helpers, nullptr));
    }
    for (unsigned workers : {0u, 1u, 2u}) {
        SCOPED_TRACE("early reader with workers: " + std::to_string(workers));
        // The same object is fed by the walk and then asked by the search. A new one is made for
        // each number of workers, since EndOfWalk closes it for one walk.
        TEarlyReader early(workers);
        same(run(early, workers, &early));
    }
}

TEST(EarlyReader, FindsFilesByRecordAndAnswersForOthersAndAfterAStop) {
    test::TempTree tree;
    const std::string a = tree.File("a", kTen);
    const std::string b = tree.File("b", kTen);
    const std::string c = tree.File("c", kOtherTen);
    TEarlyReader early(1);
    // Records with gaps between them (the ones not worth reading early): the record finds the file,
    // not the order of the calls.
    early.Add(3, tree.Root(), "a", 10);
    early.Add(8, tree.Root(), "b", 10);
    early.Add(5, tree.Root(), "c", 10);  // not rising: left to Read
    early.EndOfWalk();
    // Stopped before the first question, so each answer must be right whether or not the worker
    // had reached the file.
    early.Stop();
    const std::uint32_t crc = test::ReferenceCrc32(kTen);
    EXPECT_EQ(early.Read({3, a}, {})->Crc32, crc);
    EXPECT_EQ(early.Read({8, b}, {})->Crc32, crc);
    EXPECT_EQ(early.Read({5, c}, {})->Crc32, test::ReferenceCrc32(kOtherTen));
    // A record under another path than it was added with, or never added: read from its path.
    EXPECT_EQ(early.Read({3, c}, {})->Crc32, test::ReferenceCrc32(kOtherTen));
    EXPECT_EQ(early.Read({0, c}, {})->Crc32, test::ReferenceCrc32(kOtherTen));
    // A file that can't be read gives no value, not a checksum of zero.
    EXPECT_FALSE(early.Read({2, tree.Path("missing")}, {}));
}

// The command line's way: readers that the pipeline waits for, and with pairs left unread a size
// that stays with two files is not queued (so read when asked, never waited for). Every file still
// gets its own checksum, and the pipeline finds the same groups.
TEST(EarlyReader, WaitedForReadsEveryFileAndLeavesPairsToRead) {
    test::TempTree tree;
    tree.File("p1", kTen);
    tree.File("p2", kTen);  // a pair: not queued with pairsUnread
    tree.File("t1", "three");
    tree.File("t2", "three");
    tree.File("t3", "other");
    tree.File("lone", "x");
    const TDupRecords records = RecordsOf(tree);
    for (const bool pairsUnread : {false, true}) {
        SCOPED_TRACE(pairsUnread);
        TEarlyReader early(2, /*waitForWorkers=*/true, pairsUnread);
        for (std::size_t i = 0; i < records.Count(); ++i)
            early.Add(static_cast<std::uint32_t>(i), records.FolderPath(records.FolderOf(i)), records.Name(i),
                      static_cast<std::int64_t>(records.Size(i)), records.ListedAsFile(i));
        // Has to precede the reads: until the walk has ended, a third file of the same size could
        // still turn a pair into a size worth queueing.
        early.EndOfWalk();
        // Also asks for the file with a size of its own, which the search itself would not need.
        for (std::size_t i = 0; i < records.Count(); ++i) {
            const std::string path = records.Path(i);
            const std::optional<TFileChecksum> sum = early.Read({static_cast<std::uint32_t>(i), path}, {});
            ASSERT_TRUE(sum) << path;
            EXPECT_EQ(sum->Crc32, test::ReferenceCrc32(ReadWhole(path))) << path;
        }
        TCompareCancel cancel;
        // The first reader has already been asked for every file, so the search gets a fresh one,
        // fed in the same way.
        TEarlyReader again(2, true, pairsUnread);
        for (std::size_t i = 0; i < records.Count(); ++i)
            again.Add(static_cast<std::uint32_t>(i), records.FolderPath(records.FolderOf(i)), records.Name(i),
                      static_cast<std::int64_t>(records.Size(i)), records.ListedAsFile(i));
        again.EndOfWalk();
        EXPECT_EQ(GroupsOf(Find(records, again, {}, cancel), tree), (Groups{{"p1", "p2"}, {"t1", "t2"}}));
    }
}

TEST(DupPipeline, NothingToCompare) {
    TFileCrc32Reader reader;
    TCompareCancel cancel;
    const Found d = Find(TDupRecords(), reader, {}, cancel);
    EXPECT_TRUE(d.Rows.empty());
    EXPECT_FALSE(d.Cancelled);
    EXPECT_EQ(DupResultLine(d.Rows.size(), d.Cancelled), "Found 0 Identical Files");
}

// Rows differ only in checksum and byte count; name and other cells are equal, so a group boundary
// can come from nothing else.
TResultRow SavedRow(const char* crc, const char* bytes) {
    return MakeSavedRow(QStringLiteral("f"), {"/", "1KB", "2024-01-01", crc, bytes}, 0);
}

// A reopened list's groups come from its Crc and Bytes values, read once; the shades follow them.
TEST(ReopenedListGroups, RunsOfEqualCrcAndBytesValuesAreGroups) {
    const TGroupShade g = TGroupShade::Green, w = TGroupShade::White;
    struct GroupCase {
        const char* name;
        TResultRows rows;
        std::vector<std::uint32_t> groups;
        std::vector<TGroupShade> shades;
    };
    // In the last case "07" and "x" are both no values, so these rows match and form group 0. The
    // row with 7 and 10 starts group 1, and "1 0" is no value either, which starts group 2. Shades
    // alternate from green, hence green, green, white, green.
    const GroupCase cases[] = {
        {"empty", {}, {}, {}},
        {"one row", {SavedRow("5", "10")}, {0}, {g}},
        {"groups of two, three and two",
         {SavedRow("1", "10"), SavedRow("1", "10"), SavedRow("2", "10"), SavedRow("2", "10"),
          SavedRow("2", "10"), SavedRow("3", "9"), SavedRow("3", "9")},
         {0, 0, 1, 1, 1, 2, 2},
         {g, g, w, w, w, g, g}},
        {"equal Crc values of different sizes are two groups",
         {SavedRow("7", "10"), SavedRow("7", "10"), SavedRow("7", "11"), SavedRow("7", "11")},
         {0, 0, 1, 1},
         {g, g, w, w}},
        {"rows without cells (a foreign saved list)",
         {TResultRow{}, TResultRow{}, SavedRow("1", "1")},
         {0, 0, 1},
         {g, g, w}},
        {"texts that are no plain numbers are no values",
         {SavedRow("07", "10"), SavedRow("x", "10"), SavedRow("7", "10"), SavedRow("7", "1 0")},
         {0, 0, 1, 2},
         {g, g, w, g}},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReopenedListGroups(c.rows), c.groups);
        EXPECT_EQ(ShadesOfGroups(ReopenedListGroups(c.rows)), c.shades);
    }
}

TEST(ComparingTexts, CaptionGaugeAndResultLine) {
    // The largest number is 2 to the power of 32 plus 7. Cut down to 32 bits it would become 7 and
    // get a dot, so the plain caption shows that the full 64 bits are used.
    const std::pair<std::uint64_t, const char*> captions[] = {
        {10, "Comparing Files"},      {3, "Comparing Files"},     {1, "Comparing Files ."},
        {4, "Comparing Files ."},     {7, "Comparing Files ."},   {2, "Comparing Files . ."},
        {65, "Comparing Files . ."},  {8, "Comparing Files . ."}, {6, "Comparing Files . . ."},
        {9, "Comparing Files . . ."}, {0, "Comparing Files"},     {4294967303, "Comparing Files"},
    };
    for (const auto& [bytes, caption] : captions) EXPECT_EQ(ComparingCaption(bytes), caption) << bytes;

    // The gauge is the file's index as a percentage of the count: 2 of 3 is 66.7 and gives 67. A
    // count of 0 must give 0 instead of dividing by it.
    struct GaugeCase {
        std::size_t index, count;
        int gauge;
    };
    // Halves go to the even neighbour: 12.5 -> 12, 37.5 -> 38.
    for (const GaugeCase& g : {GaugeCase{0, 4, 0}, GaugeCase{1, 8, 12}, GaugeCase{3, 8, 38},
                               GaugeCase{2, 3, 67}, GaugeCase{99, 100, 99}, GaugeCase{0, 0, 0}})
        EXPECT_EQ(ComparingGauge(g.index, g.count), g.gauge) << g.index << "/" << g.count;

    EXPECT_EQ(DupResultLine(4, false), "Found 4 Identical Files");
    EXPECT_EQ(DupResultLine(2, true), "Cancelled by User, so far  Found 2 Identical Files");
}

}  // namespace
}  // namespace corvid
