/*
 * Turns stat results into stamps by one conversion, so a look by name and one by descriptor can be
 * compared.
 */
#include "platform/file_stamp.h"

#include <fcntl.h>

namespace corvid {

TFileStamp StampOf(const struct stat& st) {
    // A negative size becomes 0 rather than wrapping to a huge one; 2 s and 5 ns give 2000000005.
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

std::optional<TFileStamp> LookAtName(int folder, const char* name) {
    struct stat st {};
    // A link gives its own inode and mode, so IsRegularFile is false for it.
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return StampOf(st);
}

std::optional<TFileStamp> LookAtOpenFile(int fd) {
    struct stat st {};
    // This stays the opened file even after another takes its name.
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return StampOf(st);
}

}  // namespace corvid
