#pragma once
// Opens registry keys for the pages (a double-click on a search result or a bookmark) in the chosen
// registry: a Wine prefix's key in Wine's Registry Editor; a key of a Windows installation or a hive
// file, which Wine's editor cannot open, in our read-only key view. Wine can take seconds to start and
// a large hive seconds to read, so the work runs beside the window; what goes wrong is told in a
// "Corvid" box.

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "platform/registry/registry_source.h"

namespace corvid {

class Dialogs;
class TKeyViewShower;
class TOwnerQueue;
class TProcessLauncher;

struct TKeyOpenerParts {
    // Starts Wine (tests give a recording one); null: the real one.
    std::shared_ptr<TProcessLauncher> Launcher;
    // Reads the offline registries (shared with the pages); null: one of its own.
    std::shared_ptr<TRegSourceLoader> Loader;
    // Shows an offline key; null: the read-only key dialog.
    std::shared_ptr<TKeyViewShower> Viewer;
    // The registry a key is opened in, asked at every opening; null: the one chosen in the settings.
    std::function<TRegSource()> Source;
};

class TRegistryEditorOpener {
  public:
    TRegistryEditorOpener(Dialogs& dialogs, TOwnerQueue& queue, TKeyOpenerParts parts = {});
    // Waits for an opening in progress.
    ~TRegistryEditorOpener();
    TRegistryEditorOpener(const TRegistryEditorOpener&) = delete;
    TRegistryEditorOpener& operator=(const TRegistryEditorOpener&) = delete;

    // Shows `keyPath` in the chosen registry. While one opening is still on its way, another is ignored.
    void Open(const QString& keyPath);

  private:
    Dialogs& m_dialogs;
    TOwnerQueue& m_queue;
    TKeyOpenerParts m_parts;
    std::thread m_worker;
    std::atomic<bool> m_opening{false};
    std::shared_ptr<TRegistryEditorOpener*> m_alive;
};

}  // namespace corvid
