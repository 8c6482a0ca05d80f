/*
 * Runs the dups command over small temporary trees and checks its listing, saved list, summary and
 * actions by what it prints and by what is then on disk. Printed lines are parsed into groups or
 * records and compared as sets wherever the order depends on the folder walk. For the actions,
 * inode numbers show whether two names lead to one file. Argument parsing is also tested alone,
 * without touching any files.
 */
#include "cli/dups_command.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>

#include "duplicates/dup_row.h"
#include "platform/file_attributes.h"
#include "results/saved_list.h"
#include "results/sort_keys.h"
#include "tests/cli/command_run.h"
#include "tests/support/qt_printers.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

using Strings = std::vector<std::string>;

using test::Result;

// Goes through the command's real entry point, so parsing, search, output and exit status are
// tested together.
Result RunDups(const Strings& args) {
    return test::RunCommand(RunDupsCommand, args);
}

struct Line {
    std::string bytes, crc, path;
};

// The printed groups, each a list of lines; fails the test on a line of another shape.
std::vector<std::vector<Line>> ParseGroups(const std::string& out) {
    // Starts with one open group for the first line to go into; each empty line then opens the
    // next.
    std::vector<std::vector<Line>> groups(1);
    std::istringstream in(out);
    // Size, checksum and a path that must be absolute. Only the first two blanks separate fields,
    // so a path such as "/t/C/photo copy" stays whole.
    static const std::regex shape("([0-9]+) ([0-9]+) (/.*)");
    for (std::string text; std::getline(in, text);) {
        if (text.empty()) {
            groups.emplace_back();
            continue;
        }
        std::smatch m;
        EXPECT_TRUE(std::regex_match(text, m, shape)) << text;
        // A full match has four parts, the line itself and three fields. A line of another shape
        // leaves none; it has already failed the test and is not stored.
        if (m.size() == 4) groups.back().push_back({m[1], m[2], m[3]});
    }
    // Drops the group still open at the end if nothing went into it. Empty output therefore gives
    // no groups at all instead of one empty group.
    if (groups.back().empty()) groups.pop_back();
    return groups;
}

// The groups as sets of paths, a path through a link taken to where it leads (the walk meets a
// linked folder either before or after the folder itself).
std::set<std::set<std::string>> PathSets(const std::vector<std::vector<Line>>& groups) {
    std::set<std::set<std::string>> sets;
    for (const auto& g : groups) {
        std::set<std::string> paths;
        // Resolves links, so the same file gives the same text whether the walk reached it as
        // again/b.txt or as sub/b.txt.
        for (const Line& l : g) paths.insert(std::filesystem::weakly_canonical(l.path).string());
        sets.insert(paths);
    }
    return sets;
}

TEST(DupsCommand, StartsFromThePageAttributesAndTakesItsOptions) {
    TDupsCommand c;
    std::string error;
    ASSERT_TRUE(ParseDupsArguments(
        {"--no-zero", "--save", "out/list", "--min-size=1K", "--name", "*.jpg", "/photos"}, c, error))
        << error;
    EXPECT_TRUE(c.HideZeroSize);
    EXPECT_EQ(c.SavePath, "out/list.cvqq");  // as the page's save dialog: a bare name gets the extension
    // The K suffix counts in units of 1024 bytes.
    EXPECT_EQ(c.Criteria.Size.Min, 1024);
    EXPECT_EQ(c.Criteria.Files.FileName(), "*.jpg");
    // The location is kept as a list in which each entry ends with a semicolon, even when there is
    // just one folder.
    EXPECT_EQ(c.Criteria.Files.Location(), "/photos;");
    EXPECT_EQ(c.Criteria.Attributes.Status(kAttrDirectory), fsUnset);
    EXPECT_EQ(c.Criteria.Attributes.Status(kAttrHidden), fsAnySet);

    TDupsCommand d;
    // Parsed into a new command, so nothing set by the first call remains. A name that already has
    // the extension is kept as it is, and --all changes the folder attribute from fsUnset to
    // fsIgnore.
    ASSERT_TRUE(ParseDupsArguments({"--save=a.list.cvqq", "--all"}, d, error));
    EXPECT_EQ(d.SavePath, "a.list.cvqq");
    EXPECT_EQ(d.Criteria.Attributes.Status(kAttrDirectory), fsIgnore);
}

