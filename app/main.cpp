// The program's entry: a first argument that names a sub-command runs that engine headless;
// anything else opens the window (with a folder to search or a saved list to reopen).

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/window_module.h"
#include "cli/output_sink.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    // Every command, and every help, ends the same way: a failed write to standard output is said.
    corvid::TFdSink out(1);
    if (const corvid::TCommand* command = args.empty() ? nullptr : corvid::FindCommand(args[0])) {
        const int status = command->Run({args.begin() + 1, args.end()}, out, std::cerr);
        return corvid::FinishOutput(out, status, command->Name, std::cerr);
    }
    corvid::TWindowArguments window;
    if (const std::optional<int> status = corvid::ReadWindowArguments(args, window, out, std::cerr))
        return corvid::FinishOutput(out, *status, "", std::cerr);

    std::vector<std::string> line = corvid::WindowCommandLine(argc > 0 ? argv[0] : "corvid-seek", window);
    std::vector<char*> windowArgv;
    windowArgv.reserve(line.size() + 1);
    for (std::string& argument : line) windowArgv.push_back(argument.data());
    windowArgv.push_back(nullptr);
    return RunWindowModule(static_cast<int>(line.size()), windowArgv.data());
}
