#pragma once
// Runs another program from a test and collects what it writes: the program itself, a shell that
// tries the completions, a validator. Always with an argument list, never through a shell's line.

#include <string>
#include <vector>

namespace corvid::test {

struct TProgramRun {
    int Status = -1;     // the exit status; -1 when it did not start or did not end by itself
    std::string Output;  // standard output and standard error together
};

struct TProgramRunOptions {
    const char* OutputFile = nullptr;  // standard output goes to this file instead (it must exist)
    std::string Folder;                // the folder to run in; empty: this one
};

// Runs `argv` (the program's full path first) with exactly `env` as its environment.
TProgramRun RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       const TProgramRunOptions& options = {});

// The program's full path, found on PATH; empty when it is not installed.
std::string FindProgram(const std::string& name);

}  // namespace corvid::test