TEST(DupsCommand, PrintsGroupsInListOrderAndThePageSummary) {
    // Nine regular files, of which seven have a twin. f.bin has the ten bytes of a.txt in number
    // but not in content, so size alone must not group it, and "unique" has no partner of its
    // size. The pipe must not be read like a file: opening one without a writer would block the
    // test.
    test::TempTree tree;
    tree.File("a.txt", "0123456789");
    tree.File("sub/b.txt", "0123456789");
    tree.File(".hidden/c.txt", "0123456789");
    tree.File("d.bin", "123456789");
    tree.File("e.bin", "123456789");
    tree.File("f.bin", "abcdefghij");
    tree.File("unique", "xyz");
    tree.File("empty1");
    tree.File("sub/empty2");
    tree.Symlink("again", "sub");  // walked once: the folder was met already
    tree.Fifo("pipe");

    Result r = RunDups({tree.Root()});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto groups = ParseGroups(r.out);
    // The printed paths are compared after links are resolved, so the expected ones have to start
    // from the resolved root as well.
    const std::string root = std::filesystem::weakly_canonical(tree.Root()).string() + "/";
    EXPECT_EQ(PathSets(groups),
              (std::set<std::set<std::string>>{{root + "a.txt", root + "sub/b.txt", root + ".hidden/c.txt"},
                                               {root + "d.bin", root + "e.bin"},
                                               {root + "empty1", root + "sub/empty2"}}))
        << r.out;
    std::size_t rows = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        rows += groups[g].size();
        for (const Line& l : groups[g]) {
            // Size and checksum are repeated on each line of a group, so every line has to agree
            // with the first.
            EXPECT_EQ(l.bytes, groups[g][0].bytes);
            EXPECT_EQ(l.crc, groups[g][0].crc);
        }
        if (g > 0) {
            // Groups are ordered by checksum as text, using the list's own comparison. Equal
            // neighbours are allowed, since different files can share a checksum.
            EXPECT_LE(CompareText(QString::fromStdString(groups[g - 1][0].crc),
                                  QString::fromStdString(groups[g][0].crc)),
                      0);
        }
    }
    EXPECT_EQ(groups[0][0].crc, "0");  // the empty files: "0" sorts first
    // The root, sub and .hidden: the link to sub is not walked again.
    EXPECT_TRUE(
        std::regex_match(r.err, std::regex("3 folder\\(s\\) searched and 7 file\\(s\\) found - "
                                           "[0-9]+\\.[0-9]{3} second\\(s\\)\nFound 7 Identical Files\n")))
        << r.err;

    // Only the group of empty files goes; the other two are the same as before.
    Result noZero = RunDups({"--no-zero", tree.Root()});
    EXPECT_EQ(PathSets(ParseGroups(noZero.out)),
              (std::set<std::set<std::string>>{{root + "a.txt", root + "sub/b.txt", root + ".hidden/c.txt"},
                                               {root + "d.bin", root + "e.bin"}}));
}

TEST(DupsCommand, NothingFoundIsStillSuccess) {
    test::TempTree tree;
    tree.File("a", "1");
    Result r = RunDups({tree.Root()});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.empty());
    // The line break in front makes sure that the summary starts a line of its own. A search
    // without duplicates still reports its count.
    EXPECT_NE(r.err.find("\nFound 0 Identical Files\n"), std::string::npos) << r.err;
}

