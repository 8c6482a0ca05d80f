// The commands on hostile trees and outputs: pseudo file systems, names that are not UTF-8 or hold a
// newline, paths past 4,096 bytes, locations that cannot be searched, a standard output that fails.

#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/dups_command.h"
#include "cli/find_command.h"
#include "cli/output_sink.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

using Strings = std::vector<std::string>;
using TRunCommand = int (*)(const Strings&, TOutputSink&, std::ostream&);

struct Result {
    int status;
    std::string out, err;
};

Result RunCommand(TRunCommand command, const Strings& args) {
    TStringSink out;
    std::ostringstream err;
    const int status = command(args, out, err);
    return {status, out.Text, err.str()};
}

// The records of -0 output, and the groups of dups -0 (a record, then an empty one after each group).
Strings NulRecords(const std::string& out) {
    Strings records;
    std::size_t from = 0;
    for (std::size_t end; (end = out.find('\0', from)) != std::string::npos; from = end + 1)
        records.push_back(out.substr(from, end - from));
    EXPECT_EQ(from, out.size()) << "output after the last NUL";
    return records;
}

// Each group as the set of its paths ("<bytes> <crc> " taken off).
std::set<std::set<std::string>> NulGroups(const std::string& out) {
    std::set<std::set<std::string>> groups;
    std::set<std::string> group;
    for (const std::string& record : NulRecords(out)) {
        if (record.empty()) {
            EXPECT_FALSE(group.empty()) << "an empty group";
            groups.insert(group);
            group.clear();
            continue;
        }
        const std::size_t second = record.find(' ', record.find(' ') + 1);
        group.insert(record.substr(second + 1));
    }
    EXPECT_TRUE(group.empty()) << "a group without its closing NUL";
    return groups;
}

// Runs `fn` in a child that is killed after `seconds`: a hang fails the test instead of stopping it.
int WithDeadline(unsigned seconds, const std::function<int()>& fn) {
    return test::RunInChild([&] {
        alarm(seconds);
        return fn();
    });
}

TEST(HostileInput, NamesThatAreNotUtf8OrHoldNewlinesAreGroupedByTheirBytes) {
    test::TempTree tree;
    const std::string odd[] = {
        "\xff\xfe.txt",  "\xfe\xff.txt",
        "ok.txt",        "two\nlines.txt",
        "\n0 0 /forged", std::string(251, 'L') + ".txt"};  // the longest name a folder takes
    for (const std::string& name : odd) tree.File("d/" + name, "equal bytes");
    tree.File("d/other", "other bytes");
    tree.File("d/other\n", "other bytes");

    const Result r = RunCommand(RunDupsCommand, {"-0", tree.Path("d")});
    EXPECT_EQ(r.status, 0) << r.err;
    std::set<std::string> same;
    for (const std::string& name : odd) same.insert(tree.Path("d/" + name));
    EXPECT_EQ(NulGroups(r.out),
              (std::set<std::set<std::string>>{same, {tree.Path("d/other"), tree.Path("d/other\n")}}));

    // find -0 gives the same bytes back.
    const Result found = RunCommand(RunFindCommand, {"-0", "--name", "*.txt", tree.Path("d")});
    const Strings records = NulRecords(found.out);
    EXPECT_EQ(std::set<std::string>(records.begin(), records.end()),
              (std::set<std::string>{tree.Path("d/\xff\xfe.txt"), tree.Path("d/\xfe\xff.txt"),
                                     tree.Path("d/ok.txt"), tree.Path("d/two\nlines.txt"),
                                     tree.Path("d/" + std::string(251, 'L') + ".txt")}));
}

// Folders deeper than the kernel takes in one path, and deeper than the walk keeps open: their files
// are found, read by the content test and grouped by the duplicate search like any other.
TEST(HostileInput, PathsLongerThan4096BytesAreSearchedAndGrouped) {
    test::TempTree tree;
    const std::string name(60, 'n');
    // 150 levels of 61 bytes: past 4,096 bytes at level 67, past the 128 levels kept open.
    const std::string deepest = tree.DeepFolders("deep", 150, name);
    ASSERT_GT(deepest.size(), 9000u);
    Strings holding;
    for (int level = 10; level <= 150; level += 10) {
        const std::string folder = deepest.substr(0, tree.Path("deep/").size() + level * (name.size() + 1));
        tree.FileAtAnyDepth(folder, "hit.txt", "a phrase here");
        tree.FileAtAnyDepth(folder, "miss.txt", "nothing here.");
        holding.push_back(folder + "hit.txt");
    }

    for (const char* readers : {"1", "3"}) {
        const Result found = RunCommand(
            RunFindCommand, {"-0", "--threads", readers, "--contains", "phrase", tree.Path("deep")});
        EXPECT_EQ(found.status, 0) << found.err;
        EXPECT_EQ(NulRecords(found.out), holding) << readers << " readers";
    }

    const Result dups = RunCommand(RunDupsCommand, {"-0", tree.Path("deep")});
    EXPECT_EQ(dups.status, 0) << dups.err;
    std::set<std::string> hits(holding.begin(), holding.end()), misses;
    for (const std::string& hit : holding) misses.insert(hit.substr(0, hit.size() - 7) + "miss.txt");
    EXPECT_EQ(NulGroups(dups.out), (std::set<std::set<std::string>>{hits, misses}));
}

