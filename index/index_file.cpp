#include "index/index_file.h"

#include <libdeflate.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <unordered_set>

#include "platform/data_folder.h"
#include "platform/file_replace.h"
#include "platform/mapped_file.h"

namespace corvid {
namespace {

constexpr char kMagic[8] = {'C', 'V', 'S', 'K', 'I', 'D', 'X', '\n'};
constexpr std::size_t kHeaderSize = 64;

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
    std::uint64_t NameBytes;
    std::int64_t Updated;
    std::uint32_t Checksum;  // CRC-32 of everything after the header
    std::uint32_t Reserved;
};
// After the header: the roots (each ending in a NUL), the folder records, the entries, their details and
// the names, each section starting on 8 bytes.
static_assert(sizeof(THeader) == kHeaderSize);

constexpr std::uint64_t Aligned(std::uint64_t n) {
    return (n + 7) / 8 * 8;
}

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

bool ValidName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

bool ValidRoot(std::string_view root) {
    return root.size() >= 1 && root.front() == '/' && root.back() == '/' &&
           root.find("//") == std::string_view::npos && root.find("/./") == std::string_view::npos &&
           root.find("/../") == std::string_view::npos;
}

// Every rule a search and a change rely on, so no index from a file can send them out of bounds or
// round in circles: folders come after their parents, blocks follow one another in folder order, each
// folder but a root is named by exactly one entry of its parent's block.
std::string CheckStructure(const std::vector<std::string>& roots, std::span<const TIndexFolder> folders,
                           std::span<const TIndexEntry> entries, std::string_view names) {
    std::vector<bool> rootSeen(roots.size(), false);
    std::uint64_t next = 0;
    std::size_t named = 0;
    for (std::uint32_t f = 0; f < folders.size(); ++f) {
        const TIndexFolder& folder = folders[f];
        if (folder.Parent == kNoFolder) {
            if (folder.Entry >= roots.size() || rootSeen[folder.Entry]) return "a root folder out of place";
            rootSeen[folder.Entry] = true;
        } else if (folder.Parent >= f) {
            return "a folder before its parent";
        }
        if (folder.Flags & ~(kFolderUnlisted)) return "a folder's flags";
        if ((folder.Flags & kFolderUnlisted) && folder.Count != 0) return "entries of an unlisted folder";
        if (folder.First != next || folder.Count > entries.size() - next) return "a folder's block";
        next += folder.Count;
        for (std::uint32_t i = folder.First; i < folder.First + folder.Count; ++i) {
            const TIndexEntry& entry = entries[i];
            if (entry.NameOffset > names.size() || entry.NameLength > names.size() - entry.NameOffset)
                return "a name out of bounds";
            if (!ValidName(names.substr(entry.NameOffset, entry.NameLength))) return "a name";
            if (entry.Folder == kNoFolder) continue;
            if (entry.Folder >= folders.size() || folders[entry.Folder].Parent != f ||
                folders[entry.Folder].Entry != i)
                return "a subfolder";
            if (!(entry.Attr & 0x10)) return "a subfolder that is no folder";
            ++named;
        }
    }
    if (next != entries.size()) return "entries outside every block";
    for (const bool seen : rootSeen)
        if (!seen) return "a root without its folder";
    if (named != folders.size() - roots.size()) return "a folder nothing names";
    return {};
}

}  // namespace

