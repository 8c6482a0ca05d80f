#pragma once
// The parallel walks that fill the index. Listing folders again (a catch-up, a new root of an index that
// holds others): folders are listed on every core, and each listing becomes its folder's block on the
// calling thread (the only one that changes the index) as it comes in; the subfolders it finds go to
// the listing threads in turn. Building from nothing takes the walk of tree_walk.h, which keeps the
// listings where the threads wrote them and lays the index out once at the end.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "index/folder_reader.h"
#include "index/name_index.h"

namespace corvid {

// Counts a walk adds to while it runs; read them from any thread.
struct TIndexProgress {
    std::atomic<std::size_t> Folders{0};
    std::atomic<std::size_t> Entries{0};
};

struct TIndexWalkOptions {
    unsigned Threads = 0;  // listing threads; 0: one per core
    TIndexProgress* Progress = nullptr;
    const std::atomic<bool>* Cancel = nullptr;  // stops the walk between folders
};

// Lists `folders` of `index` again, and every folder new below them, recursively. A folder found gone
// leaves the index with all it held. Returns the folders that are new.
std::vector<std::uint32_t> ListFolders(TNameIndex& index, const std::vector<std::uint32_t>& folders,
                                       const TFolderReader& reader, const TIndexWalkOptions& options = {});

// Builds an index of `roots` (full paths ending in "/", each once) from scratch, compacted.
TNameIndex BuildIndex(const std::vector<std::string>& roots, const TIndexWalkOptions& options = {});

}  // namespace corvid
