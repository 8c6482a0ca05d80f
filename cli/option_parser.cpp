/*
 * Splits a command line into options and operands and hands each to a callback, in order. The
 * option list decides only which names exist and how many arguments each takes; the meaning of a
 * value is left to the callback. The first error ends the walk, and what was handed over before it
 * stays applied. Error text passes through an escaping step on its way out.
 */
#include "cli/option_parser.h"

#include <optional>

namespace corvid {
namespace {

// The largest size_t, which no index into a list can reach.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The option `typed` ("--name" or "-0", without any "=value") names, or kNone.
std::size_t FindOption(const std::vector<TOptionInfo>& options, std::string_view typed) {
    for (std::size_t i = 0; i < options.size(); ++i) {
        const TOptionInfo& option = options[i];
        if (typed.starts_with("--")) {
            const std::string_view name = typed.substr(2);
            // The empty test matters for "--=x", whose name part is empty: without it, an option
            // with only a short name would match.
            if (!option.Long.empty() && option.Long == name) return i;
            for (const std::string_view alias : option.Aliases)
                if (alias == name) return i;
        } else if (option.Short != 0 && typed.size() == 2 && typed[1] == option.Short) {
            return i;
        }
    }
    return kNone;
}

bool Parse(const std::vector<std::string>& args, const std::vector<TOptionInfo>& options,
           const TOptionHandler& onOption, const TOperandHandler& onOperand, std::string& error) {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // "-" alone is an argument (a folder or a search text of that name), never an option.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            if (!onOperand(arg, error)) return false;
            continue;
        }
        // Only the first "--" is dropped; a later one is an operand like any other.
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string typed = arg;
        std::optional<std::string> inlineValue;
        // Splits at the first "=", so "--file=a=b" has the value "a=b". Short options are not
        // split: "-0=x" is looked up whole and is unknown.
        if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            typed.resize(eq);
        }
        const std::size_t index = FindOption(options, typed);
        if (index == kNone) {
            error = "unknown option " + typed;
            return false;
        }
        const TOptionInfo& option = options[index];
        std::string value;
        if (option.Value.empty()) {
            // Tests whether "=" was given, not whether text follows it, so "--help=" is refused
            // too.
            if (inlineValue) {
                error = "option " + typed + " takes no value";
                return false;
            }
        } else if (inlineValue) {
            value = std::move(*inlineValue);
        } else if (i + 1 < args.size()) {
            // Taken even when it looks like an option: "--file --watch" names a file "--watch".
            value = args[++i];
        } else {
            error = "option " + typed + " needs a value";
            return false;
        }
        for (const std::string_view takesMore : option.ValuesWithArgument) {
            if (value != takesMore) continue;
            if (i + 1 >= args.size()) {
                error = "option " + typed + " " + value + " needs a value";
                return false;
            }
            // Added as a char, because the literal "\0" would append nothing.
            value += '\0';
            value += args[++i];
            break;
        }
        if (!onOption(index, value, error)) {
            // Puts the name as typed in front, giving for instance "--file wants a file name".
            error = typed + " " + error;
            return false;
        }
        // "--help --bogus" therefore succeeds, while "--bogus --help" fails at its first argument.
        if (option.Final) return true;
    }
    return true;
}

}  // namespace

bool ParseArguments(const std::vector<std::string>& args, const std::vector<TOptionInfo>& options,
                    const TOptionHandler& onOption, const TOperandHandler& onOperand, std::string& error) {
    // The messages quote what was given, and an argument can hold a line break.
    const bool ok = Parse(args, options, onOption, onOperand, error);
    // One place for the escaping, so the returns in Parse need not care about it.
    if (!ok) error = OneLine(error);
    return ok;
}

// Bytes from 0x80 up are kept, so UTF-8 text stays readable. Backslashes are not doubled, so the
// result is for display and cannot be turned back.
std::string OneLine(std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    std::string line;
    line.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b != 0x7f) {
            line += c;
        } else if (c == '\n') {
            line += "\\n";
        } else if (c == '\t') {
            line += "\\t";
        } else if (c == '\r') {
            line += "\\r";
        } else {
            line += "\\x";
            // High half first, then low: 0x1B gives digits 1 and 11, written "\x1b".
            line += kHex[b >> 4];
            line += kHex[b & 15];
        }
    }
    return line;
}

}  // namespace corvid
