#pragma once
// `corvid-seek find [OPTIONS] [LOCATION ...]`: the Find Files engine without a window.

#include <ostream>
#include <string>
#include <vector>

#include "cli/output_sink.h"
#include "engine/search_criteria.h"

namespace corvid {

struct TFindCommand {
    TSearchCriteria Criteria;
    bool NulSeparated = false;
    bool Help = false;
};

// Fills `command` from the arguments after "find". False with a one-line `error` on bad usage.
bool ParseFindArguments(const std::vector<std::string>& args, TFindCommand& command, std::string& error);

// Parses a bound of --modified-after and the like: "YYYY-MM-DD" (a whole day), "HH:MM[:SS]" (a time
// of day) or both, separated by a space or "T". False when the text is none of these.
bool ParseDateBound(const std::string& text, double& value);

// Parses a byte count with an optional K, M or G suffix (powers of 1,024).
bool ParseByteCount(const std::string& text, long long& value);

extern const char* const kFindHelp;

// Runs the sub-command: results to `out`, the summary and errors to `err`. Returns the exit status
// (0 done, 1 failed, 2 bad usage).
int RunFindCommand(const std::vector<std::string>& args, TOutputSink& out, std::ostream& err);

}  // namespace corvid
