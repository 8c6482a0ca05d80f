#pragma once
// Collecting the candidates of a duplicate search without a window: the engine walks, the folder
// handler counts each folder once, each match becomes one row in walk order. The window collects
// on the engine's worker instead and adds the rows in batches; the rows are the same.

#include <functional>
#include <string>

#include "engine/find_file.h"
#include "engine/search_criteria.h"
#include "results/result_row.h"

namespace corvid {

struct TDupCollection {
    TResultRows Rows;
    int FolderCount = 0;
    std::string Error;  // what stopped the walk, empty when nothing did
};

// The walk of a duplicate search, on the calling thread: `onMatch` sees every match in walk order.
// With `ignoreJunctions` a folder reached a second time (through a link or a bind mount) is not
// walked again. Returns the folders counted and what stopped the walk (empty when nothing did).
struct TDupWalk {
    int FolderCount = 0;
    std::string Error;
};
TDupWalk WalkForDuplicates(const TSearchCriteria& criteria, bool ignoreJunctions,
                           const std::function<void(const TFileDetails&)>& onMatch);

// Walks on the calling thread and returns when the walk is over. With `ignoreJunctions` a folder
// reached a second time (through a link or a bind mount) is not walked again; without it, it is,
// and its files are collected again under the second path.
// `onMatch`, when given, sees each match as its row is added (an early reader takes them there).
TDupCollection CollectDupRows(const TSearchCriteria& criteria, bool ignoreJunctions,
                              const std::function<void(const TFileDetails&)>& onMatch = {});

}  // namespace corvid
