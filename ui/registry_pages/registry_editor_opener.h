#pragma once
// Opens registry keys in Wine's Registry Editor for the pages (a double-click on a search result or
// a bookmark). Wine can take seconds to start, so the work runs beside the window; what goes wrong
// is told in a "Corvid" box.

#include <QString>
#include <atomic>
#include <memory>
#include <thread>

namespace corvid {

class Dialogs;
class TOwnerQueue;
class TProcessLauncher;

class TRegistryEditorOpener {
  public:
    // `launcher` starts Wine (tests give a recording one); nothing given: the real one.
    TRegistryEditorOpener(Dialogs& dialogs, TOwnerQueue& queue,
                          std::shared_ptr<TProcessLauncher> launcher = nullptr);
    // Waits for an opening in progress.
    ~TRegistryEditorOpener();
    TRegistryEditorOpener(const TRegistryEditorOpener&) = delete;
    TRegistryEditorOpener& operator=(const TRegistryEditorOpener&) = delete;

    // Shows `keyPath` in the Registry Editor of the chosen Wine prefix. While one opening is still on
    // its way, another is ignored.
    void Open(const QString& keyPath);

  private:
    Dialogs& m_dialogs;
    TOwnerQueue& m_queue;
    std::shared_ptr<TProcessLauncher> m_launcher;
    std::thread m_worker;
    std::atomic<bool> m_opening{false};
    std::shared_ptr<TRegistryEditorOpener*> m_alive;
};

}  // namespace corvid
