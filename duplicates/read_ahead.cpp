#include "duplicates/read_ahead.h"

#include <algorithm>
#include <utility>

namespace corvid {

TReadAhead::TReadAhead(std::size_t count, TRequestOf requestOf, TChecksumReader& reader, unsigned helpers,
                       TReadProgress keepReading)
    : m_count(count),
      m_requestOf(std::move(requestOf)),
      m_reader(reader),
      m_keepReading(std::move(keepReading)),
      m_results(std::min(count, kRing)),
      m_done(std::min(count, kRing), 0) {
    if (count < 2) helpers = 0;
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
std::optional<TFileChecksum> TReadAhead::ReadOne(std::size_t index) {
    try {
        return m_reader.Read(m_requestOf(index), m_keepReading);
    } catch (...) {
        return std::nullopt;
    }
}

void TReadAhead::Helper() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        while (!m_stop && m_next < m_count && m_next >= m_taken + kWindow) {
            ++m_helpersWaiting;
            m_changed.wait(lock);
            --m_helpersWaiting;
        }
        if (m_stop || m_next >= m_count) return;
        const std::size_t index = m_next++;
        lock.unlock();
        std::optional<TFileChecksum> sum = ReadOne(index);
        lock.lock();
        m_results[index % kRing] = sum;
        m_done[index % kRing] = 1;
        if (m_takerWaits) m_changed.notify_all();
    }
}

std::optional<TFileChecksum> TReadAhead::Take(std::size_t index) {
    std::unique_lock lock(m_mutex);
    m_taken = index;
    if (m_helpersWaiting > 0) m_changed.notify_all();  // the window moved on
    while (!m_done[index % kRing]) {
        // Rather than wait for a helper to finish this file, read the next file nobody has begun
        // (this one, when nobody has): both threads stay busy.
        if (m_next < m_count && m_next < index + kWindow) {
            const std::size_t next = m_next++;
            lock.unlock();
            std::optional<TFileChecksum> sum = ReadOne(next);
            lock.lock();
            m_results[next % kRing] = sum;
            m_done[next % kRing] = 1;
            continue;
        }
        m_takerWaits = true;
        m_changed.wait(lock);
        m_takerWaits = false;
    }
    m_done[index % kRing] = 0;
    return m_results[index % kRing];
}

}  // namespace corvid
