#include "platform/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/path_open.h"

namespace corvid {
namespace {

constexpr std::size_t kDirentBuffer = 32 * 1024;

// Makes room for `more` elements, doubling at least so that a large folder is not copied per block.
template <typename T>
void GrowFor(std::vector<T>& v, std::size_t more) {
    const std::size_t need = v.size() + more;
    if (v.capacity() < need) v.reserve(std::max(need, 2 * v.capacity()));
}

TFileTime ToFileTime(const struct statx_timestamp& ts) {
    return TFileTime{ts.tv_sec, ts.tv_nsec};
}

}  // namespace

bool TFolderListing::Read(const std::string& folder) {
    Close();
    m_fd.Reset(OpenPath(AT_FDCWD, folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return ReadOpened();
}

bool TFolderListing::Read(const TFolderListing& parent, const char* name, const std::string& folder) {
    if (!parent.IsOpen()) return Read(folder);
    Close();
    // A link to a folder is walked, but never one of procfs's links to another process's folders.
    m_fd.Reset(OpenWithoutMagicLinks(parent.m_fd.Get(), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return ReadOpened();
}

bool TFolderListing::ReadOpened() {
    m_entries.clear();
    m_names.clear();
    if (!m_fd.IsOpen()) return false;
    struct stat st {};
    if (fstat(m_fd.Get(), &st) == 0) {
        m_device = st.st_dev;
        m_inode = st.st_ino;
        m_modified = TFileTime{st.st_mtim.tv_sec, static_cast<std::uint32_t>(st.st_mtim.tv_nsec)};
    }

    // getdents64 straight on our descriptor: opendir would add a dup, two fcntl and an fstat per
    // folder, a third of the system calls of a name search. The buffer is on the stack: listings are
    // made on several threads, and one per folder.
    alignas(struct dirent64) char buffer[kDirentBuffer];
    for (;;) {
        ssize_t n = getdents64(m_fd.Get(), buffer, sizeof buffer);
        if (n <= 0) break;
        // Room for what this block holds, at once (a record is at least 24 bytes, a name less).
        GrowFor(m_entries, static_cast<std::size_t>(n) / 24);
        GrowFor(m_names, static_cast<std::size_t>(n));
        for (ssize_t pos = 0; pos < n;) {
            const auto* de = reinterpret_cast<const struct dirent64*>(buffer + pos);
            pos += de->d_reclen;
            AddEntry(de->d_name, de->d_type);
        }
    }
    return true;
}

void TFolderListing::AddEntry(const char* n, unsigned char type) {
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) return;
    std::size_t len = std::strlen(n);
    Entry e{static_cast<std::uint32_t>(m_names.size()), static_cast<std::uint32_t>(len), TEntryKind::Other,
            false};
    switch (type) {
        case DT_REG:
            e.Kind = TEntryKind::File;
            break;
        case DT_DIR:
            e.Kind = TEntryKind::Folder;
            break;
        case DT_CHR:
        case DT_BLK:
        case DT_FIFO:
        case DT_SOCK:
            e.Kind = TEntryKind::Device;
            break;
        default: {
            // A link or an unknown type: the target decides what the entry is.
            struct stat lst {};
            if (fstatat(m_fd.Get(), n, &lst, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(lst.st_mode)) {
                e.Link = true;
                struct stat tst {};
                if (fstatat(m_fd.Get(), n, &tst, 0) == 0) e.Kind = KindOfMode(tst.st_mode);
            } else if (type == DT_UNKNOWN) {
                e.Kind = KindOfMode(lst.st_mode);
            }
        }
    }
    m_names.insert(m_names.end(), n, n + len + 1);  // keeps the NUL for statx
    m_entries.push_back(e);
}

void TFolderListing::Close() {
    m_fd.Reset();
}

std::int64_t TFolderListing::FileSystemMagic() const {
    // Asked only when the walk crosses onto another device, so not paid for every folder.
    struct statfs sfs {};
    if (m_fd.IsOpen() && fstatfs(m_fd.Get(), &sfs) == 0) return static_cast<std::int64_t>(sfs.f_type);
    return 0;
}

TFindData TFolderListing::Basic(std::size_t i) const {
    TFindData d;
    d.Name = Name(i);
    d.Attr = AttributesOf(d.Name, m_entries[i].Kind, m_entries[i].Link);
    d.FolderFd = m_fd.Get();
    return d;
}

TFindData TFolderListing::Stat(std::size_t i) const {
    TFindData d = Basic(i);
    if (!m_fd.IsOpen()) return d;
    const char* name = m_names.data() + m_entries[i].Offset;
    struct statx sx {};
    const unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
    int rc = statx(m_fd.Get(), name, AT_NO_AUTOMOUNT, mask, &sx);
    if (rc != 0 && m_entries[i].Link)
        rc = statx(m_fd.Get(), name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, &sx);
    if (rc != 0) return d;
    d.HasStat = true;
    TEntryKind kind = TEntryKind::Other;
    d.Attr = AttributesOfStat(sx, d.Name, m_entries[i].Link, kind);
    d.Size = kind == TEntryKind::Folder ? 0 : static_cast<std::int64_t>(sx.stx_size);
    d.Modified = ToFileTime(sx.stx_mtime);
    d.Accessed = ToFileTime(sx.stx_atime);
    d.Created = (sx.stx_mask & STATX_BTIME) ? ToFileTime(sx.stx_btime) : ToFileTime(sx.stx_ctime);
    return d;
}

}  // namespace corvid
