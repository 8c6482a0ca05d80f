#pragma once
// The checksum of a whole file: its CRC-32 (the one of ZIP, PNG and zlib: reflected polynomial
// 0xEDB88320, initial and final value 0xFFFFFFFF; 0 for an empty file) and, from the same single
// read, a 128-bit XXH3 hash that confirms two files with equal size and CRC-32 really are equal.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/file_stamp.h"

namespace corvid {

struct TContentHash {
    std::uint64_t Low = 0;
    std::uint64_t High = 0;
    bool operator==(const TContentHash&) const = default;
};

struct TFileChecksum {
    std::uint32_t Crc32 = 0;
    TContentHash Hash;       // XXH3-128 of the bytes read
    std::uint64_t Size = 0;  // bytes read
    // A look at the file opened (not at the path looked at before), taken before its first byte was
    // read: the size, time and identity of what was read.
    TFileStamp Stamp;
};

inline constexpr std::size_t kCrcBlockSize = 262144;

// Called after every block with the bytes read so far (and now and then with 0 by a reader waiting
// for another thread's read); returning false stops the reading.
using TReadProgress = std::function<bool(std::uint64_t bytesRead)>;

// No size known: the file is read to its end, however long.
inline constexpr std::uint64_t kAnySize = ~std::uint64_t{0};

// Reads the file at `path` once, in blocks of kCrcBlockSize bytes, to its end. Only regular files (or
// links to them) are opened: a FIFO, socket or device is never opened, since it could block or never
// end, nor is a file of a pseudo file system (procfs, sysfs: endless or consumed by reading). Nothing
// (nullopt) when the file is not such a regular file, cannot be opened, a read fails part way (a
// checksum of part of a file would call different files equal), or `progress` stopped it.
// With `expectedSize` (the size the walk saw) the reading stops at that size plus one byte: a file
// that yields more, or has another size when opened, has changed, and gets no checksum either.
// With `listedAsFile` (the walk typed the entry as a regular file, not a link) it is opened without
// a look first, and without following a link put in its place; what was opened is looked at as before.
// Safe on any thread; each thread reads into a buffer of its own. A path of any length is opened.
std::optional<TFileChecksum> FileCrc32(const std::string& path, const TReadProgress& progress = {},
                                       std::uint64_t expectedSize = kAnySize, bool listedAsFile = false);

// The same for `name` in the folder open as `folder` (a descriptor, O_PATH will do): one short
// lookup instead of a walk down the whole path, for readers that go through a folder's files
// together.
std::optional<TFileChecksum> FileCrc32At(int folder, const char* name, const TReadProgress& progress = {},
                                         std::uint64_t expectedSize = kAnySize, bool listedAsFile = false);

}  // namespace corvid
