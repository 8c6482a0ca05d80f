// `corvid-seek index` and `find --index` on a real tree: built, reported, answering as the walk does,
// kept up to date by the next run, rebuilt from a damaged file, and the disk walked where the index
// does not reach.

#include "cli/index_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/find_command.h"
#include "tests/cli/command_run.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

using Strings = std::vector<std::string>;

using test::Result;
using test::RunCommand;

// The index file lives in a tree of its own, so writing it never adds an entry to the tree being
// indexed and searched. That tree holds 8 entries: five files and the folders docs, docs/deep and
// .hidden.
class IndexCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tree.File("a.txt", "a");
        tree.File("docs/b.TXT", "b");
        tree.File("docs/deep/c.txt", "the phrase");
        tree.File(".hidden/d.txt", "d");
        tree.File("e.log", "e");
        file = store.Path("names.idx");
    }
    Result Index(Strings args) {
        args.insert(args.end(), {"--file", file});
        return RunCommand(RunIndexCommand, args);
    }
    // With indexed false this is a plain walk of the disk, which the tests take as the expected
    // answer for the same arguments.
    Result Find(Strings args, bool indexed) {
        if (indexed) args.insert(args.begin(), {"--index-file", file});
        return RunCommand(RunFindCommand, args);
    }
    test::TempTree tree;
    test::TempTree store;
    std::string file;
};

TEST_F(IndexCommandTest, BuildsThenAnswersAsTheWalk) {
    const Result built = Index({"--add", tree.Root()});
    ASSERT_EQ(built.status, 0) << built.err;
    // The message shows the root without its last character, while --status prints it whole. The
    // two escaped bytes are a middle dot in UTF-8.
    EXPECT_NE(
        built.err.find("Index of " + tree.Root().substr(0, tree.Root().size() - 1) + " \xC2\xB7 8 entries"),
        std::string::npos)
        << built.err;

    const Strings searches[] = {
        {"--name", "*.txt", tree.Root()},
        {"--all", tree.Root()},
        {"--name", "*.txt", "--contains", "phrase", tree.Root()},
        {"--name", "*.txt", "2>" + tree.Path("docs")},
        {"-0", "--min-size", "1", tree.Root()},
    };
    for (const Strings& args : searches) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const Result walked = Find(args, false);
        const Result indexed = Find(args, true);
        EXPECT_EQ(indexed.status, 0) << indexed.err;
        // Compared as whole text, so the index has to give the paths in the walk's order too.
        EXPECT_EQ(indexed.out, walked.out);
        // Without this check a silent fall back to the disk would pass, since its output is equal
        // as well.
        EXPECT_EQ(indexed.err.find("walking"), std::string::npos) << indexed.err;
        EXPECT_NE(indexed.err.find("file(s) found"), std::string::npos);
    }
}

