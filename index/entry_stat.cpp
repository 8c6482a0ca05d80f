#include "index/entry_stat.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sysmacros.h>

#include "platform/entry_attributes.h"

namespace corvid {
namespace {

// Only what the index keeps; the creation time falls back to the status change where there is no
// birth time.
constexpr unsigned kFields = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_BLOCKS | STATX_ATIME | STATX_MTIME |
                             STATX_CTIME | STATX_BTIME;

std::int64_t Nanoseconds(const struct statx_timestamp& t) {
    return ToNanoseconds(TFileTime{t.tv_sec, t.tv_nsec});
}

TEntryStat FromStat(const struct statx& sx, std::string_view name, bool link) {
    TEntryKind kind = TEntryKind::Other;
    const std::uint32_t attr = AttributesOfStat(sx, name, link, kind);
    TEntryStat out;
    out.Attr = static_cast<std::uint16_t>(attr);
    out.Details = {.Size = kind == TEntryKind::Folder ? 0 : static_cast<std::int64_t>(sx.stx_size),
                   .Modified = Nanoseconds(sx.stx_mtime),
                   .Created = Nanoseconds((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime),
                   .Accessed = Nanoseconds(sx.stx_atime)};
    out.Walk = kind == TEntryKind::Folder && !link;
    return out;
}

// An entry that vanished before it could be looked at: what its listing said.
TEntryStat Unlooked(std::string_view name, TEntryKind kind) {
    TEntryStat out;
    out.Attr = static_cast<std::uint16_t>(AttributesOf(name, kind, false));
    out.Walk = kind == TEntryKind::Folder;
    return out;
}

}  // namespace

TEntryStat StatEntry(int folder, const char* name, unsigned char type) {
    const std::string_view view(name);
    struct statx sx {};
    if (type != DT_LNK && type != DT_UNKNOWN) {
        const TEntryKind listed = KindOfListedType(type);
        if (::statx(folder, name, AT_NO_AUTOMOUNT, kFields, &sx) != 0) return Unlooked(view, listed);
        TEntryStat out = FromStat(sx, view, false);
        // Turned into a folder since it was listed: not walked into by this listing.
        out.Walk = out.Walk && listed == TEntryKind::Folder;
        return out;
    }
    // A link or an unknown type: the entry itself first, which decides whether a target is looked at.
    if (::statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kFields, &sx) != 0)
        return Unlooked(view, TEntryKind::Other);
    if (!S_ISLNK(sx.stx_mode)) return FromStat(sx, view, false);
    struct statx target {};
    if (::statx(folder, name, AT_NO_AUTOMOUNT, kFields, &target) == 0) return FromStat(target, view, true);
    return FromStat(sx, view, true);
}

TEntryStat StatOpenFolder(int fd, std::string_view name, std::uint64_t& device, std::int64_t& modified) {
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT, kFields, &sx) != 0) {
        device = 0;
        modified = 0;
        return Unlooked(name, TEntryKind::Folder);
    }
    device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    modified = Nanoseconds(sx.stx_mtime);
    return FromStat(sx, name, false);
}

std::uint16_t ListedFolderAttributes(std::string_view name) {
    return static_cast<std::uint16_t>(AttributesOf(name, TEntryKind::Folder, false));
}

}  // namespace corvid
