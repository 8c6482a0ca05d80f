#pragma once
// The walk that builds an index from nothing. Each thread walks down from the folders it holds, depth
// first, and opens a subfolder relative to its parent's open descriptor (no path walked by the kernel
// for every folder); a subfolder's size and times come from one statx of the folder it opened. A thread
// that runs dry is handed the older half of a busy one's pending folders, so the threads meet only then
// (one lock per handing, not one per folder). The listings stay where the threads wrote them until the
// walk is over; the index is then laid out from them once, compacted, in walk order.
//
// Threads: `options.Threads` (0: one per core), the caller's among them. Cancelling leaves the folders
// not reached yet unlisted.

#include <string>
#include <vector>

#include "index/folder_reader.h"
#include "index/index_builder.h"
#include "index/name_index.h"

namespace corvid {

// The index of `roots` (full paths ending in "/", none inside another) as the disk holds them now.
TNameIndex WalkRoots(const std::vector<std::string>& roots, const TFolderReader& reader,
                     const TIndexWalkOptions& options = {});

}  // namespace corvid
