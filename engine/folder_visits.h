#pragma once
// The folder handler of the file searches: resolve each folder entered to where it really lives,
// count it once, and with "Ignore Junctions" skip a folder already walked (so a link back to an
// ancestor ends instead of looping). Used on the walking thread only, during a run.

#include <string>
#include <unordered_set>

#include "engine/find_file.h"

namespace corvid {

class TFolderVisits {
  public:
    struct TVisit {
        TFolderIgnore Answer = fiNone;
        bool Counted = false;  // a new folder: counted (and shown in a status line)
    };

    // Empties VisitedFolders and the count, before a search.
    void Clear();
    // `engine`, when given, is the walk raising the folder change: the folder it has open then
    // identifies itself by device and inode, which spares a second open and a readlink per folder
    // (a fifth of a name search) and also tells a bind-mounted folder from its twin.
    TVisit Enter(const std::string& folder, bool ignoreJunctions, const TFindFile* engine = nullptr);

    int FolderCount() const { return m_folderCount; }

  private:
    // Paths on Linux are told apart by case: "/data/A" and "/data/a" are two folders.
    std::unordered_set<std::string> m_visited;
    int m_folderCount = 0;
};

}  // namespace corvid
