// The program's entry after the split: the commands run from the executable, the window from the
// module it loads. What the commands find is tested through their functions (tests/cli); here only
// what the split could break.

#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/registry/reg_fixture.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_tree.h"

namespace {

using corvid::test::TProgramRun;

// Runs the program with `args` and `env`; with `output`, its standard output goes to that file.
TProgramRun RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env,
                       const char* output = nullptr) {
    std::vector<std::string> argv{CORVID_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    return corvid::test::RunProgram(argv, env, {.OutputFile = output});
}

TEST(Program, RunsACommandWithoutLoadingTheWindow) {
    corvid::test::TempTree tree;
    tree.File("a/found.txt", "x");
    tree.File("a/other.md", "x");
    const TProgramRun run = RunProgram({"find", "--name", "*.txt", tree.Path("a")}, {});
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_NE(run.Output.find(tree.Path("a/found.txt") + "\n"), std::string::npos) << run.Output;
    EXPECT_EQ(run.Output.find("other.md"), std::string::npos) << run.Output;
}

TEST(Program, WithoutADisplaySaysSoInsteadOfOpeningTheWindow) {
    const TProgramRun run = RunProgram({}, {});
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Output.find("no display to open the window on"), std::string::npos) << run.Output;
}

std::string Joined(const std::vector<std::string>& args) {
    std::string line = "corvid-seek";
    for (const std::string& arg : args) line += " [" + arg + "]";
    return line;
}

// Output that cannot be written is a failure, told in one line: the results of every command and
// every help.
TEST(Program, AFailedWriteToStandardOutputIsToldInOneLine) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    corvid::test::TempTree tree;
    tree.File("a/one.txt", "same");
    tree.File("a/two.txt", "same");
    const std::string prefix = corvid::test::WritePrefix(tree);
    struct Case {
        std::vector<std::string> Args;
        const char* Speaker;
    };
    const Case cases[] = {
        {{"--help"}, "corvid-seek: "},
        {{"-h"}, "corvid-seek: "},
        {{"find", "--help"}, "corvid-seek find: "},
        {{"dups", "-h"}, "corvid-seek dups: "},
        {{"reg", "--help"}, "corvid-seek reg: "},
        {{"find", tree.Path("a")}, "corvid-seek find: "},
        {{"dups", tree.Path("a")}, "corvid-seek dups: "},
        {{"reg", "--prefix", prefix, "--hive", "HKLM", ""}, "corvid-seek reg: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.Args));
        const TProgramRun run = RunProgram(c.Args, {}, "/dev/full");
        EXPECT_EQ(run.Status, 1);
        const std::string told = std::string(c.Speaker) + "cannot write to standard output: ";
        const std::size_t at = run.Output.find(told);
        ASSERT_NE(at, std::string::npos) << run.Output;
        EXPECT_EQ(run.Output.find('\n', at), run.Output.size() - 1) << run.Output;
    }
}

// What a start without a command does with its arguments. Without a display, a start that reaches
// the window says "no display" (status 1); one refused before opens nothing and says why (status 2).
TEST(Program, AnUnknownOptionOpensNoWindow) {
    struct Case {
        std::vector<std::string> Args;
        int Status;
        const char* Says;
    };
    const Case cases[] = {
        {{"--bogus"}, 2, "corvid-seek: unknown option --bogus (see 'corvid-seek --help')\n"},
        {{"-x"}, 2, "corvid-seek: unknown option -x (see 'corvid-seek --help')\n"},
        {{"--help=me"}, 2, "corvid-seek: option --help takes no value (see 'corvid-seek --help')\n"},
        {{"/", "--bo\ngus"}, 2, "corvid-seek: unknown option --bo\\ngus (see 'corvid-seek --help')\n"},
        {{"fnd", "x"}, 2, "corvid-seek: unknown command 'fnd' (see 'corvid-seek --help')\n"},
        // A folder named like a command, or beginning with "-", still opens the window.
        {{"./find"}, 1, "no display to open the window on"},
        {{"--", "-folder"}, 1, "no display to open the window on"},
        {{"-"}, 1, "no display to open the window on"},
        // A first place that cannot even be looked at (its name too long) is no crash.
        {{std::string(5000, 'n'), "x"}, 1, "no display to open the window on"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.Args));
        const TProgramRun run = RunProgram(c.Args, {});
        EXPECT_EQ(run.Status, c.Status);
        if (c.Status == 2)
            EXPECT_EQ(run.Output, c.Says);
        else
            EXPECT_NE(run.Output.find(c.Says), std::string::npos) << run.Output;
    }
}

TEST(Program, HelpListsTheCommands) {
    const TProgramRun run = RunProgram({"--help"}, {});
    EXPECT_EQ(run.Status, 0);
    for (const char* line :
         {"\n  find     find files", "\n  index    build, update or keep fresh the index",
          "\n  dups     find identical files", "\n  reg      search the registry", "\n  -h, --help  "})
        EXPECT_NE(run.Output.find(line), std::string::npos) << line;
}

// Every symbol of the module resolves, and it has its entry.
TEST(Program, TheWindowModuleLoadsAndHasItsEntry) {
    // Never unloaded: the libraries it brings register clean-ups for the process's exit.
    void* module = dlopen(CORVID_WINDOW_MODULE, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(module, nullptr) << dlerror();
    EXPECT_NE(dlsym(module, "CorvidSeekWindowMain"), nullptr);
}

}  // namespace
