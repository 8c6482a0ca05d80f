#pragma once
// Opening by a path of any length, and telling whether an entry lives on a pseudo file system,
// without opening it for reading.
//
// The kernel refuses a path of PATH_MAX (4,096) bytes or more in one call, but a walk lists such
// files all the same (it opens each folder relative to its parent). These open them in steps of
// shorter pieces, each relative to the folder the last step opened.

#include <sys/types.h>

#include <string>

namespace corvid {

// open(2) of `path` (relative to `folder`, a descriptor or AT_FDCWD) whatever its length: -1 with
// errno on failure, as open.
int OpenPath(int folder, const std::string& path, int flags);

// The folder a path's last name lives in, opened O_PATH (-1 on failure), and where that name begins.
struct TParentFolder {
    int Fd = -1;
    std::size_t NameAt = 0;
};
TParentFolder OpenParentFolder(const std::string& path);

// Whether `name` in `folder` (followed through links) lies on procfs, sysfs and the other kernel
// file systems (IsPseudoFileSystemMagic): their files can be endless, change with every read or act
// when read (/proc/kmsg). `device` is the st_dev a stat of the entry gave: a file system on a block
// device is never one of them, so only the rest cost a look, which opens the entry O_PATH (no read,
// no effect on the file).
bool IsOnPseudoFileSystem(int folder, const char* name, dev_t device);
// The same for a file already open as `fd`, whose fstat gave `device`.
bool IsPseudoFileSystemFile(int fd, dev_t device);

}  // namespace corvid
