#pragma once
// How the duplicate pipeline reads a file's checksum: the program's reader, an early reader that
// began during the walk (early_reader.h), or a test's own (forged checksums, a cancel part way).

#include <cstdint>
#include <optional>
#include <string>

#include "duplicates/file_crc32.h"

namespace corvid {

// One file the checksum stage wants.
struct TReadRequest {
    std::uint32_t Record = 0;  // its collected record (dup_records.h): an early reader finds it by this
    std::string Path;
    std::uint64_t Size = kAnySize;  // as the walk saw it: a file that yields more has changed
    bool ListedAsFile = false;      // the walk typed it as a regular file, not a link (FileCrc32)
};

class TChecksumReader {
  public:
    virtual ~TChecksumReader() = default;
    virtual std::optional<TFileChecksum> Read(const TReadRequest& file, const TReadProgress& progress) = 0;
};

// The plain reader: FileCrc32 of the path.
class TFileCrc32Reader final : public TChecksumReader {
  public:
    std::optional<TFileChecksum> Read(const TReadRequest& file, const TReadProgress& progress) override {
        return FileCrc32(file.Path, progress, file.Size, file.ListedAsFile);
    }
};

}  // namespace corvid
