/*
 * Turns the bytes of an index file back into a TNameIndex, checking them as it goes. LoadIndexFile
 * maps the file and hands it to ReadIndexBytes, which checks the parts, reads the roots and the
 * block table, reads the structure on one thread while names are unpacked on others, and then
 * joins names to entries. The helpers that return a string leave it empty on success; otherwise it
 * becomes the text of a Damaged result. Sizes and times stay packed until the index asks for them,
 * through a callback that keeps their bytes alive. ResealIndexBytes and DefaultIndexFile stand
 * apart from this path.
 */
#include "index/index_file.h"

#include <libdeflate.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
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

#include "index/index_file_parts.h"
#include "index/name_filter.h"
#include "platform/data_folder.h"
#include "platform/mapped_file.h"

namespace corvid {
namespace {

using namespace index_file;

TIndexLoad Failed(TIndexLoadStatus status, std::string error) {
    TIndexLoad load;
    load.Status = status;
    load.Error = std::move(error);
    return load;
}

TIndexLoad Damaged(const std::string& what) {
    return Failed(TIndexLoadStatus::Damaged, "the index file is damaged (" + what + ")");
}

// The folders and entries from the structure. Every rule a search and a change rely on holds by how
// they are made: the folders come in walk order, so each one's parent and entry follow from the blocks
// before it, and each block follows the last. The names come later (MergeNames).
std::string ReadStructure(std::string_view bytes, const THeader& header, std::vector<TIndexFolder>& folders,
                          std::vector<TIndexEntry>& entries) {
    TReader in(bytes);
    folders.reserve(header.FolderCount);
    entries.reserve(header.EntryCount);
    // The subfolders of the blocks read so far that are still to come (entry and folder of the block),
    // the next on top.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> waiting;
    std::uint32_t roots = 0;
    std::uint64_t listed = 0;
    for (std::uint32_t f = 0; f < header.FolderCount; ++f) {
        TIndexFolder folder;
        // Nothing waiting means the tree of the last root is complete, so the next folder can only
        // be another root. For a root, Entry holds the root's number, not the position of an
        // entry.
        if (waiting.empty()) {
            if (roots == header.RootCount) return "more folders than the roots hold";
            folder.Parent = kNoFolder;
            folder.Entry = roots++;
        } else {
            std::tie(folder.Entry, folder.Parent) = waiting.back();
            waiting.pop_back();
            // Ties the entry in the parent's block to the folder being read. MergeNames later
            // tells subfolders from files by this field, so it can only run after the whole
            // structure is read.
            entries[folder.Entry].Folder = f;
        }
        std::uint64_t count = 0, subfolders = 0, entryBytes = 0, ownAttr = 0, flags = 0, modified = 0;
        if (!in.Varint(count) || !in.Varint(subfolders) || !in.Varint(entryBytes) || !in.Varint(ownAttr) ||
            !in.Varint(flags) || !in.Varint(modified))
            return "a folder cut short";
        // Tested in 64 bits, before the value is narrowed below, so a stray high bit is refused
        // too and not cut off.
        if (flags & ~std::uint64_t{kFolderUnlisted}) return "a folder's flags";
        if ((flags & kFolderUnlisted) && count != 0) return "entries of an unlisted folder";
        // Written as a subtraction because count comes from the file and could make a sum wrap.
        // The entries read so far never pass EntryCount, so the difference cannot go below zero:
        // with 10 entries in all and 7 read, a count of 4 is refused.
        if (count > header.EntryCount - entries.size()) return "a folder's block";
        // What a search of the file reads in place of the entries must be what they say.
        if (ownAttr != (folder.Parent == kNoFolder ? 0 : entries[folder.Entry].Attr))
            return "a folder's record";
        // Each time is stored as a step from the folder before, in unsigned arithmetic that may
        // wrap. Times 100 and then 97 are stored as 200 and 5; Unzigzag turns 5 into -3, and 100 -
        // 3 gives 97.
        listed += Unzigzag(modified);
        folder.ListedModified = static_cast<std::int64_t>(listed);
        folder.Flags = static_cast<std::uint32_t>(flags);
        folder.First = static_cast<std::uint32_t>(entries.size());
        folder.Count = static_cast<std::uint32_t>(count);
        folders.push_back(folder);
        // Marks where this block's subfolders start on the stack, so that only they are reversed
        // below. A, B, C then lie as C, B, A; A is popped first, and everything below A comes
        // before B.
        const std::size_t subfoldersBefore = waiting.size();
        const std::size_t entriesAt = in.Offset();
        for (std::uint64_t k = 0; k < count; ++k) {
            std::uint64_t attr = 0;
            if (!in.Varint(attr)) return "an entry cut short";
            // Bit 0 marks a subfolder of the index and the 16 bits above it are the attributes, so
            // anything from bit 17 up is refused. A value of 0x21 gives attributes 0x10 and a
            // subfolder.
            if (attr >> 17) return "an entry's attributes";
            TIndexEntry entry;
            entry.Attr = static_cast<std::uint16_t>(attr >> 1);
            if (attr & 1) {
                if (!(entry.Attr & 0x10)) return "a subfolder that is no folder";
                waiting.emplace_back(static_cast<std::uint32_t>(entries.size()), f);
            }
            entries.push_back(entry);
        }
        if (in.Offset() - entriesAt != entryBytes || waiting.size() - subfoldersBefore != subfolders)
            return "a folder's record";
        // Walked in the order of the block: the first subfolder comes next.
        std::reverse(waiting.begin() + static_cast<std::ptrdiff_t>(subfoldersBefore), waiting.end());
    }
    // The loop stops after FolderCount folders whatever is left over, so these checks make sure
    // that the subfolders, roots, entries and bytes all ran out together.
    if (!waiting.empty()) return "a subfolder without its folder";
    if (roots != header.RootCount) return "a root without its folder";
    if (entries.size() != header.EntryCount) return "entries outside every block";
    if (!in.AtEnd()) return "bytes after the folders";
    return {};
}

std::string ReadDetails(std::string_view bytes, std::size_t count, std::vector<TIndexDetails>& details) {
    TReader in(bytes);
    details.resize(count);
    // Running values carried from entry to entry; each entry stores only its steps from them.
    std::uint64_t seconds = 0;
    std::uint64_t created = 0;
    std::uint64_t accessed = 0;
    for (TIndexDetails& d : details) {
        std::uint64_t size = 0, modified = 0, rest = 0, createdStep = 0, accessedStep = 0;
        if (!in.Varint(size) || !in.Varint(modified)) return "details cut short";
        // Bit 0 of modified says that a part below one second follows as a number of its own. A
        // zero there is refused, because a clear bit already says the same. Bit 1 is used for the
        // access time below, and the bits from 2 up are the step in seconds.
        if ((modified & 1) && (!in.Varint(rest) || rest == 0 || rest >= kBillion)) return "a time";
        if (!in.Varint(createdStep) || !in.Varint(accessedStep)) return "details cut short";
        if (size > static_cast<std::uint64_t>(INT64_MAX)) return "a size";
        seconds += Unzigzag(modified >> 2);
        created += Unzigzag(createdStep);
        // Bit 1 picks the base: the access time of the entry before, or this entry's own creation
        // time. With created at 500, the last access at 900 and a step stored as 6 (+3), the
        // result is 903 with the bit set and 503 without.
        accessed = ((modified & 2) ? accessed : created) + Unzigzag(accessedStep);
        d.Size = static_cast<std::int64_t>(size);
        // Computed unsigned, so times before 1970 wrap and come out right in the cast: a second of
        // -1 with a rest of 500000000 gives -500000000.
        d.Modified = static_cast<std::int64_t>(seconds * kBillion + rest);
        d.Created = static_cast<std::int64_t>(created);
        d.Accessed = static_cast<std::int64_t>(accessed);
    }
    if (!in.AtEnd()) return "bytes after the details";
    return {};
}

// Unpacks the wanted blocks on every core (each checked against its checksum first).
void UnpackBlocks(const TFileParts& parts, std::vector<TBlock>& blocks) {
    std::vector<std::size_t> wanted;
    for (std::size_t b = 0; b < blocks.size(); ++b)
        if (blocks[b].Wanted) wanted.push_back(b);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    // One slot per possible worker, so each writes its own without a lock; the size also caps the
    // number of workers. hardware_concurrency may return 0, hence the minimum of 1.
    std::vector<std::exception_ptr> failures(std::max(1u, std::thread::hardware_concurrency()));
    const auto work = [&](std::size_t worker) {
        try {
            // One per worker, as a libdeflate decompressor must not be used by two threads at
            // once.
            TDecompressor decompressor;
            // fetch_add gives each position to one worker only, so no two write the same block.
            // Relaxed order will do, because the results are read after the threads are joined.
            for (std::size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < wanted.size();) {
                TBlock& block = blocks[wanted[k]];
                block.Unpacked = UnpackBlock(decompressor.Unpacker, parts, block, block.Names);
            }
        } catch (...) {
            // An exception that left a thread's function would end the program, so it is kept here
            // and thrown again by the caller's thread.
            failures[worker] = std::current_exception();
            failed = true;
        }
    };
    // A thread pays off for a few blocks at least.
    const std::size_t helpers = std::min(failures.size(), wanted.size() / 8 + 1) - 1;
    {
        // The end of this scope joins the helpers, so the failures and blocks are complete when
        // they are looked at below.
        std::vector<std::jthread> pool;
        for (std::size_t t = 1; t <= helpers; ++t) pool.emplace_back(work, t);
        work(0);
    }
    if (failed)
        for (const std::exception_ptr& e : failures)
            if (e) std::rethrow_exception(e);
}

// The names in the entries' order, every entry's after a 0 byte, with one more 0 at the end: the
// subfolders' from their run, the files' from their blocks (empty in blocks left packed).
std::string MergeNames(std::vector<TIndexEntry>& entries, std::string_view folderNames,
                       const std::vector<TBlock>& blocks, std::string& names) {
    // An upper bound that spares the string from growing: the 0 bytes ending the packed names are
    // counted once with them and once more through entries.size().
    std::size_t size = folderNames.size() + 1 + entries.size();
    for (const TBlock& block : blocks) size += block.Names.size();
    names.reserve(size);
    std::size_t folderAt = 0;
    for (const TBlock& block : blocks) {
        const std::string_view files = block.Names;
        std::size_t fileAt = 0;
        for (std::uint32_t i = block.Record.FirstEntry; i < block.EndEntry; ++i) {
            TIndexEntry& entry = entries[i];
            // Goes in even for an entry whose name is left out. A subfolder "a" followed by a file
            // "b.c" gives 0, a, 0, b.c, 0, with offsets 1 and 3.
            names.push_back('\0');
            entry.NameOffset = static_cast<std::uint32_t>(names.size());
            std::string_view name;
            if (entry.Folder != kNoFolder) {
                const std::size_t end = folderNames.find('\0', folderAt);
                if (end == std::string_view::npos) return "the names of the subfolders";
                name = folderNames.substr(folderAt, end - folderAt);
                folderAt = end + 1;
            } else if (block.Wanted) {
                const std::size_t end = files.find('\0', fileAt);
                if (end == std::string_view::npos) return "a block of names";
                name = files.substr(fileAt, end - fileAt);
                fileAt = end + 1;
            } else {
                continue;
            }
            // The length is stored in 8 bits below, so a name longer than 255 bytes has to be
            // refused here.
            if (!ValidName(name)) return "a name";
            entry.NameLength = static_cast<std::uint8_t>(name.size());
            names.append(name);
        }
        // Bytes left over mean that the block holds more names than it has files. A block left
        // packed passes, with no names and fileAt still 0.
        if (fileAt != files.size()) return "a block of names";
    }
    if (folderAt != folderNames.size()) return "the names of the subfolders";
    names.push_back('\0');
    // 32-bit offsets: a file whose names would pass them cannot be an index this program wrote.
    if (names.size() > 0xFFFFFFFFu) return "the names' size";
    return {};
}

}  // namespace

TIndexLoad ReadIndexBytes(std::string_view bytes, std::shared_ptr<const TMappedFile> keep,
                          const TIndexLoadScope& scope) {
    TFileParts parts;
    std::string error;
    switch (CheckParts(bytes, parts, error)) {
        case TIndexLoadStatus::Loaded:
            break;
        case TIndexLoadStatus::OtherVersion:
            return Failed(TIndexLoadStatus::OtherVersion, "the index file was written by another version (" +
                                                              std::to_string(parts.Header.Version) + ")");
        default:
            return Damaged(error);
    }
    const THeader& header = parts.Header;
    const std::string_view detailBytes = parts.Details();
    // A search that reads no sizes or times skips this checksum, which would mean going through
    // the whole section; the callback below makes up for it on first use.
    const bool checkDetails = !scope.OneSearch || scope.Details;
    if (checkDetails && Crc32(detailBytes) != header.DetailsChecksum)
        return Damaged("checksum of the details");
    std::vector<std::string> roots;
    if (std::string problem = ReadRoots(parts, roots); !problem.empty()) return Damaged(problem);
    std::vector<TBlock> blocks;
    if (std::string problem = ReadBlockTable(parts, blocks); !problem.empty()) return Damaged(problem);
    if (scope.OneSearch) {
        const TNameFilterQuery query(scope.Masks, header.FilterBytes);
        const std::string_view filters = parts.Filters();
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            // The filters lie one after another in the order of the table: at 256 bytes each,
            // block 3 starts at byte 768.
            const auto* bits = reinterpret_cast<const std::uint8_t*>(filters.data()) + b * header.FilterBytes;
            blocks[b].Wanted = query.MayMatch(std::span(bits, header.FilterBytes));
        }
    }

