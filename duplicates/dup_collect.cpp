/*
 * Runs the folder walk of a duplicate search and turns its matches into records. The walk hands
 * each match to a callback as it meets it; collecting supplies one that filters the match and
 * appends it at once, so the records keep walk order. A standard exception that stops the walk
 * comes back as text beside what was gathered.
 */
#include "duplicates/dup_collect.h"

#include <exception>

#include "engine/folder_visits.h"
#include "platform/file_attributes.h"

namespace corvid {

TDupWalk WalkForDuplicates(const TSearchCriteria& criteria, bool ignoreJunctions,
                           const std::function<void(const TFileDetails&)>& onMatch) {
    TDupWalk result;
    TFindFile engine;
    TFolderVisits visits;
    // The handlers below capture locals by reference, so the walk must end before this function
    // returns.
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
    // Set outside the try, so a walk cut short still reports the folders counted up to then.
    result.FolderCount = visits.FolderCount();
    return result;
}

bool IsDupCandidate(const TFileDetails& info, bool leaveOutEmpty) {
    return (info.Attr & kAttrDirectory) == 0 && !(leaveOutEmpty && info.FileSize == 0);
}

void AddDupRecord(TDupRecords& records, const TFileDetails& info) {
    records.Add(info.Folder, info.Name, info.FileSize, info.ModifiedTime, ListedAsPlainFile(info.Attr));
}

TDupRecordCollection CollectDupRecords(const TSearchCriteria& criteria, bool ignoreJunctions,
                                       bool leaveOutEmpty) {
    TDupRecordCollection result;
    TDupWalk walk = WalkForDuplicates(criteria, ignoreJunctions, [&](const TFileDetails& info) {
        if (IsDupCandidate(info, leaveOutEmpty)) AddDupRecord(result.Records, info);
    });
    result.FolderCount = walk.FolderCount;
    result.Error = std::move(walk.Error);
    return result;
}

}  // namespace corvid
