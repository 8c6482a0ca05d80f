/*
 * Collects text in memory and hands it to a file descriptor in large writes. Write flushes on
 * size, EndRecord on time or for a terminal, and the destructor sends the rest. A failed write is
 * remembered, and FinishOutput turns it into a message and an exit status.
 */
#include "cli/output_sink.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace corvid {
namespace {
constexpr std::size_t kBlock = 64 * 1024;
constexpr auto kMaxDelay = std::chrono::milliseconds(100);
}  // namespace

TFdSink::TFdSink(int fd)
    : m_fd(fd), m_interactive(isatty(fd) == 1), m_lastFlush(std::chrono::steady_clock::now()) {
    m_buffer.reserve(kBlock * 2);
}

TFdSink::~TFdSink() {
    Flush();
}

void TFdSink::Write(std::string_view text) {
    m_buffer.append(text);
    if (m_buffer.size() >= kBlock) Flush();
}

void TFdSink::EndRecord() {
    if (m_interactive || std::chrono::steady_clock::now() - m_lastFlush >= kMaxDelay) Flush();
}

void TFdSink::Flush() {
    std::size_t done = 0;
    while (m_good && done < m_buffer.size()) {
        ssize_t n = ::write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write that accepts nothing sets no errno, so it is reported as a full disk; stopping
        // here keeps the loop from spinning.
        if (n <= 0) {
            m_good = false;
            m_error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // After a failure the unsent text is dropped too, so the buffer cannot grow without end.
    m_buffer.clear();
    m_lastFlush = std::chrono::steady_clock::now();
}

std::string MessagePrefix(std::string_view command) {
    return command.empty() ? "corvid-seek: " : "corvid-seek " + std::string(command) + ": ";
}

int FinishOutput(TFdSink& out, int status, std::string_view command, std::ostream& err) {
    out.Flush();
    if (out.Good()) return status;
    err << MessagePrefix(command) << "cannot write to standard output: " << std::strerror(out.Error())
        << "\n";
    return 1;
}

}  // namespace corvid
