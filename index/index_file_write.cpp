// Writing the index file (its layout: index_file_layout.h).

#include <libdeflate.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "index/index_file.h"
#include "index/index_file_layout.h"
#include "index/name_filter.h"
#include "platform/file_replace.h"

namespace corvid {
namespace {

using namespace index_file;

std::uint32_t Crc32(std::string_view bytes) {
    return libdeflate_crc32(0, bytes.data(), bytes.size());
}

std::string Structure(const TNameIndex& index) {
    std::string out;
    out.reserve(index.Folders().size() * 8 + index.Entries().size() * 2);
    std::int64_t previous = 0;
    std::string entries;
    for (std::uint32_t f = 0; f < index.Folders().size(); ++f) {
        const TIndexFolder& folder = index.Folders()[f];
        entries.clear();
        std::uint32_t subfolders = 0;
        for (const TIndexEntry& entry : index.Block(f)) {
            PutVarint(entries, std::uint64_t{entry.Attr} << 1 | (entry.Folder != kNoFolder ? 1 : 0));
            subfolders += entry.Folder != kNoFolder ? 1 : 0;
        }
        PutVarint(out, folder.Count);
        PutVarint(out, subfolders);
        PutVarint(out, entries.size());
        PutVarint(out, folder.Parent == kNoFolder ? 0 : index.Entries()[folder.Entry].Attr);
        PutVarint(out, folder.Flags & kFolderUnlisted);
        PutVarint(out, Zigzag(static_cast<std::uint64_t>(folder.ListedModified) -
                              static_cast<std::uint64_t>(previous)));
        previous = folder.ListedModified;
        out.append(entries);
    }
    return out;
}

// Per entry: its size; its modification time in seconds and nanoseconds apart (most times a listing
// sees are whole seconds, set by programs that copy or unpack files: then the seconds' difference from
// the entry before is all there is), with two flags: nanoseconds follow, and which time the access time
// is told from; the creation time's difference from the entry before; the access time's from the
// creation time (a file read soon after it was made) or from the access time before (files read in
// one go), whichever is shorter. The seconds of a time fit in 35 bits: the flags never push bits out.
std::string Details(const TNameIndex& index) {
    std::string out;
    out.reserve(index.Details().size() * 14);
    std::uint64_t seconds = 0;
    std::uint64_t created = 0;
    std::uint64_t accessed = 0;
    for (const TIndexDetails& d : index.Details()) {
        PutVarint(out, static_cast<std::uint64_t>(d.Size));
        std::int64_t modifiedSeconds = d.Modified / static_cast<std::int64_t>(kBillion);
        std::int64_t rest = d.Modified % static_cast<std::int64_t>(kBillion);
        if (rest < 0) {
            rest += static_cast<std::int64_t>(kBillion);
            --modifiedSeconds;
        }
        const std::uint64_t fromCreated =
            Zigzag(static_cast<std::uint64_t>(d.Accessed) - static_cast<std::uint64_t>(d.Created));
        const std::uint64_t fromAccessed = Zigzag(static_cast<std::uint64_t>(d.Accessed) - accessed);
        const bool afterAccessed = VarintSize(fromAccessed) < VarintSize(fromCreated);
        PutVarint(out, Zigzag(static_cast<std::uint64_t>(modifiedSeconds) - seconds) << 2 |
                           (afterAccessed ? 2 : 0) | (rest != 0 ? 1 : 0));
        if (rest != 0) PutVarint(out, static_cast<std::uint64_t>(rest));
        PutVarint(out, Zigzag(static_cast<std::uint64_t>(d.Created) - created));
        PutVarint(out, afterAccessed ? fromAccessed : fromCreated);
        seconds = static_cast<std::uint64_t>(modifiedSeconds);
        created = static_cast<std::uint64_t>(d.Created);
        accessed = static_cast<std::uint64_t>(d.Accessed);
    }
    return out;
}

std::string Packed(libdeflate_compressor* packer, std::string_view bytes) {
    std::string out(libdeflate_deflate_compress_bound(packer, bytes.size()), '\0');
    out.resize(libdeflate_deflate_compress(packer, bytes.data(), bytes.size(), out.data(), out.size()));
    return out;
}

struct TCompressor {
    explicit TCompressor(int level = kNameCompression) : Packer(libdeflate_alloc_compressor(level)) {
        if (!Packer) throw std::bad_alloc();
    }
    ~TCompressor() { libdeflate_free_compressor(Packer); }
    TCompressor(const TCompressor&) = delete;
    TCompressor& operator=(const TCompressor&) = delete;
    libdeflate_compressor* Packer;
};

// The names of one block before packing, and its filter.
struct TBlock {
    std::uint32_t FirstEntry = 0;
    std::string Names;
    std::vector<std::uint8_t> Filter = std::vector<std::uint8_t>(kFilterBytes, 0);
    std::string Packed;
};

// The subfolders' names in one run; the files' cut into blocks, each with the filter of its names.
void SplitNames(const TNameIndex& index, std::string& folderNames, std::vector<TBlock>& blocks) {
    std::size_t names = kBlockNames;  // in the last block: a first file opens one
    const std::span<const TIndexEntry> entries = index.Entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string_view name = index.Name(entries[i]);
        if (entries[i].Folder != kNoFolder) {
            folderNames.append(name).push_back('\0');
            continue;
        }
        if (names == kBlockNames) {
            blocks.emplace_back();
            blocks.back().FirstEntry = blocks.size() == 1 ? 0 : static_cast<std::uint32_t>(i);
            names = 0;
        }
        TBlock& block = blocks.back();
        block.Names.append(name).push_back('\0');
        AddFoldedName(block.Filter, FoldedName(name));
        ++names;
    }
    // Entries but no file among them: one empty block still covers them.
    if (blocks.empty() && !entries.empty()) blocks.emplace_back();
}

// Packs every block, on every core: a million names take a fair part of writing the file.
void PackBlocks(std::vector<TBlock>& blocks) {
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        TCompressor compressor;
        for (std::size_t b; (b = next.fetch_add(1, std::memory_order_relaxed)) < blocks.size();)
            blocks[b].Packed = Packed(compressor.Packer, blocks[b].Names);
    };
    const std::size_t helpers =
        std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), blocks.size() / 16 + 1) - 1;
    std::vector<std::jthread> pool;
    for (std::size_t t = 0; t < helpers; ++t) pool.emplace_back(work);
    work();
}

