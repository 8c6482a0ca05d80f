#pragma once
// The records of the kept index in memory (the index file packs them: index_file.cpp). Every entry belongs to
// the block of its folder: a folder's entries lie next to each other, in the order its listing gave them,
// which is the order a walk reports them. An entry is two records at the same place of two arrays: what a
// name search reads (12 bytes), and its size and times (32 bytes), read only for the names that match. A
// search of a million names then reads 13 MB of records instead of 53.

#include <cstdint>

#include "platform/file_time.h"

namespace corvid {

inline constexpr std::uint32_t kNoFolder = 0xFFFFFFFF;

// One name: a file, a folder, a link or a device.
struct TIndexEntry {
    std::uint32_t NameOffset = 0;      // into the names
    std::uint32_t Folder = kNoFolder;  // its folder record when it is a folder of the index
    std::uint16_t Attr = 0;            // the attribute bits (platform/file_attributes.h); all below 0x10000
    std::uint8_t NameLength = 0;       // a name on Linux has at most 255 bytes
    std::uint8_t Reserved = 0;
};
static_assert(sizeof(TIndexEntry) == 12);

// The size and times of the entry at the same place. Times are UTC nanoseconds since 1970, as the kernel
// gives them; "created" is the birth time where the file system keeps one, else the last status change.
struct TIndexDetails {
    std::int64_t Size = 0;
    std::int64_t Modified = 0;
    std::int64_t Created = 0;
    std::int64_t Accessed = 0;
};
static_assert(sizeof(TIndexDetails) == 32);

// One folder of the index: where its entries lie, and what its listing saw.
struct TIndexFolder {
    std::int64_t ListedModified = 0;   // the folder's own modification time when it was listed
    std::uint32_t Parent = kNoFolder;  // kNoFolder for a root
    std::uint32_t Entry = 0;           // its entry in the parent's block; for a root, the root's number
    std::uint32_t First = 0;           // its block of entries
    std::uint32_t Count = 0;
    std::uint32_t Flags = 0;  // kFolderGone, kFolderUnlisted
    std::uint32_t Reserved = 0;
};
static_assert(sizeof(TIndexFolder) == 32);

// The folder was deleted, or lies below one that was: nothing reaches it any more.
inline constexpr std::uint32_t kFolderGone = 0x1;
// The folder is in the index but its entries are not (it could not be opened, or it lies on a pseudo
// or network file system below a root).
inline constexpr std::uint32_t kFolderUnlisted = 0x2;

// Times beyond the years 1678 to 2262 are kept at those ends.
inline std::int64_t ToNanoseconds(TFileTime t) {
    constexpr std::int64_t kLimit = 9223372035;  // whole seconds that fit with any nanoseconds
    if (t.Sec >= kLimit) return kLimit * 1000000000;
    if (t.Sec <= -kLimit) return -kLimit * 1000000000;
    return t.Sec * 1000000000 + t.Nsec;
}

inline TFileTime FromNanoseconds(std::int64_t ns) {
    std::int64_t sec = ns / 1000000000;
    std::int64_t rest = ns % 1000000000;
    if (rest < 0) {
        rest += 1000000000;
        --sec;
    }
    return TFileTime{sec, static_cast<std::uint32_t>(rest)};
}

}  // namespace corvid
