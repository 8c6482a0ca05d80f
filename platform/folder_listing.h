#pragma once
// Reads a folder once and keeps its listing, so the walk can test every name mask and then look for
// subfolders without listing the folder again (a second readdir cost about 40% of a name search).

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/entry_attributes.h"
#include "platform/find_data.h"
#include "platform/unique_fd.h"

namespace corvid {

class TFolderListing {
  public:
    TFolderListing() = default;
    TFolderListing(const TFolderListing&) = delete;
    TFolderListing& operator=(const TFolderListing&) = delete;

    // Opens `folder` (a path ending in "/") and reads all its entries except "." and "..". Returns
    // false when the folder cannot be opened; an error part-way keeps the entries read so far.
    // The folder stays open, for Stat, until Close or the next Read.
    bool Read(const std::string& folder);
    // The same for the subfolder `name` of an open listing: opened relative to it, which spares the
    // kernel a walk down the whole path for every folder.
    bool Read(const TFolderListing& parent, const char* name, const std::string& folder);
    bool IsOpen() const { return m_fd.IsOpen(); }
    // The open folder's descriptor, -1 when closed.
    int Fd() const { return m_fd.Get(); }
    // The entry is a symbolic link (its Kind is that of its target).
    bool IsLink(std::size_t i) const { return m_entries[i].Link; }
    // The NUL-terminated name of entry i.
    const char* NameZ(std::size_t i) const { return m_names.data() + m_entries[i].Offset; }
    void Close();

    // The device the open folder lives on (to keep a walk out of pseudo file systems).
    dev_t Device() const { return m_device; }
    ino_t Inode() const { return m_inode; }
    // The open folder's own modification time (a listing kept elsewhere is stale once it moves).
    TFileTime Modified() const { return m_modified; }
    // statfs's f_type of the open folder, 0 when unknown.
    std::int64_t FileSystemMagic() const;

    std::size_t Count() const { return m_entries.size(); }
    std::string_view Name(std::size_t i) const {
        return {m_names.data() + m_entries[i].Offset, m_entries[i].Length};
    }
    TEntryKind Kind(std::size_t i) const { return m_entries[i].Kind; }

    // The entry with the attributes that its name and type tell, without a stat.
    TFindData Basic(std::size_t i) const;
    // The entry with everything filled in (statx relative to the open folder, following a link).
    // Falls back to Basic when the entry has vanished.
    TFindData Stat(std::size_t i) const;

  private:
    struct Entry {
        std::uint32_t Offset;
        std::uint32_t Length;
        TEntryKind Kind;
        bool Link;
    };
    bool ReadOpened();
    void AddEntry(const char* name, unsigned char type);

    TUniqueFd m_fd;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    TFileTime m_modified;
    std::vector<Entry> m_entries;
    std::vector<char> m_names;
};

}  // namespace corvid
