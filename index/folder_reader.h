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

class TFolderReader {
  public:
    // The mounts as they are now.
    static TFolderReader Current();

    // Lists `folder` (a full path ending in "/"). `parentDevice` is the device of the folder above, 0
    // for a root: a folder on another device than its parent that is a pseudo or network file system
    // is not listed. Symbolic links are entries, never walked into: the index holds each folder once,
    // under its own path.
    TListedFolder Read(const std::string& folder, std::uint64_t parentDevice) const;

  private:
    bool Skipped(dev_t device, long long magic) const;
    std::unordered_set<dev_t> m_skippedDevices;
};

}  // namespace corvid