TEST(DupsCommand, SavesTheListTheWindowReopens) {
    test::TempTree tree;
    tree.File("x/a.dat", "same bytes");
    tree.File("y/b.dat", "same bytes");
    // Also ten bytes long, so it has to be told apart from the other two by content.
    tree.File("c.dat", "other byte");
    // Given without an extension; the list is then loaded from "result.cvqq", the name the command
    // has to make of it.
    const std::string saved = tree.Path("result");

    Result r = RunDups({"--save", saved, tree.Root()});
    ASSERT_EQ(r.status, 0) << r.err;
    TResultRows rows;
    ASSERT_EQ(LoadResultList(rows, QString::fromStdString(saved + ".cvqq")), QString());
    const auto groups = ParseGroups(r.out);
    ASSERT_EQ(groups.size(), 1u);
    // The sizes must agree before the loop, which uses one index for both the saved rows and the
    // printed lines.
    ASSERT_EQ(rows.size(), groups[0].size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(CellCount(rows[i]), kDupCellCount);
        EXPECT_EQ(rows[i].FullPath().toStdString(), groups[0][i].path);
        EXPECT_EQ(CellText(rows[i], kDupCrc).toStdString(), groups[0][i].crc);
        EXPECT_EQ(CellText(rows[i], kDupBytes), "10");
        // Ten bytes show as 1KB and not 0KB, while the bytes cell keeps the exact number.
        EXPECT_EQ(CellText(rows[i], kDupSize), "1KB");
    }

    Result unwritable = RunDups({"--save", tree.Path("no/such/folder/list.cvqq"), tree.Root()});
    // A list that cannot be written gives status 1, different from the 2 for bad usage, and the
    // message names the file.
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find("list.cvqq"), std::string::npos) << unwritable.err;
}

