#pragma once
// A checksum reader that begins while the walk still collects: as soon as a second candidate of
// some size turns up, both are queued, and a worker thread reads the queue in walk order, folder
// by folder. When the pipeline later asks for a file, its checksum is usually there already. On a
// warm cache the walk and the reading are both bound by system calls, so on two cores running them
// side by side takes most of the reading out of the wait.
//
// The pipeline's results do not change: it still takes each file's checksum in its own order, and
// a file no worker has begun is read when the pipeline asks for it. Files are known by their
// record (dup_records.h), as the pipeline asks for them.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "duplicates/checksum_reader.h"

namespace corvid {

class TEarlyReader final : public TChecksumReader {
  public:
    // With `waitForWorkers`, Read waits for a worker to read a queued file rather than read it
    // itself: the workers read folder by folder, each folder looked up once, where Read looks up
    // the whole path of each file. For a caller that asks once the walk is over and wants no file
    // sooner than the rest (the command line).
    // With `pairsUnread`, a size's files are queued once a third one turns up: a size that stays
    // with two files is not read here (TDupOptions::LeavePairsUnread: its pair is compared by the
    // action that follows).
    explicit TEarlyReader(unsigned workers = 1, bool waitForWorkers = false, bool pairsUnread = false);
    // Stops the workers (each finishes the file it reads) and closes the folders they hold open.
    ~TEarlyReader() override;
    TEarlyReader(const TEarlyReader&) = delete;
    TEarlyReader& operator=(const TEarlyReader&) = delete;

    // A file worth reading early, from the collecting thread, under its record; records rise from
    // call to call (one that does not is left to Read). "folder" ends in "/". `listedAsFile`: the
    // walk typed it as a regular file, not a link (see ListedAsPlainFile).
    void Add(std::uint32_t record, const std::string& folder, std::string_view name, std::int64_t size,
             bool listedAsFile = false);
    // The walk is over: what Add still holds goes to the workers. From the collecting thread, or
    // any thread once the walk has ended; before the pipeline reads.
    void EndOfWalk();
    // Nothing more is begun in the background (a Cancel, a closing window); Read still answers.
    void Stop();

    // After EndOfWalk, from any thread: waits for a worker reading the file (or, with waitForWorkers,
    // queued for one); reads it here when no worker has begun it, or when its record was not added
    // under this path. While waiting,
    // `progress` is asked now and then whether to go on.
    std::optional<TFileChecksum> Read(const TReadRequest& file, const TReadProgress& progress) override;

  private:
    enum class TState { Waiting, Queued, Reading, Done };
    struct TItem {
        std::string Path;
        std::size_t NameAt = 0;  // where the name begins in Path
        std::uint64_t Size = 0;  // as the walk saw it
        bool ListedAsFile = false;
        TState State = TState::Waiting;
        std::optional<TFileChecksum> Sum;
    };

    void Worker();
    // The item added under `record`, or none.
    TItem* Find(std::uint32_t record);

    std::mutex m_mutex;  // guards the items' State and Sum, m_queue and the fields after it
    std::condition_variable m_queued;
    std::condition_variable m_read;
    // Written by the collecting thread alone until EndOfWalk, so Add takes the lock only to hand
    // over a batch: locking for every file made the walk and the worker wait on each other.
    std::deque<TItem> m_items;             // one per file added; stable addresses
    std::vector<std::uint32_t> m_records;  // the record of each item, rising
    // The candidates of a size not queued yet (the first, with pairsUnread the second too).
    std::unordered_map<std::int64_t, std::array<TItem*, 2>> m_notQueued;
    const std::size_t m_queueAt = 2;  // the candidate of a size that queues it
    std::vector<TItem*> m_batch;      // queued by Add, not yet handed over

    std::deque<TItem*> m_queue;
    // Who sleeps: a wake-up is a system call, too dear to pay for each file the walk reports.
    unsigned m_idleWorkers = 0;
    unsigned m_waitingReaders = 0;
    bool m_stop = false;
    const bool m_waitForWorkers = false;
    std::atomic<bool> m_stopping{false};  // m_stop for the reads in progress, without the lock

    std::vector<std::thread> m_workers;
};

}  // namespace corvid
