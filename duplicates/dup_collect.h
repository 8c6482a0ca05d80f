#pragma once
// Collecting the candidates of a duplicate search: the engine walks, the folder handler counts each
// folder once, and each file that could have a twin becomes a record in walk order. The command
// line collects on the calling thread; the window collects on the engine's worker and shows the
// matches as rows meanwhile (dup_run.h); the records are the same.

#include <functional>
#include <string>

#include "duplicates/dup_records.h"
#include "engine/find_file.h"
#include "engine/search_criteria.h"

namespace corvid {

// The walk of a duplicate search, on the calling thread: `onMatch` sees every match in walk order.
// With `ignoreJunctions` a folder reached a second time (through a link or a bind mount) is not
// walked again; without it, it is, and its files are met again under the second path. Returns the
// folders counted and what stopped the walk (empty when nothing did).
struct TDupWalk {
    int FolderCount = 0;
    std::string Error;
};
TDupWalk WalkForDuplicates(const TSearchCriteria& criteria, bool ignoreJunctions,
                           const std::function<void(const TFileDetails&)>& onMatch);

// Whether a match becomes a record. A folder is never read whole, so never grouped: it is not kept.
// With `leaveOutEmpty` neither are empty files ("Don't show Zero Size Files" would drop them and
// their group anyway).
bool IsDupCandidate(const TFileDetails& info, bool leaveOutEmpty);

// Adds the match as the next record.
void AddDupRecord(TDupRecords& records, const TFileDetails& info);

struct TDupRecordCollection {
    TDupRecords Records;
    int FolderCount = 0;
    std::string Error;  // what stopped the walk, empty when nothing did
};

// Walks on the calling thread and returns the candidates' records when the walk is over.
TDupRecordCollection CollectDupRecords(const TSearchCriteria& criteria, bool ignoreJunctions,
                                       bool leaveOutEmpty);

}  // namespace corvid
