#pragma once
// The options of `corvid-seek index`: what to do with the kept index (build or update it, add or remove a
// root, tell its state, keep it fresh) and where it lives.

#include <string>
#include <vector>

#include "cli/command_help.h"
#include "cli/option_table.h"

namespace corvid {

struct TIndexCommand {
    std::vector<std::string> Add;     // --add, as given
    std::vector<std::string> Remove;  // --remove, as given
    bool Status = false;
    bool Watch = false;
    std::string File;             // --file; empty: the default in the data folder
    unsigned RescanSeconds = 60;  // --rescan
    bool Help = false;
};

const TOptionTable<TIndexCommand>& IndexOptionTable();

// The help of index, with every option of its table.
TCommandSyntax IndexSyntax();

// Fills `command` from the arguments after "index". False with a one-line `error` on bad usage.
bool ParseIndexArguments(const std::vector<std::string>& args, TIndexCommand& command, std::string& error);

}  // namespace corvid
