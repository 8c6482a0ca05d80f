#pragma once
// Lists one folder for the index: every entry with its attributes, size and times, the subfolders to
// walk into marked. The index stays out of what a walk below a root should not enter: pseudo file
// systems (procfs, sysfs, ...) and file systems served over the network, unless the user named such a
// folder as a root.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <unordered_set>

#include "index/name_index.h"

namespace corvid {

// How TFolderReader::List lists a folder.
struct TListingOptions {
    // An entry its listing types as a folder is not looked at: it is marked to walk into with the
    // bits a folder has, and the walk that opens it fills in the rest.
    bool DeferFolders = false;
    // The folder's file system fills every read of its entries until the end (ReadsToTheEnd): a
    // read that leaves room for another entry was the last.
    bool ShortReadEnds = false;
};

class TFolderReader {
  public:
    // The mounts as they are now.
    static TFolderReader Current();

    // Lists `folder` (a full path ending in "/"). `parentDevice` is the device of the folder above, 0
    // for a root: a folder on another device than its parent that is a pseudo or network file system
    // is not listed. Symbolic links are entries, never walked into: the index holds each folder once,
    // under its own path.
    TListedFolder Read(const std::string& folder, std::uint64_t parentDevice) const;

    // The entries of the open folder `fd` into `out` (its entries, details and names replaced; the rest
    // left as it is).
    static void List(int fd, TListedFolder& out, TListingOptions how = {});

    // Whether the file system of the open folder `fd` is one known to fill each read of a folder's
    // entries as far as they go (ext4, tmpfs), which spares the read that finds the end: a tenth of the
    // system calls of a build.
    static bool ReadsToTheEnd(int fd);

    // Whether the open folder `fd` on `device` is one to stay out of below a folder on `parentDevice`
    // (0 for a root, which is always listed).
    bool StaysOut(int fd, std::uint64_t device, std::uint64_t parentDevice) const;

  private:
    bool Skipped(dev_t device, long long magic) const;
    std::unordered_set<dev_t> m_skippedDevices;
};

}  // namespace corvid
