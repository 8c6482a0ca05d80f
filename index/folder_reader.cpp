#include "index/folder_reader.h"

#include <cerrno>

#include "platform/file_attributes.h"
#include "platform/folder_listing.h"
#include "platform/mounts.h"

namespace corvid {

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

TListedFolder TFolderReader::Read(const std::string& folder, std::uint64_t parentDevice) const {
    TListedFolder out;
    TFolderListing listing;
    if (!listing.Read(folder)) {
        out.Gone = errno == ENOENT || errno == ENOTDIR;
        return out;
    }
    out.Device = static_cast<std::uint64_t>(listing.Device());
    out.Modified = ToNanoseconds(listing.Modified());
    // Only a folder on another device than its parent can be the top of another file system.
    if (parentDevice != 0 && out.Device != parentDevice &&
        Skipped(listing.Device(), listing.FileSystemMagic()))
        return out;
    out.Listed = true;
    out.Entries.reserve(listing.Count());
    out.Details.reserve(listing.Count());
    for (std::size_t i = 0; i < listing.Count(); ++i) {
        const TFindData data = listing.Stat(i);
        if (data.Name.size() > 255) continue;  // no Linux file system gives such a name
        out.Details.push_back({.Size = data.Size,
                               .Modified = ToNanoseconds(data.Modified),
                               .Created = ToNanoseconds(data.Created),
                               .Accessed = ToNanoseconds(data.Accessed)});
        TIndexEntry entry;
        entry.NameOffset = static_cast<std::uint32_t>(out.Names.size());
        entry.NameLength = static_cast<std::uint8_t>(data.Name.size());
        entry.Attr = static_cast<std::uint16_t>(data.Attr);
        // A folder that became something else between the listing and its stat is not walked into.
        const bool walk =
            listing.Kind(i) == TEntryKind::Folder && !listing.IsLink(i) && (data.Attr & kAttrDirectory);
        entry.Folder = walk ? kWalkInto : kNoFolder;
        out.Names.append(data.Name);
        out.Entries.push_back(entry);
    }
    return out;
}

}  // namespace corvid
