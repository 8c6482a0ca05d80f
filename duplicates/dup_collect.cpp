#include "duplicates/dup_collect.h"

#include <exception>

#include "duplicates/dup_row.h"
#include "engine/find_file.h"
#include "engine/folder_visits.h"

namespace corvid {

TDupWalk WalkForDuplicates(const TSearchCriteria& criteria, bool ignoreJunctions,
                           const std::function<void(const TFileDetails&)>& onMatch) {
    TDupWalk result;
    TFindFile engine;
    TFolderVisits visits;
    engine.Threaded = false;
    engine.DetailsWanted = true;  // sizes and times
    engine.SetCriteria(criteria);
    engine.OnFolderChange = [&](TFindFile& sender, const std::string& folder, TFolderIgnore& ignore) {
        ignore = visits.Enter(folder, ignoreJunctions, &sender).Answer;
    };
    engine.OnFileMatch = [&](TFindFile&, const TFileDetails& info) { onMatch(info); };
    try {
        engine.Execute();
    } catch (const std::exception& e) {
        result.Error = e.what();
    }
    result.FolderCount = visits.FolderCount();
    return result;
}

TDupCollection CollectDupRows(const TSearchCriteria& criteria, bool ignoreJunctions,
                              const std::function<void(const TFileDetails&)>& onMatch) {
    TDupCollection result;
    // The walk reports a folder's files together: they share one copy of its path.
    std::shared_ptr<const std::string> folder;
    TDupWalk walk = WalkForDuplicates(criteria, ignoreJunctions, [&](const TFileDetails& info) {
        result.Rows.push_back(MakeDupRow(info, folder));
        folder = result.Rows.back().Folder;
        if (onMatch) onMatch(info);
    });
    result.FolderCount = walk.FolderCount;
    result.Error = std::move(walk.Error);
    return result;
}

}  // namespace corvid
