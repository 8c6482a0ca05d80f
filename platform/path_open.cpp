#include "platform/path_open.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include "platform/mounts.h"
#include "platform/unique_fd.h"

namespace corvid {
namespace {

// Each step's piece stays well below PATH_MAX, and is cut only at a "/".
constexpr std::size_t kStep = PATH_MAX / 2;

}  // namespace

int OpenPath(int folder, const std::string& path, int flags) {
    if (path.size() < kStep) return ::openat(folder, path.c_str(), flags);
    TUniqueFd at;
    int base = folder;
    std::size_t from = 0;
    if (path[0] == '/') {
        at.Reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (at.Get() < 0) return -1;
        base = at.Get();
        from = 1;
    }
    while (path.size() - from >= kStep) {
        // The longest run of whole names that fits in a step.
        const std::size_t cut = path.rfind('/', from + kStep);
        if (cut == std::string::npos || cut < from) {
            errno = ENAMETOOLONG;
            return -1;
        }
        const std::string piece = path.substr(from, cut - from);
        const int next =
            piece.empty() ? ::dup(base) : ::openat(base, piece.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (next < 0) return -1;
        at.Reset(next);
        base = next;
        from = cut + 1;
    }
    const std::string last = from < path.size() ? path.substr(from) : std::string(".");
    return ::openat(base, last.c_str(), flags);
}

bool IsOnPseudoFileSystem(int folder, const char* name, dev_t device) {
    if (major(device) != 0) return false;
    const TUniqueFd fd(::openat(folder, name, O_PATH | O_CLOEXEC));
    // What cannot be looked at is not read either.
    return fd.Get() < 0 || IsPseudoFileSystemFile(fd.Get(), device);
}

bool IsPseudoFileSystemFile(int fd, dev_t device) {
    if (major(device) != 0) return false;
    struct statfs sfs {};
    if (::fstatfs(fd, &sfs) != 0) return true;
    return IsPseudoFileSystemMagic(static_cast<long long>(sfs.f_type));
}

int OpenListedFile(int folder, const char* name, const TListedEntry& listed) {
    if (!listed.RegularFile) {
        struct stat st {};
        if (::fstatat(folder, name, &st, 0) != 0 || !S_ISREG(st.st_mode)) return -1;
        if (st.st_dev != listed.CheckedDevice && IsOnPseudoFileSystem(folder, name, st.st_dev)) return -1;
    }
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (listed.RegularFile ? O_NOFOLLOW : 0);
    return ::openat(folder, name, flags);
}

bool IsReadableOpenedFile(int fd, const TListedEntry& listed, struct stat& st) {
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // Looked at before it was opened otherwise.
    return !listed.RegularFile || st.st_dev == listed.CheckedDevice || !IsPseudoFileSystemFile(fd, st.st_dev);
}

}  // namespace corvid
