#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/unique_fd.h"

namespace corvid {
namespace {

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A short write is followed by one that fails with the reason (EFBIG, ENOSPC).
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

int WriteFileBeside(const std::string& target, std::string_view bytes, mode_t mode, std::string& temp) {
    const std::size_t slash = target.rfind('/');
    // The name begins with a dot so that no folder listing shows it in the moment it exists.
    temp = slash == std::string::npos
               ? "." + target + ".XXXXXX"
               : target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".XXXXXX";
    TUniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (!fd.IsOpen()) return errno;
    bool ok = ::fchmod(fd.Get(), mode) == 0 && WriteAll(fd.Get(), bytes) && ::fsync(fd.Get()) == 0;
    int error = ok ? 0 : errno;
    // close reports what a network file system could not write back.
    if (::close(fd.Release()) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return error;
    }
    return 0;
}

int ReplaceFileWhole(const std::string& path, std::string_view bytes, mode_t mode) {
    std::string temp;
    if (const int error = WriteFileBeside(path, bytes, mode, temp); error != 0) return error;
    // rename replaces the name: a link there goes, its target stays as it was.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return error;
    }
    return 0;
}

}  // namespace corvid
