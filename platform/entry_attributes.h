#pragma once
// The attribute bits an entry of a folder gets, the same for the disk walk and the index: hidden for a
// name with a leading ".", the type's bit (folder, archive for a file, device), the reparse bit for a
// link (reported as its target), read-only without the owner's write bit, sparse for a file with
// fewer blocks than bytes, normal when nothing else applies.

#include <sys/stat.h>

#include <cstdint>
#include <string_view>

namespace corvid {

enum class TEntryKind : std::uint8_t { File, Folder, Device, Other };

TEntryKind KindOfMode(mode_t mode);
// From a listing's d_type; a link or an unknown type is Other.
TEntryKind KindOfListedType(unsigned char type);

// The bits a name, a kind and being a link give, before anything else is known.
std::uint32_t AttributesOf(std::string_view name, TEntryKind kind, bool link);

// All the bits, from the entry's look (`sx`, its target's for a link); `kind` gets what it is (a link
// to nothing is Other).
std::uint32_t AttributesOfStat(const struct statx& sx, std::string_view name, bool link, TEntryKind& kind);

}  // namespace corvid
