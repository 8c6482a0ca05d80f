#pragma once
// The mounted file systems, from /proc/self/mountinfo. They stand in for the drives of the location
// chooser and tell the walk which folders belong to pseudo file systems it must not enter.

#include <sys/types.h>

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace corvid {

struct TMountPoint {
    std::string Path;  // the mount point, without a trailing "/" (except "/")
    std::string FileSystemType;
    std::string Source;
    dev_t Device = 0;
};

// Reads a mountinfo file; a missing or unreadable file gives an empty list.
std::vector<TMountPoint> ReadMounts(const std::string& mountinfoPath = "/proc/self/mountinfo");

// proc, sysfs, devtmpfs and the other kernel file systems that hold no user files.
bool IsPseudoFileSystemType(std::string_view type);
// File systems that live on a block device ("Local Hard Drives").
bool IsBlockDeviceFileSystemType(std::string_view type);
// The same judgement from statfs's f_type, for when mountinfo cannot be read.
bool IsPseudoFileSystemMagic(long long magic);
// File systems served over the network (NFS, SMB, sshfs, ...): an index walks into one only when the
// user names it, since listing it can take minutes and wake remote machines.
bool IsNetworkFileSystemType(std::string_view type);
bool IsNetworkFileSystemMagic(long long magic);

// The devices of the pseudo file systems mounted now: a folder on one of them is not walked into.
class TPseudoMounts {
  public:
    TPseudoMounts() = default;
    static TPseudoMounts Current();
    bool Contains(dev_t device) const { return m_devices.count(device) != 0; }

  private:
    std::unordered_set<dev_t> m_devices;
};

}  // namespace corvid
