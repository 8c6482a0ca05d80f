#pragma once
// The checksum pass's reading: the rows' files are read in row order, by the thread that takes
// the results and, when asked, by helper threads a little ahead of it. On a warm cache reading is
// bound by system calls, so a second thread nearly halves it.

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "duplicates/detection.h"

namespace corvid {

class TReadAhead {
public:
    // `paths` and `reader` must outlive this object. With `helpers` 0 every file is read by the
    // caller of Take, when it takes it. `keepReading` is passed to every read.
    TReadAhead(const std::vector<std::string>& paths, TChecksumReader& reader, unsigned helpers,
               TReadProgress keepReading);
    // Stops the helpers; each finishes the file it is reading.
    ~TReadAhead();
    TReadAhead(const TReadAhead&) = delete;
    TReadAhead& operator=(const TReadAhead&) = delete;

    // The checksum of paths[index]; indexes must rise from call to call. Waits for a helper reading
    // it, or reads it here when nobody has begun it.
    std::optional<TFileChecksum> Take(std::size_t index);

private:
    // Rows ahead of the one taken that helpers may begin: enough to keep them busy, few enough that
    // a Cancel wastes little.
    static constexpr std::size_t kWindow = 256;

    void Helper();
    std::optional<TFileChecksum> ReadRow(std::size_t index);

    const std::vector<std::string>& m_paths;
    TChecksumReader& m_reader;
    const TReadProgress m_keepReading;

    std::mutex m_mutex;  // guards everything below but the threads
    std::condition_variable m_changed;
    std::size_t m_next = 0;   // the first row nobody has begun
    std::size_t m_taken = 0;  // the row the caller waits for or reads
    bool m_stop = false;
    std::vector<std::optional<TFileChecksum>> m_results;
    std::vector<char> m_done;

    std::vector<std::thread> m_helpers;
};

}  // namespace corvid
