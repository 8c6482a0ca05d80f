#pragma once
// For tests of code that must never wait in open() on a FIFO put where a file was expected: the call
// runs on a thread of its own with a deadline. On today's faults it would hang for ever; here it fails
// instead, and the thread is released (each FIFO opened for writing and closed again lets a blocked
// reader's open return, and its read then sees the end), so the test binary never waits on it at exit.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <utility>
#include <vector>

namespace corvid::test {

// Runs `fn` and returns whether it ended by itself within `seconds`.
template <typename F>
bool EndsWithoutWaitingOnFifos(F&& fn, const std::vector<std::string>& fifos, int seconds = 10) {
    auto call = std::async(std::launch::async, std::forward<F>(fn));
    if (call.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready) {
        call.get();
        return true;
    }
    // The call may open one FIFO after another: release them until it ends.
    do {
        for (const std::string& fifo : fifos) {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
        }
    } while (call.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready);
    call.get();
    return false;
}

}  // namespace corvid::test
