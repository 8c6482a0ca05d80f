#pragma once
// What keeps a Wine prefix from being searched, in words the user can act on: a folder chosen as the
// prefix that lacks the registry's files, and the files of the searched hives that could not be read.

#include <span>
#include <string>

#include "platform/registry/registry.h"

namespace corvid {

// Why the folder cannot be the prefix the registry pages read: it is no folder, or system.reg or
// user.reg is not in it (Wine writes both when it makes a prefix). Empty when it can be.
std::string PrefixFolderProblem(const std::string& folder);

// Why the hives were not all searched: the prefix is missing, or a file they are read from was
// missing, unreadable or not a Wine registry file. The text names the prefix's folder and each such
// file. Empty when every hive's files were read.
std::string UnsearchedHivesText(const TRegistry& registry, std::span<const THive> hives);

}  // namespace corvid
