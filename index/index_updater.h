#pragma once
// Brings an index up to date with the disk, a folder at a time: a folder is listed again when an event
// names it, or when a catch-up finds that its modification time moved since its listing (creating,
// deleting or renaming an entry moves it). Whatever is new below a folder listed again is walked.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "index/folder_reader.h"
#include "index/index_builder.h"
#include "index/name_index.h"

namespace corvid {

class TIndexUpdater {
  public:
    explicit TIndexUpdater(TNameIndex& index) : m_index(index), m_reader(TFolderReader::Current()) {}

    // Looks at every folder of the index (on every core) and lists again those that changed since
    // they were listed, then marks the index updated now. Returns the folders new to the index.
    std::vector<std::uint32_t> CatchUp(const TIndexWalkOptions& options = {});

    // Lists again the folders at these paths (full, ending in "/"). A path the index does not have yet
    // lists the nearest folder above it that it has; one outside every root is passed over. Returns the
    // folders new to the index.
    std::vector<std::uint32_t> Refresh(const std::vector<std::string>& folders,
                                       const TIndexWalkOptions& options = {});

    // Lays the index out anew when changes have left more garbage than there are live entries.
    // Folder numbers change then: true when it did.
    bool CompactIfWasteful();

  private:
    TNameIndex& m_index;
    TFolderReader m_reader;
};

}  // namespace corvid
