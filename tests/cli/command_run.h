#pragma once
// Runs a sub-command in the test's process and keeps what it printed, for the command tests.

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/output_sink.h"

namespace corvid::test {

struct Result {
    int status;
    std::string out, err;
};

using TCommandEntry = int (*)(const std::vector<std::string>& args, TOutputSink& out, std::ostream& err);

inline Result RunCommand(TCommandEntry command, const std::vector<std::string>& args) {
    TStringSink out;
    std::ostringstream err;
    const int status = command(args, out, err);
    return {status, out.Text, err.str()};
}

}  // namespace corvid::test