TIndexLoad ReadIndexBytes(std::string_view bytes, std::shared_ptr<const TMappedFile> keep) {
    if (bytes.size() < kHeaderSize) return Damaged("too short");
    // The records are read where they lie: a mapping starts on a page, a copy must start on 8 bytes.
    if (reinterpret_cast<std::uintptr_t>(bytes.data()) % 8 != 0) return Damaged("not aligned in memory");
    THeader header;
    std::memcpy(&header, bytes.data(), kHeaderSize);
    if (std::memcmp(header.Magic, kMagic, sizeof kMagic) != 0) return Damaged("not an index file");
    if (header.Version != kIndexFileVersion)
        return Failed(TIndexLoadStatus::OtherVersion, "the index file was written by another version (" +
                                                          std::to_string(header.Version) + ")");
    if (header.HeaderSize != kHeaderSize || header.FileSize != bytes.size()) return Damaged("its size");
    // Every size is checked against the file before it is multiplied or added, so nothing wraps.
    const std::uint64_t size = bytes.size();
    std::uint64_t at = kHeaderSize;
    const auto section = [&](std::uint64_t count, std::uint64_t unit, std::uint64_t& start, bool padded) {
        if (at > size || count > (size - at) / unit) return false;
        start = at;
        at += count * unit;
        if (padded) at = Aligned(at);
        return true;
    };
    std::uint64_t rootsAt = 0, foldersAt = 0, entriesAt = 0, detailsAt = 0, namesAt = 0;
    if (!section(header.RootBytes, 1, rootsAt, true) ||
        !section(header.FolderCount, sizeof(TIndexFolder), foldersAt, true) ||
        !section(header.EntryCount, sizeof(TIndexEntry), entriesAt, true) ||
        !section(header.EntryCount, sizeof(TIndexDetails), detailsAt, true) ||
        !section(header.NameBytes, 1, namesAt, false) || at != size)
        return Damaged("its layout");
    if (header.FolderCount >= kWalkInto || header.EntryCount >= kWalkInto || header.NameBytes > 0xFFFFFFFFu)
        return Damaged("its counts");
    if (Crc32(bytes.substr(kHeaderSize)) != header.Checksum) return Damaged("checksum");

    std::vector<std::string> roots;
    std::string_view rootText = bytes.substr(rootsAt, header.RootBytes);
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
    // The mapping starts on a page, and each section on 8 bytes: the records can be read in place.
    const std::span<const TIndexFolder> folders(
        reinterpret_cast<const TIndexFolder*>(bytes.data() + foldersAt), header.FolderCount);
    const std::span<const TIndexEntry> entries(reinterpret_cast<const TIndexEntry*>(bytes.data() + entriesAt),
                                               header.EntryCount);
    const std::span<const TIndexDetails> details(
        reinterpret_cast<const TIndexDetails*>(bytes.data() + detailsAt), header.EntryCount);
    const std::string_view names = bytes.substr(namesAt, header.NameBytes);
    if (std::string problem = CheckStructure(roots, folders, entries, names); !problem.empty())
        return Damaged(problem);

    TIndexLoad load;
    load.Status = TIndexLoadStatus::Loaded;
    load.Index = TNameIndex::FromMapping(std::move(keep), std::move(roots), folders, entries, details, names,
                                         header.Updated);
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
    THeader header{};
    std::memcpy(header.Magic, kMagic, sizeof kMagic);
    header.Version = kIndexFileVersion;
    header.HeaderSize = kHeaderSize;
    header.RootCount = static_cast<std::uint32_t>(index.Roots().size());
    header.FolderCount = static_cast<std::uint32_t>(index.Folders().size());
    header.EntryCount = static_cast<std::uint32_t>(index.Entries().size());
    header.RootBytes = static_cast<std::uint32_t>(roots.size());
    header.NameBytes = index.Names().size();
    header.Updated = index.Updated();

    std::string bytes(kHeaderSize, '\0');
    const auto pad = [&bytes] { bytes.resize(Aligned(bytes.size()), '\0'); };
    bytes.append(roots);
    pad();
    bytes.append(reinterpret_cast<const char*>(index.Folders().data()), index.Folders().size_bytes());
    pad();
    bytes.append(reinterpret_cast<const char*>(index.Entries().data()), index.Entries().size_bytes());
    pad();
    bytes.append(reinterpret_cast<const char*>(index.Details().data()), index.Details().size_bytes());
    pad();
    bytes.append(index.Names());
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
