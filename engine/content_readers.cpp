#include "engine/content_readers.h"

#include <fcntl.h>

#include <algorithm>

namespace corvid {

namespace {

// Tests handed to the readers together: one lock and at most one wake-up for each group, not for
// each file.
constexpr std::size_t kHandOver = 16;
// At most this many tests taken by a reader at once.
constexpr std::size_t kTakenAtOnce = 8;
// A walk that has filled the window waits for this many of its oldest tests.
constexpr std::size_t kAwaitedPart = 64;

}  // namespace

TReaderFolder::TReaderFolder(std::string path, int walkFd) : m_path(std::move(path)) {
    // Out of descriptors: the readers open by path, as a walk without an open folder does.
    if (walkFd >= 0) m_fd.Reset(fcntl(walkFd, F_DUPFD_CLOEXEC, 0));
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
      m_readerCount(std::max(threads, 1u)),
      m_deliver(std::move(deliver)),
      m_threadSetup(std::move(threadSetup)) {
    m_threads.reserve(m_readerCount);
    try {
        for (unsigned i = 0; i < m_readerCount; ++i) m_threads.emplace_back([this] { ReaderLoop(); });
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
        // A wake-up for each file would cost the walk more than the file's test: it waits until a
        // part of the window is done, and delivers that together.
        Await(m_inFlight[std::min(m_window, kAwaitedPart) - 1].get());
        DeliverDone();
    }
    auto job = std::make_unique<TJob>();
    job->Folder = folder;
    job->Name.assign(entry.Name);
    job->Entry = entry;
    job->Entry.Name = job->Name;
    job->Entry.FolderFd = folder->Fd();
    m_pending.push_back(job.get());
    m_inFlight.push_back(std::move(job));  // the walk's alone: readers see only m_queue
    if (m_pending.size() >= kHandOver) DeliverFinished();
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
    DeliverDone();
}

void TContentReaders::DeliverAll() {
    HandOver();
    while (!m_inFlight.empty()) {
        Await(m_inFlight.front().get());
        DeliverDone();
    }
}

void TContentReaders::Await(const TJob* job) {
    std::unique_lock lock(m_lock);
    if (job->Done) return;
    m_awaited = job;
    m_jobDone.wait(lock, [job] { return job->Done; });
    m_awaited = nullptr;
}

void TContentReaders::DeliverDone() {
    // Every done test at the head is taken under one lock; the handler runs without it, so the
    // readers go on meanwhile.
    std::size_t done = 0;
    {
        std::lock_guard lock(m_lock);
        while (done < m_inFlight.size() && m_inFlight[done]->Done) ++done;
    }
    for (std::size_t i = 0; i < done; ++i) {
        const TJob& job = *m_inFlight[i];
        if (job.Matched && !m_aborted.load(std::memory_order_relaxed))
            m_deliver(job.Folder->Path(), job.Entry);
    }
    m_inFlight.erase(m_inFlight.begin(), m_inFlight.begin() + static_cast<std::ptrdiff_t>(done));
}

void TContentReaders::ReaderLoop() {
    if (m_threadSetup) m_threadSetup();
    std::vector<TJob*> taken;
    std::unique_lock lock(m_lock);
    for (;;) {
        while (!m_stopping && m_queue.empty()) {
            ++m_idleReaders;
            m_workReady.wait(lock);
            --m_idleReaders;
        }
        if (m_stopping) return;
        // A few tests at a time when many wait, one lock for them all; no more than a fair share, so
        // the other readers get work too.
        const std::size_t share = m_queue.size() / (2 * m_readerCount);
        const std::size_t count = std::clamp<std::size_t>(share, 1, kTakenAtOnce);
        taken.assign(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(count));
        m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(count));
        lock.unlock();
        // Matched is the reader's until Done, which the walk reads under the lock before Matched.
        for (TJob* job : taken) job->Matched = !m_aborted.load(std::memory_order_relaxed) && Test(*job);
        lock.lock();
        bool wake = false;
        for (TJob* job : taken) {
            job->Done = true;
            // A wake-up is a system call: only for the test the walk waits for.
            wake = wake || job == m_awaited;
        }
        if (wake) m_jobDone.notify_one();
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