    // The folders and entries on a thread of their own while the names are unpacked here: the two take
    // about as long.
    std::vector<TIndexFolder> folders;
    std::vector<TIndexEntry> entries;
    std::string structureProblem;
    std::exception_ptr structureFailure;
    std::string folderNames;
    bool folderNamesRead = false;
    {
        // Writes only the folders, the entries and the two problem variables, while this thread
        // works on the folder names and blocks, so no lock is needed. It is joined at the end of
        // the scope, also when unpacking throws, before the vectors it fills are destroyed.
        std::jthread structureReader([&] {
            try {
                structureProblem = ReadStructure(parts.Structure(), header, folders, entries);
            } catch (...) {
                structureFailure = std::current_exception();
            }
        });
        folderNamesRead =
            Unpack(TDecompressor().Unpacker, parts.PackedFolderNames(), folderNames, header.FolderNameBytes);
        UnpackBlocks(parts, blocks);
    }
    // Comes first, since after an exception the structure is incomplete and its problem string may
    // still be empty.
    if (structureFailure) std::rethrow_exception(structureFailure);
    if (!structureProblem.empty()) return Damaged(structureProblem);
    if (!folderNamesRead) return Damaged("the names of the subfolders");
    for (const TBlock& block : blocks)
        if (block.Wanted && !block.Unpacked) return Damaged("a block of names");
    std::string names;
    if (std::string problem = MergeNames(entries, folderNames, blocks, names); !problem.empty())
        return Damaged(problem);

