#pragma once
// Reader threads for the content test of a walk. The walk stays the one producer: it hands each
// entry that passed every cheaper test to the readers, and gets the matches back in the order it
// handed them over (a window of tests in flight, keyed by walk order), on its own thread. A full
// window makes the walk wait for the oldest test, so memory and open folders stay bounded.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/search_criteria.h"
#include "platform/find_data.h"
#include "platform/unique_fd.h"

namespace corvid {

// A folder of the walk as the readers see it: its path and a descriptor of its own (the walk's is
// closed when it moves on), so entries are opened relative to it whatever the path's length.
class TReaderFolder {
  public:
    // Duplicates `walkFd` when it is open; without a descriptor the readers open by path.
    TReaderFolder(std::string path, int walkFd);
    TReaderFolder(const TReaderFolder&) = delete;
    TReaderFolder& operator=(const TReaderFolder&) = delete;

    const std::string& Path() const { return m_path; }
    int Fd() const { return m_fd.Get(); }

  private:
    std::string m_path;
    TUniqueFd m_fd;
};

class TContentReaders {
  public:
    // Called on the walking thread for each entry whose content matched, in the order submitted.
    using TDeliver = std::function<void(const std::string& folder, const TFindData& entry)>;

    // `content` and `aborted` must outlive the readers; once `aborted` is set, tests still queued
    // are dropped unread. `window` bounds the tests in flight; `deliver` gets the matches.
    TContentReaders(const TContentCriteria& content, const std::atomic<bool>& aborted, unsigned threads,
                    std::size_t window, TDeliver deliver, std::function<void()> threadSetup = {});
    // Stops the readers; tests not yet delivered are dropped.
    ~TContentReaders();
    TContentReaders(const TContentReaders&) = delete;
    TContentReaders& operator=(const TContentReaders&) = delete;

    // Queues the test of `entry` in `folder`; queued tests go to the readers in small groups, and
    // at DeliverFinished. Waits for the oldest while the window is full.
    void Submit(const std::shared_ptr<TReaderFolder>& folder, const TFindData& entry);
    // Hands what is queued to the readers and delivers what has finished at the head of the window,
    // without waiting (the walk calls it at each folder).
    void DeliverFinished();
    // Waits for every test in flight and delivers them all.
    void DeliverAll();

  private:
    struct TJob {
        std::shared_ptr<TReaderFolder> Folder;
        std::string Name;
        TFindData Entry;  // Entry.Name points into Name
        bool Done = false;
        bool Matched = false;
    };

    void ReaderLoop();
    // Gives the tests queued by Submit to the readers.
    void HandOver();
    bool Test(const TJob& job) const;
    // Delivers the head of the window while it is done.
    void DeliverDone();
    // Waits until `job` is done.
    void Await(const TJob* job);

    const TContentCriteria& m_content;
    const std::atomic<bool>& m_aborted;
    const std::size_t m_window;
    const unsigned m_readerCount;
    const TDeliver m_deliver;
    std::function<void()> m_threadSetup;

    std::mutex m_lock;
    std::condition_variable m_workReady;           // readers wait for a queued test or the stop
    std::condition_variable m_jobDone;             // the walk waits for the head of the window
    std::deque<std::unique_ptr<TJob>> m_inFlight;  // walk order; the walk's alone, Done under m_lock
    std::vector<TJob*> m_pending;                  // the walk's, not yet handed over
    std::deque<TJob*> m_queue;                     // handed over, not yet taken by a reader
    unsigned m_idleReaders = 0;
    const TJob* m_awaited = nullptr;  // the test the walk waits for
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

// How many readers a search gets for `requested` (0: one per core).
unsigned ContentReaderCount(unsigned requested);

}  // namespace corvid
