#pragma once
// `corvid-seek index`: builds, updates, reports and keeps fresh the kept index of names.

#include <ostream>
#include <string>
#include <vector>

#include "cli/output_sink.h"

namespace corvid {

// Runs the sub-command: --status to `out`, progress and errors to `err`. Returns the exit status (0 done,
// 1 failed, 2 bad usage).
int RunIndexCommand(const std::vector<std::string>& args, TOutputSink& out, std::ostream& err);

}  // namespace corvid
