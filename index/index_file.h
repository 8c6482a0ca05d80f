#pragma once
// The index file: a header, the roots, the folders and entries packed small (about a third of the
// records in memory), read in one pass. Written whole through a temporary file and a rename (mode
// 0600: the names of a user's files are the user's business). A file is never trusted: it is checked
// whole (size, layout, checksum, every number read against what it may reach) before use, and one
// that fails is reported so the caller builds the index again.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "index/name_index.h"

namespace corvid {

class TMappedFile;

inline constexpr std::uint32_t kIndexFileVersion = 2;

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
};

// Maps and checks the file at `path`.
TIndexLoad LoadIndexFile(const std::string& path);

// Checks an index file's bytes and, when they hold one, returns the index they hold; its sizes and
// times are read from the bytes when first wanted: `keep` owns them, else the index keeps a copy of
// that part. Used by LoadIndexFile and the fuzz target.
TIndexLoad ReadIndexBytes(std::string_view bytes, std::shared_ptr<const TMappedFile> keep = nullptr);

// The file's bytes for `index` (compacted first).
std::string IndexFileBytes(const TNameIndex& index);

// Writes the index to `path`. Empty when done, else why not (the old file then stays).
std::string SaveIndexFile(const TNameIndex& index, const std::string& path);

// The default file: "names.idx" in the per-user data folder.
std::string DefaultIndexFile();

}  // namespace corvid
