#pragma once
// `corvid-seek find [OPTIONS] [LOCATION ...]`: the Find Files engine without a window.

#include <ostream>
#include <string>
#include <vector>

#include "cli/find_options.h"
#include "cli/output_sink.h"

namespace corvid {

// Runs the sub-command: results to `out`, the summary and errors to `err`. Returns the exit status
// (0 done, 1 failed, 2 bad usage).
int RunFindCommand(const std::vector<std::string>& args, TOutputSink& out, std::ostream& err);

}  // namespace corvid
