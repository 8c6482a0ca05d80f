#pragma once
// The options of `corvid-seek dups`: the shared search options and those of the result.

#include <string>
#include <vector>

#include "cli/command_help.h"
#include "cli/search_options.h"

namespace corvid {

struct TDupsCommand : TSearchArguments {
    TDupsCommand();             // attributes as the page starts: every file, no folders
    std::string SavePath;       // --save, with ".cvqq" added to a name without extension
    bool HideZeroSize = false;  // --no-zero
    bool NulSeparated = false;  // -0
    bool Json = false;          // --json
    bool Help = false;
};

const TOptionTable<TDupsCommand>& DupsOptionTable();

// The help of dups, with every option of its table.
TCommandSyntax DupsSyntax();

// Fills `command` from the arguments after "dups". False with a one-line `error` on bad usage.
bool ParseDupsArguments(const std::vector<std::string>& args, TDupsCommand& command, std::string& error);

}  // namespace corvid
