// The program's entry after the split: the commands run from the executable, the window from the
// module it loads. What the commands find is tested through their functions (tests/cli); here only
// what the split could break.

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_tree.h"

extern char** environ;

namespace {

struct TRun {
    int Status = -1;
    std::string Output;  // standard output and error together
};

// Runs the program with `args` and `env` (no shell), and collects what it writes.
TRun RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    TRun run;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    std::vector<char*> argv{const_cast<char*>(CORVID_PROGRAM)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, CORVID_PROGRAM, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned == 0) {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
            run.Output.append(buffer, static_cast<std::size_t>(n));
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.Status = WEXITSTATUS(status);
    }
    close(pipeFds[0]);
    return run;
}

TEST(Program, RunsACommandWithoutLoadingTheWindow) {
    corvid::test::TempTree tree;
    tree.File("a/found.txt", "x");
    tree.File("a/other.md", "x");
    const TRun run = RunProgram({"find", "--name", "*.txt", tree.Path("a")}, {});
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_NE(run.Output.find(tree.Path("a/found.txt") + "\n"), std::string::npos) << run.Output;
    EXPECT_EQ(run.Output.find("other.md"), std::string::npos) << run.Output;
}

TEST(Program, WithoutADisplaySaysSoInsteadOfOpeningTheWindow) {
    const TRun run = RunProgram({}, {});
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Output.find("no display to open the window on"), std::string::npos) << run.Output;
}

// Every symbol of the module resolves, and it has its entry.
TEST(Program, TheWindowModuleLoadsAndHasItsEntry) {
    // Never unloaded: the libraries it brings register clean-ups for the process's exit.
    void* module = dlopen(CORVID_WINDOW_MODULE, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(module, nullptr) << dlerror();
    EXPECT_NE(dlsym(module, "CorvidSeekWindowMain"), nullptr);
}

}  // namespace
