#pragma once
// Tab completion of the command line for bash, zsh and fish, made from the same tables as the help:
// the commands, each command's options (a value that names a file or a folder is completed as one)
// and the arguments that are no options.

#include <string>

#include "app/commands.h"

namespace corvid {

// For bash-completion's folder (/usr/share/bash-completion/completions/corvid-seek); it uses that
// package's helpers.
std::string BashCompletion(const TCommandLine& line);
// For zsh's function path (/usr/share/zsh/vendor-completions/_corvid-seek).
std::string ZshCompletion(const TCommandLine& line);
// For fish (/usr/share/fish/vendor_completions.d/corvid-seek.fish).
std::string FishCompletion(const TCommandLine& line);

}  // namespace corvid
