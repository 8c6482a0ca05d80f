/*
 * Replaces whole files on disk. Both writers construct a TReplacingFile, which opens a temporary
 * file, feed it bytes through Write, and end in Commit, which alone touches the target. A failing
 * system call leaves its errno in the object until Opened or Commit turns it into the caller's
 * message.
 */
#include "registry/save_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace corvid {
namespace {

// Written beside the target and renamed over it, so a failed write never leaves half a file.
class TReplacingFile {
  public:
    // The suffix goes on the full path, so both names share a directory: rename cannot cross file
    // systems.
    explicit TReplacingFile(const std::string& path) : m_path(path), m_temp(path + ".corvid-tmp") {
        m_fd = ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (m_fd < 0) m_errno = errno;
    }
    ~TReplacingFile() {
        if (m_fd >= 0) ::close(m_fd);
        if (!m_done) ::unlink(m_temp.c_str());
    }
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;

    bool Opened(std::string& error) const {
        if (m_fd >= 0) return true;
        error = "Cannot create " + m_path + ": " + std::strerror(m_errno);
        return false;
    }
    bool Write(std::string_view bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
            if (n < 0) {
                // A signal that arrives before any byte is written is no failure, so the same
                // bytes are tried again.
                if (errno == EINTR) continue;
                m_errno = errno;
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    // Closes the file and puts it in the target's place; on failure `error` says why (after a failed
    // Write too).
    bool Commit(bool written, std::string& error) {
        const int fd = m_fd;
        // Given up before the close, so the destructor cannot close the same descriptor number
        // twice.
        m_fd = -1;
        bool ok = written;
        // close may report a late write error, so it precedes the rename; after a failed Write its
        // errno is not taken, which keeps the first cause.
        if (::close(fd) != 0 && ok) {
            ok = false;
            m_errno = errno;
        }
        if (ok && std::rename(m_temp.c_str(), m_path.c_str()) != 0) {
            ok = false;
            m_errno = errno;
        }
        m_done = ok;
        if (!ok) error = "Cannot write " + m_path + ": " + std::strerror(m_errno);
        return ok;
    }

  private:
    std::string m_path, m_temp;
    int m_fd = -1;
    int m_errno = 0;
    bool m_done = false;
};

}  // namespace

bool WriteSaveFile(const std::string& path, const std::vector<std::string>& lines, std::string& error) {
    TReplacingFile file(path);
    if (!file.Opened(error)) return false;
    std::string buffer;
    bool ok = true;
    for (const std::string& line : lines) {
        buffer += line;
        buffer += "\r\n";
        // Flushing at 1 MiB (1 << 20) bounds the memory used and saves a system call per line.
        if (buffer.size() >= (1u << 20)) {
            if (!(ok = file.Write(buffer))) break;
            buffer.clear();
        }
    }
    // The remainder; with no lines at all the target becomes an empty file.
    if (ok) ok = file.Write(buffer);
    return file.Commit(ok, error);
}

bool WriteFileBytes(const std::string& path, std::string_view bytes, std::string& error) {
    TReplacingFile file(path);
    if (!file.Opened(error)) return false;
    return file.Commit(file.Write(bytes), error);
}

}  // namespace corvid