TEST(DupsCommand, ParsesTheActionsAndRefusesWhatWouldPromiseAChange) {
    struct Case {
        const char* name;
        Strings args;
        const char* error;  // empty: accepted
        // The defaults are what an action without --keep must give, so a case names a rule or
        // folder only where it differs.
        TKeepRule rule = TKeepRule::First;
        std::string folder;
    };
    // The order of the options does not matter: --keep may come before its action. Two different
    // actions exclude each other, but repeating one is accepted. With first-in and not-in the
    // folder is the argument right after the rule, so "/data" after --reflink stays a search
    // location.
    const Case cases[] = {
        {.name = "an action alone keeps each group's first file", .args = {"--delete"}, .error = ""},
        {.name = "newest",
         .args = {"--hardlink", "--keep", "newest"},
         .error = "",
         .rule = TKeepRule::Newest},
        {.name = "a rule as --keep=",
         .args = {"--keep=longest", "--trash"},
         .error = "",
         .rule = TKeepRule::LongestPath},
        {.name = "first-in takes the next argument as its folder",
         .args = {"--keep", "first-in", "/data/a", "--reflink", "/data"},
         .error = "",
         .rule = TKeepRule::FirstIn,
         .folder = "/data/a/"},
        {.name = "the folder as the list spells paths",
         .args = {"--keep=not-in", "/data/./b/../c/", "--delete"},
         .error = "",
         .rule = TKeepRule::NotIn,
         .folder = "/data/c/"},
        {.name = "--dry-run with an action", .args = {"--dry-run", "--delete"}, .error = ""},
        {.name = "the same action twice", .args = {"--delete", "--delete"}, .error = ""},
        {.name = "two actions",
         .args = {"--delete", "--hardlink"},
         .error = "--hardlink cannot go with --delete"},
        {.name = "--keep without an action",
         .args = {"--keep", "oldest"},
         .error = "--keep wants one of --trash, --delete, --hardlink or --reflink"},
        {.name = "--dry-run without an action",
         .args = {"--dry-run"},
         .error = "--dry-run wants one of --trash, --delete, --hardlink or --reflink"},
        {.name = "an unknown rule",
         .args = {"--delete", "--keep", "biggest"},
         .error = "--keep wants newest, oldest, shortest, longest, first, first-in DIR or not-in DIR, not "
                  "'biggest'"},
        {.name = "first-in without its folder",
         .args = {"--delete", "--keep", "first-in"},
         .error = "option --keep first-in needs a value"},
        {.name = "first-in with an empty folder",
         .args = {"--delete", "--keep", "first-in", ""},
         .error = "--keep wants a folder after first-in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDupsCommand command;
        // New for each case, because an accepted one has to leave it empty.
        std::string error;
        const bool ok = ParseDupsArguments(c.args, command, error);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(ok, std::string(c.error).empty());
        // After a refusal the command may be half filled, so its fields are not looked at.
        if (!ok) continue;
        EXPECT_EQ(command.Keep.Rule, c.rule);
        EXPECT_EQ(command.Keep.Folder, c.folder);
    }
    TDupsCommand relative;
    std::string error;
    ASSERT_TRUE(ParseDupsArguments({"--delete", "--keep", "first-in", "photos"}, relative, error));
    // A relative folder is made absolute from the current one and gets a slash at its end,
    // although "photos" does not exist there.
    EXPECT_EQ(relative.Keep.Folder, std::filesystem::current_path().string() + "/photos/");
}

// Three copies in A, BB and C, and a pair in BB and C (no file of it in A): first-in A keeps A's copy
// and leaves the pair alone; the shortest paths are A's copy and BB's note.
struct ActionTree {
    ActionTree() {
        // Each photo has 15 bytes and each note 6; the byte counts in the tests below are sums of
        // these.
        tree.File("A/photo", "the photo bytes");
        tree.File("BB/photo", "the photo bytes");
        tree.File("C/photo copy", "the photo bytes");
        tree.File("BB/note", "a note");
        tree.File("C/note copy", "a note");
        // The command prints resolved paths, so expected records are built from the resolved root,
        // ready to have a relative name appended.
        root = std::filesystem::weakly_canonical(tree.Root()).string() + "/";
    }
    ino_t Inode(const std::string& rel) const {
        // lstat does not follow a symbolic link, so only a real hard link gives two names the same
        // number. A file that cannot be examined gives 0.
        struct stat st {};
        return lstat(tree.Path(rel).c_str(), &st) == 0 ? st.st_ino : 0;
    }
    bool Exists(const std::string& rel) const { return std::filesystem::exists(tree.Path(rel)); }
    test::TempTree tree;
    std::string root;
};

// The records of an action: the group's "keep" record first, then the files acted on in list order,
// which is the walk's: taken as a set.
using KeepAndActed = std::pair<std::string, std::set<std::string>>;
// Splits at the given terminator, so the same helper reads both normal output and that of -0. It
// is meant for output with a single acted-on group, since only the first record is kept apart.
KeepAndActed Records(const std::string& out, char terminator = '\n') {
    KeepAndActed records;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line, terminator);) {
        if (records.first.empty())
            records.first = line;
        else
            records.second.insert(line);
    }
    return records;
}

TEST(DupsCommand, SummaryTellsWhatTheGroupsGiveBack) {
    ActionTree t;
    const Result r = RunDups({"--summary", t.tree.Root()});
    EXPECT_EQ(r.status, 0) << r.err;
    // One file of each group stays: two photos of 15 bytes and one note of 6 can go, which makes 3
    // files and 36 bytes.
    EXPECT_EQ(r.out, "2 groups · 3 duplicate files · 36 bytes can be freed (36 bytes)\n");
    const Result nul = RunDups({"--summary", "-0", t.tree.Root()});
    // The NUL is added as a character because a string built from a literal would end in front of
    // it.
    EXPECT_EQ(nul.out, std::string("2 groups · 3 duplicate files · 36 bytes can be freed (36 bytes)") + '\0');
}

