#pragma once
// `corvid-seek dups [OPTIONS] [LOCATION ...]`: the duplicate search without a window.

#include <ostream>
#include <string>
#include <vector>

#include "cli/dups_options.h"
#include "cli/output_sink.h"

namespace corvid {

// Runs the sub-command: the groups to `out` ("<Bytes> <Crc> <full path>" per row, a blank line
// between groups; with -0 a NUL after each row and another after each group), the summary and errors to
// `err`. Returns the exit status (0 done, 1 failed, 2 bad usage).
int RunDupsCommand(const std::vector<std::string>& args, TOutputSink& out, std::ostream& err);

}  // namespace corvid
