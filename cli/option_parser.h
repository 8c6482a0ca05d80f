#pragma once
// The one tokenizer of the command line: "--name=value", "--name value", "-0", "--" ending the
// options, and "-" (or "") as an argument. What an option does is the caller's (option_table.h).

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/option_info.h"

namespace corvid {

// Applies option number `option` of the list with its value ("" for one without); false with a
// message that reads after the option's name as typed ("wants a folder, not 'x'").
using TOptionHandler = std::function<bool(std::size_t option, const std::string& value, std::string& error)>;
// Takes an argument that is no option; false with a whole message.
using TOperandHandler = std::function<bool(const std::string& operand, std::string& error)>;

// Walks `args` in order, handing each option of `options` and each other argument to its handler.
// An option's value is the text after "=" (long names only) or else the next argument, whatever it
// holds; a value the option lists in ValuesWithArgument takes the argument after it as well. Stops after an
// option marked Final. False with a one-line `error` on bad usage: an unknown option, a value missing or
// given to an option that takes none, or a handler's refusal.
bool ParseArguments(const std::vector<std::string>& args, const std::vector<TOptionInfo>& options,
                    const TOptionHandler& onOption, const TOperandHandler& onOperand, std::string& error);

// The text with its control characters written as escapes ("\n", "\x01"): a message that quotes
// an argument stays one line whatever the argument holds.
std::string OneLine(std::string_view text);

}  // namespace corvid
