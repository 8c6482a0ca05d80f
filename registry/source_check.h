#pragma once
// What keeps a registry from being searched, in words the user can act on: a folder chosen as a Wine
// prefix or a Windows installation that is none, a file chosen as a hive that is none, and the files of
// the searched hives that could not be read.

#include <span>
#include <string>

#include "platform/registry/registry.h"

namespace corvid {

// Why the folder cannot be the prefix the registry pages read: it is no folder, or system.reg or
// user.reg is not in it (Wine writes both when it makes a prefix). Empty when it can be.
std::string PrefixFolderProblem(const std::string& folder);
// Why the folder cannot be searched as a Windows installation: it has no Windows/System32/config
// folder (in any letter case). Empty when it can be.
std::string WindowsFolderProblem(const std::string& folder);
// Why the file cannot be searched as a hive: it is missing, unreadable, no regular file, or hivex does
// not take it for a hive. Empty when it can be.
std::string HiveFileProblem(const std::string& file);

// Why the hives were not all searched: the prefix is missing, or a file they are read from was
// missing, unreadable or not a Wine registry file (for a Windows installation or a hive file: a hive
// file missing, unreadable or cut short). The text names the folder and each such file. Empty when
// every hive's files were read.
std::string UnsearchedHivesText(const TRegistry& registry, std::span<const THive> hives);

}  // namespace corvid
