#include "duplicates/early_reader.h"

#include <fcntl.h>

#include <algorithm>
#include <chrono>

#include "platform/path_open.h"
#include "platform/unique_fd.h"

namespace corvid {
namespace {

// Files handed to the workers at once, and taken by a worker at once: one lock per file made the
// walk and the worker wait on each other and cost the walk as much again.
constexpr std::size_t kHandOver = 64;
constexpr std::size_t kTake = 16;

// The folder of the file being read, kept open for its next file: the walk order brings a folder's
// files together, and a lookup relative to the folder saved a fifth of the reading.
class FolderHandle {
  public:
    // The descriptor of `folder`, or -1 when it cannot be opened.
    int For(std::string_view folder) {
        if (m_fd.IsOpen() && folder == m_folder) return m_fd.Get();
        m_fd.Reset();
        m_folder.assign(folder);
        m_fd.Reset(OpenPath(AT_FDCWD, m_folder, O_PATH | O_DIRECTORY | O_CLOEXEC));
        return m_fd.Get();
    }

  private:
    std::string m_folder;
    TUniqueFd m_fd;
};

}  // namespace

TEarlyReader::TEarlyReader(unsigned workers, bool waitForWorkers, bool pairsUnread)
    : m_queueAt(pairsUnread ? 3 : 2), m_waitForWorkers(waitForWorkers && workers > 0) {
    m_workers.reserve(workers);
    for (unsigned i = 0; i < workers; ++i) m_workers.emplace_back([this] { Worker(); });
}

TEarlyReader::~TEarlyReader() {
    Stop();
    for (std::thread& t : m_workers) t.join();
}

void TEarlyReader::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_stopping = true;
    m_queued.notify_all();
}

void TEarlyReader::Add(std::uint32_t record, const std::string& folder, std::string_view name,
                       std::int64_t size, bool listedAsFile) {
    if (!m_records.empty() && record <= m_records.back()) return;
    m_records.push_back(record);
    TItem& item = m_items.emplace_back();
    item.Path.reserve(folder.size() + name.size());
    item.Path.append(folder).append(name);
    item.NameAt = folder.size();
    item.Size = size >= 0 ? static_cast<std::uint64_t>(size) : 0;
    item.ListedAsFile = listedAsFile;
    // No worker sees an item before it is handed over, so its state is set here without the lock.
    auto [earlier, first] = m_notQueued.try_emplace(size, std::array<TItem*, 2>{&item, nullptr});
    if (first) return;
    std::array<TItem*, 2>& held = earlier->second;
    if (m_queueAt == 3 && held[0] && !held[1]) {
        held[1] = &item;
        return;
    }
    for (TItem*& before : held) {
        if (!before) continue;
        before->State = TState::Queued;
        m_batch.push_back(before);
        before = nullptr;
    }
    item.State = TState::Queued;
    m_batch.push_back(&item);
    if (m_batch.size() >= kHandOver) EndOfWalk();
}

void TEarlyReader::EndOfWalk() {
    if (m_batch.empty()) return;
    {
        std::lock_guard lock(m_mutex);
        m_queue.insert(m_queue.end(), m_batch.begin(), m_batch.end());
    }
    m_batch.clear();
    m_queued.notify_all();
}

void TEarlyReader::Worker() {
    FolderHandle folder;
    const TReadProgress keepReading = [this](std::uint64_t) { return !m_stopping.load(); };
    std::vector<std::pair<TItem*, std::optional<TFileChecksum>>> taken;
    std::unique_lock lock(m_mutex);
    for (;;) {
        while (!m_stop && m_queue.empty()) {
            ++m_idleWorkers;
            m_queued.wait(lock);
            --m_idleWorkers;
        }
        if (m_stop) return;
        taken.clear();
        while (!m_queue.empty() && taken.size() < kTake) {
            TItem* item = m_queue.front();
            m_queue.pop_front();
            if (item->State != TState::Queued) continue;  // the pipeline took it itself
            item->State = TState::Reading;
            taken.emplace_back(item, std::nullopt);
        }
        lock.unlock();
        for (auto& [item, sum] : taken) {
            if (m_stopping) break;  // the rest go back to the queue as they are
            try {
                const int fd = folder.For(std::string_view(item->Path.data(), item->NameAt));
                const char* name = item->Path.c_str() + item->NameAt;
                sum = fd >= 0 ? FileCrc32At(fd, name, keepReading, item->Size, item->ListedAsFile)
                              : FileCrc32(item->Path, keepReading, item->Size, item->ListedAsFile);
            } catch (...) {
                sum.reset();  // nothing crosses the thread: the file counts as unreadable
            }
        }
        lock.lock();
        for (auto& [item, sum] : taken) {
            if (!sum && m_stopping) {
                item->State = TState::Queued;  // abandoned, not unreadable: Read reads it again
            } else {
                item->Sum = sum;
                item->State = TState::Done;
            }
        }
        if (m_waitingReaders > 0) m_read.notify_all();
    }
}

TEarlyReader::TItem* TEarlyReader::Find(std::uint32_t record) {
    const auto at = std::lower_bound(m_records.begin(), m_records.end(), record);
    if (at == m_records.end() || *at != record) return nullptr;
    return &m_items[static_cast<std::size_t>(at - m_records.begin())];
}

std::optional<TFileChecksum> TEarlyReader::Read(const TReadRequest& file, const TReadProgress& progress) {
    std::unique_lock lock(m_mutex);
    TItem* found = Find(file.Record);
    if (!found || found->Path != file.Path) {
        lock.unlock();
        return FileCrc32(file.Path, progress, file.Size);
    }
    TItem& item = *found;
    while (item.State == TState::Reading || (m_waitForWorkers && item.State == TState::Queued && !m_stop)) {
        ++m_waitingReaders;
        m_read.wait_for(lock, std::chrono::milliseconds(100));
        --m_waitingReaders;
        if (item.State == TState::Reading && progress) {
            lock.unlock();
            const bool goOn = progress(0);
            lock.lock();
            if (!goOn) return std::nullopt;
        }
    }
    if (item.State == TState::Done) return item.Sum;
    item.State = TState::Reading;
    const bool listedAsFile = item.ListedAsFile;
    lock.unlock();
    std::optional<TFileChecksum> sum = FileCrc32(file.Path, progress, file.Size, listedAsFile);
    lock.lock();
    item.Sum = sum;
    item.State = TState::Done;
    if (m_waitingReaders > 0) m_read.notify_all();
    return sum;
}

}  // namespace corvid
