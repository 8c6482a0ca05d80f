#pragma once

#include <string>

namespace corvid {

// Where a folder really lives: one text per physical folder, whichever links or binds led to it
// (no trailing "/"). False and an empty target when the folder cannot be opened.
// Keeps no state: any thread may call it.
bool ResolveFolderTarget(const std::string& folder, std::string& target);

}  // namespace corvid
