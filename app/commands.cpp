/*
 * Maps the first word of the command line to a sub-command and settles what a start without one
 * does. A single constant table drives both the lookup and every listing, so a row added there
 * reaches dispatch, the help and the description used for the manual page and completions. The
 * window's own arguments go through a separate option table, which both parses them and supplies
 * their help. They are parsed first, then turned into the argument list the window receives.
 */
#include "app/commands.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "cli/command_help.h"
#include "cli/dups_command.h"
#include "cli/find_command.h"
#include "cli/index_command.h"
#include "cli/index_options.h"
#include "cli/option_table.h"
#include "cli/reg_command.h"

namespace corvid {
namespace {

// Row order is the order of the help's list and of DescribeCommandLine. The Operand lambdas
// capture nothing, so they convert to plain function pointers and ask for an option table only
// when called, which lets the array stay constexpr.
constexpr TCommand kCommands[] = {
    {.Name = "find",
     .Summary = "find files by name, place, attributes, size, dates and contents",
     .Run = RunFindCommand,
     .Syntax = FindSyntax,
     .Operand = [] { return FindOptionTable().Operands().Name; }},
    {.Name = "index",
     .Summary = "build, update or keep fresh the index of names that find --index answers from",
     .Run = RunIndexCommand,
     .Syntax = IndexSyntax,
     .Operand = [] { return IndexOptionTable().Operands().Name; }},
    {.Name = "dups",
     .Summary = "find identical files (equal size and contents) and print them in groups",
     .Run = RunDupsCommand,
     .Syntax = DupsSyntax,
     .Operand = [] { return DupsOptionTable().Operands().Name; }},
    {.Name = "reg",
     .Summary = "search the registry of a Wine prefix by key name, value name or string data",
     .Run = RunRegCommand,
     .Syntax = RegSyntax,
     .Operand = [] { return RegOptionTable().Operands().Name; }},
};

const TOptionTable<TWindowArguments>& WindowOptionTable() {
    // Built on the first call and kept until exit, so the returned reference stays valid for every
    // caller.
    static const TOptionTable<TWindowArguments> table(
        {HelpOption<TWindowArguments>()},
        {.Name = "FOLDER", .Apply = [](TWindowArguments& window, const std::string& place, std::string&) {
             window.Places.push_back(place);
             return true;
         }});
    return table;
}

// The commands, one line each, their summaries in one column.
std::string CommandList() {
    std::size_t width = 0;
    for (const TCommand& command : kCommands) width = std::max(width, command.Name.size());
    std::string list;
    for (const TCommand& command : kCommands) {
        std::string line = "  " + std::string(command.Name);
        // Pads to the longest name plus a two-space indent and a four-space gap. With "index" as
        // the longest, width is 5 and each summary starts after 11 characters: "  reg" gains six
        // spaces, "  index" four.
        line.resize(2 + width + 4, ' ');
        list += line + std::string(command.Summary) + "\n";
    }
    return list;
}

}  // namespace

TCommandSyntax ProgramSyntax() {
    // The list of commands outlives the syntax that points into it.
    static const std::string commands = CommandList();
    return {
        .Usage = {"[FOLDER | FILE.cvq | FILE.cvqq]", "COMMAND [OPTIONS] [ARGUMENTS]"},
        .About =
            R"(Without a command, opens the window; a folder becomes the search location of both file pages, a
saved list is reopened (.cvq on the Find Files page, .cvqq on the Find Duplicate Files page). A folder
whose name begins with "-" is given as ./-name, or after "--".
)",
        .Sections = {{.Heading = "Commands:", .Text = commands},
                     {.Heading = "Options:", .Group = TOptionGroup::Output}},
        .Epilogue = "Run 'corvid-seek COMMAND --help' for the options of a command.\n",
        .Options = WindowOptionTable().Options(),
    };
}

TCommandLine DescribeCommandLine() {
    TCommandLine line{.Program = {.Syntax = ProgramSyntax(), .Operand = WindowOptionTable().Operands().Name}};
    for (const TCommand& command : kCommands)
        line.Commands.push_back({.Name = command.Name,
                                 .Summary = command.Summary,
                                 .Syntax = command.Syntax(),
                                 .Operand = command.Operand()});
    return line;
}

// The match is case-sensitive and takes no abbreviations. The pointer refers into the constant
// table, so the caller must not free it and it never dangles.
const TCommand* FindCommand(std::string_view argument) {
    for (const TCommand& command : kCommands)
        if (command.Name == argument) return &command;
    return nullptr;
}

std::optional<int> ReadWindowArguments(const std::vector<std::string>& args, TWindowArguments& window,
                                       TOutputSink& out, std::ostream& err) {
    std::string error;
    if (!WindowOptionTable().Parse(args, window, error)) return ReportUsageError(err, "", error);
    if (window.Help) {
        out.Write(HelpText(ProgramSyntax()));
        return 0;
    }
    // Several arguments open the window when the first names a place (a file manager passes the
    // folders selected); otherwise the first is a mistyped command. A place that cannot be looked at
    // is still a place: the window says it is not available.
    std::error_code unreadable;
    // The size test comes first, so an empty list is never indexed and a lone missing place still
    // opens the window. With "fnid notes", "fnid" does not exist and is reported. The error_code
    // overload does not throw; for a path that is simply absent it leaves the code clear, which
    // separates absence from a failed look.
    if (window.Places.size() > 1 && !std::filesystem::exists(window.Places[0], unreadable) && !unreadable)
        return ReportUsageError(err, "", "unknown command '" + window.Places[0] + "'");
    return std::nullopt;
}

std::vector<std::string> WindowCommandLine(const std::string& program, const TWindowArguments& window) {
    std::vector<std::string> line{program};
    // A place such as "-old", accepted after "--", becomes "./-old", the same folder; the "--"
    // itself is not passed on. Absolute paths begin with "/" and stay unchanged.
    for (const std::string& place : window.Places)
        line.push_back(place.starts_with('-') ? "./" + place : place);
    return line;
}

}  // namespace corvid