    TIndexLoad load;
    load.Status = TIndexLoadStatus::Loaded;
    load.NameBlocks = blocks.size();
    load.NameBlocksRead = static_cast<std::size_t>(
        std::count_if(blocks.begin(), blocks.end(), [](const TBlock& block) { return block.Wanted; }));
    load.Index = TNameIndex::FromParts(std::move(roots), std::move(folders), std::move(entries), {},
                                       std::move(names), header.Updated);
    // The sizes and times are read when first wanted (a name search never does): from the mapping when
    // there is one, else from a copy. When the load did not check them, they are checked then; bytes
    // that do not check or read leave every entry its details, zero from there on.
    std::shared_ptr<const void> owner = std::move(keep);
    std::string_view detailView = detailBytes;
    if (!owner) {
        auto copy = std::make_shared<const std::string>(detailBytes);
        // The view stays valid when the pointer is moved into owner below, because the string
        // itself does not move.
        detailView = *copy;
        owner = std::move(copy);
    }
    // The callback outlives this call, so it takes the header's numbers by value and shares
    // ownership of the bytes that detailView points into.
    load.Index.SetDetailsReader([owner = std::move(owner), detailView, checked = checkDetails,
                                 crc = header.DetailsChecksum, size = header.DetailsBytes,
                                 count = header.EntryCount](std::vector<TIndexDetails>& details) {
        std::string unpacked;
        if ((!checked && Crc32(detailView) != crc) ||
            !Unpack(TDecompressor().Unpacker, detailView, unpacked, size)) {
            // Still one record per entry, so the details match the entries in number even when
            // nothing could be read.
            details.assign(count, TIndexDetails{});
            return;
        }
        (void)ReadDetails(unpacked, count, details);
    });
    return load;
}

