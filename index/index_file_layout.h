#pragma once
// The layout of the index file, shared by its writer and its reader (nothing else includes this).
//
// Little-endian, as every machine the program runs on. After the header, each section right after the
// one before:
// - the roots, each ending in a NUL;
// - the structure: per folder in walk order its entry count, how many of them are subfolders of the
//   index, the bytes its entries take here, its own attributes (0 for a root), its flags and listed time
//   (a difference from the folder before), then per entry its attributes with one bit more for a
//   subfolder of the index (a search of the file passes over the entries of folders it does not need);
// - the names of the subfolders, each ending in a NUL, in the order of the entries, deflated;
// - the block table: the other names are cut into blocks of about kBlockNames, each deflated on its own
//   (a search unpacks only the blocks it needs) and described by a TBlockRecord;
// - the filters: per block, FilterBytes of bits of the three-byte runs of its names (name_filter.h);
// - the details: per entry its size and three times (differences from the entry before, or from its
//   own other times, which lie close), deflated;
// - the blocks: each the names of the files among its entries, each ending in a NUL, deflated.
// Numbers are LEB128 varints; differences zigzag-coded and taken modulo 2^64, so any time fits.
// The header's checksum covers the roots up to the filters; the details and each block have their own,
// so a search reads and checks only what it uses.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvid::index_file {

inline constexpr char kMagic[8] = {'C', 'V', 'S', 'K', 'I', 'D', 'X', '\n'};
inline constexpr std::size_t kHeaderSize = 88;
// Names of files per block: small enough that a search for a rare name unpacks a small part of them,
// large enough that each block still packs well and its filter stays selective for its size.
inline constexpr std::size_t kBlockNames = 128;
inline constexpr std::size_t kFilterBytes = 256;
// Fast enough that writing the index costs little beside listing the folders; the names shrink to
// about half.
inline constexpr int kNameCompression = 6;
// The details pack to about nine tenths whatever the level: the fastest does.
inline constexpr int kDetailsCompression = 1;

struct THeader {
    char Magic[8];
    std::uint32_t Version;
    std::uint32_t HeaderSize;
    std::uint64_t FileSize;
    std::uint32_t RootCount;
    std::uint32_t FolderCount;
    std::uint32_t EntryCount;
    std::uint32_t RootBytes;
    std::uint32_t StructureBytes;
    std::uint32_t FolderNameBytes;  // unpacked
    std::uint32_t PackedFolderNameBytes;
    std::uint32_t BlockCount;
    std::uint32_t FilterBytes;  // per block
    std::uint32_t PackedDetailsBytes;
    std::uint32_t PackedNameBytes;  // all blocks
    std::uint32_t Checksum;         // CRC-32 of the roots up to the filters
    std::uint32_t DetailsChecksum;
    std::uint32_t DetailsBytes;  // unpacked
    std::int64_t Updated;
};
static_assert(sizeof(THeader) == kHeaderSize);

// One block: the names of the files among the entries from FirstEntry to the next block's (the last
// block's run to the end), each ending in a NUL; the blocks lie one after another in the table's order.
struct TBlockRecord {
    std::uint32_t FirstEntry;
    std::uint32_t PackedBytes;
    std::uint32_t NameBytes;  // unpacked
    std::uint32_t Checksum;   // CRC-32 of the packed bytes
};
static_assert(sizeof(TBlockRecord) == 16);

inline constexpr std::uint64_t kBillion = 1000000000;

inline std::uint64_t Zigzag(std::uint64_t difference) {
    return (difference << 1) ^ (0 - (difference >> 63));
}

inline std::uint64_t Unzigzag(std::uint64_t v) {
    return (v >> 1) ^ (0 - (v & 1));
}

inline void PutVarint(std::string& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

inline std::size_t VarintSize(std::uint64_t v) {
    std::size_t n = 1;
    for (; v >= 0x80; v >>= 7) ++n;
    return n;
}

// Reads what the file says, never past its end.
class TReader {
  public:
    explicit TReader(std::string_view bytes)
        : m_begin(reinterpret_cast<const unsigned char*>(bytes.data())),
          m_at(m_begin),
          m_end(m_begin + bytes.size()) {}

    bool Varint(std::uint64_t& v) {
        v = 0;
        for (unsigned shift = 0; shift < 64 && m_at < m_end; shift += 7) {
            const unsigned char b = *m_at++;
            v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return true;
        }
        return false;
    }
    bool AtEnd() const { return m_at == m_end; }
    std::size_t Offset() const { return static_cast<std::size_t>(m_at - m_begin); }

  private:
    const unsigned char* m_begin;
    const unsigned char* m_at;
    const unsigned char* m_end;
};

}  // namespace corvid::index_file
