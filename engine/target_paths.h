#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvid {

// One folder to walk, with the name masks to list in it.
struct TTargetPath {
    std::string Folder;  // full path ending in "/"
    std::vector<std::string> Masks;
    bool Subfolders = true;
    std::uint16_t MinLevel = 0;
    std::uint16_t MaxLevel = 0;
};

// The ordered folder list of a search; owns its items.
using TTargetPaths = std::vector<TTargetPath>;

// A location entry ("/data", "<rel/dir", ">/data", "3>/data", "2-4>/data") parsed with defaults for
// what it does not say. Relative folders are made absolute against the current folder.
struct TFolderEntry {
    std::string Folder;
    bool Subfolders = true;
    std::uint16_t MinLevel = 0;
    std::uint16_t MaxLevel = 0;
};
TFolderEntry ParseFolderEntry(std::string_view entry, bool subfolders, std::uint16_t minLevel,
                              std::uint16_t maxLevel);

// Builds the folder list from the criteria's texts (see TFileCriteria).
TTargetPaths BuildTargetPaths(std::string_view fileName, std::string_view location,
                              const std::vector<std::string>& paths, bool subfolders, std::uint16_t minLevel,
                              std::uint16_t maxLevel);

}  // namespace corvid
