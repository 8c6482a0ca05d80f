/*
 * Decides for each folder entered whether it is new, and counts it if so. Enter identifies the
 * folder by the device and inode the engine reports, or else by its resolved path. Each kind of
 * key has its own set, so a folder recorded under one is not recognised under the other.
 */
#include "engine/folder_visits.h"

#include "engine/junction.h"

namespace corvid {

void TFolderVisits::Clear() {
    m_visited.clear();
    m_visitedIds.clear();
    m_folderCount = 0;
}

TFolderVisits::TVisit TFolderVisits::Enter(const std::string& folder, bool ignoreJunctions,
                                           const TFindFile* engine) {
    TVisit visit;
    const TFindFile::TFolderId* id = engine ? engine->CurrentFolderId() : nullptr;
    if (id) {
        // The insert tests and records in one step; a repeat gets an answer but is not counted.
        if (!m_visitedIds.insert(*id).second) {
            visit.Answer = ignoreJunctions ? fiThisAndSubfolders : fiNone;
            return visit;
        }
        ++m_folderCount;
        visit.Counted = true;
        return visit;
    }
    std::string resolved;
    if (!ResolveFolderTarget(folder, resolved)) {
        // A resolved path always names an existing folder (it came from opening one); on failure
        // the folder stands for itself.
        resolved = folder;
        // Makes "/data/" and "/data" one key, while the size test keeps the root "/" from becoming
        // empty.
        if (resolved.size() > 1 && resolved.back() == '/') resolved.pop_back();
    }
    if (m_visited.count(resolved) != 0) {
        visit.Answer = ignoreJunctions ? fiThisAndSubfolders : fiNone;
        return visit;
    }
    if (!resolved.empty()) m_visited.insert(std::move(resolved));
    ++m_folderCount;
    visit.Counted = true;
    return visit;
}

}  // namespace corvid
