/*
 * Parses the mountinfo table line by line into mount points and sorts file systems into kinds,
 * either by type name or by the magic number statfs reports. The name tests take the type strings
 * that ReadMounts returns. TPseudoMounts joins the two: it reads the table once and keeps the
 * device numbers of the pseudo mounts, so that a later check is a set lookup.
 */
#include "platform/mounts.h"

#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace corvid {
namespace {

// mountinfo writes space, tab, newline and backslash as octal escapes.
std::string Unescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // In "\040" the digits give 0 * 64 + 4 * 8 + 0 = 32, a space. The first digit stops at 3
        // because "\377" is 255, the most a byte holds. A backslash without three such digits
        // after it is copied unchanged.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' &&
            s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
            out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

constexpr std::array<std::string_view, 21> kPseudoTypes = {
    "proc",      "sysfs",       "devtmpfs", "devpts",   "cgroup",   "cgroup2",    "debugfs",
    "tracefs",   "securityfs",  "pstore",   "bpf",      "configfs", "fusectl",    "mqueue",
    "hugetlbfs", "binfmt_misc", "autofs",   "efivarfs", "nsfs",     "rpc_pipefs", "selinuxfs"};

constexpr std::array<std::string_view, 14> kBlockTypes = {"ext2",    "ext3", "ext4",     "xfs",  "btrfs",
                                                          "f2fs",    "vfat", "exfat",    "ntfs", "ntfs3",
                                                          "fuseblk", "jfs",  "reiserfs", "zfs"};

// FUSE types carry their subtype after the dot and are compared whole: "fuse.sshfs" matches, plain
// "fuse" does not.
constexpr std::array<std::string_view, 16> kNetworkTypes = {
    "nfs",       "nfs4",        "cifs",   "smb3",           "smbfs",      "9p",
    "afs",       "ceph",        "lustre", "glusterfs",      "fuse.sshfs", "fuse.rclone",
    "fuse.s3fs", "fuse.davfs2", "davfs",  "fuse.gvfsd-fuse"};

}  // namespace

std::vector<TMountPoint> ReadMounts(const std::string& mountinfoPath) {
    std::vector<TMountPoint> mounts;
    std::ifstream in(mountinfoPath);
    std::string line;
    while (std::getline(in, line)) {
        // id parent major:minor root mount-point options [optional fields...] - type source super-options
        std::istringstream fields(line);
        std::string id, parent, devno, root, point, options;
        if (!(fields >> id >> parent >> devno >> root >> point >> options)) continue;
        std::string word;
        // The number of optional fields varies and may be zero, so words are dropped up to the
        // "-". Without one the line runs out, the read of the type fails and the line is skipped.
        while (fields >> word && word != "-") {
        }
        TMountPoint m;
        if (!(fields >> m.FileSystemType)) continue;
        fields >> m.Source;
        // Decoded only after the split at blanks; an escaped space decoded earlier would cut the
        // path in two.
        m.Path = Unescape(point);
        m.Source = Unescape(m.Source);
        unsigned major = 0, minor = 0;
        // "8:1" becomes makedev(8, 1), the form st_dev has, so the two can be compared.
        if (std::sscanf(devno.c_str(), "%u:%u", &major, &minor) == 2) m.Device = makedev(major, minor);
        mounts.push_back(std::move(m));
    }
    return mounts;
}

bool IsPseudoFileSystemType(std::string_view type) {
    return std::find(kPseudoTypes.begin(), kPseudoTypes.end(), type) != kPseudoTypes.end();
}

bool IsBlockDeviceFileSystemType(std::string_view type) {
    return std::find(kBlockTypes.begin(), kBlockTypes.end(), type) != kBlockTypes.end();
}

// Labels above 0x7fffffff, such as 0xcafe4a11, are positive here, so a magic sign-extended from 32
// bits would match none of them.
bool IsPseudoFileSystemMagic(long long magic) {
    switch (magic) {
        case 0x9fa0:      // proc
        case 0x62656572:  // sysfs
        case 0x1cd1:      // devpts
        case 0x27e0eb:    // cgroup
        case 0x63677270:  // cgroup2
        case 0x64626720:  // debugfs
        case 0x74726163:  // tracefs
        case 0x73636673:  // securityfs
        case 0x6165676c:  // pstore
        case 0xcafe4a11:  // bpf
        case 0x62656570:  // configfs
        case 0x65735543:  // fusectl
        case 0x19800202:  // mqueue
        case 0x958458f6:  // hugetlbfs
        case 0x42494e4d:  // binfmt_misc
        case 0x0187:      // autofs
        case 0xde5e81e4:  // efivarfs
        case 0x6e736673:  // nsfs
        case 0x67596969:  // rpc_pipefs
            return true;
        default:
            return false;
    }
}

bool IsNetworkFileSystemType(std::string_view type) {
    return std::find(kNetworkTypes.begin(), kNetworkTypes.end(), type) != kNetworkTypes.end();
}

// FUSE has no case here: its mounts share one magic whatever serves them, so sshfs and the like
// are recognised by type name alone.
bool IsNetworkFileSystemMagic(long long magic) {
    switch (magic) {
        case 0x6969:      // nfs
        case 0x517b:      // smbfs
        case 0xff534d42:  // cifs
        case 0xfe534d42:  // smb2
        case 0x01021997:  // 9p
        case 0x5346414f:  // afs
        case 0x00c36400:  // ceph
        case 0x0bd00bd0:  // lustre
            return true;
        default:
            return false;
    }
}

// A snapshot: file systems mounted later are not in it, and an unreadable table leaves it empty.
TPseudoMounts TPseudoMounts::Current() {
    TPseudoMounts p;
    for (const TMountPoint& m : ReadMounts())
        if (IsPseudoFileSystemType(m.FileSystemType)) p.m_devices.insert(m.Device);
    return p;
}

}  // namespace corvid
