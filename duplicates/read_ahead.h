#pragma once
// The checksum stage's reading: the files are read in their order, by the thread that takes the
// results and, when asked, by helper threads a little ahead of it. On a warm cache reading is bound
// by system calls: one helper took the comparison of a 100,000-file tree from 1.3 s to 0.9 s on two
// cores.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "duplicates/checksum_reader.h"

namespace corvid {

class TReadAhead {
  public:
    // The request of the file at an index, made when the file is read (on any of the threads).
    using TRequestOf = std::function<TReadRequest(std::size_t index)>;

    // Reads `count` files whose requests `requestOf` makes when each is read: nothing is held per
    // file but the few read ahead. `reader` must outlive this object. With `helpers` 0 every file is
    // read by the caller of Take, when it takes it. `keepReading` is passed to every read.
    TReadAhead(std::size_t count, TRequestOf requestOf, TChecksumReader& reader, unsigned helpers,
               TReadProgress keepReading);
    // Stops the helpers; each finishes the file it is reading.
    ~TReadAhead();
    TReadAhead(const TReadAhead&) = delete;
    TReadAhead& operator=(const TReadAhead&) = delete;

    // The checksum of file `index`; indexes must rise from call to call. Reads it here when nobody
    // has begun it; while a helper reads it, reads the next file nobody has begun, or waits.
    std::optional<TFileChecksum> Take(std::size_t index);

  private:
    // Files ahead of the one taken that helpers may begin: enough to keep them busy, few enough that
    // a Cancel wastes little.
    static constexpr std::size_t kWindow = 256;

    void Helper();
    std::optional<TFileChecksum> ReadOne(std::size_t index);

    // Results wait in a ring: every file begun lies within kWindow of the file taken.
    static constexpr std::size_t kRing = 2 * kWindow;

    const std::size_t m_count;
    const TRequestOf m_requestOf;
    TChecksumReader& m_reader;
    const TReadProgress m_keepReading;

    std::mutex m_mutex;  // guards everything below but the threads
    std::condition_variable m_changed;
    std::size_t m_next = 0;   // the first file nobody has begun
    std::size_t m_taken = 0;  // the file the caller waits for or reads
    bool m_stop = false;
    // Who sleeps on m_changed: a wake-up costs a system call, paid only when someone waits.
    bool m_takerWaits = false;
    unsigned m_helpersWaiting = 0;
    std::vector<std::optional<TFileChecksum>> m_results;  // by index % kRing
    std::vector<char> m_done;

    std::vector<std::thread> m_helpers;
};

}  // namespace corvid
