#pragma once
// The options of `corvid-seek reg`: where to search, what to look for, and the output's.

#include <string>
#include <vector>

#include "cli/command_help.h"
#include "cli/option_table.h"
#include "platform/registry/registry.h"
#include "registry/search_request.h"

namespace corvid {

struct TRegCommand {
    std::string Prefix;         // empty: $WINEPREFIX, else ~/.wine
    std::string WindowsFolder;  // --windows: a Windows installation's folder instead of a prefix
    std::string User;           // --user: its profile that is HKEY_CURRENT_USER
    std::string HiveFile;       // --hive-file: one hive file instead of a prefix
    THive Hive = THive::LocalMachine;
    bool AllHives = false;  // --hive all: the five hives in tab order
    bool HiveGiven = false;
    // The window always has both bounds of a period; here a missing one leaves that side open.
    TRegSearchRequest Request{.PeriodStart = -1e9, .PeriodEnd = 1e9};
    bool TextGiven = false;
    bool NulSeparated = false;
    bool Json = false;
    std::string ExportPath;  // --export: the keys found as a .reg file
    bool Help = false;
};

const TOptionTable<TRegCommand>& RegOptionTable();

// The help of reg, with every option of its table.
TCommandSyntax RegSyntax();

// Fills `command` from the arguments after "reg". False with a one-line `error` on bad usage.
bool ParseRegArguments(const std::vector<std::string>& args, TRegCommand& command, std::string& error);

}  // namespace corvid
