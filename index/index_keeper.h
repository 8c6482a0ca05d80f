#pragma once
// Keeps an index fresh while the program runs: fanotify on the whole file system where the program may
// use it, otherwise inotify watches on a budget given to the folders that change most (the roots' top
// levels, then those changed most recently); every other folder is listed again when a catch-up finds
// its modification time moved: at start (what changed while the program was closed), on a timer, and
// whenever events were lost. Never a full rebuild.
//
// Threading: the keeper changes the index; its owner keeps readers away while Start and Step run.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "index/fanotify_watcher.h"
#include "index/index_updater.h"
#include "index/inotify_watcher.h"
#include "index/name_index.h"

namespace corvid {

struct TKeeperOptions {
    std::size_t WatchBudget = 0;           // inotify watches at most; 0: TInotifyWatcher::DefaultBudget()
    std::chrono::seconds Rescan{60};       // between two catch-ups
    std::chrono::milliseconds Settle{50};  // events gathered after the first, so a burst is one update
    bool UseFanotify = true;               // tried first; inotify when it cannot be had
    unsigned Threads = 0;
};

// The folders to watch within `budget`: each root and its top two levels first, then the rest from the
// most recently changed.
std::vector<std::string> ChooseWatchedFolders(const TNameIndex& index, std::size_t budget);

class TIndexKeeper {
  public:
    TIndexKeeper(TNameIndex& index, TKeeperOptions options);

    // Starts watching and catches up. False with the reason when neither watcher can be had (the
    // catch-up timer still keeps the index fresh through Step).
    bool Start(std::string& error);

    // Waits up to `timeout` for events and applies them; runs a catch-up when one is due. True when the
    // index changed.
    bool Step(std::chrono::milliseconds timeout);

    // Runs a catch-up now.
    void CatchUp();

    // "fanotify on the file systems of 1 root(s)", "inotify: 120 of 512 watches", "catch-up only".
    std::string Mode() const;
    std::size_t WatchedFolders() const { return m_inotify ? m_inotify->Watched() : 0; }

  private:
    void WatchNew(const std::vector<std::uint32_t>& folders);
    int Fd() const;
    TWatchEvents ReadEvents();

    TNameIndex& m_index;
    TKeeperOptions m_options;
    TIndexUpdater m_updater;
    std::unique_ptr<TFanotifyWatcher> m_fanotify;
    std::unique_ptr<TInotifyWatcher> m_inotify;
    std::size_t m_markedRoots = 0;
    std::chrono::steady_clock::time_point m_lastCatchUp;
};

}  // namespace corvid
