// Location texts ("/data", "<rel", ">/data", "3>/data", "2-4>/data", several separated by ";") and
// path lines on arbitrary bytes: every target folder is absolute, normal and ends in "/", each folder
// is listed once with at least one mask, and a folder parsed again stays what it is.
//
// Input: a byte of defaults, then NUL-separated pieces: the location, the name masks, path lines.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/target_paths.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace corvid;
using corvid::fuzz::Require;

void RequireNormalFolder(const std::string& folder) {
    Require(!folder.empty() && folder.front() == '/' && folder.back() == '/',
            "a folder not absolute or without '/'");
    Require(folder.find("//") == std::string::npos, "a folder with '//'");
    Require(folder.find("/./") == std::string::npos && folder.find("/../") == std::string::npos,
            "a folder with '.' or '..'");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 4096) return 0;
    const bool subfolders = data[0] & 1;
    const std::uint16_t minLevel = (data[0] >> 1) & 3;
    const std::uint16_t maxLevel = (data[0] >> 3) & 7;
    std::vector<std::string> pieces(1);
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == 0)
            pieces.emplace_back();
        else
            pieces.back() += static_cast<char>(data[i]);
    }
    const std::string& location = pieces[0];
    const std::string fileName = pieces.size() > 1 ? pieces[1] : std::string();
    const std::vector<std::string> paths(pieces.begin() + std::min<std::size_t>(2, pieces.size()),
                                         pieces.end());

    const TFolderEntry entry = ParseFolderEntry(location, subfolders, minLevel, maxLevel);
    RequireNormalFolder(entry.Folder);
    // A folder given as it came out is taken as it is (one holding a prefix character cannot be).
    if (entry.Folder.find_first_of("<>") == std::string::npos) {
        bool control = false;
        for (char c : entry.Folder) control = control || static_cast<unsigned char>(c) <= 32;
        if (!control)
            Require(ParseFolderEntry(entry.Folder, subfolders, minLevel, maxLevel).Folder == entry.Folder,
                    "a folder parsed again changed");
    }

    const TTargetPaths targets = BuildTargetPaths(fileName, location, paths, subfolders, minLevel, maxLevel);
    std::set<std::string> folders;
    for (const TTargetPath& target : targets) {
        RequireNormalFolder(target.Folder);
        Require(!target.Masks.empty(), "a target without a mask");
        for (const std::string& mask : target.Masks) Require(!mask.empty(), "an empty mask");
        Require(folders.insert(target.Folder).second, "a folder listed twice");
    }
    return 0;
}
