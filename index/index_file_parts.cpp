/*
 * Checks an index file held in memory and cuts it into sections that a reader can use. CheckParts
 * comes first: it fills the header, the layout and the view of the bytes that the other steps take
 * their sections from. ReadRoots and ReadBlockTable then turn two of those sections into vectors,
 * answering with an empty string or with what is wrong. UnpackBlock relies on the offsets
 * ReadBlockTable worked out, and tests a block's own checksum only when that block is opened.
 */
#include "index/index_file_parts.h"

#include "index/name_filter.h"

#include <cstring>
#include <new>

namespace corvid::index_file {
namespace {

// "/" alone passes, being its own first and last byte. As the last byte must be a slash, "/a/.."
// fails there and "/a/../" fails on the search for "/../".
bool ValidRoot(std::string_view root) {
    return root.size() >= 1 && root.front() == '/' && root.back() == '/' &&
           root.find("//") == std::string_view::npos && root.find("/./") == std::string_view::npos &&
           root.find("/../") == std::string_view::npos;
}

}  // namespace

std::uint32_t Crc32(std::string_view bytes) {
    return libdeflate_crc32(0, bytes.data(), bytes.size());
}

// Each section begins where the one before it ends, so the order of these lines is the order in
// the file. Three blocks with 64-byte filters, for example, put Details 192 bytes after Filters.
TLayout LayoutOf(const THeader& h) {
    TLayout at{};
    at.Roots = kHeaderSize;
    at.Structure = at.Roots + h.RootBytes;
    at.FolderNames = at.Structure + h.StructureBytes;
    at.Table = at.FolderNames + h.PackedFolderNameBytes;
    at.Filters = at.Table + std::uint64_t{h.BlockCount} * sizeof(TBlockRecord);
    at.Details = at.Filters + std::uint64_t{h.BlockCount} * h.FilterBytes;
    at.Blocks = at.Details + h.PackedDetailsBytes;
    at.End = at.Blocks + h.PackedNameBytes;
    return at;
}

TIndexLoadStatus CheckParts(std::string_view bytes, TFileParts& parts, std::string& error) {
    const auto damaged = [&](const char* what) {
        error = what;
        return TIndexLoadStatus::Damaged;
    };
    error.clear();
    if (bytes.size() < kHeaderSize) return damaged("too short");
    THeader& header = parts.Header;
    std::memcpy(&header, bytes.data(), kHeaderSize);
    if (std::memcmp(header.Magic, kMagic, sizeof kMagic) != 0) return damaged("not an index file");
    // Tested before the sizes, so that a file of another version is not called damaged. `error`
    // stays empty here, and the caller takes the version from the header already copied.
    if (header.Version != kIndexFileVersion) return TIndexLoadStatus::OtherVersion;
    if (header.HeaderSize != kHeaderSize || header.FileSize != bytes.size()) return damaged("its size");
    // A power of two shares no bit with the number below it: 64 & 63 is 0, while 96 & 95 is 64 and
    // is refused.
    if (header.FilterBytes < kMinFilterBytes || header.FilterBytes > kMaxFilterBytes ||
        (header.FilterBytes & (header.FilterBytes - 1)) != 0)
        return damaged("its filters");
    parts.At = LayoutOf(header);
    parts.Bytes = bytes;
    // The offsets only rise, so once the last one equals the file's size, every section lies
    // within the bytes.
    if (parts.At.End != bytes.size()) return damaged("its layout");
    // What is made from the file stays in proportion to it: an entry takes at least one byte of the
    // structure and four to fifty of the details, a folder three of the structure; a name at most 256
    // bytes.
    if (header.EntryCount >= kWalkInto || header.EntryCount > header.StructureBytes ||
        header.EntryCount > header.DetailsBytes / 4 ||
        header.DetailsBytes > std::uint64_t{header.EntryCount} * 50 ||
        header.FolderCount > header.StructureBytes / 3 ||
        header.FolderNameBytes > std::uint64_t{header.EntryCount} * 256)
        return damaged("its counts");
    if (Crc32(parts.Section(parts.At.Roots, parts.At.Details)) != header.Checksum) return damaged("checksum");
    return TIndexLoadStatus::Loaded;
}

std::string ReadRoots(const TFileParts& parts, std::vector<std::string>& roots) {
    std::string_view text = parts.Roots();
    while (!text.empty()) {
        const std::size_t end = text.find('\0');
        if (end == std::string_view::npos) return "the roots";
        roots.emplace_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    if (roots.size() != parts.Header.RootCount) return "the roots";
    for (std::size_t r = 0; r < roots.size(); ++r) {
        if (!ValidRoot(roots[r])) return "a root";
        // Looking both ways also refuses a root given twice. The closing slash keeps "/a/" and
        // "/ab/" apart.
        for (std::size_t s = 0; s < r; ++s)
            if (roots[r].starts_with(roots[s]) || roots[s].starts_with(roots[r])) return "roots inside roots";
    }
    return {};
}

std::string ReadBlockTable(const TFileParts& parts, std::vector<TBlock>& blocks) {
    const THeader& header = parts.Header;
    const std::string_view table = parts.Table();
    if ((header.BlockCount == 0) != (header.EntryCount == 0)) return "the blocks of names";
    blocks.resize(header.BlockCount);
    std::uint64_t packedAt = 0;
    for (std::uint32_t b = 0; b < header.BlockCount; ++b) {
        TBlock& block = blocks[b];
        std::memcpy(&block.Record, table.data() + std::size_t{b} * sizeof(TBlockRecord),
                    sizeof(TBlockRecord));
        const std::uint32_t first = block.Record.FirstEntry;
        // Holds for the last block; any other gets its end from the block after it. First entries
        // 0, 40 and 90 of 100 give ends 40, 90 and 100.
        block.EndEntry = header.EntryCount;
        if (b > 0) blocks[b - 1].EndEntry = first;
        // Strictly rising starts leave no block empty and keep the subtraction in the size check
        // below from wrapping.
        if (b == 0 ? first != 0 : first <= blocks[b - 1].Record.FirstEntry || first >= header.EntryCount)
            return "a block's entries";
        block.PackedAt = packedAt;
        packedAt += block.Record.PackedBytes;
    }
    if (packedAt != header.PackedNameBytes) return "the blocks' sizes";
    // A name takes at most 256 bytes: what is unpacked stays in proportion to the entries.
    for (const TBlock& block : blocks)
        if (block.Record.NameBytes > std::uint64_t{block.EndEntry - block.Record.FirstEntry} * 256)
            return "a block's size";
    return {};
}

TDecompressor::TDecompressor() : Unpacker(libdeflate_alloc_decompressor()) {
    if (!Unpacker) throw std::bad_alloc();
}

TDecompressor::~TDecompressor() {
    libdeflate_free_decompressor(Unpacker);
}

bool Unpack(libdeflate_decompressor* unpacker, std::string_view packed, std::string& out, std::size_t size) {
    out.resize(size);
    std::size_t got = 0;
    // libdeflate also reports success for output shorter than the buffer when it is given `got`,
    // hence the second test.
    return libdeflate_deflate_decompress(unpacker, packed.data(), packed.size(), out.data(), size, &got) ==
               LIBDEFLATE_SUCCESS &&
           got == size;
}

bool UnpackBlock(libdeflate_decompressor* unpacker, const TFileParts& parts, const TBlock& block,
                 std::string& names) {
    const std::string_view bytes = parts.Blocks().substr(block.PackedAt, block.Record.PackedBytes);
    // The checksum is over the packed bytes, so a block that fails it is never unpacked and
    // `names` keeps what it had.
    return Crc32(bytes) == block.Record.Checksum && Unpack(unpacker, bytes, names, block.Record.NameBytes);
}

// With its closing 0 byte, a name of 255 bytes makes up the 256 that the size limits above count
// on.
bool ValidName(std::string_view name) {
    return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos;
}

}  // namespace corvid::index_file
