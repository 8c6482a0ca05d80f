#pragma once
// `corvid-seek dups [OPTIONS] [LOCATION ...]`: the duplicate search without a window.

#include <ostream>
#include <string>
#include <vector>

#include "cli/output_sink.h"
#include "cli/search_options.h"
#include "engine/search_criteria.h"

namespace corvid {

struct TDupsCommand {
    TDupsCommand();
    TSearchCriteria Criteria;   // attributes as the page starts: every file, no folders
    std::string SavePath;       // --save, with ".cvqq" added to a name without extension
    bool HideZeroSize = false;  // --no-zero
    bool NulSeparated = false;  // -0
    bool Help = false;
};

// Fills `command` from the arguments after "dups". False with a one-line `error` on bad usage.
bool ParseDupsArguments(const std::vector<std::string>& args, TDupsCommand& command, std::string& error);

// Runs the sub-command: the groups to `out` ("<Bytes> <Crc> <full path>" per row, a blank line
// between groups; with -0 a NUL after each row and another after each group), the summary and errors to
// `err`. Returns the exit status (0 done, 1 failed, 2 bad usage).
int RunDupsCommand(const std::vector<std::string>& args, TOutputSink& out, std::ostream& err);

}  // namespace corvid
