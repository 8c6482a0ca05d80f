#include "index/index_file.h"

#include <libdeflate.h>

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <span>
#include <thread>
#include <tuple>
#include <utility>

#include "platform/data_folder.h"
#include "platform/file_replace.h"
#include "platform/mapped_file.h"

namespace corvid {
namespace {

constexpr char kMagic[8] = {'C', 'V', 'S', 'K', 'I', 'D', 'X', '\n'};
constexpr std::size_t kHeaderSize = 72;
// Fast enough that writing the index costs little beside listing the folders; the names shrink to
// about half.
constexpr int kNameCompression = 2;

// Little-endian, as every machine the program runs on; the layout is checked at compile time.
struct THeader {
    char Magic[8];
    std::uint32_t Version;
    std::uint32_t HeaderSize;
    std::uint64_t FileSize;
    std::uint32_t RootCount;
    std::uint32_t FolderCount;
    std::uint32_t EntryCount;
    std::uint32_t RootBytes;
    std::uint32_t NameBytes;       // the names unpacked
    std::uint32_t StructureBytes;  // the folders and their entries
    std::uint32_t DetailsBytes;    // the sizes and times
    std::uint32_t PackedNameBytes;
    std::uint32_t Checksum;  // CRC-32 of everything after the header
    std::uint32_t Reserved;
    std::int64_t Updated;
};
// After the header, each section right after the one before: the roots (each ending in a NUL); the
// structure: per folder in walk order its entry count, flags and listed time (a difference from the
// folder before), then per entry its name's length and its attributes with one bit more for a subfolder
// of the index; the details: per entry its size and three times (differences from the entry before, or
// from its own other times, which lie close); the names, every entry's after a 0 byte, with one more 0
// at the end, deflated (as a name search scans them, folded).
// Numbers are LEB128 varints; differences zigzag-coded and taken modulo 2^64, so any time fits.
static_assert(sizeof(THeader) == kHeaderSize);

std::uint32_t Crc32(std::string_view bytes) {
    return libdeflate_crc32(0, bytes.data(), bytes.size());
}

TIndexLoad Failed(TIndexLoadStatus status, std::string error) {
    TIndexLoad load;
    load.Status = status;
    load.Error = std::move(error);
    return load;
}

TIndexLoad Damaged(const std::string& what) {
    return Failed(TIndexLoadStatus::Damaged, "the index file is damaged (" + what + ")");
}

bool ValidRoot(std::string_view root) {
    return root.size() >= 1 && root.front() == '/' && root.back() == '/' &&
           root.find("//") == std::string_view::npos && root.find("/./") == std::string_view::npos &&
           root.find("/../") == std::string_view::npos;
}

std::uint64_t Zigzag(std::uint64_t difference) {
    return (difference << 1) ^ (0 - (difference >> 63));
}

std::uint64_t Unzigzag(std::uint64_t v) {
    return (v >> 1) ^ (0 - (v & 1));
}

void PutVarint(std::string& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

// Reads what the file says, never past its end.
class TReader {
  public:
    explicit TReader(std::string_view bytes)
        : m_at(reinterpret_cast<const unsigned char*>(bytes.data())), m_end(m_at + bytes.size()) {}

    bool Varint(std::uint64_t& v) {
        v = 0;
        for (unsigned shift = 0; shift < 64 && m_at < m_end; shift += 7) {
            const unsigned char b = *m_at++;
            v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return true;
        }
        return false;
    }
    bool Byte(unsigned char& b) {
        if (m_at == m_end) return false;
        b = *m_at++;
        return true;
    }
    bool AtEnd() const { return m_at == m_end; }

  private:
    const unsigned char* m_at;
    const unsigned char* m_end;
};

constexpr std::uint64_t kBillion = 1000000000;

std::size_t VarintSize(std::uint64_t v) {
    std::size_t n = 1;
    for (; v >= 0x80; v >>= 7) ++n;
    return n;
}

std::string Structure(const TNameIndex& index) {
    std::string out;
    out.reserve(index.Folders().size() * 8 + index.Entries().size() * 3);
    std::int64_t previous = 0;
    for (std::uint32_t f = 0; f < index.Folders().size(); ++f) {
        const TIndexFolder& folder = index.Folders()[f];
        PutVarint(out, folder.Count);
        PutVarint(out, folder.Flags & kFolderUnlisted);
        PutVarint(out, Zigzag(static_cast<std::uint64_t>(folder.ListedModified) -
                              static_cast<std::uint64_t>(previous)));
        previous = folder.ListedModified;
        for (const TIndexEntry& entry : index.Block(f)) {
            out.push_back(static_cast<char>(entry.NameLength));
            PutVarint(out, std::uint64_t{entry.Attr} << 1 | (entry.Folder != kNoFolder ? 1 : 0));
        }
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

std::string Packed(std::string_view names) {
    libdeflate_compressor* packer = libdeflate_alloc_compressor(kNameCompression);
    if (!packer) throw std::bad_alloc();
    std::string out(libdeflate_deflate_compress_bound(packer, names.size()), '\0');
    const std::size_t size =
        libdeflate_deflate_compress(packer, names.data(), names.size(), out.data(), out.size());
    libdeflate_free_compressor(packer);
    out.resize(size);
    return out;
}

// The names unpacked; empty with `error` set when they are not what the header says.
std::string Unpacked(std::string_view packed, std::size_t size, bool& ok) {
    std::string names(size, '\0');
    libdeflate_decompressor* unpacker = libdeflate_alloc_decompressor();
    if (!unpacker) throw std::bad_alloc();
    std::size_t got = 0;
    const libdeflate_result result =
        libdeflate_deflate_decompress(unpacker, packed.data(), packed.size(), names.data(), size, &got);
    libdeflate_free_decompressor(unpacker);
    ok = result == LIBDEFLATE_SUCCESS && got == size;
    return names;
}

// The folders and entries from the structure. Every rule a search and a change rely on holds by how
// they are made: the folders come in walk order, so each one's parent and entry follow from the blocks
// before it, each block follows the last, and every name lies inside the names.
std::string ReadStructure(std::string_view bytes, const THeader& header, std::vector<TIndexFolder>& folders,
                          std::vector<TIndexEntry>& entries) {
    const std::uint64_t nameBytes = header.NameBytes;
    TReader in(bytes);
    folders.reserve(header.FolderCount);
    entries.reserve(header.EntryCount);
    // The subfolders of the blocks read so far that are still to come (entry and folder of the block),
    // the next on top.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> waiting;
    std::uint32_t roots = 0;
    std::uint64_t nameAt = 0;
    std::uint64_t listed = 0;
    for (std::uint32_t f = 0; f < header.FolderCount; ++f) {
        TIndexFolder folder;
        if (waiting.empty()) {
            if (roots == header.RootCount) return "more folders than the roots hold";
            folder.Parent = kNoFolder;
            folder.Entry = roots++;
        } else {
            std::tie(folder.Entry, folder.Parent) = waiting.back();
            waiting.pop_back();
            entries[folder.Entry].Folder = f;
        }
        std::uint64_t count = 0, flags = 0, modified = 0;
        if (!in.Varint(count) || !in.Varint(flags) || !in.Varint(modified)) return "a folder cut short";
        if (flags & ~std::uint64_t{kFolderUnlisted}) return "a folder's flags";
        if ((flags & kFolderUnlisted) && count != 0) return "entries of an unlisted folder";
        if (count > header.EntryCount - entries.size()) return "a folder's block";
        listed += Unzigzag(modified);
        folder.ListedModified = static_cast<std::int64_t>(listed);
        folder.Flags = static_cast<std::uint32_t>(flags);
        folder.First = static_cast<std::uint32_t>(entries.size());
        folder.Count = static_cast<std::uint32_t>(count);
        folders.push_back(folder);
        const std::size_t subfolders = waiting.size();
        for (std::uint64_t k = 0; k < count; ++k) {
            unsigned char length = 0;
            std::uint64_t attr = 0;
            if (!in.Byte(length) || !in.Varint(attr)) return "an entry cut short";
            // A 0 byte, then the name, before the last 0 (the bytes are looked at by ReadNames).
            if (length == 0 || nameAt + 1 + length >= nameBytes) return "a name out of bounds";
            ++nameAt;
            if (attr >> 17) return "an entry's attributes";
            TIndexEntry entry;
            entry.NameOffset = static_cast<std::uint32_t>(nameAt);
            entry.NameLength = length;
            entry.Attr = static_cast<std::uint16_t>(attr >> 1);
            if (attr & 1) {
                if (!(entry.Attr & 0x10)) return "a subfolder that is no folder";
                waiting.emplace_back(static_cast<std::uint32_t>(entries.size()), f);
            }
            nameAt += length;
            entries.push_back(entry);
        }
        // Walked in the order of the block: the first subfolder comes next.
        std::reverse(waiting.begin() + static_cast<std::ptrdiff_t>(subfolders), waiting.end());
    }
    if (!waiting.empty()) return "a subfolder without its folder";
    if (roots != header.RootCount) return "a root without its folder";
    if (entries.size() != header.EntryCount) return "entries outside every block";
    if (nameAt + 1 != nameBytes) return "names no entry has";
    if (!in.AtEnd()) return "bytes after the folders";
    return {};
}

std::string ReadDetails(std::string_view bytes, std::size_t count, std::vector<TIndexDetails>& details) {
    TReader in(bytes);
    details.resize(count);
    std::uint64_t seconds = 0;
    std::uint64_t created = 0;
    std::uint64_t accessed = 0;
    for (TIndexDetails& d : details) {
        std::uint64_t size = 0, modified = 0, rest = 0, createdStep = 0, accessedStep = 0;
        if (!in.Varint(size) || !in.Varint(modified)) return "details cut short";
        if ((modified & 1) && (!in.Varint(rest) || rest == 0 || rest >= kBillion)) return "a time";
        if (!in.Varint(createdStep) || !in.Varint(accessedStep)) return "details cut short";
        if (size > static_cast<std::uint64_t>(INT64_MAX)) return "a size";
        seconds += Unzigzag(modified >> 2);
        created += Unzigzag(createdStep);
        accessed = ((modified & 2) ? accessed : created) + Unzigzag(accessedStep);
        d.Size = static_cast<std::int64_t>(size);
        d.Modified = static_cast<std::int64_t>(seconds * kBillion + rest);
        d.Created = static_cast<std::int64_t>(created);
        d.Accessed = static_cast<std::int64_t>(accessed);
    }
    if (!in.AtEnd()) return "bytes after the details";
    return {};
}

// The names the structure points into: a 0 byte before each, one more at the end and none inside, no
// slash, no "." or "..".
std::string CheckNames(std::string_view names, std::span<const TIndexEntry> entries) {
    if (std::memchr(names.data(), '/', names.size()) ||
        static_cast<std::size_t>(std::count(names.begin(), names.end(), '\0')) != entries.size() + 1 ||
        names.back() != '\0')
        return "a name";
    for (const TIndexEntry& entry : entries) {
        if (names[entry.NameOffset - 1] != '\0') return "a name's start";
        const std::string_view name = names.substr(entry.NameOffset, entry.NameLength);
        if (name == "." || name == "..") return "a name";
    }
    return {};
}

}  // namespace

TIndexLoad ReadIndexBytes(std::string_view bytes, std::shared_ptr<const TMappedFile> keep) {
    if (bytes.size() < kHeaderSize) return Damaged("too short");
    THeader header;
    std::memcpy(&header, bytes.data(), kHeaderSize);
    if (std::memcmp(header.Magic, kMagic, sizeof kMagic) != 0) return Damaged("not an index file");
    if (header.Version != kIndexFileVersion)
        return Failed(TIndexLoadStatus::OtherVersion, "the index file was written by another version (" +
                                                          std::to_string(header.Version) + ")");
    if (header.HeaderSize != kHeaderSize || header.FileSize != bytes.size()) return Damaged("its size");
    // Sums of 32-bit sizes in 64 bits: nothing wraps.
    if (std::uint64_t{kHeaderSize} + header.RootBytes + header.StructureBytes + header.DetailsBytes +
            header.PackedNameBytes !=
        bytes.size())
        return Damaged("its layout");
    // What is made from the file stays in proportion to it: an entry takes at least two bytes of the
    // structure and one of the details, a folder three of the structure; a name at most 255 bytes.
    if (header.EntryCount >= kWalkInto || header.EntryCount > header.StructureBytes / 2 ||
        header.EntryCount > header.DetailsBytes / 4 || header.FolderCount > header.StructureBytes / 3 ||
        header.NameBytes > std::uint64_t{header.EntryCount} * 256 + 1 ||
        header.NameBytes < std::uint64_t{header.EntryCount} * 2 + 1)
        return Damaged("its counts");
    if (Crc32(bytes.substr(kHeaderSize)) != header.Checksum) return Damaged("checksum");

    std::size_t at = kHeaderSize;
    const auto section = [&](std::uint32_t size) {
        const std::string_view part = bytes.substr(at, size);
        at += size;
        return part;
    };
    std::string_view rootText = section(header.RootBytes);
    const std::string_view structure = section(header.StructureBytes);
    const std::string_view detailBytes = section(header.DetailsBytes);
    const std::string_view packed = section(header.PackedNameBytes);

    std::vector<std::string> roots;
    while (!rootText.empty()) {
        const std::size_t end = rootText.find('\0');
        if (end == std::string_view::npos) return Damaged("the roots");
        roots.emplace_back(rootText.substr(0, end));
        rootText.remove_prefix(end + 1);
    }
    if (roots.size() != header.RootCount) return Damaged("the roots");
    for (std::size_t r = 0; r < roots.size(); ++r) {
        if (!ValidRoot(roots[r])) return Damaged("a root");
        for (std::size_t s = 0; s < r; ++s)
            if (roots[r].starts_with(roots[s]) || roots[s].starts_with(roots[r]))
                return Damaged("roots inside roots");
    }
    // The folders and entries on a thread of their own while the names are unpacked here: the two take
    // about as long.
    std::vector<TIndexFolder> folders;
    std::vector<TIndexEntry> entries;
    std::string structureProblem;
    std::exception_ptr structureFailure;
    std::jthread structureReader([&] {
        try {
            structureProblem = ReadStructure(structure, header, folders, entries);
        } catch (...) {
            structureFailure = std::current_exception();
        }
    });
    bool unpacked = false;
    std::string names = Unpacked(packed, header.NameBytes, unpacked);
    structureReader.join();
    if (structureFailure) std::rethrow_exception(structureFailure);
    if (!structureProblem.empty()) return Damaged(structureProblem);
    if (!unpacked) return Damaged("the names");
    if (std::string problem = CheckNames(names, entries); !problem.empty()) return Damaged(problem);
    TIndexLoad load;
    load.Status = TIndexLoadStatus::Loaded;
    load.Index = TNameIndex::FromParts(std::move(roots), std::move(folders), std::move(entries), {},
                                       std::move(names), header.Updated);
    // The sizes and times are read when first wanted (a name search never does): from the mapping when
    // there is one, else from a copy. The checksum vouched for them; what would not read still leaves
    // every entry its details, zero from there on.
    std::shared_ptr<const void> owner = std::move(keep);
    std::string_view detailView = detailBytes;
    if (!owner) {
        auto copy = std::make_shared<const std::string>(detailBytes);
        detailView = *copy;
        owner = std::move(copy);
    }
    load.Index.SetDetailsReader([owner = std::move(owner), detailView,
                                 count = header.EntryCount](std::vector<TIndexDetails>& details) {
        (void)ReadDetails(detailView, count, details);
    });
    return load;
}

TIndexLoad LoadIndexFile(const std::string& path) {
    int error = 0;
    std::shared_ptr<const TMappedFile> file = TMappedFile::Open(path, error);
    if (!file) {
        if (error == ENOENT) return Failed(TIndexLoadStatus::Missing, "there is no index file " + path);
        return Failed(TIndexLoadStatus::Unreadable,
                      "cannot read the index file " + path + ": " + std::strerror(error));
    }
    const std::string_view bytes = file->Bytes();
    TIndexLoad load = ReadIndexBytes(bytes, std::move(file));
    if (load.Status != TIndexLoadStatus::Loaded) load.Error += ": " + path;
    return load;
}

std::string IndexFileBytes(const TNameIndex& source) {
    const TNameIndex index = source.Compacted();
    std::string roots;
    for (const std::string& root : index.Roots()) roots.append(root).push_back('\0');
    const std::string structure = Structure(index);
    const std::string details = Details(index);
    const std::string packed = Packed(index.Names());
    THeader header{};
    std::memcpy(header.Magic, kMagic, sizeof kMagic);
    header.Version = kIndexFileVersion;
    header.HeaderSize = kHeaderSize;
    header.RootCount = static_cast<std::uint32_t>(index.Roots().size());
    header.FolderCount = static_cast<std::uint32_t>(index.Folders().size());
    header.EntryCount = static_cast<std::uint32_t>(index.Entries().size());
    header.RootBytes = static_cast<std::uint32_t>(roots.size());
    header.NameBytes = static_cast<std::uint32_t>(index.Names().size());
    header.StructureBytes = static_cast<std::uint32_t>(structure.size());
    header.DetailsBytes = static_cast<std::uint32_t>(details.size());
    header.PackedNameBytes = static_cast<std::uint32_t>(packed.size());
    header.Updated = index.Updated();

    std::string bytes(kHeaderSize, '\0');
    bytes.reserve(kHeaderSize + roots.size() + structure.size() + details.size() + packed.size());
    bytes.append(roots).append(structure).append(details).append(packed);
    header.FileSize = bytes.size();
    header.Checksum = Crc32(std::string_view(bytes).substr(kHeaderSize));
    std::memcpy(bytes.data(), &header, kHeaderSize);
    return bytes;
}

std::string SaveIndexFile(const TNameIndex& index, const std::string& path) {
    const std::string bytes = IndexFileBytes(index);
    if (const int error = ReplaceFileWhole(path, bytes, 0600); error != 0)
        return "cannot write the index file " + path + ": " + std::strerror(error);
    return {};
}

std::string DefaultIndexFile() {
    TDataFolder folder = ResolveDataFolder();
    // The command line may be the first of the program to run: $XDG_DATA_HOME itself may be missing.
    if (!folder.Error.empty() && folder.Path.size() > 1) {
        std::error_code ignored;
        std::filesystem::create_directories(folder.Path, ignored);
        ::chmod(folder.Path.c_str(), 0700);
    }
    return folder.Path + "names.idx";
}

}  // namespace corvid
