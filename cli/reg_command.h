#pragma once
// `corvid-seek reg [OPTIONS] [TEXT]`: the registry search of a Wine prefix without a window.

#include <ostream>
#include <string>
#include <vector>

#include "cli/output_sink.h"
#include "cli/reg_options.h"

namespace corvid {

// Runs the sub-command: records to `out`, the summary and errors to `err`. Returns the exit status
// (0 done, 1 failed, 2 bad usage).
int RunRegCommand(const std::vector<std::string>& args, TOutputSink& out, std::ostream& err);

}  // namespace corvid
