#pragma once
// `corvid-seek find [OPTIONS] [LOCATION ...]`: the Find Files engine without a window.

#include <ostream>
#include <string>
#include <vector>

#include "cli/output_sink.h"
#include "cli/search_options.h"
#include "engine/search_criteria.h"

namespace corvid {

struct TFindCommand {
    TSearchCriteria Criteria;
    bool NulSeparated = false;
    bool Help = false;
    unsigned ReaderThreads = 0;  // 0: one per core
};

// Fills `command` from the arguments after "find". False with a one-line `error` on bad usage.
bool ParseFindArguments(const std::vector<std::string>& args, TFindCommand& command, std::string& error);

// Runs the sub-command: results to `out`, the summary and errors to `err`. Returns the exit status
// (0 done, 1 failed, 2 bad usage).
int RunFindCommand(const std::vector<std::string>& args, TOutputSink& out, std::ostream& err);

}  // namespace corvid
