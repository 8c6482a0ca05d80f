#pragma once
// The folder handler of the file searches: resolve each folder entered to where it really lives,
// count it once, and with "Ignore Junctions" skip a folder already walked (so a link back to an
// ancestor ends instead of looping). Used on the walking thread only, during a run.

#include <cstdint>
#include <functional>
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
    struct TIdHash {
        std::size_t operator()(const TFindFile::TFolderId& id) const {
            return std::hash<std::uint64_t>()(id.Inode * 0x9E3779B97F4A7C15ull ^ id.Device);
        }
    };
    struct TIdEqual {
        bool operator()(const TFindFile::TFolderId& a, const TFindFile::TFolderId& b) const {
            return a.Device == b.Device && a.Inode == b.Inode;
        }
    };
    // Folders the walk had open, by device and inode (no text to build per folder: this set is asked
    // once per folder of every search).
    std::unordered_set<TFindFile::TFolderId, TIdHash, TIdEqual> m_visitedIds;
    // The others, by resolved path. Paths on Linux are told apart by case: "/data/A" and "/data/a" are
    // two folders.
    std::unordered_set<std::string> m_visited;
    int m_folderCount = 0;
};

}  // namespace corvid
