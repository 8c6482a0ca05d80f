// The program's entry: a first argument that names a sub-command runs that engine headless.

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "cli/find_command.h"
#include "cli/output_sink.h"

namespace {

const char* const kUsage = R"(Usage: corvid-seek COMMAND [OPTIONS] [ARGUMENTS]

Commands:
  find    find files by name, place, attributes, size, dates and contents

Run 'corvid-seek COMMAND --help' for the options of a command.
)";

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "find") {
        corvid::TFdSink out(1);
        int status = corvid::RunFindCommand({args.begin() + 1, args.end()}, out, std::cerr);
        out.Flush();
        return out.Good() ? status : 1;
    }
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    // The desktop window is not part of this build yet: only the headless commands are.
    std::cerr << "corvid-seek: "
              << (args.empty() ? std::string("no command given") : "unknown command '" + args[0] + "'")
              << " (see 'corvid-seek --help')\n";
    return 2;
}