TIndexLoad LoadIndexFile(const std::string& path, const TIndexLoadScope& scope) {
    int error = 0;
    std::shared_ptr<const TMappedFile> file = TMappedFile::Open(path, error);
    if (!file) {
        // A file that does not exist gets a status of its own, apart from one that is there but
        // cannot be opened or mapped.
        if (error == ENOENT) return Failed(TIndexLoadStatus::Missing, "there is no index file " + path);
        return Failed(TIndexLoadStatus::Unreadable,
                      "cannot read the index file " + path + ": " + std::strerror(error));
    }
    // Taken before the move in the next call leaves `file` empty; from there on the index's
    // callback may keep the mapping alive.
    const std::string_view bytes = file->Bytes();
    TIndexLoad load = ReadIndexBytes(bytes, std::move(file), scope);
    if (load.Status != TIndexLoadStatus::Loaded) load.Error += ": " + path;
    return load;
}

std::string ResealIndexBytes(std::string bytes) {
    if (bytes.size() < kHeaderSize) return bytes;
    THeader header;
    std::memcpy(&header, bytes.data(), kHeaderSize);
    const TLayout at = LayoutOf(header);
    // The offsets come from the header's own counts, which may be wild. The table lies before the
    // details, so this check also keeps the record writes below inside the bytes.
    if (at.Details > bytes.size()) return bytes;
    std::uint64_t packedAt = at.Blocks;
    for (std::uint32_t b = 0; b < header.BlockCount; ++b) {
        TBlockRecord record;
        char* slot = bytes.data() + at.Table + std::size_t{b} * sizeof(TBlockRecord);
        std::memcpy(&record, slot, sizeof record);
        // Stops at the first block that runs past the end. The records before it keep their new
        // checksums, and the header is still sealed below.
        if (packedAt + record.PackedBytes > bytes.size()) break;
        record.Checksum = Crc32(std::string_view(bytes).substr(packedAt, record.PackedBytes));
        std::memcpy(slot, &record, sizeof record);
        packedAt += record.PackedBytes;
    }
    // Has to follow the loop: the block table lies in the range this checksum covers, and the loop
    // has just changed it.
    header.Checksum = Crc32(std::string_view(bytes).substr(at.Roots, at.Details - at.Roots));
    if (at.Blocks <= bytes.size())
        header.DetailsChecksum = Crc32(std::string_view(bytes).substr(at.Details, at.Blocks - at.Details));
    std::memcpy(bytes.data(), &header, kHeaderSize);
    return bytes;
}

std::string DefaultIndexFile() {
    TDataFolder folder = ResolveDataFolder();
    // The command line may be the first of the program to run: $XDG_DATA_HOME itself may be missing.
    if (!folder.Error.empty() && folder.Path.size() > 1) {
        // Errors are dropped here because the path is returned either way; a folder that could not
        // be made shows up when the file is opened.
        std::error_code ignored;
        std::filesystem::create_directories(folder.Path, ignored);
        ::chmod(folder.Path.c_str(), 0700);
    }
    // Joined without a separator, so the folder's path has to end in "/": "/data/" gives
    // "/data/names.idx".
    return folder.Path + "names.idx";
}

}  // namespace corvid
