#pragma once
// Searches the kept index with the criteria of a walk: the same targets (folders, masks, levels,
// subfolders), the same tests (attributes, size, dates, path filters, the phrase) and the same order,
// answered from the names in memory on every core. A phrase is looked for only in the files that pass
// every other test, read from the disk.
//
// What differs from a walk of the disk: the index holds each folder once under its own path, so a
// symbolic link to a folder is an entry and not walked into; sizes and times are those of the last
// listing of the folder (a file changed inside an unwatched folder keeps its old ones until the folder is
// listed again).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/find_file.h"
#include "engine/search_criteria.h"
#include "index/index_file.h"
#include "index/name_index.h"

namespace corvid {

struct TIndexHit {
    std::uint32_t Folder = 0;
    std::uint32_t Entry = 0;
};

struct TIndexSearch {
    std::vector<TIndexHit> Hits;  // in walk order
    std::size_t FoldersSearched = 0;
    bool Cancelled = false;
};

struct TIndexSearchOptions {
    unsigned Threads = 0;        // 0: one per core
    unsigned ReaderThreads = 0;  // threads reading files for a phrase; 0: one per core
    const std::atomic<bool>* Cancel = nullptr;
};

// The target folders of the criteria that the index does not hold, in their order; empty when it
// answers for all of them.
std::vector<std::string> UncoveredTargets(const TNameIndex& index, const TSearchCriteria& criteria);

// The attribute bits that keep a folder (and all below it) out of the search: those of hidden, system,
// device and other such folders the criteria want clear, as the walk decides.
std::uint32_t ExcludedFolderBits(const TSearchCriteria& criteria);

// What loading the index for this one search needs: the names its masks may take, the sizes and times
// when it tests them.
TIndexLoadScope SearchLoadScope(const TSearchCriteria& criteria);

// Runs the search. Targets the index does not hold are left out (ask UncoveredTargets first). The
// criteria are only read; the index must not change while it runs. It works out the index's walk order
// and folded names (and the details when the criteria test them) when they are not yet (see TNameIndex):
// searches sharing one index on several threads need them worked out first.
TIndexSearch SearchIndex(const TNameIndex& index, const TSearchCriteria& criteria,
                         const TIndexSearchOptions& options = {});

// A hit as a walk reports a match: folder, name, attributes, size and local times.
TFileDetails HitDetails(const TNameIndex& index, const TIndexHit& hit);

}  // namespace corvid
