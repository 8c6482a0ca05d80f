#pragma once
// Runs `corvid-seek reg` in the test's own process on a prefix, and keeps what it printed.

#include <sstream>
#include <string>
#include <vector>

#include "cli/reg_command.h"

namespace corvid::test {

struct TRegRun {
    int status;
    std::string out, err;
};

inline TRegRun RunRegAt(const std::string& prefix, std::vector<std::string> args) {
    args.insert(args.begin(), {"--prefix", prefix});
    TStringSink out;
    std::ostringstream err;
    const int status = RunRegCommand(args, out, err);
    return {status, out.Text, err.str()};
}

}  // namespace corvid::test
