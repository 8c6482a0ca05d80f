#include "app/shell_completions.h"

#include <string_view>
#include <vector>

namespace corvid {
namespace {

enum class TCompletion { Nothing, Files, Folders };

// What a value or an argument is completed as, by the name help gives it.
TCompletion CompletionOf(std::string_view name) {
    static constexpr struct {
        std::string_view Name;
        TCompletion Kind;
    } kKinds[] = {
        {"FILE", TCompletion::Files},
        {"DIR", TCompletion::Folders},
        {"LOCATION", TCompletion::Folders},
        // The window's argument: a folder, or a saved list to reopen.
        {"FOLDER", TCompletion::Files},
    };
    for (const auto& kind : kKinds)
        if (kind.Name == name) return kind.Kind;
    return TCompletion::Nothing;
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

std::string BashValueCases(const TCommandSyntax& syntax) {
    std::vector<std::string> nothing, files, folders;
    for (const TOptionInfo& option : syntax.Options) {
        if (option.Value.empty()) continue;
        const TCompletion kind = CompletionOf(option.Value);
        std::vector<std::string>& list = kind == TCompletion::Files     ? files
                                         : kind == TCompletion::Folders ? folders
                                                                        : nothing;
        for (const std::string& word : OptionWords(option)) list.push_back(word);
    }
    std::string cases;
    if (!nothing.empty()) cases += "                    " + Joined(nothing, " | ") + ") return ;;\n";
    if (!files.empty()) cases += "                    " + Joined(files, " | ") + ") _filedir; return ;;\n";
    if (!folders.empty())
        cases += "                    " + Joined(folders, " | ") + ") _filedir -d; return ;;\n";
    return cases;
}

std::string BashOperands(TCompletion kind) {
    switch (kind) {
        case TCompletion::Files:
            return "            _filedir\n";
        case TCompletion::Folders:
            return "            _filedir -d\n";
        case TCompletion::Nothing:
            break;
    }
    return "";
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
    branch += BashOperands(CompletionOf(command.Operand));
    return branch;
}

// ---- zsh

// `text` for the inside of an _arguments description: brackets and backslashes escaped.
std::string ZshDescription(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\' || c == '[' || c == ']') out += '\\';
        out += c;
    }
    return out;
}

std::string ZshMessage(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\' || c == ':') out += '\\';
        out += c;
    }
    return out;
}

std::string ZshAction(TCompletion kind) {
    switch (kind) {
        case TCompletion::Files:
            return "_files";
        case TCompletion::Folders:
            return "_files -/";
        case TCompletion::Nothing:
            break;
    }
    return " ";
}

// The _arguments specifications of a command's options and other arguments, one per line. Every
// option may be given again (a later one wins or adds); --help stands alone.
std::vector<std::string> ZshSpecs(const TCommandDescription& command) {
    std::vector<std::string> specs;
    for (const TOptionInfo& option : command.Syntax.Options) {
        for (const std::string& word : OptionWords(option)) {
            std::string spec = option.Final ? "(- *)" : "*";
            spec += word;
            if (!option.Value.empty()) spec += word.starts_with("--") ? "=" : "+";
            spec += "[" + ZshDescription(Summary(option.Help)) + "]";
            if (!option.Value.empty())
                spec += ":" + ZshMessage(option.Value) + ":" + ZshAction(CompletionOf(option.Value));
            specs.push_back(ShellQuoted(spec));
        }
    }
    return specs;
}

// ---- fish

std::string FishQuoted(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\\' || c == '\'') out += '\\';
        out += c;
    }
    return out + "'";
}

std::string FishOption(const std::string& condition, const TOptionInfo& option) {
    std::string line = "complete -c corvid-seek -n " + condition;
    if (option.Short != 0) line += " -s " + std::string(1, option.Short);
    if (!option.Long.empty()) line += " -l " + std::string(option.Long);
    for (const std::string_view alias : option.Aliases) line += " -l " + std::string(alias);
    if (!option.Value.empty()) {
        switch (CompletionOf(option.Value)) {
            case TCompletion::Files:
                line += " -r -F";
                break;
            case TCompletion::Folders:
                line += " -x -a '(__fish_complete_directories)'";
                break;
            case TCompletion::Nothing:
                line += " -x";
                break;
        }
    }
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
    for (const std::string& spec : ZshSpecs(line.Program)) script += "        " + spec + " \\\n";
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
              ZshAction(CompletionOf(line.Program.Operand)) + " && ret=0\n";
    script += R"(            ;;
        argument)
            curcontext=${curcontext%:*:*}:corvid-seek-$line[1]:
            case $line[1] in
)";
    for (const TCommandDescription& command : line.Commands) {
        script +=
            "                " + std::string(command.Name) + ")\n                    _arguments -S \\\n";
        for (const std::string& spec : ZshSpecs(command))
            script += "                        " + spec + " \\\n";
        script +=
            "                        " +
            ShellQuoted("*:" + ZshMessage(command.Operand) + ":" + ZshAction(CompletionOf(command.Operand))) +
            " && ret=0\n                    ;;\n";
    }
    script += "                *)\n                    _wanted files expl " +
              ShellQuoted(ZshMessage(line.Program.Operand)) + " " +
              ZshAction(CompletionOf(line.Program.Operand)) + " && ret=0\n                    ;;\n";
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
        const TCompletion operands = CompletionOf(command.Operand);
        if (operands == TCompletion::Folders)
            script += "complete -c corvid-seek -n " + condition + " -f -a '(__fish_complete_directories)'\n";
        else if (operands == TCompletion::Nothing)
            script += "complete -c corvid-seek -n " + condition + " -f\n";
    }
    return script;
}

}  // namespace corvid
