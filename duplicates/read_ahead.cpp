#include "duplicates/read_ahead.h"

#include <utility>

namespace corvid {

TReadAhead::TReadAhead(const std::vector<TReadRequest>& files, TChecksumReader& reader, unsigned helpers,
                       TReadProgress keepReading)
    : m_files(files),
      m_reader(reader),
      m_keepReading(std::move(keepReading)),
      m_results(files.size()),
      m_done(files.size(), 0) {
    if (files.size() < 2) helpers = 0;
    m_helpers.reserve(helpers);
    for (unsigned i = 0; i < helpers; ++i) m_helpers.emplace_back([this] { Helper(); });
}

TReadAhead::~TReadAhead() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();  // helpers waiting for the window
    for (std::thread& t : m_helpers) t.join();
}

// Nothing thrown by a reader crosses a thread: a file whose reading failed that way has no
// checksum, like any other unreadable file.
std::optional<TFileChecksum> TReadAhead::ReadRow(std::size_t index) {
    try {
        return m_reader.Read(m_files[index], m_keepReading);
    } catch (...) {
        return std::nullopt;
    }
}

void TReadAhead::Helper() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        while (!m_stop && m_next < m_files.size() && m_next >= m_taken + kWindow) {
            ++m_helpersWaiting;
            m_changed.wait(lock);
            --m_helpersWaiting;
        }
        if (m_stop || m_next >= m_files.size()) return;
        const std::size_t index = m_next++;
        lock.unlock();
        std::optional<TFileChecksum> sum = ReadRow(index);
        lock.lock();
        m_results[index] = std::move(sum);
        m_done[index] = 1;
        if (m_takerWaits) m_changed.notify_all();
    }
}

std::optional<TFileChecksum> TReadAhead::Take(std::size_t index) {
    std::unique_lock lock(m_mutex);
    m_taken = index;
    if (m_helpersWaiting > 0) m_changed.notify_all();  // the window moved on
    while (!m_done[index]) {
        // Rather than wait for a helper to finish this row, read the next row nobody has begun
        // (this one, when nobody has): both threads stay busy.
        if (m_next < m_files.size() && m_next < index + kWindow) {
            const std::size_t next = m_next++;
            lock.unlock();
            std::optional<TFileChecksum> sum = ReadRow(next);
            lock.lock();
            m_results[next] = std::move(sum);
            m_done[next] = 1;
            continue;
        }
        m_takerWaits = true;
        m_changed.wait(lock);
        m_takerWaits = false;
    }
    return std::move(m_results[index]);
}

}  // namespace corvid
