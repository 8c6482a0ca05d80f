#include "platform/path_open.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/mounts.h"
#include "platform/unique_fd.h"

namespace corvid {
namespace {

// Each step's piece stays well below PATH_MAX, and is cut only at a "/".
constexpr std::size_t kStep = PATH_MAX / 2;

int OpenAt2(int folder, const char* path, int flags) {
    struct open_how how {};
    how.flags = static_cast<std::uint64_t>(flags);
    how.resolve = RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(::syscall(SYS_openat2, folder, path, &how, sizeof how));
}

// Asked once: a kernel before 5.6, or a sandbox that forbids the call, has no openat2.
bool HaveOpenAt2() {
    static const bool have = [] {
        const TUniqueFd root(OpenAt2(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        return root.IsOpen();
    }();
    return have;
}

}  // namespace

bool MagicLinksRefused() {
    return HaveOpenAt2();
}

int OpenWithoutMagicLinks(int folder, const char* path, int flags) {
    if (!HaveOpenAt2()) return ::openat(folder, path, flags);
    for (;;) {
        const int fd = OpenAt2(folder, path, flags);
        // openat2 may ask to be called again when a rename raced the lookup.
        if (fd >= 0 || errno != EAGAIN) return fd;
    }
}

int OpenPath(int folder, const std::string& path, int flags) {
    if (path.size() < kStep) return OpenWithoutMagicLinks(folder, path.c_str(), flags);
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
        const int next = piece.empty()
                             ? ::dup(base)
                             : OpenWithoutMagicLinks(base, piece.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (next < 0) return -1;
        at.Reset(next);
        base = next;
        from = cut + 1;
    }
    const std::string last = from < path.size() ? path.substr(from) : std::string(".");
    return OpenWithoutMagicLinks(base, last.c_str(), flags);
}

bool IsPseudoFileSystemFile(int fd, dev_t device) {
    if (major(device) != 0) return false;
    struct statfs sfs {};
    if (::fstatfs(fd, &sfs) != 0) return true;
    return IsPseudoFileSystemMagic(static_cast<long long>(sfs.f_type));
}

int OpenListedFile(int folder, const char* name, const TListedEntry& listed) {
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (listed.RegularFile) return OpenWithoutMagicLinks(folder, name, flags | O_NOFOLLOW);
    // A link is followed as far as it names places: never through one of procfs's links to another
    // process's files, which would read what that process holds open. Where the kernel cannot tell
    // those apart, no link is followed to a file.
    const int follow = MagicLinksRefused() ? 0 : O_NOFOLLOW;
    // Looked at through an O_PATH descriptor first, which neither reads nor acts on what it names.
    const TUniqueFd look(OpenWithoutMagicLinks(folder, name, O_PATH | O_CLOEXEC | follow));
    struct stat st {};
    if (!look.IsOpen() || ::fstat(look.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    // What cannot be told is not read either.
    if (st.st_dev != listed.CheckedDevice && IsPseudoFileSystemFile(look.Get(), st.st_dev)) return -1;
    return OpenWithoutMagicLinks(folder, name, flags | follow);
}

bool IsReadableOpenedFile(int fd, const TListedEntry& listed, struct stat& st) {
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // Looked at before it was opened otherwise.
    return !listed.RegularFile || st.st_dev == listed.CheckedDevice || !IsPseudoFileSystemFile(fd, st.st_dev);
}

}  // namespace corvid
