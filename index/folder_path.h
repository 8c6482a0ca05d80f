#pragma once
// Finding a folder of the index by its path, shared by the loaded index and the search of the file
// itself, which store folders differently: each says how a folder's subfolder is named.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "index/index_records.h"

namespace corvid {

// Which of `roots` (each ending in "/") covers `path`: the innermost one; `roots.size()` when none.
inline std::size_t CoveringRootOf(const std::vector<std::string>& roots, std::string_view path) {
    std::size_t best = roots.size();
    for (std::size_t r = 0; r < roots.size(); ++r)
        if (path.starts_with(roots[r]) && (best == roots.size() || roots[r].size() >= roots[best].size()))
            best = r;
    return best;
}

// The folder `rest` ("a/b/", empty parts skipped) names below `folder`; `subfolder(folder, name)` gives a
// folder's subfolder of that name or kNoFolder.
template <class Subfolder>
std::uint32_t FolderBelow(std::uint32_t folder, std::string_view rest, Subfolder subfolder) {
    while (!rest.empty() && folder != kNoFolder) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        if (!part.empty()) folder = subfolder(folder, part);
    }
    return folder;
}

}  // namespace corvid
