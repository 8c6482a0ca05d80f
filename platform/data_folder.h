#pragma once

#include <string>

namespace corvid {

struct TDataFolder {
    std::string Path;   // ends in "/"
    std::string Error;  // why it could not be created; empty when it exists
};

// The per-user data folder: $XDG_DATA_HOME (else ~/.local/share) + "/Corvid+/", created (one level)
// when missing. A failure is returned for the caller to report; the path is still given, and later
// reads and writes of per-user files fail on their own. Without any home the path is "Corvid+/".
TDataFolder ResolveDataFolder();

}  // namespace corvid
