#pragma once
// The window's services that are the program's own wherever a window is built (the program, its
// screenshot tool, the window's benchmark): the search history, the owner queue, the Registry
// Editor opener, the key lookup, the registry they and the search read, and the bookmark dialogs. The maker
// gives the dialogs, the file operations and the data folder, and keeps this object alive longer than the
// window.

#include <QString>

#include "bookmarks/registry_key_lookup.h"
#include "index/live_index.h"
#include "platform/desktop/owner_queue_qt.h"
#include "shell/search_history.h"
#include "ui/registry_pages/bookmark_forms.h"
#include "ui/registry_pages/registry_editor_opener.h"
#include "ui/window/window_services.h"

namespace corvid {

class TProgramServices {
  public:
    // Makes the files in `dataFolder` (ending in "/") ready for the window, as its start does.
    TProgramServices(Dialogs& dialogs, TFileOperations& files, const QString& dataFolder);

    TWindowServices Window(TNotificationArea* notices = nullptr);
    // The window the bookmark dialogs are centred on, once there is one.
    void SetParent(QWidget* window) { m_bookmarkForms.SetParent(window); }
    // Starts loading the index of names in the background (built from the home folder when there is
    // no usable index file), and keeping it fresh while the window runs.
    void StartIndex();

  private:
    Dialogs& m_dialogs;
    TFileOperations& m_files;
    QString m_dataFolder;
    TSearchHistory m_history;
    TQtOwnerQueue m_queue;
    std::shared_ptr<TRegSourceLoader> m_registries;
    TRegistryEditorOpener m_opener;
    TRegistryKeyLookup m_keyLookup;
    TQtBookmarkForms m_bookmarkForms;
    TLiveIndex m_index;
};

}  // namespace corvid