void Append(std::string& out, const void* bytes, std::size_t size) {
    out.append(static_cast<const char*>(bytes), size);
}

}  // namespace

std::string IndexFileBytes(const TNameIndex& source) {
    const TNameIndex index = source.Compacted();
    std::string roots;
    for (const std::string& root : index.Roots()) roots.append(root).push_back('\0');
    const std::string structure = Structure(index);
    const std::string details = Details(index);
    const std::string packedDetails = Packed(TCompressor(kDetailsCompression).Packer, details);
    std::string folderNames;
    std::vector<TBlock> blocks;
    SplitNames(index, folderNames, blocks);
    PackBlocks(blocks);
    const std::string packedFolderNames = Packed(TCompressor().Packer, folderNames);

    THeader header{};
    std::memcpy(header.Magic, kMagic, sizeof kMagic);
    header.Version = kIndexFileVersion;
    header.HeaderSize = kHeaderSize;
    header.RootCount = static_cast<std::uint32_t>(index.Roots().size());
    header.FolderCount = static_cast<std::uint32_t>(index.Folders().size());
    header.EntryCount = static_cast<std::uint32_t>(index.Entries().size());
    header.RootBytes = static_cast<std::uint32_t>(roots.size());
    header.StructureBytes = static_cast<std::uint32_t>(structure.size());
    header.FolderNameBytes = static_cast<std::uint32_t>(folderNames.size());
    header.PackedFolderNameBytes = static_cast<std::uint32_t>(packedFolderNames.size());
    header.BlockCount = static_cast<std::uint32_t>(blocks.size());
    header.FilterBytes = kFilterBytes;
    header.DetailsBytes = static_cast<std::uint32_t>(details.size());
    header.PackedDetailsBytes = static_cast<std::uint32_t>(packedDetails.size());
    header.Updated = index.Updated();

    std::string bytes(kHeaderSize, '\0');
    bytes.append(roots).append(structure).append(packedFolderNames);
    std::size_t packedNames = 0;
    for (const TBlock& block : blocks) {
        const TBlockRecord record{.FirstEntry = block.FirstEntry,
                                  .PackedBytes = static_cast<std::uint32_t>(block.Packed.size()),
                                  .NameBytes = static_cast<std::uint32_t>(block.Names.size()),
                                  .Checksum = Crc32(block.Packed)};
        Append(bytes, &record, sizeof record);
        packedNames += block.Packed.size();
    }
    for (const TBlock& block : blocks) Append(bytes, block.Filter.data(), block.Filter.size());
    header.Checksum = Crc32(std::string_view(bytes).substr(kHeaderSize));
    bytes.append(packedDetails);
    header.DetailsChecksum = Crc32(packedDetails);
    for (const TBlock& block : blocks) bytes.append(block.Packed);
    header.PackedNameBytes = static_cast<std::uint32_t>(packedNames);
    header.FileSize = bytes.size();
    std::memcpy(bytes.data(), &header, kHeaderSize);
    return bytes;
}

std::string SaveIndexFile(const TNameIndex& index, const std::string& path) {
    const std::string bytes = IndexFileBytes(index);
    if (const int error = ReplaceFileWhole(path, bytes, 0600); error != 0)
        return "cannot write the index file " + path + ": " + std::strerror(error);
    return {};
}

}  // namespace corvid
