/*
 * Connects a search engine's callbacks to the folder check and to the inbox that collects rows.
 */
#include "results/row_inbox.h"

namespace corvid {

// `visits`, `inbox` and `ignoreJunctions` are captured by reference, so they must outlive the
// engine's use of these callbacks.
void CollectInto(TFindFile& engine, TFolderVisits& visits, TRowInbox& inbox, const bool& ignoreJunctions,
                 std::function<TResultRow(const TFileDetails&)> makeRow) {
    engine.OnFolderChange = [&visits, &inbox, &ignoreJunctions](TFindFile& sender, const std::string& folder,
                                                                TFolderIgnore& ignore) {
        TFolderVisits::TVisit visit = visits.Enter(folder, ignoreJunctions, &sender);
        ignore = visit.Answer;
        inbox.EnterFolder(folder, visit.Counted);
    };
    engine.OnFileMatch = [&inbox, makeRow = std::move(makeRow)](TFindFile&, const TFileDetails& info) {
        inbox.Push(makeRow(info));
    };
}

}  // namespace corvid
