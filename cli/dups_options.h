#pragma once
// The options of `corvid-seek dups`: the shared search options and those of the result.

#include <optional>
#include <string>
#include <vector>

#include "cli/command_help.h"
#include "cli/search_options.h"
#include "duplicates/dup_actions.h"
#include "duplicates/dup_selection.h"

namespace corvid {

struct TDupsCommand : TSearchArguments {
    TDupsCommand();             // attributes as the page starts: every file, no folders
    std::string SavePath;       // --save, with ".cvqq" added to a name without extension
    bool HideZeroSize = false;  // --no-zero
    bool NulSeparated = false;  // -0
    bool Json = false;          // --json
    bool Summary = false;       // --summary: one line of what the groups hold instead of the list
    // --trash, --delete, --hardlink, --reflink: what is done to the copies; nothing without one.
    std::optional<TDupAction> Action;
    TKeepChoice Keep;  // --keep (default: each group's first file)
    bool KeepGiven = false;
    bool DryRun = false;  // --dry-run
    bool Help = false;
};

const TOptionTable<TDupsCommand>& DupsOptionTable();

// The help of dups, with every option of its table.
TCommandSyntax DupsSyntax();

// Fills `command` from the arguments after "dups". False with a one-line `error` on bad usage (also
// --keep or --dry-run without an action, or two actions).
bool ParseDupsArguments(const std::vector<std::string>& args, TDupsCommand& command, std::string& error);

}  // namespace corvid
