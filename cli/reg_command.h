#pragma once
// `corvid-seek reg [OPTIONS] [TEXT]`: the registry search of a Wine prefix without a window.

#include <ostream>
#include <string>
#include <vector>

#include "cli/output_sink.h"
#include "platform/registry/registry.h"
#include "registry/search_request.h"

namespace corvid {

struct TRegCommand {
    std::string Prefix;  // empty: $WINEPREFIX, else ~/.wine
    THive Hive = THive::LocalMachine;
    bool HiveGiven = false;
    TRegSearchRequest Request;
    bool NulSeparated = false;
    bool Help = false;
};

// Fills `command` from the arguments after "reg". False with a one-line `error` on bad usage.
bool ParseRegArguments(const std::vector<std::string>& args, TRegCommand& command, std::string& error);

// Runs the sub-command: records to `out`, the summary and errors to `err`. Returns the exit status
// (0 done, 1 failed, 2 bad usage).
int RunRegCommand(const std::vector<std::string>& args, TOutputSink& out, std::ostream& err);

}  // namespace corvid
