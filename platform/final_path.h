#pragma once

#include <string>

namespace corvid {

// The path the kernel gives for the opened folder: every symbolic link and bind on the way resolved,
// no trailing "/". One open per call whatever the depth. False (and an empty target) when the folder
// cannot be opened as a folder.
bool FinalFolderPath(const std::string& folder, std::string& target);

}  // namespace corvid
