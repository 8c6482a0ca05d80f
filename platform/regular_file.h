#pragma once
// Opening and reading a file the program only reads and that no folder listing typed as a regular
// file: a .reg file, Wine's lock, a saved list, a help page, the bookmark store, a desktop file. A FIFO
// put where such a file was expected would block a plain open until a writer came (for ever, with
// Cancel doing nothing), and a device may never end: the open never waits (O_NONBLOCK), and nothing is
// read before the opened file is known to be a regular one.

#include <sys/stat.h>

#include <cstddef>
#include <string>

#include "platform/unique_fd.h"

namespace corvid {

enum class TLinks {
    Follow,  // a symbolic link is followed to its file
    Refuse,  // a symbolic link in the last place counts as no regular file
};

struct TRegularFile {
    TUniqueFd Fd;         // open for reading, when it is a regular file
    struct stat Stat {};  // its fstat, when open
    int Error = 0;        // errno of an open that failed (ENOENT: nothing there); 0 otherwise
    bool NotRegular =
        false;  // something else stands there: a folder, FIFO, socket, device, or a refused link
    bool IsOpen() const { return Fd.IsOpen(); }
};

// Opens `path` (relative to `folder`, a descriptor or AT_FDCWD) for reading if it is a regular file.
TRegularFile OpenRegularFile(int folder, const std::string& path, TLinks links = TLinks::Follow);

enum class TReadStatus {
    Read,        // the bytes are there
    Missing,     // nothing of that name
    NotRegular,  // a folder, FIFO, socket, device, or a refused link
    TooLarge,    // more than the limit (only when asked to refuse that)
    Failed,      // could not be opened or read: `Error` says why
};

struct TReadResult {
    TReadStatus Status = TReadStatus::Failed;
    int Error = 0;           // errno for Failed
    bool Truncated = false;  // the file holds more than the limit: the bytes are its first `limit`
    bool Ok() const { return Status == TReadStatus::Read; }
};

// Reads a regular file whole when it holds at most `limit` bytes, else its first `limit` bytes and
// Truncated (or TooLarge and nothing, with `refuseLarger`).
TReadResult ReadRegularFile(const std::string& path, std::size_t limit, std::string& bytes,
                            TLinks links = TLinks::Follow, bool refuseLarger = false);

// Reads an open file from where it stands to its end or one byte past `limit`, whichever comes first.
// False on a read error (errno tells it).
bool ReadToLimit(int fd, std::size_t limit, std::string& bytes);

}  // namespace corvid
