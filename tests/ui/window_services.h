#pragma once
// The services a window is built on, as the tests make them: the user's answers scripted, the file
// operations and Wine recorded, the bookmark forms answering at once; the owner queue, the search
// history, the Registry Editor opener and the key lookup are the program's own. A test fixture takes
// them as a base, so they are made before its window and outlive it, as in the program.

#include <QString>
#include <memory>

#include "bookmarks/bookmark_forms.h"
#include "bookmarks/registry_key_lookup.h"
#include "platform/data_folder.h"
#include "platform/desktop/owner_queue_qt.h"
#include "registry/registry_choice.h"
#include "shell/search_history.h"
#include "shell/user_data_setup.h"
#include "tests/registry/fake_launcher.h"
#include "tests/support/fake_file_operations.h"
#include "tests/support/recording_dialogs.h"
#include "ui/registry_pages/registry_editor_opener.h"
#include "ui/window/main_window.h"

namespace corvid::test {

// Bookmark forms closed as soon as they open.
class NoForms : public TBookmarkForms {
  public:
    bool ShowKeyExists() override { return false; }
    bool ShowKeyExistsUnreadable() override { return false; }
    TNotFoundChoice ShowKeyNotFound() override { return TNotFoundChoice::CheckSpelling; }
    void ShowAddBookmark(TAddBookmark&) override {}
};

class WindowServices {
  protected:
    // The window as the program's start makes it: the data folder under $XDG_DATA_HOME, the files in
    // it made ready, then the window on these services.
    std::unique_ptr<TMainForm> MakeWindow(TNotificationArea* notices = nullptr) {
        const QString dataFolder = QString::fromStdString(ResolveDataFolder().Path);
        PrepareUserData(dataFolder, dialogs, history);
        return std::make_unique<TMainForm>(TWindowServices{.UserDialogs = dialogs,
                                                           .Files = files,
                                                           .History = history,
                                                           .Opener = opener,
                                                           .KeyLookup = keyLookup,
                                                           .BookmarkForms = forms,
                                                           .DataFolder = dataFolder,
                                                           .Notices = notices,
                                                           .Registries = registries});
    }

    RecordingDialogs dialogs;
    FakeFileOperations files;
    TQtOwnerQueue queue;
    TSearchHistory history;
    std::shared_ptr<FakeLauncher> launcher = std::make_shared<FakeLauncher>();
    std::shared_ptr<TRegSourceLoader> registries = std::make_shared<TRegSourceLoader>();
    TRegistryEditorOpener opener{dialogs, queue, {.Launcher = launcher, .Loader = registries}};
    TRegistryKeyLookup keyLookup{ChosenRegistrySource, registries};
    NoForms forms;
};

}  // namespace corvid::test
