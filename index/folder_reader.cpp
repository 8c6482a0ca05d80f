/*
 * Lists a folder into flat arrays for the index. Read opens the folder, takes its device and time,
 * asks StaysOut whether to enter it, and only then calls List. List and ReadsToTheEnd need nothing
 * but a descriptor, so a caller that has opened a folder itself can use them directly.
 */
#include "index/folder_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "index/entry_stat.h"
#include "platform/mounts.h"
#include "platform/path_open.h"
#include "platform/unique_fd.h"

namespace corvid {
namespace {

constexpr std::size_t kDirentBuffer = 32 * 1024;
// The room the longest name (255 bytes) takes in a read's buffer.
constexpr std::size_t kLongestEntry = (offsetof(struct dirent64, d_name) + 256 + 7) / 8 * 8;

}  // namespace

// The set is a snapshot of the mount table; a file system mounted later can still be recognised by
// its magic number in Skipped.
TFolderReader TFolderReader::Current() {
    TFolderReader reader;
    for (const TMountPoint& mount : ReadMounts())
        if (IsPseudoFileSystemType(mount.FileSystemType) || IsNetworkFileSystemType(mount.FileSystemType))
            reader.m_skippedDevices.insert(mount.Device);
    return reader;
}

bool TFolderReader::Skipped(dev_t device, long long magic) const {
    return m_skippedDevices.count(device) != 0 || IsPseudoFileSystemMagic(magic) ||
           IsNetworkFileSystemMagic(magic);
}

bool TFolderReader::StaysOut(int fd, std::uint64_t device, std::uint64_t parentDevice) const {
    // Only a folder on another device than its parent can be the top of another file system: the
    // statfs is paid for those alone.
    if (parentDevice == 0 || device == parentDevice) return false;
    struct statfs sfs {};
    const long long magic = ::fstatfs(fd, &sfs) == 0 ? static_cast<long long>(sfs.f_type) : 0;
    return Skipped(static_cast<dev_t>(device), magic);
}

// A failed statfs answers false, which costs only one more read in List.
bool TFolderReader::ReadsToTheEnd(int fd) {
    struct statfs sfs {};
    return ::fstatfs(fd, &sfs) == 0 && (sfs.f_type == EXT4_SUPER_MAGIC || sfs.f_type == TMPFS_MAGIC);
}

void TFolderReader::List(int fd, TListedFolder& out, TListingOptions how) {
    out.Entries.clear();
    out.Details.clear();
    out.Names.clear();
    // getdents64 straight on the descriptor: opendir would add a dup, two fcntl and an fstat per folder.
    alignas(8) char buffer[kDirentBuffer];
    for (;;) {
        const ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            const std::size_t length = std::strlen(name);
            if (length > 255) continue;  // no Linux file system gives such a name
            TEntryStat stat;
            // Only a certain DT_DIR is deferred; an entry of unknown type still goes through
            // StatEntry. The details of a deferred folder stay zero here.
            if (how.DeferFolders && entry->d_type == DT_DIR) {
                stat.Attr = ListedFolderAttributes({name, length});
                stat.Walk = true;
            } else {
                stat = StatEntry(fd, name, entry->d_type);
            }
            // Names are joined without separators, so the offset is taken before the append:
            // "a.txt" then "bin" get offsets 0 and 5, lengths 5 and 3. Entries and Details grow
            // together and share their index.
            out.Entries.push_back({.NameOffset = static_cast<std::uint32_t>(out.Names.size()),
                                   .Folder = stat.Walk ? kWalkInto : kNoFolder,
                                   .Attr = stat.Attr,
                                   .NameLength = static_cast<std::uint8_t>(length)});
            out.Details.push_back(stat.Details);
            out.Names.append(name, length);
        }
        // With d_name at offset 19, the longest entry takes 280 bytes, so a read of at most 32488
        // of the 32768 bytes had room for another and was the last.
        if (how.ShortReadEnds && static_cast<std::size_t>(n) + kLongestEntry <= sizeof buffer) break;
    }
}

TListedFolder TFolderReader::Read(const std::string& folder, std::uint64_t parentDevice) const {
    TListedFolder out;
    const TUniqueFd fd(OpenPath(AT_FDCWD, folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.IsOpen()) {
        // Other failures, such as a denied permission, leave both Gone and Listed false, so they
        // are not mistaken for a removed folder.
        out.Gone = errno == ENOENT || errno == ENOTDIR;
        return out;
    }
    // Taken before the entries are read, so a change during the listing is not hidden behind a
    // newer time.
    StatOpenFolder(fd.Get(), {}, out.Device, out.Modified);
    if (StaysOut(fd.Get(), out.Device, parentDevice)) return out;
    out.Listed = true;
    List(fd.Get(), out);
    return out;
}

}  // namespace corvid
