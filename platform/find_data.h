#pragma once
// One directory entry as the folder enumeration reports it.

#include <cstdint>
#include <string_view>

#include "platform/file_time.h"

namespace corvid {

struct TFindData {
    std::string_view Name;  // valid while the listing that produced it is
    std::uint32_t Attr = 0;
    std::int64_t Size = 0;
    TFileTime Created;  // birth time where the file system records it, else the last status change
    TFileTime Accessed;
    TFileTime Modified;
    // False when only the name and the entry type were looked at: Size, the times and the bits of
    // kAttrNeedingStat are then not filled in.
    bool HasStat = false;
    // The folder the entry was listed in, open while its listing is (-1: none), so the entry can be
    // opened relative to it whatever the length of its path.
    int FolderFd = -1;
    // The folder lies on a pseudo file system (procfs, sysfs, ...): the entry is listed, never read.
    bool OnPseudoFileSystem = false;
    // The folder's device, when the walk found it on no pseudo file system: a file on the same device
    // needs no check of its own before it is read.
    std::uint64_t FolderDevice = 0;
    bool FolderDeviceChecked = false;
};

}  // namespace corvid
