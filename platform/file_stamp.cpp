#include "platform/file_stamp.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>

#include "platform/path_open.h"

namespace corvid {

TFileStamp StampOf(const struct stat& st) {
    return {
        .Identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)},
        .Size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0,
        .ModifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
        .Links = static_cast<std::uint32_t>(st.st_nlink),
        .Mode = static_cast<std::uint32_t>(st.st_mode),
        .Owner = static_cast<std::uint32_t>(st.st_uid),
        .OwnerGroup = static_cast<std::uint32_t>(st.st_gid),
    };
}

std::optional<TFileStamp> LookAtPath(const std::string& path) {
    struct stat st {};
    if (path.size() < PATH_MAX) {
        if (::fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
        return StampOf(st);
    }
    const TParentFolder parent = OpenParentFolder(path);
    if (parent.Fd < 0) return std::nullopt;
    const int status = ::fstatat(parent.Fd, path.c_str() + parent.NameAt, &st, AT_SYMLINK_NOFOLLOW);
    const int error = errno;
    ::close(parent.Fd);
    if (status != 0) {
        errno = error;
        return std::nullopt;
    }
    return StampOf(st);
}

std::optional<TFileStamp> LookAtOpenFile(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return StampOf(st);
}

}  // namespace corvid
