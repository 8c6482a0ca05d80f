#pragma once
// Attribute bits of an entry, with the values the Windows file system gives them, so criteria and
// saved masks keep their meaning. How each is derived on Linux is in folder_listing.cpp.

#include <cstdint>

namespace corvid {

inline constexpr std::uint32_t kAttrReadonly = 0x1;
inline constexpr std::uint32_t kAttrHidden = 0x2;
inline constexpr std::uint32_t kAttrSystem = 0x4;
inline constexpr std::uint32_t kAttrDirectory = 0x10;
inline constexpr std::uint32_t kAttrArchive = 0x20;
inline constexpr std::uint32_t kAttrDevice = 0x40;
inline constexpr std::uint32_t kAttrNormal = 0x80;
inline constexpr std::uint32_t kAttrTemporary = 0x100;
inline constexpr std::uint32_t kAttrSparseFile = 0x200;
inline constexpr std::uint32_t kAttrReparsePoint = 0x400;
inline constexpr std::uint32_t kAttrCompressed = 0x800;
inline constexpr std::uint32_t kAttrOffline = 0x1000;
inline constexpr std::uint32_t kAttrNotContentIndexed = 0x2000;
inline constexpr std::uint32_t kAttrEncrypted = 0x4000;
inline constexpr std::uint32_t kAttrVirtual = 0x10000;

// The bits that only a stat of the entry can tell; the rest come from the name and the entry type.
inline constexpr std::uint32_t kAttrNeedingStat = kAttrReadonly | kAttrSparseFile;

// The listing typed the entry as a regular file itself, not as a link to one: a reader may open it
// without a look first, refusing to follow a link put in its place since.
inline constexpr bool ListedAsPlainFile(std::uint32_t attr) {
    return (attr & kAttrArchive) != 0 && (attr & kAttrReparsePoint) == 0;
}

}  // namespace corvid
