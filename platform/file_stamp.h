#pragma once
// What a look at a file says about it: which physical file it is, its size, modification time and
// links, and the permissions and owner a replacement would change. Comparing two looks tells whether a
// path still holds the file read before.

#include <sys/stat.h>

#include <cstdint>
#include <optional>

namespace corvid {

// Which physical file: two paths with the same identity are one file (hard links, or a link and its
// target). The device is part of it: inode numbers repeat across file systems.
struct TFileIdentity {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    bool operator==(const TFileIdentity&) const = default;
};

struct TFileStamp {
    TFileIdentity Identity;
    std::uint64_t Size = 0;
    std::int64_t ModifiedNs = 0;  // UTC nanoseconds since 1970
    std::uint32_t Links = 0;      // names of the file (0: not known)
    std::uint32_t Mode = 0;       // type and permission bits, as st_mode
    std::uint32_t Owner = 0;
    std::uint32_t OwnerGroup = 0;

    bool IsRegularFile() const { return S_ISREG(Mode); }
    // The same physical file with the same size and modification time: nothing wrote to it in
    // between (a write sets the time) and no other file took its place.
    bool Unchanged(const TFileStamp& before) const {
        return Identity == before.Identity && Size == before.Size && ModifiedNs == before.ModifiedNs;
    }
};

TFileStamp StampOf(const struct stat& st);

// Looks at `name` in the open folder `folder` itself (a link is the link). Nothing, with errno set,
// when it cannot be looked at.
std::optional<TFileStamp> LookAtName(int folder, const char* name);

// Looks at an open file. Nothing, with errno set, on failure.
std::optional<TFileStamp> LookAtOpenFile(int fd);

}  // namespace corvid
