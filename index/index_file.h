#pragma once
// The index file: a header, the roots, the folders and entries packed small (about a third of the
// records in memory), the names in blocks that a search unpacks only when their filters say they may
// hold what it looks for. Written whole through a temporary file and a rename (mode 0600: the names of
// a user's files are the user's business). A file is never trusted: what is read of it is checked
// (size, layout, checksums, every number read against what it may reach) before use, and one that
// fails is reported so the caller builds the index again.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "index/name_index.h"

namespace corvid {

class TMappedFile;

inline constexpr std::uint32_t kIndexFileVersion = 3;

enum class TIndexLoadStatus {
    Loaded,
    Missing,       // no file there
    Unreadable,    // it could not be opened or mapped
    OtherVersion,  // written by another version of the program
    Damaged,       // anything else wrong with it
};

struct TIndexLoad {
    TIndexLoadStatus Status = TIndexLoadStatus::Missing;
    std::string Error;  // what was wrong, in a line, for everything but Loaded
    TNameIndex Index;
    // The blocks of names the file holds, and those unpacked (all of them unless loaded for one search).
    std::size_t NameBlocks = 0;
    std::size_t NameBlocksRead = 0;
};

// What a load is for: the whole index (the window, a change, writing it again), or one search, which
// needs only the names its masks may take, and the sizes and times only when it tests them.
struct TIndexLoadScope {
    bool OneSearch = false;
    std::vector<std::string> Masks;  // every mask of the search (see index_query.h: SearchLoadScope)
    bool Details = true;             // the search reads sizes or times
};

// Maps and checks the file at `path`. Loaded for one search, the names of files that no mask of the
// search can take (blocks whose filters rule them out) are left empty: such an index answers that
// search as the whole one would, and serves nothing else (no other search, no change, no writing).
TIndexLoad LoadIndexFile(const std::string& path, const TIndexLoadScope& scope = {});

// Checks an index file's bytes and, when they hold one, returns the index they hold; its sizes and
// times are read from the bytes when first wanted: `keep` owns them, else the index keeps a copy of
// that part. Used by LoadIndexFile and the fuzz target.
TIndexLoad ReadIndexBytes(std::string_view bytes, std::shared_ptr<const TMappedFile> keep = nullptr,
                          const TIndexLoadScope& scope = {});

// The bytes with every checksum made to fit them, so that tests and the fuzz target reach the checks
// behind the checksums. Bytes too short or too odd to hold the sections come back as they were.
std::string ResealIndexBytes(std::string bytes);

// The file's bytes for `index` (compacted first, unless it is laid out so already).
std::string IndexFileBytes(const TNameIndex& index);

// Writes the index to `path`. Empty when done, else why not (the old file then stays).
std::string SaveIndexFile(const TNameIndex& index, const std::string& path);

// The default file: "names.idx" in the per-user data folder.
std::string DefaultIndexFile();

}  // namespace corvid