TEST_F(IndexCommandTest, StatusTellsRootsEntriesAndFile) {
    ASSERT_EQ(Index({"--add", tree.Root()}).status, 0);
    const Result status = Index({"--status"});
    ASSERT_EQ(status.status, 0) << status.err;
    EXPECT_NE(status.out.find("8 entries"), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("root: " + tree.Root() + "\n"), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("file: " + file), std::string::npos) << status.out;

    std::filesystem::remove(file);
    const Result missing = Index({"--status"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("there is no index file"), std::string::npos) << missing.err;
}

TEST_F(IndexCommandTest, TheNextRunCatchesUpAndRootsComeAndGo) {
    ASSERT_EQ(Index({"--add", tree.Root()}).status, 0);
    // The disk changes while no command runs: two text files go with docs and new/f.txt appears.
    // The run with no option but --file has to pick up both changes.
    std::filesystem::remove_all(tree.Path("docs"));
    tree.File("new/f.txt", "f");
    ASSERT_EQ(Index({}).status, 0);
    EXPECT_EQ(Find({"--name", "*.txt", tree.Root()}, true).out,
              Find({"--name", "*.txt", tree.Root()}, false).out);

    // A folder inside a root is there already; a root's parent takes the root in.
    const Result inside = Index({"--add", tree.Path("new")});
    // Adding a folder that a root covers is not an error: the status stays 0 and only a message
    // tells it.
    EXPECT_EQ(inside.status, 0);
    EXPECT_NE(inside.err.find("is in the index already"), std::string::npos) << inside.err;
    ASSERT_EQ(Index({"--remove", tree.Root()}).status, 0);
    const Result gone = Find({"--name", "*.txt", tree.Root()}, true);
    EXPECT_NE(gone.err.find("the index does not hold " + tree.Root() + ": walking the disk"),
              std::string::npos)
        << gone.err;
    EXPECT_EQ(gone.out, Find({"--name", "*.txt", tree.Root()}, false).out);
    // The root was removed above, so removing it a second time fails.
    EXPECT_EQ(Index({"--remove", tree.Root()}).status, 1);
}

TEST_F(IndexCommandTest, ADamagedFileIsBuiltAgain) {
    ASSERT_EQ(Index({"--add", tree.Root()}).status, 0);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "not an index";
    const Result found = Find({"--name", "*.txt", tree.Root()}, true);
    EXPECT_NE(found.err.find("damaged"), std::string::npos) << found.err;
    EXPECT_NE(found.err.find("walking the disk"), std::string::npos) << found.err;
    EXPECT_EQ(found.out, Find({"--name", "*.txt", tree.Root()}, false).out);

    // The search above only reported the damage and left the file as it was, so this run still
    // finds it damaged and says that it builds it again.
    const Result rebuilt = Index({"--add", tree.Root()});
    EXPECT_EQ(rebuilt.status, 0);
    EXPECT_NE(rebuilt.err.find("building it again"), std::string::npos) << rebuilt.err;
    EXPECT_EQ(Find({"--name", "*.txt", tree.Root()}, true).err.find("walking"), std::string::npos);
}

// No index run follows the removal, so the index still lists a.txt. The search must drop that hit
// and still print the others.
TEST_F(IndexCommandTest, AHitGoneFromTheDiskIsNotPrinted) {
    ASSERT_EQ(Index({"--add", tree.Root()}).status, 0);
    std::filesystem::remove(tree.Path("a.txt"));
    const Result found = Find({"--name", "*.txt", tree.Root()}, true);
    EXPECT_EQ(found.out.find("a.txt"), std::string::npos);
    EXPECT_NE(found.out.find("c.txt"), std::string::npos);
}

// Wrong arguments end with status 2 and exactly one line on the error stream; a well-formed
// request that fails, such as adding a folder that does not exist, ends with status 1.
TEST_F(IndexCommandTest, BadUsage) {
    const struct {
        Strings Args;
        const char* Message;
    } cases[] = {
        {{"stray"}, "takes no arguments"},
        {{"--rescan", "0"}, "takes a number of seconds"},
        {{"--add"}, "--add"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        // Run without Index(), which would append --file and its path: --add has to be the last
        // argument here, with no value after it.
        const Result r = RunCommand(RunIndexCommand, c.Args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.Message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
    }
    const Result missingFolder = Index({"--add", tree.Path("nowhere")});
    EXPECT_EQ(missingFolder.status, 1);
    EXPECT_NE(missingFolder.err.find("is no folder"), std::string::npos);
}

// None of the folders in the variable's path exist beforehand, so the command has to create the
// whole chain.
TEST_F(IndexCommandTest, TheDefaultFileGoesIntoADataFolderMadeForIt) {
    const test::ScopedEnv data("XDG_DATA_HOME", store.Path("not/yet/there"));
    // Index() would name a file with --file; the command is called directly so that it picks the
    // default place.
    const Result built = RunCommand(RunIndexCommand, {"--add", tree.Root()});
    ASSERT_EQ(built.status, 0) << built.err;
    struct stat st {};
    ASSERT_EQ(::stat(store.Path("not/yet/there/Corvid+/names.idx").c_str(), &st), 0);
    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky.
    // The file must be readable and writable by its owner alone, and its folder open to the owner
    // alone.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(store.Path("not/yet/there/Corvid+").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // --index takes no path, so find has to arrive at the same default file by itself.
    EXPECT_EQ(RunCommand(RunFindCommand, {"--index", "--name", "*.txt", tree.Root()}).out,
              Find({"--name", "*.txt", tree.Root()}, false).out);
}

}  // namespace
}  // namespace corvid
