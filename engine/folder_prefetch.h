#pragma once
// Reads folders ahead of a walk on other threads while the disk is cold, so their listings (and, when
// the walk stats its entries, their inodes) are in the kernel's caches when the walk comes to them. The
// walk itself stays one thread, in its order: what the helpers read is thrown away, only the caches keep
// it. A folder read from the cache takes microseconds, one from the disk milliseconds: the walk hands
// folders over only after a listing that took long, so a warm walk pays nothing but a clock read.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvid {

class TFolderPrefetch {
  public:
    // `threads` helpers; `statEntries`: also stat every entry of the folders read.
    TFolderPrefetch(unsigned threads, bool statEntries);
    ~TFolderPrefetch();
    TFolderPrefetch(const TFolderPrefetch&) = delete;
    TFolderPrefetch& operator=(const TFolderPrefetch&) = delete;

    // Folders (full paths ending in "/") the walk will enter next, in the order it will: the first is read
    // first. Older requests not yet taken are dropped past a bound (the walk has gone past them).
    void Ahead(std::vector<std::string> folders);

  private:
    struct TRequest {
        std::string Folder;
        int Depth;  // how far below a folder the walk handed over: helpers look ahead a little deeper
    };
    void Work();
    void Read(const TRequest& request);

    bool m_statEntries;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<TRequest> m_requests;  // the front is read next
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

}  // namespace corvid
