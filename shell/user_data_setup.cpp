/*
 * Does the start's file work: bookmark store first, then search history.
 */
#include "shell/user_data_setup.h"

#include "bookmarks/bookmark_store.h"
#include "bookmarks/default_store.h"
#include "shell/search_history.h"

namespace corvid {

void PrepareUserData(const QString& dataFolder, Dialogs& dialogs, TSearchHistory& history) {
    WriteDefaultStore(dataFolder, dialogs);
    // Follows the write, so a new default store is tidied too.
    TBookmarkStore(dataFolder, dialogs).Tidy();
    history.EnsureStored();
    history.Load();
}

}  // namespace corvid
