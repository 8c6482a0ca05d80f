#include "duplicates/read_ahead.h"

#include <utility>

namespace corvid {

TReadAhead::TReadAhead(const std::vector<std::string>& paths, TChecksumReader& reader, unsigned helpers,
                       TReadProgress keepReading)
    : m_paths(paths), m_reader(reader), m_keepReading(std::move(keepReading)), m_results(paths.size()),
      m_done(paths.size(), 0) {
    if (paths.size() < 2) helpers = 0;
    m_helpers.reserve(helpers);
    for (unsigned i = 0; i < helpers; ++i) m_helpers.emplace_back([this] { Helper(); });
}

TReadAhead::~TReadAhead() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    for (std::thread& t : m_helpers) t.join();
}

// Nothing thrown by a reader crosses a thread: a file whose reading failed that way has no
// checksum, like any other unreadable file.
std::optional<TFileChecksum> TReadAhead::ReadRow(std::size_t index) {
    try {
        return m_reader.Read(m_paths[index], m_keepReading);
    } catch (...) {
        return std::nullopt;
    }
}

void TReadAhead::Helper() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stop || m_next >= m_paths.size() || m_next < m_taken + kWindow; });
        if (m_stop || m_next >= m_paths.size()) return;
        const std::size_t index = m_next++;
        lock.unlock();
        std::optional<TFileChecksum> sum = ReadRow(index);
        lock.lock();
        m_results[index] = std::move(sum);
        m_done[index] = 1;
        m_changed.notify_all();
    }
}

std::optional<TFileChecksum> TReadAhead::Take(std::size_t index) {
    std::unique_lock lock(m_mutex);
    m_taken = index;
    m_changed.notify_all();  // the window moved on
    while (!m_done[index]) {
        if (m_next <= index) {
            // Nobody has begun it: read it here rather than wait for a helper to come to it.
            m_next = index + 1;
            lock.unlock();
            std::optional<TFileChecksum> sum = ReadRow(index);
            lock.lock();
            m_results[index] = std::move(sum);
            m_done[index] = 1;
            break;
        }
        m_changed.wait(lock);
    }
    return std::move(m_results[index]);
}

}  // namespace corvid
