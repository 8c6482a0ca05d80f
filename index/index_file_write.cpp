// Writing the index file (its layout: index_file_layout.h).

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <exception>
#include <new>
#include <thread>
#include <vector>

#include "index/index_file.h"
#include "index/index_file_layout.h"
#include "index/name_filter.h"
#include "platform/file_replace.h"
#include "platform/prefault.h"

namespace corvid {
namespace {

using namespace index_file;

std::uint32_t Crc32(std::string_view bytes) {
    return libdeflate_crc32(0, bytes.data(), bytes.size());
}

std::string Structure(const TNameIndex& index) {
    std::string out;
    out.reserve(index.Folders().size() * 8 + index.Entries().size() * 2);
    PrefaultCapacity(out);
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
    PrefaultCapacity(out);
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
    std::string out;
    out.reserve(libdeflate_deflate_compress_bound(packer, bytes.size()));
    PrefaultCapacity(out);
    out.resize(out.capacity());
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

// A block of file names: the entries it covers, then its filter and packed names once made.
struct TBlock {
    std::uint32_t FirstEntry = 0;
    std::uint32_t EndEntry = 0;
    std::uint32_t NameBytes = 0;
    std::array<std::uint8_t, kFilterBytes> Filter{};
    std::string Packed;
};

// The subfolders' names in one run, and where each block of kBlockNames files begins.
void CutBlocks(const TNameIndex& index, std::string& folderNames, std::vector<TBlock>& blocks) {
    std::size_t names = kBlockNames;  // in the last block: a first file opens one
    const std::span<const TIndexEntry> entries = index.Entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].Folder != kNoFolder) {
            folderNames.append(index.Name(entries[i])).push_back('\0');
            continue;
        }
        if (names == kBlockNames) {
            if (!blocks.empty()) blocks.back().EndEntry = static_cast<std::uint32_t>(i);
            blocks.emplace_back();
            blocks.back().FirstEntry = blocks.size() == 1 ? 0 : static_cast<std::uint32_t>(i);
            names = 0;
        }
        ++names;
    }
    // Entries but no file among them: one empty block still covers them.
    if (blocks.empty() && !entries.empty()) blocks.emplace_back();
    if (!blocks.empty()) blocks.back().EndEntry = static_cast<std::uint32_t>(entries.size());
}

// The filter bits of one name, folded as a search folds it; a name of ASCII alone (nearly all) is folded
// here without a string of its own.
void AddToFilter(std::span<std::uint8_t> bits, std::string_view name) {
    char folded[256];
    for (std::size_t k = 0; k < name.size(); ++k) {
        const auto c = static_cast<unsigned char>(name[k]);
        if (c >= 0x80) {
            AddFoldedName(bits, FoldedName(name));
            return;
        }
        folded[k] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    AddFoldedName(bits, {folded, name.size()});
}

// One block's names (into `names`, a thread's own), filter and packed bytes.
void MakeBlock(const TNameIndex& index, TBlock& block, libdeflate_compressor* packer, std::string& names) {
    names.clear();
    const std::span<const TIndexEntry> entries = index.Entries();
    for (std::uint32_t i = block.FirstEntry; i < block.EndEntry; ++i) {
        if (entries[i].Folder != kNoFolder) continue;
        const std::string_view name = index.Name(entries[i]);
        names.append(name).push_back('\0');
        AddToFilter(block.Filter, name);
    }
    block.NameBytes = static_cast<std::uint32_t>(names.size());
    block.Packed = Packed(packer, names);
}

void Append(std::string& out, const void* bytes, std::size_t size) {
    out.append(static_cast<const char*>(bytes), size);
}

}  // namespace

namespace {

// The bytes of an index that is compact already.
std::string CompactIndexBytes(const TNameIndex& index) {
    std::string roots;
    for (const std::string& root : index.Roots()) roots.append(root).push_back('\0');
    std::string folderNames;
    std::vector<TBlock> blocks;
    CutBlocks(index, folderNames, blocks);
    // The blocks are made on every core; one thread first packs the sizes and times, which take one
    // stream, and then helps with the blocks.
    std::atomic<std::size_t> next{0};
    const auto makeBlocks = [&] {
        TCompressor compressor;
        std::string names;
        for (std::size_t b; (b = next.fetch_add(1, std::memory_order_relaxed)) < blocks.size();)
            MakeBlock(index, blocks[b], compressor.Packer, names);
    };
    std::string structure;
    std::string details;
    std::string packedDetails;
    std::string packedFolderNames;
    std::exception_ptr failure;
    {
        const std::jthread side([&] {
            try {
                details = Details(index);
                packedDetails = Packed(TCompressor(kDetailsCompression).Packer, details);
                makeBlocks();
            } catch (...) {
                failure = std::current_exception();
            }
        });
        structure = Structure(index);
        packedFolderNames = Packed(TCompressor().Packer, folderNames);
        makeBlocks();
    }
    if (failure) std::rethrow_exception(failure);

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

    std::size_t packedNames = 0;
    for (const TBlock& block : blocks) packedNames += block.Packed.size();
    std::string bytes;
    bytes.reserve(kHeaderSize + roots.size() + structure.size() + packedFolderNames.size() +
                  blocks.size() * (sizeof(TBlockRecord) + kFilterBytes) + packedDetails.size() + packedNames);
    PrefaultCapacity(bytes);
    bytes.resize(kHeaderSize);
    bytes.append(roots).append(structure).append(packedFolderNames);
    for (const TBlock& block : blocks) {
        const TBlockRecord record{.FirstEntry = block.FirstEntry,
                                  .PackedBytes = static_cast<std::uint32_t>(block.Packed.size()),
                                  .NameBytes = block.NameBytes,
                                  .Checksum = Crc32(block.Packed)};
        Append(bytes, &record, sizeof record);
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

}  // namespace

std::string IndexFileBytes(const TNameIndex& index) {
    // A fresh build is laid out compacted already: a copy would write about 60 MB again per million
    // entries.
    if (index.IsCompact()) return CompactIndexBytes(index);
    return CompactIndexBytes(index.Compacted());
}

std::string SaveIndexFile(const TNameIndex& index, const std::string& path) {
    const std::string bytes = IndexFileBytes(index);
    if (const int error = ReplaceFileWhole(path, bytes, 0600); error != 0)
        return "cannot write the index file " + path + ": " + std::strerror(error);
    return {};
}

}  // namespace corvid
