// The completions made from the option tables, tried in the shells themselves (each one installed
// here; tools/bootstrap.sh installs all three): the same command lines give the same candidates in
// bash, zsh and fish. tests/app/completion/ holds the scripts that drive each shell.

#include "app/shell_completions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

struct TShell {
    const char* Name;
    const char* Program;
    const char* Driver;  // in tests/app/completion/
    std::function<std::string(const TCommandLine&)> Completion;
    const char* FileName;     // as the shell looks for it
    bool DriverTakesFolder;   // the driver wants the completion's folder, not the file
    const char* Requirement;  // a file the driver needs besides the shell
};

const TShell kShells[] = {
    {.Name = "bash",
     .Program = "bash",
     .Driver = "bash_complete.sh",
     .Completion = BashCompletion,
     .FileName = "corvid-seek",
     .DriverTakesFolder = false,
     .Requirement = "/usr/share/bash-completion/bash_completion"},
    {.Name = "zsh",
     .Program = "zsh",
     .Driver = "zsh_complete.zsh",
     .Completion = ZshCompletion,
     .FileName = "_corvid-seek",
     .DriverTakesFolder = true,
     .Requirement = nullptr},
    {.Name = "fish",
     .Program = "fish",
     .Driver = "fish_complete.fish",
     .Completion = FishCompletion,
     .FileName = "corvid-seek.fish",
     .DriverTakesFolder = false,
     .Requirement = nullptr},
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// What `shell` offers for each of `lines`, with the cursor at the end, in a folder holding a folder
// "sub" and a file "list.cvqq": one text per line, the candidates sorted and separated by spaces
// (a folder without its trailing "/"). Empty when the shell is not here (the test is then skipped).
class CompletionTest : public testing::Test {
  protected:
    void SetUp() override {
        tree.Dir("work/sub");
        tree.File("work/list.cvqq", "LVF");
        tree.Dir("home");
    }

    // Whether `shell` cannot be tried here; then `missing` says so.
    static bool Missing(const TShell& shell, std::string& missing) {
        if (test::FindProgram(shell.Program).empty()) {
            missing += std::string(" ") + shell.Program + " (not installed)";
            return true;
        }
        if (shell.Requirement != nullptr && !std::ifstream(shell.Requirement)) {
            missing += std::string(" ") + shell.Name + " (" + shell.Requirement + " is missing)";
            return true;
        }
        return false;
    }

    std::vector<std::string> Offered(const TShell& shell, const std::vector<std::string>& lines) {
        const std::string folder = tree.Dir(std::string("completions/") + shell.Name);
        const std::string file = tree.File(std::string("completions/") + shell.Name + "/" + shell.FileName,
                                           shell.Completion(DescribeCommandLine()));
        // The shells never wait for input, but a fault in a completion must not hang the suite.
        std::vector<std::string> argv = {test::FindProgram("timeout"), "60",
                                         test::FindProgram(shell.Program)};
        if (std::string(shell.Name) == "zsh") argv.push_back("-f");
        argv.push_back(std::string(CORVID_COMPLETION_DRIVERS) + "/" + shell.Driver);
        argv.push_back(shell.DriverTakesFolder ? folder : file);
        argv.insert(argv.end(), lines.begin(), lines.end());
        const std::string home = tree.Path("home");
        const test::TProgramRun run =
            test::RunProgram(argv,
                             {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + home,
                              "XDG_CONFIG_HOME=" + home + "/config", "XDG_DATA_HOME=" + home + "/data",
                              "XDG_CACHE_HOME=" + home + "/cache", "LC_ALL=C.UTF-8", "TERM=dumb"},
                             {.Folder = tree.Path("work")});
        EXPECT_EQ(run.Status, 0) << run.Output;
        std::vector<std::string> offered = Lines(run.Output);
        EXPECT_EQ(offered.size(), lines.size()) << run.Output;
        offered.resize(lines.size());
        return offered;
    }

    test::TempTree tree;
};

TEST_F(CompletionTest, TheShellsOfferTheCommandsTheOptionsAndWhatAValueNames) {
    struct Case {
        const char* Line;
        const char* Offered;
    };
    const Case cases[] = {
        // The commands come first, with what the window opens: a folder or a saved list.
        {.Line = "corvid-seek fi", .Offered = "find"},
        {.Line = "corvid-seek ", .Offered = "dups find index list.cvqq reg sub"},
        {.Line = "corvid-seek --he", .Offered = "--help"},
        // A command's own options, an alias among them; no option of another command.
        {.Line = "corvid-seek find --na", .Offered = "--name"},
        {.Line = "corvid-seek find -0 --no-s", .Offered = "--no-subfolders"},
        {.Line = "corvid-seek reg --ca", .Offered = "--case --case-sensitive"},
        {.Line = "corvid-seek reg --no", .Offered = ""},
        {.Line = "corvid-seek dups --no-z", .Offered = "--no-zero"},
        {.Line = "corvid-seek find --no-z", .Offered = ""},
        // The locations are folders; a value is completed only where it names a file or a folder.
        {.Line = "corvid-seek find ", .Offered = "sub"},
        {.Line = "corvid-seek find --name ", .Offered = ""},
        {.Line = "corvid-seek reg --hive ", .Offered = ""},
        {.Line = "corvid-seek dups --save ", .Offered = "list.cvqq sub"},
        {.Line = "corvid-seek reg --prefix ", .Offered = "sub"},
        // After "--" nothing is an option.
        {.Line = "corvid-seek find -- --na", .Offered = ""},
    };
    std::vector<std::string> lines;
    for (const Case& c : cases) lines.push_back(c.Line);
    std::string missing;
    for (const TShell& shell : kShells) {
        SCOPED_TRACE(shell.Name);
        if (Missing(shell, missing)) continue;
        const std::vector<std::string> offered = Offered(shell, lines);
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(offered[i], cases[i].Offered) << "[" << cases[i].Line << "]";
    }
    // Said as a skip, so that a shell left out is seen (tools/bootstrap.sh installs all three).
    if (!missing.empty()) GTEST_SKIP() << "not tried:" << missing;
}

// Every option of every command is offered when its beginning is typed, in every shell: a name the
// scripts got wrong, or quoting that broke a line, shows here.
TEST_F(CompletionTest, EveryOptionOfEveryCommandIsOffered) {
    const TCommandLine line = DescribeCommandLine();
    std::vector<std::string> lines, wanted;
    for (const TCommandDescription& command : line.Commands)
        for (const TOptionInfo& option : command.Syntax.Options)
            if (!option.Long.empty()) {
                const std::string name = "--" + std::string(option.Long);
                lines.push_back("corvid-seek " + std::string(command.Name) + " " +
                                name.substr(0, name.size() - 1));
                wanted.push_back(name);
            }
    std::string missing;
    for (const TShell& shell : kShells) {
        SCOPED_TRACE(shell.Name);
        if (Missing(shell, missing)) continue;
        const std::vector<std::string> offered = Offered(shell, lines);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string words = " " + offered[i] + " ";
            EXPECT_NE(words.find(" " + wanted[i] + " "), std::string::npos)
                << "[" << lines[i] << "] offers [" << offered[i] << "]";
        }
    }
    // Said as a skip, so that a shell left out is seen (tools/bootstrap.sh installs all three).
    if (!missing.empty()) GTEST_SKIP() << "not tried:" << missing;
}

}  // namespace
}  // namespace corvid
