/*
 * Sorts entries into kinds, from a mode or from a listing's type, and turns kind, name and link
 * flag into attribute bits. AttributesOf needs nothing from the file itself; AttributesOfStat
 * starts from its result and adds the bits that only statx can tell.
 */
#include "platform/entry_attributes.h"

#include <dirent.h>

#include "platform/file_attributes.h"

namespace corvid {

TEntryKind KindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return TEntryKind::File;
    if (S_ISDIR(mode)) return TEntryKind::Folder;
    if (S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode) || S_ISSOCK(mode)) return TEntryKind::Device;
    return TEntryKind::Other;
}

TEntryKind KindOfListedType(unsigned char type) {
    switch (type) {
        case DT_REG:
            return TEntryKind::File;
        case DT_DIR:
            return TEntryKind::Folder;
        case DT_CHR:
        case DT_BLK:
        case DT_FIFO:
        case DT_SOCK:
            return TEntryKind::Device;
        default:
            return TEntryKind::Other;
    }
}

std::uint32_t AttributesOf(std::string_view name, TEntryKind kind, bool link) {
    std::uint32_t attr = 0;
    if (!name.empty() && name[0] == '.') attr |= kAttrHidden;
    switch (kind) {
        case TEntryKind::Folder:
            attr |= kAttrDirectory;
            break;
        case TEntryKind::File:
            attr |= kAttrArchive;
            break;
        case TEntryKind::Device:
            attr |= kAttrDevice;
            break;
        case TEntryKind::Other:
            break;
    }
    if (link) attr |= kAttrReparsePoint;
    // Normal is given only when no other bit is set, so whoever adds a bit later has to clear it,
    // as AttributesOfStat does for read-only.
    if (attr == 0) attr = kAttrNormal;
    return attr;
}

std::uint32_t AttributesOfStat(const struct statx& sx, std::string_view name, bool link, TEntryKind& kind) {
    kind = S_ISLNK(sx.stx_mode) ? TEntryKind::Other : KindOfMode(sx.stx_mode);
    std::uint32_t attr = AttributesOf(name, kind, link);
    if (!(sx.stx_mode & S_IWUSR)) {
        attr |= kAttrReadonly;
        attr &= ~kAttrNormal;
    }
    // stx_blocks counts units of 512 bytes: 8 blocks hold 4096 bytes, so a file of 4096 bytes is
    // not sparse and one of 1048576 is. Normal needs no clearing here, since a file already has
    // the archive bit.
    if (kind == TEntryKind::File && sx.stx_blocks * 512 < sx.stx_size) attr |= kAttrSparseFile;
    return attr;
}

}  // namespace corvid
