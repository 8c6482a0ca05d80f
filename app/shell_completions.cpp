#include "app/shell_completions.h"

#include <string_view>
#include <vector>

namespace corvid {
namespace {

// How each shell completes a value or an argument of one kind.
struct TCompletion {
    std::string_view Bash;          // the command that completes the word ("": nothing does)
    std::string_view Zsh;           // what zsh's _arguments completes the value with
    std::string_view FishValue;     // the flags of an option's `complete` line
    std::string_view FishArgument;  // the flags of the line for the other arguments ("": files)
};
constexpr TCompletion kNothing = {.Bash = "", .Zsh = " ", .FishValue = " -x", .FishArgument = " -f"};
constexpr TCompletion kFiles = {
    .Bash = "_filedir", .Zsh = "_files", .FishValue = " -r -F", .FishArgument = ""};
constexpr TCompletion kFolders = {.Bash = "_filedir -d",
                                  .Zsh = "_files -/",
                                  .FishValue = " -x -a '(__fish_complete_directories)'",
                                  .FishArgument = " -f -a '(__fish_complete_directories)'"};

// What a value or an argument is completed as, by the name help gives it.
const TCompletion& CompletionOf(std::string_view name) {
    static constexpr struct {
        std::string_view Name;
        const TCompletion& Kind;
    } kKinds[] = {
        {"FILE", kFiles},
        {"DIR", kFolders},
        {"LOCATION", kFolders},
        // The window's argument: a folder, or a saved list to reopen.
        {"FOLDER", kFiles},
    };
    for (const auto& kind : kKinds)
        if (kind.Name == name) return kind.Kind;
    return kNothing;
}

// `text` with a backslash before each of `specials`.
std::string Backslashed(std::string_view text, std::string_view specials) {
    std::string out;
    for (const char c : text) {
        if (specials.find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

// An option's help shortened for a completion menu: up to its first aside or second clause.
std::string_view Summary(std::string_view help) {
    return help.substr(0, std::min(help.find(" ("), help.find("; ")));
}

// The words that name an option: "-0", "--case", "--case-sensitive".
std::vector<std::string> OptionWords(const TOptionInfo& option) {
    std::vector<std::string> words;
    if (option.Short != 0) words.push_back(std::string("-") + option.Short);
    if (!option.Long.empty()) words.push_back("--" + std::string(option.Long));
    for (const std::string_view alias : option.Aliases) words.push_back("--" + std::string(alias));
    return words;
}

std::string Joined(const std::vector<std::string>& words, std::string_view separator) {
    std::string out;
    for (const std::string& word : words) {
        if (!out.empty()) out += separator;
        out += word;
    }
    return out;
}

// `text` in single quotes for bash and zsh.
std::string ShellQuoted(std::string_view text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::vector<std::string> CommandNames(const TCommandLine& line) {
    std::vector<std::string> names;
    for (const TCommandDescription& command : line.Commands) names.emplace_back(command.Name);
    return names;
}

// ---- bash

// The options whose value is the word at the cursor, grouped by how it is completed.
std::string BashValueCases(const TCommandSyntax& syntax) {
    std::string cases;
    for (const TCompletion* kind : {&kNothing, &kFiles, &kFolders}) {
        std::vector<std::string> words;
        for (const TOptionInfo& option : syntax.Options)
            if (!option.Value.empty() && &CompletionOf(option.Value) == kind)
                for (const std::string& word : OptionWords(option)) words.push_back(word);
        if (words.empty()) continue;
        cases += "                    " + Joined(words, " | ") + ") ";
        if (!kind->Bash.empty()) cases += std::string(kind->Bash) + "; ";
        cases += "return ;;\n";
    }
    return cases;
}

// The branch of one command (or, with `first`, of the program itself): the value of the option
// before the cursor, the options, the other arguments.
std::string BashBranch(const TCommandDescription& command, const std::string& first) {
    std::vector<std::string> options;
    for (const TOptionInfo& option : command.Syntax.Options)
        for (const std::string& word : OptionWords(option)) options.push_back(word);
    std::string branch = "            if [[ ! $operands ]]; then\n";
    if (const std::string cases = BashValueCases(command.Syntax); !cases.empty())
        branch += "                case $prev in\n" + cases + "                esac\n";
    branch += "                $split && return\n";
    branch += "                if [[ $cur == -* ]]; then\n";
    branch += "                    COMPREPLY=($(compgen -W " + ShellQuoted(Joined(options, " ")) +
              " -- \"$cur\"))\n";
    branch += "                    return\n                fi\n            fi\n";
    branch += first;
    if (const std::string_view operands = CompletionOf(command.Operand).Bash; !operands.empty())
        branch += "            " + std::string(operands) + "\n";
    return branch;
}

// ---- zsh

// `text` for the inside of an _arguments description.
std::string ZshDescription(std::string_view text) {
    return Backslashed(text, "\\[]");
}

// `text` for a message or a name before a colon.
std::string ZshMessage(std::string_view text) {
    return Backslashed(text, "\\:");
}

std::string ZshAction(std::string_view name) {
    return std::string(CompletionOf(name).Zsh);
}

// The _arguments words of a command's options and other arguments, one per line. Every
// option may be given again (a later one wins or adds); --help stands alone.
std::vector<std::string> ZshArgumentWords(const TCommandDescription& command) {
    std::vector<std::string> words;
    for (const TOptionInfo& option : command.Syntax.Options) {
        for (const std::string& word : OptionWords(option)) {
            std::string argument = option.Final ? "(- *)" : "*";
            argument += word;
            if (!option.Value.empty()) argument += word.starts_with("--") ? "=" : "+";
            argument += "[" + ZshDescription(Summary(option.Help)) + "]";
            if (!option.Value.empty())
                argument += ":" + ZshMessage(option.Value) + ":" + ZshAction(option.Value);
            words.push_back(ShellQuoted(argument));
        }
    }
    return words;
}

// ---- fish

std::string FishQuoted(std::string_view text) {
    return "'" + Backslashed(text, "\\'") + "'";
}

std::string FishOption(const std::string& condition, const TOptionInfo& option) {
    std::string line = "complete -c corvid-seek -n " + condition;
    if (option.Short != 0) line += " -s " + std::string(1, option.Short);
    if (!option.Long.empty()) line += " -l " + std::string(option.Long);
    for (const std::string_view alias : option.Aliases) line += " -l " + std::string(alias);
    if (!option.Value.empty()) line += CompletionOf(option.Value).FishValue;
    return line + " -d " + FishQuoted(Summary(option.Help)) + "\n";
}

}  // namespace

std::string BashCompletion(const TCommandLine& line) {
    std::string script =
        R"(# bash completion for corvid-seek, made by the build from the program's option tables.

_corvid_seek()
{
    local cur prev words cword split
    _init_completion -s || return

    # The command is the first argument; after "--" every argument is an operand.
    local command= operands= i
    ((cword > 1)) && command=${words[1]}
    for ((i = 1; i < cword; i++)); do
        [[ ${words[i]} == -- ]] && operands=1
    done

    case $command in
)";
    for (const TCommandDescription& command : line.Commands)
        script +=
            "        " + std::string(command.Name) + ")\n" + BashBranch(command, "") + "            ;;\n";
    // Without a command: the window's options and arguments, the commands at the first place.
    script +=
        "        *)\n" +
        BashBranch(line.Program, "            ((cword == 1)) && COMPREPLY=($(compgen -W " +
                                     ShellQuoted(Joined(CommandNames(line), " ")) + " -- \"$cur\"))\n") +
        "            ;;\n";
    script += R"(    esac
} &&
    complete -F _corvid_seek corvid-seek
)";
    return script;
}

std::string ZshCompletion(const TCommandLine& line) {
    std::string script = R"(#compdef corvid-seek
# zsh completion for corvid-seek, made by the build from the program's option tables.

_corvid-seek() {
    local curcontext=$curcontext state state_descr line ret=1
    typeset -A opt_args

    _arguments -C -S \
)";
    for (const std::string& argument : ZshArgumentWords(line.Program))
        script += "        " + argument + " \\\n";
    script += R"(        '1: :->command' \
        '*:: :->argument' && ret=0

    case $state in
        command)
            local -a commands=(
)";
    for (const TCommandDescription& command : line.Commands)
        script += "                " +
                  ShellQuoted(ZshMessage(command.Name) + ":" + std::string(command.Summary)) + "\n";
    script += R"(            )
            _describe -t commands command commands && ret=0
)";
    script += "            _wanted files expl " + ShellQuoted(ZshMessage(line.Program.Operand)) + " " +
              ZshAction(line.Program.Operand) + " && ret=0\n";
    script += R"(            ;;
        argument)
            curcontext=${curcontext%:*:*}:corvid-seek-$line[1]:
            case $line[1] in
)";
    for (const TCommandDescription& command : line.Commands) {
        script +=
            "                " + std::string(command.Name) + ")\n                    _arguments -S \\\n";
        for (const std::string& argument : ZshArgumentWords(command))
            script += "                        " + argument + " \\\n";
        script += "                        " +
                  ShellQuoted("*:" + ZshMessage(command.Operand) + ":" + ZshAction(command.Operand)) +
                  " && ret=0\n                    ;;\n";
    }
    script += "                *)\n                    _wanted files expl " +
              ShellQuoted(ZshMessage(line.Program.Operand)) + " " + ZshAction(line.Program.Operand) +
              " && ret=0\n                    ;;\n";
    script += R"(            esac
            ;;
    esac
    return ret
}

