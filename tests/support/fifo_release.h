#pragma once
// For tests of code that must never wait in open() on a FIFO put where a file was expected. The call
// runs on the calling thread (a widget's code can run nowhere else) while a watchdog thread waits for
// it. On today's faults the call would hang for ever; past the deadline the watchdog releases it (each
// FIFO opened for writing and closed again lets a blocked reader's open return, and its read then sees
// the end), the call ends and the test fails instead of hanging. The watchdog is joined before return.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace corvid::test {

// Runs `fn` and returns whether it ended by itself within `seconds`.
template <typename F>
bool EndsWithoutWaitingOnFifos(F&& fn, const std::vector<std::string>& fifos, int seconds = 10) {
    std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;
    bool late = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (doneChanged.wait_for(lock, std::chrono::seconds(seconds), [&] { return done; })) return;
        late = true;
        // The call may open one FIFO after another: release them until it ends.
        while (!done) {
            lock.unlock();
            for (const std::string& fifo : fifos) {
                const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) ::close(fd);
            }
            lock.lock();
            doneChanged.wait_for(lock, std::chrono::milliseconds(100), [&] { return done; });
        }
    });
    std::forward<F>(fn)();
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    doneChanged.notify_all();
    watchdog.join();
    return !late;
}

}  // namespace corvid::test
