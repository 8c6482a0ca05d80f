#pragma once
// One search answered from the index file itself, without loading the index: what `find --index` runs.
// The structure is read once, keeping per folder only what a walk and a path need; the names of the
// subfolders are unpacked, and of the other names only the blocks whose filters say a mask may take one
// of theirs. Answers as SearchIndex over the whole index does, in the same order, for the criteria it
// takes (FileSearchAnswers): names, places, levels, attributes and path filters.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/search_criteria.h"
#include "index/index_file.h"

namespace corvid {

// Sizes, dates and a phrase are left to a search of the loaded index.
bool FileSearchAnswers(const TSearchCriteria& criteria);

struct TFileSearch {
    TIndexLoadStatus Status = TIndexLoadStatus::Missing;
    std::string Error;                   // as a load's, for everything but Loaded
    std::vector<std::string> Uncovered;  // targets the index does not hold: then nothing is searched
    std::size_t FoldersSearched = 0;
    std::size_t Hits = 0;
    std::size_t NameBlocks = 0;
    std::size_t NameBlocksRead = 0;
};

// Searches the index file at `path`. Each match goes to `hit` (its folder, ending in "/", and its name),
// in walk order, once the whole search has been read without fault: a damaged file gives no hits.
using TFileHit = std::function<void(const std::string& folder, std::string_view name)>;
TFileSearch SearchIndexFile(const std::string& path, const TSearchCriteria& criteria, const TFileHit& hit);

// The same on the file's bytes (tests and the fuzz target).
TFileSearch SearchIndexBytes(std::string_view bytes, const TSearchCriteria& criteria, const TFileHit& hit);

}  // namespace corvid
