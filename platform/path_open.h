#pragma once
// Opening by a path of any length, and telling whether an entry lives on a pseudo file system,
// without opening it for reading.
//
// The kernel refuses a path of PATH_MAX (4,096) bytes or more in one call, but a walk lists such
// files all the same (it opens each folder relative to its parent). These open them in steps of
// shorter pieces, each relative to the folder the last step opened.

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>

namespace corvid {

// open(2) of `path` (relative to `folder`, a descriptor or AT_FDCWD) whatever its length: -1 with
// errno on failure, as open.
int OpenPath(int folder, const std::string& path, int flags);

// openat(2) that never passes through one of procfs's magic links (/proc/PID/exe, cwd, root, fd/*,
// map_files/*): they lead into what another process holds open, past the permissions of the folders
// on the way. Ordinary symbolic links are followed as openat follows them; a path through a magic
// link fails with ELOOP. Where the kernel cannot tell magic links from others (before Linux 5.6, or a
// sandbox that forbids openat2), a plain openat.
int OpenWithoutMagicLinks(int folder, const char* path, int flags);
// Whether OpenWithoutMagicLinks tells magic links apart here.
bool MagicLinksRefused();

// Whether the file open as `fd` (O_PATH is enough) lies on procfs, sysfs and the other kernel file
// systems (IsPseudoFileSystemMagic): their files can be endless, change with every read or act when
// read (/proc/kmsg). `device` is its st_dev: a file system on a block device is never one of them, so
// only the rest cost a look.
bool IsPseudoFileSystemFile(int fd, dev_t device);

// What a walk already knows of an entry it hands to a reader.
struct TListedEntry {
    // The folder's device, which the walk found on no pseudo file system: a file on it is not asked
    // again (where device numbers do not tell, as on btrfs and tmpfs, asking costs system calls).
    std::optional<dev_t> CheckedDevice;
    // The listing typed the entry as a regular file, not a link: it is opened without a stat first
    // (and without following a link put in its place), and checked once open.
    bool RegularFile = false;
};

// Opens `name` in `folder` for reading as a regular file: -1 when it cannot be opened or is none.
// An entry not listed as a regular file is looked at first: a FIFO, socket or device is never opened
// (opening some devices acts on them), nor a file of a pseudo file system (endless, or consumed by
// reading). O_NONBLOCK covers a path that turns into a FIFO in between: its open returns at once. No
// open passes through a magic link (OpenWithoutMagicLinks), and an entry listed as a regular file is
// opened without following any link.
int OpenListedFile(int folder, const char* name, const TListedEntry& listed);
// After OpenListedFile, before reading: whether what was opened is a regular file off the pseudo file
// systems; `st` gets its fstat.
bool IsReadableOpenedFile(int fd, const TListedEntry& listed, struct stat& st);

}  // namespace corvid
