#pragma once
// The options of `corvid-seek find`: the shared search options, --threads and the output's.

#include <string>
#include <vector>

#include "cli/command_help.h"
#include "cli/search_options.h"

namespace corvid {

struct TFindCommand : TSearchArguments {
    bool NulSeparated = false;
    bool Help = false;
    unsigned ReaderThreads = 0;  // 0: one per core
    bool UseIndex = false;       // --index: answer from the kept index where it holds every location
    std::string IndexFile;       // --index-file; empty: the default in the data folder
};

const TOptionTable<TFindCommand>& FindOptionTable();

// The help of find, with every option of its table.
TCommandSyntax FindSyntax();

// Fills `command` from the arguments after "find". False with a one-line `error` on bad usage.
bool ParseFindArguments(const std::vector<std::string>& args, TFindCommand& command, std::string& error);

}  // namespace corvid
