/*
 * Finds a folder's real location by passing the question to FinalFolderPath.
 */
#include "engine/junction.h"

#include "platform/final_path.h"

namespace corvid {

bool ResolveFolderTarget(const std::string& folder, std::string& target) {
    return FinalFolderPath(folder, target);
}

}  // namespace corvid
