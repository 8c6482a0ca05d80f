#pragma once
// Reading the parts of an index file that both a whole load (index_file.cpp) and a search of the file
// itself (index_file_search.cpp) read: the header and where it puts each section, the roots, the block
// table, a block unpacked. Every size is checked against what it may reach before anything is read.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <libdeflate.h>

#include "index/index_file.h"
#include "index/index_file_layout.h"

namespace corvid::index_file {

std::uint32_t Crc32(std::string_view bytes);

// Where each section lies, from the sizes the header gives (sums of 32-bit sizes in 64 bits: nothing
// wraps); End is where the file must end.
struct TLayout {
    std::uint64_t Roots, Structure, FolderNames, Table, Filters, Details, Blocks, End;
};
TLayout LayoutOf(const THeader& header);

// A file whose header was checked: its sections, and the sum over the roots up to the filters checked.
struct TFileParts {
    THeader Header{};
    TLayout At{};
    std::string_view Bytes;
    std::string_view Section(std::uint64_t from, std::uint64_t to) const {
        return Bytes.substr(from, to - from);
    }
    std::string_view Roots() const { return Section(At.Roots, At.Structure); }
    std::string_view Structure() const { return Section(At.Structure, At.FolderNames); }
    std::string_view PackedFolderNames() const { return Section(At.FolderNames, At.Table); }
    std::string_view Table() const { return Section(At.Table, At.Filters); }
    std::string_view Filters() const { return Section(At.Filters, At.Details); }
    std::string_view Details() const { return Section(At.Details, At.Blocks); }
    std::string_view Blocks() const { return Section(At.Blocks, At.End); }
};

// Checks the header and the sum of the sections it covers; Loaded, or why not (Damaged, OtherVersion)
// with `error` said.
TIndexLoadStatus CheckParts(std::string_view bytes, TFileParts& parts, std::string& error);

// The roots, each a full path ending in "/", none inside another; empty when they are fine, else what
// is wrong.
std::string ReadRoots(const TFileParts& parts, std::vector<std::string>& roots);

// One block of names as the table tells it, and what a reader makes of it.
struct TBlock {
    TBlockRecord Record{};
    std::uint32_t EndEntry = 0;
    std::uint64_t PackedAt = 0;  // within the blocks' section
    bool Wanted = true;
    std::string Names;  // unpacked, when wanted
    bool Unpacked = false;
};
std::string ReadBlockTable(const TFileParts& parts, std::vector<TBlock>& blocks);

struct TDecompressor {
    TDecompressor();
    ~TDecompressor();
    TDecompressor(const TDecompressor&) = delete;
    TDecompressor& operator=(const TDecompressor&) = delete;
    libdeflate_decompressor* Unpacker;
};

// Unpacks into exactly `size` bytes; false when the bytes do not unpack to that.
bool Unpack(libdeflate_decompressor* unpacker, std::string_view packed, std::string& out, std::size_t size);

// Checks a block against its checksum and unpacks it into `names`; false when either fails.
bool UnpackBlock(libdeflate_decompressor* unpacker, const TFileParts& parts, const TBlock& block,
                 std::string& names);

// A name a listing could give: 1 to 255 bytes, no slash, not "." or "..".
bool ValidName(std::string_view name);

}  // namespace corvid::index_file
