#pragma once
// The program's command line: its sub-commands in one table, and its own arguments, those of the
// window. The entry runs the command a first argument names; any other start is the window's.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_help.h"
#include "cli/output_sink.h"

namespace corvid {

struct TCommand {
    std::string_view Name;     // the first argument that runs it
    std::string_view Summary;  // its line in the program's help
    // Runs it with the arguments after its name; returns the exit status (0 done, 1 failed, 2 bad usage).
    int (*Run)(const std::vector<std::string>& args, TOutputSink& out, std::ostream& err);
    // What its --help says: the manual page and the shell completions are made from it too.
    TCommandSyntax (*Syntax)();
    // The name its table gives the arguments that are no options ("LOCATION", "TEXT").
    std::string_view (*Operand)();
};

// The command whose name `argument` is exactly ("./find" is a folder), or nullptr.
const TCommand* FindCommand(std::string_view argument);

// What the program's own --help says (a start without a command).
TCommandSyntax ProgramSyntax();

// The program's command line as data, for what describes all of it: the manual page and the shell
// completions.
struct TCommandDescription {
    std::string_view Name;  // empty for the program itself
    std::string_view Summary;
    TCommandSyntax Syntax;
    std::string_view Operand;
};
struct TCommandLine {
    TCommandDescription Program;
    std::vector<TCommandDescription> Commands;
};
TCommandLine DescribeCommandLine();

// What a start without a command hands to the window.
struct TWindowArguments {
    std::vector<std::string> Places;  // a folder or a saved list first, in the order given
    bool Help = false;
};

// Reads the arguments of a start without a command. Returns the exit status when they are answered
// here and nothing opens (--help on `out`; bad usage, such as an unknown option, in one line on
// `err`); nothing when the window is to open with `window`.
std::optional<int> ReadWindowArguments(const std::vector<std::string>& args, TWindowArguments& window,
                                       TOutputSink& out, std::ostream& err);

// The window's command line: the program, then the places, one beginning with "-" written as "./-..."
// so that neither the window nor its toolkit takes it for an option.
std::vector<std::string> WindowCommandLine(const std::string& program, const TWindowArguments& window);

}  // namespace corvid
