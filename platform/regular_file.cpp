/*
 * Opens a path only if it leads to a regular file, and reads it up to a limit in bytes.
 * ReadRegularFile relies on OpenRegularFile to tell the wrong kind of file from a system error,
 * then lets ReadToLimit fetch up to one byte beyond the limit, which shows whether the file was
 * longer.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace corvid {

TRegularFile OpenRegularFile(int folder, const std::string& path, TLinks links) {
    TRegularFile file;
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer, since the file's type
    // is checked only afterwards.
    const int flags =
        O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (links == TLinks::Refuse ? O_NOFOLLOW : 0);
    TUniqueFd fd(::openat(folder, path.c_str(), flags));
    if (!fd.IsOpen()) {
        // A link where none is taken is there, but no regular file.
        if (errno == ELOOP && links == TLinks::Refuse) {
            struct stat st {};
            if (::fstatat(folder, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
                file.NotRegular = true;
                return file;
            }
        }
        file.Error = errno;
        return file;
    }
    // Asks the descriptor, not the path, so type and size belong to the file opened even if the
    // path is replaced meanwhile.
    if (::fstat(fd.Get(), &file.Stat) != 0) {
        file.Error = errno;
        return file;
    }
    if (!S_ISREG(file.Stat.st_mode)) {
        file.NotRegular = true;
        return file;
    }
    file.Fd = std::move(fd);
    return file;
}

// Appends to what bytes already holds, and keeps the part read when a read fails.
bool ReadToLimit(int fd, std::size_t limit, std::string& bytes) {
    const std::size_t start = bytes.size();
    std::size_t got = 0;
    // Grown as the bytes come rather than sized from the limit: a limit is a bound, not a size.
    while (got <= limit) {
        // With a limit of 4096 the first read asks for 4097 bytes; getting them all ends the loop.
        const std::size_t room = std::min<std::size_t>(limit + 1 - got, 64 * 1024);
        bytes.resize(start + got + room);
        const ssize_t n = ::read(fd, bytes.data() + start + got, room);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            bytes.resize(start + got);
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(start + got);
    return true;
}

TReadResult ReadRegularFile(const std::string& path, std::size_t limit, std::string& bytes, TLinks links,
                            bool refuseLarger) {
    bytes.clear();
    TReadResult result;
    const TRegularFile file = OpenRegularFile(AT_FDCWD, path, links);
    if (!file.IsOpen()) {
        if (file.NotRegular)
            result.Status = TReadStatus::NotRegular;
        else if (file.Error == ENOENT || file.Error == ENOTDIR)
            result.Status = TReadStatus::Missing;
        else
            result.Error = file.Error;
        return result;
    }
    if (refuseLarger && static_cast<std::uint64_t>(file.Stat.st_size) > limit) {
        result.Status = TReadStatus::TooLarge;
        return result;
    }
    if (!ReadToLimit(file.Fd.Get(), limit, bytes)) {
        result.Error = errno;
        bytes.clear();
        return result;
    }
    // Needed despite the size check above: a file can grow after fstat, and files in /proc often
    // report size 0.
    if (bytes.size() > limit) {
        bytes.resize(limit);
        if (refuseLarger) {
            bytes.clear();
            result.Status = TReadStatus::TooLarge;
            return result;
        }
        result.Truncated = true;
    }
    result.Status = TReadStatus::Read;
    return result;
}

}  // namespace corvid
