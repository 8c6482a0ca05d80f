#pragma once
// What the index keeps of one entry of an open folder, from one statx relative to the folder: its
// attribute bits (by the disk walk's rules, platform/entry_attributes.h), size and times. A link is
// reported as its target, with the reparse bit; a link to nothing as the link itself.

#include <sys/stat.h>

#include <cstdint>
#include <string_view>

#include "index/index_records.h"

namespace corvid {

struct TEntryStat {
    std::uint16_t Attr = 0;
    TIndexDetails Details;  // zeros when the entry could not be looked at
    bool Walk = false;      // a folder of its own (no link to one): the walk goes into it
};

// The entry `name` (NUL-terminated) of the open folder `folder`, of the type its listing gave (d_type).
TEntryStat StatEntry(int folder, const char* name, unsigned char type);

// A subfolder the walk opened itself (`fd`), as its entry in its parent's block: one statx of the
// open folder instead of one by name. Also its device and modification time (0 when it cannot be
// looked at).
TEntryStat StatOpenFolder(int fd, std::string_view name, std::uint64_t& device, std::int64_t& modified);

// The bits a listing's type tells before a stat: what a folder whose entry was not looked at yet gets.
std::uint16_t ListedFolderAttributes(std::string_view name);

}  // namespace corvid
