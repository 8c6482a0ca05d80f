#pragma once
// A command's options as a table, one entry per option: what it is (option_info.h) and what it does.
// The parser and the help read the same entries.

#include <concepts>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/option_parser.h"

namespace corvid {

// Applies an option's value ("" for an option without one) to what the command collects. False with
// a message that reads after the option's name ("wants a folder") when the value is no good.
template <class T>
using TApplyOption = std::function<bool(T& target, const std::string& value, std::string& error)>;

template <class T>
struct TOption {
    TOptionInfo Info;
    TApplyOption<T> Apply;
};

// The arguments that are no options (locations, a search text).
template <class T>
struct TOperands {
    std::string_view Name;  // as help shows it: "LOCATION", "TEXT"
    // False with a whole message when the argument cannot be taken.
    std::function<bool(T& target, const std::string& operand, std::string& error)> Apply;
};

template <class T>
class TOptionTable {
  public:
    TOptionTable(std::vector<TOption<T>> options, TOperands<T> operands) : m_operands(std::move(operands)) {
        Add(std::move(options));
    }

    // A command's own options after those of a table it shares with other commands, whose target is
    // a part of this one; the shared table's operands are taken too.
    template <class TShared>
    requires std::derived_from<T, TShared> TOptionTable(const TOptionTable<TShared>& shared,
                                                        std::vector<TOption<T>> own)
        : m_operands{shared.Operands().Name, shared.Operands().Apply} {
        for (std::size_t i = 0; i < shared.Options().size(); ++i)
            m_options.push_back({shared.Options()[i], shared.Apply(i)});
        Add(std::move(own));
    }

    const std::vector<TOptionInfo>& Options() const { return m_infos; }
    const TOperands<T>& Operands() const { return m_operands; }
    const TApplyOption<T>& Apply(std::size_t option) const { return m_options[option].Apply; }

    // Parses `args` into `target`. False with a one-line `error` on bad usage.
    bool Parse(const std::vector<std::string>& args, T& target, std::string& error) const {
        return ParseArguments(
            args, m_infos,
            [&](std::size_t option, const std::string& value, std::string& message) {
                return m_options[option].Apply(target, value, message);
            },
            [&](const std::string& operand, std::string& message) {
                return m_operands.Apply(target, operand, message);
            },
            error);
    }

  private:
    void Add(std::vector<TOption<T>> options) {
        for (TOption<T>& option : options) m_options.push_back(std::move(option));
        m_infos.clear();
        for (const TOption<T>& option : m_options) m_infos.push_back(option.Info);
    }

    std::vector<TOption<T>> m_options;
    std::vector<TOptionInfo> m_infos;  // the same options as data, for the parser and the help
    TOperands<T> m_operands;
};

// -h, --help: every command has it, and it ends the parsing.
template <class T>
TOption<T> HelpOption() {
    return {{.Long = "help",
             .Short = 'h',
             .Group = TOptionGroup::Output,
             .Help = "show this help",
             .Final = true},
            [](T& target, const std::string&, std::string&) {
                target.Help = true;
                return true;
            }};
}

// -0: records end with a NUL byte; `help` says how the command's records read then.
template <class T>
TOption<T> NulOption(std::string_view help) {
    return {{.Short = '0', .Group = TOptionGroup::Output, .Help = help},
            [](T& target, const std::string&, std::string&) {
                target.NulSeparated = true;
                return true;
            }};
}

// --json: each record is a JSON object on a line of its own (json_line.h); `help` names its fields.
template <class T>
TOption<T> JsonOption(std::string_view help) {
    return {{.Long = "json", .Group = TOptionGroup::Output, .Help = help},
            [](T& target, const std::string&, std::string&) {
                target.Json = true;
                return true;
            }};
}

}  // namespace corvid