_corvid-seek "$@"
)";
    return script;
}

std::string FishCompletion(const TCommandLine& line) {
    std::string script =
        R"(# fish completion for corvid-seek, made by the build from the program's option tables.

# True when the command named first is the one given.
function __corvid_seek_using
    set -l words (commandline -opc)
    test (count $words) -ge 2; and test "$words[2]" = "$argv[1]"
end

# True when no command is named: the window's arguments.
function __corvid_seek_no_command
    set -l words (commandline -opc)
)";
    script += "    not contains -- \"$words[2]\" " + Joined(CommandNames(line), " ") + "\nend\n\n";
    for (const TCommandDescription& command : line.Commands)
        script += "complete -c corvid-seek -n 'test (count (commandline -opc)) -eq 1' -a " +
                  FishQuoted(command.Name) + " -d " + FishQuoted(command.Summary) + "\n";
    for (const TOptionInfo& option : line.Program.Syntax.Options)
        script += FishOption("__corvid_seek_no_command", option);
    for (const TCommandDescription& command : line.Commands) {
        const std::string condition = FishQuoted("__corvid_seek_using " + std::string(command.Name));
        script += "\n";
        for (const TOptionInfo& option : command.Syntax.Options) script += FishOption(condition, option);
        // Files are fish's own default; anything else turns them off.
        if (const std::string_view flags = CompletionOf(command.Operand).FishArgument; !flags.empty())
            script += "complete -c corvid-seek -n " + condition + std::string(flags) + "\n";
    }
    return script;
}

}  // namespace corvid
