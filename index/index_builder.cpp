/*
 * Brings an index up to date by listing folders on worker threads while the calling thread alone
 * changes it. ListFolders seeds a queue with tasks; the workers turn tasks into listings, and the
 * owner applies each listing and queues the new subfolders it brought. The owner's count of
 * outstanding tasks decides when the walk is over, so a task taken must come back as exactly one
 * listing. BuildIndex goes another way: it drops repeated roots and leaves the walk to WalkRoots.
 */
#include "index/index_builder.h"

#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "index/tree_walk.h"

namespace corvid {
namespace {

// Holds its own copy of the path, so a worker never reads the index while the owner changes it.
struct TTask {
    std::uint32_t Folder;
    std::string Path;
    std::uint64_t ParentDevice;
};

// The task comes back with its listing because listings arrive in any order, and the owner needs
// the folder number and path again.
struct TDone {
    TTask Task;
    TListedFolder Listing;
};

// The listing threads take tasks and leave their listings; the owner applies them and hands out the
// subfolders they bring.
class TWalkQueue {
  public:
    void Push(TTask task) {
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_taskReady.notify_one();
    }
    // The next task, or false once the walk is over.
    bool Take(TTask& task) {
        std::unique_lock lock(m_mutex);
        m_taskReady.wait(lock, [this] { return !m_tasks.empty() || m_closed; });
        // The wait ends on a task or on closing, so an empty queue here means Close was called.
        if (m_tasks.empty()) return false;
        task = std::move(m_tasks.front());
        m_tasks.pop_front();
        return true;
    }
    void Finished(TDone done) {
        {
            std::lock_guard lock(m_mutex);
            m_done.push_back(std::move(done));
        }
        m_doneReady.notify_one();
    }
    // Waits for listings; an empty list once nothing is left to wait for.
    std::deque<TDone> TakeDone(std::size_t outstanding) {
        std::unique_lock lock(m_mutex);
        // With no task out, no worker will call Finished again, and the wait below would never
        // end.
        if (outstanding == 0) return {};
        m_doneReady.wait(lock, [this] { return !m_done.empty(); });
        return std::exchange(m_done, {});
    }
    void Close() {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
            // Drops the tasks nobody has taken, so each worker stops after the folder it is
            // reading.
            m_tasks.clear();
        }
        m_taskReady.notify_all();
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_taskReady;
    std::condition_variable m_doneReady;
    std::deque<TTask> m_tasks;
    std::deque<TDone> m_done;
    bool m_closed = false;
};

}  // namespace

std::vector<std::uint32_t> ListFolders(TNameIndex& index, const std::vector<std::uint32_t>& folders,
                                       const TFolderReader& reader, const TIndexWalkOptions& options) {
    unsigned threads = options.Threads != 0 ? options.Threads : std::thread::hardware_concurrency();
    if (threads == 0) threads = 1;
    TWalkQueue queue;
    // Touched by the calling thread alone, so it needs no lock.
    std::size_t outstanding = 0;
    std::vector<std::uint32_t> added;
    const auto push = [&](std::uint32_t folder, std::string path, std::uint64_t parentDevice) {
        ++outstanding;
        queue.Push(TTask{folder, std::move(path), parentDevice});
    };
    for (const std::uint32_t folder : folders) {
        const TIndexFolder& record = index.Folders()[folder];
        if (record.Flags & kFolderGone) continue;
        // The device above decides whether another file system below a root is entered; a root itself
        // is always listed.
        std::uint64_t parentDevice = 0;
        struct stat above {};
        if (record.Parent != kNoFolder && ::stat(index.FolderPath(record.Parent).c_str(), &above) == 0)
            parentDevice = above.st_dev;
        push(folder, index.FolderPath(folder), parentDevice);
    }

    std::vector<std::thread> workers;
    workers.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&queue, &reader] {
            TTask task;
            while (queue.Take(task)) {
                TListedFolder listing = reader.Read(task.Path, task.ParentDevice);
                queue.Finished(TDone{std::move(task), std::move(listing)});
            }
        });
    }
    // Relaxed order is enough: the flag guards no other data, and seeing it late only delays the
    // stop.
    const auto cancelled = [&] { return options.Cancel && options.Cancel->load(std::memory_order_relaxed); };
    try {
        while (!cancelled()) {
            std::deque<TDone> done = queue.TakeDone(outstanding);
            if (done.empty()) break;
            for (TDone& d : done) {
                // Counted down before the skips below, or a folder that is gone would leave the
                // loop waiting for a listing that never comes.
                --outstanding;
                // Taken out meanwhile with a folder above it, listed again before it came in.
                if (index.Folders()[d.Task.Folder].Flags & kFolderGone) continue;
                if (d.Listing.Gone) {
                    index.RemoveFolder(d.Task.Folder);
                    continue;
                }
                const std::vector<std::uint32_t> fresh = index.ReplaceListing(d.Task.Folder, d.Listing);
                if (options.Progress) {
                    options.Progress->Folders.fetch_add(1, std::memory_order_relaxed);
                    options.Progress->Entries.fetch_add(d.Listing.Entries.size(), std::memory_order_relaxed);
                }
                added.insert(added.end(), fresh.begin(), fresh.end());
                for (const std::uint32_t folder : fresh) {
                    const TIndexEntry& entry = index.Entries()[index.Folders()[folder].Entry];
                    // The parent's path must end in "/": "/home/" and "docs" give "/home/docs/",
                    // which its own subfolders can extend in turn.
                    std::string path = d.Task.Path;
                    path.append(index.Name(entry)).push_back('/');
                    push(folder, std::move(path), d.Listing.Device);
                }
            }
        }
    } catch (...) {
        // Close comes before the joins, since idle workers would otherwise wait in Take forever.
        // The joins are needed because destroying a running std::thread ends the program.
        queue.Close();
        for (std::thread& worker : workers) worker.join();
        throw;
    }
    queue.Close();
    for (std::thread& worker : workers) worker.join();
    return added;
}

TNameIndex BuildIndex(const std::vector<std::string>& roots, const TIndexWalkOptions& options) {
    // Compared as plain strings, the first of each kept in the order given: "/a/", "/b/", "/a/"
    // becomes "/a/", "/b/".
    std::vector<std::string> distinct;
    for (const std::string& root : roots)
        if (std::find(distinct.begin(), distinct.end(), root) == distinct.end()) distinct.push_back(root);
    return WalkRoots(distinct, TFolderReader::Current(), options);
}

}  // namespace corvid