// procfs links every process's root folder and working folder, and some of its files never end or
// are consumed by reading: a search there lists names, follows no link out and reads nothing.
TEST(HostileInput, PseudoFileSystemsAreListedButNeverReadOrLeft) {
    if (access("/proc/self/status", R_OK) != 0) GTEST_SKIP() << "no procfs";
    // "/proc/self/pagemap" reads as endless; without the mends this ran until the deadline.
    EXPECT_EQ(WithDeadline(60,
                           [] {
                               const Result r = RunCommand(RunDupsCommand, {"-0", "</proc/self"});
                               return r.status == 0 && r.out.empty() ? 0 : 1;
                           }),
              0);
    // The status file holds "Name:": never opened, it matches nothing.
    const Result contents = RunCommand(RunFindCommand, {"--all", "--contains", "Name:", "</proc/self"});
    EXPECT_EQ(contents.out, "");
    const Result walked = RunCommand(RunFindCommand, {"--all", "3>/proc/self"});
    std::istringstream lines(walked.out);
    int listed = 0;
    for (std::string line; std::getline(lines, line); ++listed) {
        ASSERT_EQ(line.rfind("/proc/self/", 0), 0u) << line;
        EXPECT_NE(line.rfind("/proc/self/root/", 0), 0u) << "left procfs: " << line;
        EXPECT_NE(line.rfind("/proc/self/cwd/", 0), 0u) << "left procfs: " << line;
    }
    EXPECT_GT(listed, 10);  // the names are still listed
}

// procfs shows every process's open files as links (fd/*, map_files/*) and its program (exe): dups
// on two processes must not read what they hold open through them. Both links lead to one file, so
// no group would show it: the file's opens tell.
TEST(HostileInput, DupsReadsNoProcessesFilesThroughProcfs) {
    if (access("/proc/self/status", R_OK) != 0) GTEST_SKIP() << "no procfs";
    test::TempTree tree;
    const std::string secret = tree.File("secret.txt", "what both processes hold open");
    const int fd = open(secret.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const auto hold = [] {
        pause();
        return 0;
    };
    const pid_t first = test::StartChild(hold), second = test::StartChild(hold);
    close(fd);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, secret.c_str(), IN_OPEN), 0);
    const int status = WithDeadline(60, [&] {
        return RunCommand(RunDupsCommand,
                          {"/proc/" + std::to_string(first), "/proc/" + std::to_string(second)})
            .status;
    });
    EXPECT_TRUE(test::KillChild(first));
    EXPECT_TRUE(test::KillChild(second));
    EXPECT_EQ(status, 0);
    alignas(inotify_event) char events[4096];
    EXPECT_LT(read(watch, events, sizeof events), 0) << "a process's open file was read through procfs";
    close(watch);
}

TEST(HostileInput, BadLocationsAreNamedAndTheOthersSearched) {
    test::TempTree tree;
    tree.File("good/a.txt", "same");
    tree.File("good/b.txt", "same");
    const std::string file = tree.File("plain.txt", "x");
    const std::string missing = tree.Path("missing");
    struct Case {
        std::string Location;
        std::string Why;
    };
    const Case bad[] = {{"", "an empty location"},
                        {"<", "an empty location"},
                        {missing, "no such folder"},
                        {"2>" + missing, "no such folder"},
                        {file, "not a folder"}};
    for (TRunCommand command : {RunFindCommand, RunDupsCommand}) {
        const char* name = command == RunFindCommand ? "find" : "dups";
        for (const Case& c : bad) {
            SCOPED_TRACE(std::string(name) + " '" + c.Location + "'");
            const Result r = RunCommand(command, {c.Location, tree.Path("good")});
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err.rfind(
                          "corvid-seek " + std::string(name) + ": '" + c.Location + "': " + c.Why + "\n", 0),
                      0u)
                << r.err;
            // Only the good location is searched and counted.
            EXPECT_NE(r.err.find("\n1 folder(s) searched and 2 file(s) found"), std::string::npos) << r.err;
            const Result alone = RunCommand(command, {c.Location});
            EXPECT_EQ(alone.status, 1);
            EXPECT_NE(alone.err.find("0 folder(s) searched and 0 file(s) found"), std::string::npos)
                << alone.err;
        }
    }
}

TEST(HostileInput, AFailedWriteToStandardOutputIsToldInOneLine) {
    test::TempTree tree;
    tree.File("a.txt", "same");
    tree.File("b.txt", "same");
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full < 0) GTEST_SKIP() << "no /dev/full";
    for (TRunCommand command : {RunFindCommand, RunDupsCommand}) {
        const char* name = command == RunFindCommand ? "find" : "dups";
        SCOPED_TRACE(name);
        TFdSink out(full);
        std::ostringstream err;
        const int status = FinishOutput(out, command({tree.Root()}, out, err), name, err);
        EXPECT_EQ(status, 1);
        const std::string text = err.str();
        const std::size_t told =
            text.find("corvid-seek " + std::string(name) + ": cannot write to standard output: ");
        ASSERT_NE(told, std::string::npos) << text;
        EXPECT_EQ(text.find('\n', told), text.size() - 1) << text;
    }
    close(full);
}

}  // namespace
}  // namespace corvid