TEST(DupsCommand, HardLinksTheCopiesToTheFileKeptAndPrintsEachAction) {
    ActionTree t;
    const Result dry =
        RunDups({"--hardlink", "--keep", "first-in", t.tree.Path("A"), "--dry-run", t.tree.Root()});
    EXPECT_EQ(dry.status, 0) << dry.err;
    // One expectation for both runs: the dry run has to print exactly the records of the real one.
    // The pair of notes is missing from it because neither lies in A.
    const KeepAndActed records = {"keep " + t.root + "A/photo",
                                  {"hardlink " + t.root + "BB/photo", "hardlink " + t.root + "C/photo copy"}};
    EXPECT_EQ(Records(dry.out), records) << dry.out;
    // Still separate files, so the dry run only reported.
    EXPECT_NE(t.Inode("BB/photo"), t.Inode("A/photo"));
    // Two copies of 15 bytes each. The wording "would be" is what tells a dry run from a real one
    // here.
    EXPECT_NE(dry.err.find("2 files would be replaced by hard links · 30 bytes would be freed (30 bytes)\n"),
              std::string::npos)
        << dry.err;
    EXPECT_NE(dry.err.find("1 group(s) left alone: no file of theirs lies below " + t.tree.Path("A") + "/\n"),
              std::string::npos)
        << dry.err;

    const Result r = RunDups({"--hardlink", "--keep", "first-in", t.tree.Path("A"), t.tree.Root()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Records(r.out), records) << r.out;
    EXPECT_EQ(t.Inode("BB/photo"), t.Inode("A/photo"));
    EXPECT_EQ(t.Inode("C/photo copy"), t.Inode("A/photo"));
    // The group without a file in A was not linked, although its files are equal.
    EXPECT_NE(t.Inode("C/note copy"), t.Inode("BB/note"));
    EXPECT_NE(r.err.find("2 files replaced by hard links · 30 bytes freed (30 bytes)\n"), std::string::npos)
        << r.err;
    // Nothing left to give back in A's group; the pair is still there.
    EXPECT_EQ(RunDups({"--summary", t.tree.Root()}).out,
              "1 group · 1 duplicate file · 6 bytes can be freed (6 bytes)\n");
}

// With an action alone, pairs of one size are compared by the action itself: a pair that differs, or
// is one file under two names, is no group, here as in a listing; the files found and the groups left
// alone count only equal pairs; stderr keeps its order (the found line first).
TEST(DupsCommand, PairsComparedByTheActionCountOnlyWhenEqual) {
    ActionTree t;
    // Each new pair has a size of its own, 9, 7 or 11 bytes, so it is the only pair of that size
    // and does not mix with the photos or notes.
    t.tree.File("A/left", "left one!");
    t.tree.File("BB/right", "right one");  // the size of A/left, other bytes
    t.tree.File("BB/odd", "odd1234");
    t.tree.File("C/odd", "odd5678");  // left alone, and not equal
    t.tree.File("A/self", "hard linked");
    ASSERT_EQ(link(t.tree.Path("A/self").c_str(), t.tree.Path("BB/self").c_str()), 0);
    // Remembered before any run, to show at the end that the file was not replaced.
    const ino_t right = t.Inode("BB/right");
    const std::vector<std::vector<Line>> listed = ParseGroups(RunDups({t.tree.Root()}).out);
    ASSERT_EQ(listed.size(), 2u);  // the photo and the note
    // Three photos and two notes. The six files of the unequal and already linked pairs must not
    // be counted.
    const std::string found = " folder(s) searched and 5 file(s) found - ";
    // The dry run has to come first: it leaves the tree as it was, so the real run must report the
    // same groups and counts.
    for (const bool dry : {true, false}) {
        SCOPED_TRACE(dry);
        Strings args = {"--hardlink", "--keep", "first-in", t.tree.Path("A"), t.tree.Root()};
        if (dry) args.insert(args.begin(), "--dry-run");
        const Result r = RunDups(args);
        EXPECT_EQ(r.status, 0) << r.err;
        const KeepAndActed records = {
            "keep " + t.root + "A/photo",
            {"hardlink " + t.root + "BB/photo", "hardlink " + t.root + "C/photo copy"}};
        EXPECT_EQ(Records(r.out), records) << r.out;
        // The found text lies before the first line break, so it is on the first line. If it were
        // missing, find would give npos, which is never smaller, and the check would fail.
        EXPECT_LT(r.err.find(found), r.err.find('\n')) << r.err;
        EXPECT_NE(r.err.find("\nFound 5 Identical Files\n"), std::string::npos) << r.err;
        // Only the notes count as left alone. The "odd" pair has no file in A either, but its
        // contents differ, so it is no group.
        EXPECT_NE(r.err.find("dups: 1 group(s) left alone: "), std::string::npos) << r.err;
        // A pair that turns out to differ is dropped silently and is not reported as a file
        // skipped.
        EXPECT_EQ(r.err.find("skipped"), std::string::npos) << r.err;
        EXPECT_NE(
            r.err.find(dry ? "2 files would be replaced by hard links" : "2 files replaced by hard links"),
            std::string::npos)
            << r.err;
        EXPECT_EQ(t.Inode("BB/right"), right);
        EXPECT_EQ(t.Inode("BB/self"), t.Inode("A/self"));
    }
    std::ifstream in(t.tree.Path("BB/right"));
    // The contents are checked as well as the inode, since a file can be overwritten in place
    // without getting a new number.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "right one");
}

TEST(DupsCommand, DeletesWithNulRecordsAndNamesWhatItSkipped) {
    ActionTree t;
    // As root every folder is writable: the refusal is shown by a user without that right, for whom
    // the other folders are open.
    ASSERT_EQ(chmod(t.tree.Path("A").c_str(), 0777), 0);
    ASSERT_EQ(chmod(t.tree.Path("BB").c_str(), 0777), 0);
    // Removing a file needs write permission on its folder, not on the file. With 0555 both files
    // in C can still be found and read but not deleted.
    ASSERT_EQ(chmod(t.tree.Path("C").c_str(), 0555), 0);
    // The number returned tells which check failed: 1 the records, 2 the status, 3 the skipped
    // files, 4 the closing line; 0 means all held.
    const int code = test::RunUnprivileged([&] {
        const Result r = RunDups({"--delete", "--keep", "shortest", "-0", t.tree.Root()});
        // The group of notes is missing because its only copy to delete was refused, so not even
        // its "keep" record is printed.
        const KeepAndActed photo = {"keep " + t.root + "A/photo", {"delete " + t.root + "BB/photo"}};
        if (Records(r.out, '\0') != photo) return 1;
        // Refused files make the status 1 even though another file was deleted.
        if (r.status != 1) return 2;
        for (const char* skipped : {"C/photo copy", "C/note copy"})
            if (r.err.find("corvid-seek dups: skipped " + t.root + skipped + ": Permission denied\n") ==
                std::string::npos)
                return 3;
        // Only the photo in BB was deleted, so 15 bytes are counted; the two refused files add
        // nothing.
        if (r.err.find("1 file deleted, 2 skipped (2 refused by the system) · 15 bytes freed (15 bytes)\n") ==
            std::string::npos)
            return 4;
        return 0;
    });
    // Gives the owner write permission back, without which the files in C could not be removed by
    // an ordinary user.
    chmod(t.tree.Path("C").c_str(), 0755);
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(t.Exists("BB/photo"));
    // The two files kept by the rule and the two refused by the system are all still there.
    for (const char* kept : {"A/photo", "C/photo copy", "BB/note", "C/note copy"})
        EXPECT_TRUE(t.Exists(kept)) << kept;
}

}  // namespace
}  // namespace corvid
