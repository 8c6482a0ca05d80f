#include "engine/content_readers.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace corvid {

namespace {

// Tests handed to the readers together: one lock and at most one wake-up for each group, not for
// each file.
constexpr std::size_t kHandOver = 16;

}  // namespace

TReaderFolder::TReaderFolder(std::string path, int walkFd) : m_path(std::move(path)) {
    // Out of descriptors: the readers open by path, as a walk without an open folder does.
    if (walkFd >= 0) m_fd = fcntl(walkFd, F_DUPFD_CLOEXEC, 0);
}

TReaderFolder::~TReaderFolder() {
    if (m_fd >= 0) close(m_fd);
}

unsigned ContentReaderCount(unsigned requested) {
    if (requested != 0) return requested;
    return std::max(1u, std::thread::hardware_concurrency());
}

TContentReaders::TContentReaders(const TContentCriteria& content, const std::atomic<bool>& aborted,
                                 unsigned threads, std::size_t window, TDeliver deliver,
                                 std::function<void()> threadSetup)
    : m_content(content),
      m_aborted(aborted),
      m_window(std::max<std::size_t>(window, 1)),
      m_deliver(std::move(deliver)),
      m_threadSetup(std::move(threadSetup)) {
    threads = std::max(threads, 1u);
    m_threads.reserve(threads);
    try {
        for (unsigned i = 0; i < threads; ++i) m_threads.emplace_back([this] { ReaderLoop(); });
    } catch (...) {
        // No thread to spare: those that started stop again, and the caller learns why.
        {
            std::lock_guard lock(m_lock);
            m_stopping = true;
        }
        m_workReady.notify_all();
        for (std::thread& t : m_threads) t.join();
        throw;
    }
}

TContentReaders::~TContentReaders() {
    {
        std::lock_guard lock(m_lock);
        m_stopping = true;
    }
    m_workReady.notify_all();
    for (std::thread& t : m_threads) t.join();
}

void TContentReaders::Submit(const std::shared_ptr<TReaderFolder>& folder, const TFindData& entry) {
    if (m_inFlight.size() >= m_window) {
        HandOver();
        while (m_inFlight.size() >= m_window) DeliverHead(true);
    }
    auto job = std::make_unique<TJob>();
    job->Folder = folder;
    job->Name.assign(entry.Name);
    job->Entry = entry;
    job->Entry.Name = job->Name;
    job->Entry.FolderFd = folder->Fd();
    m_pending.push_back(job.get());
    m_inFlight.push_back(std::move(job));  // the walk's alone: readers see only m_queue
    if (m_pending.size() >= kHandOver) {
        HandOver();
        DeliverHead(false);
    }
}

void TContentReaders::HandOver() {
    if (m_pending.empty()) return;
    bool wake = false;
    {
        std::lock_guard lock(m_lock);
        m_queue.insert(m_queue.end(), m_pending.begin(), m_pending.end());
        wake = m_idleReaders > 0;
    }
    m_pending.clear();
    if (wake) m_workReady.notify_all();
}

void TContentReaders::DeliverFinished() {
    HandOver();
    DeliverHead(false);
}

void TContentReaders::DeliverAll() {
    HandOver();
    while (!m_inFlight.empty()) DeliverHead(true);
}

void TContentReaders::DeliverHead(bool wait) {
    for (;;) {
        std::unique_ptr<TJob> head;
        {
            std::unique_lock lock(m_lock);
            if (m_inFlight.empty()) return;
            if (wait && !m_inFlight.front()->Done) {
                m_walkWaiting = true;
                m_jobDone.wait(lock, [this] { return m_inFlight.front()->Done; });
                m_walkWaiting = false;
            }
            if (!m_inFlight.front()->Done) return;
            head = std::move(m_inFlight.front());
            m_inFlight.pop_front();
        }
        wait = false;
        // The handler runs without the lock: readers go on meanwhile.
        if (head->Matched && !m_aborted.load(std::memory_order_relaxed))
            m_deliver(head->Folder->Path(), head->Entry);
    }
}

void TContentReaders::ReaderLoop() {
    if (m_threadSetup) m_threadSetup();
    std::unique_lock lock(m_lock);
    for (;;) {
        while (!m_stopping && m_queue.empty()) {
            ++m_idleReaders;
            m_workReady.wait(lock);
            --m_idleReaders;
        }
        if (m_stopping) return;
        TJob* job = m_queue.front();
        m_queue.pop_front();
        lock.unlock();
        const bool matched = !m_aborted.load(std::memory_order_relaxed) && Test(*job);
        lock.lock();
        job->Matched = matched;
        job->Done = true;
        // A wake-up is a system call: only for a walk that waits (it waits for the head alone).
        if (m_walkWaiting) m_jobDone.notify_one();
    }
}

bool TContentReaders::Test(const TJob& job) const {
    try {
        return m_content.Matches(job.Folder->Path(), job.Entry);
    } catch (...) {
        return false;  // out of memory: not read, as a file that cannot be read
    }
}

}  // namespace corvid
