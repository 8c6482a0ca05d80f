// The program's entry: a first argument that names a sub-command runs that engine headless;
// anything else opens the window (with a folder to search or a saved list to reopen).

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/dups_command.h"
#include "cli/find_command.h"
#include "cli/output_sink.h"
#include "cli/reg_command.h"
#include "window_module.h"

namespace {

const char* const kUsage = R"(Usage: corvid-seek [FOLDER | FILE.cvq | FILE.cvqq]
       corvid-seek COMMAND [OPTIONS] [ARGUMENTS]

Without a command, opens the window; a folder becomes the search location of both file pages, a
saved list is reopened (.cvq on the Find Files page, .cvqq on the Find Duplicate Files page).

Commands:
  find    find files by name, place, attributes, size, dates and contents
  dups    find identical files (equal size and contents) and print them in groups
  reg     search the registry of a Wine prefix by key name, value name or string data

Run 'corvid-seek COMMAND --help' for the options of a command.
)";

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "find") {
        corvid::TFdSink out(1);
        const int status = corvid::RunFindCommand({args.begin() + 1, args.end()}, out, std::cerr);
        return corvid::FinishOutput(out, status, "find", std::cerr);
    }
    if (!args.empty() && args[0] == "dups") {
        corvid::TFdSink out(1);
        const int status = corvid::RunDupsCommand({args.begin() + 1, args.end()}, out, std::cerr);
        return corvid::FinishOutput(out, status, "dups", std::cerr);
    }
    if (!args.empty() && args[0] == "reg") {
        corvid::TFdSink out(1);
        int status = corvid::RunRegCommand({args.begin() + 1, args.end()}, out, std::cerr);
        out.Flush();
        return out.Good() ? status : 1;
    }
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    // Several arguments open the window when the first names a place (a file manager passes the
    // folders selected); otherwise the first is a mistyped command.
    if (args.size() > 1 && !std::filesystem::exists(args[0])) {
        std::cerr << "corvid-seek: unknown command '" << args[0] << "' (see 'corvid-seek --help')\n";
        return 2;
    }
    return RunWindowModule(argc, argv);
}
