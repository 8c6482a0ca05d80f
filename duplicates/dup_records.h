#pragma once
// The duplicate search without a window, on compact records: a collected file costs its name's bytes
// and 32 bytes (size, time, where its name lies, its folder), its folder's path is held once, and the
// detection holds per file only an index, plus a checksum entry for the files that turn out to have a
// twin. A million files fit in tens of MB, where a list row per file cost hundreds.
//
// The groups are those of DetectDuplicates (detection.h) for the same files: equal size, CRC-32 and
// 128-bit hash, one physical file counted once, a file that could not be read whole never grouped;
// ordered by Crc text, then Bytes text, then hash, then collection order.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "duplicates/detection.h"
#include "engine/search_criteria.h"
#include "platform/file_time.h"
#include "results/result_row.h"

namespace corvid {

class TDupRecords {
  public:
    // Files in collection order. The walk reports a folder's files together, so a folder is kept
    // once for the run of files that follows it.
    // `listedAsFile`: the walk typed it as a regular file, not a link (see ListedAsPlainFile).
    void Add(const std::string& folder, std::string_view name, std::int64_t size, TDateTime modified,
             bool listedAsFile = false);
    std::size_t Count() const { return m_count; }
    std::uint64_t Size(std::size_t i) const;
    std::string Path(std::size_t i) const;
    bool ListedAsFile(std::size_t i) const { return At(i).ListedAsFile; }
    // An order of the records' paths, 0 for the same bytes (not the order of the path texts).
    int ComparePath(std::size_t a, std::size_t b) const;
    // The file as a row of the duplicate list (as MakeDupRow makes it), with its CRC-32.
    TResultRow Row(std::size_t i, std::uint32_t crc) const;

  private:
    struct TRecord {
        std::int64_t Size;
        TDateTime Modified;
        std::uint64_t NameAt;  // block * kNameBlock + offset in m_names; the name ends with a NUL
        std::uint32_t Folder;
        bool ListedAsFile;  // in what would be padding
    };
    // Names and records live in blocks that never move: growing copies nothing, where a doubling
    // vector would hold the old and the new storage at once.
    static constexpr std::size_t kNameBlock = 1 << 20;
    static constexpr std::size_t kRecordBlock = 1 << 15;

    const TRecord& At(std::size_t i) const { return m_records[i / kRecordBlock][i % kRecordBlock]; }
    const char* Name(const TRecord& r) const {
        return m_names[r.NameAt / kNameBlock].get() + r.NameAt % kNameBlock;
    }

    std::vector<std::string> m_folders;
    std::vector<std::unique_ptr<char[]>> m_names;
    std::size_t m_nameUsed = kNameBlock;  // bytes used in the last block
    std::vector<std::unique_ptr<TRecord[]>> m_records;
    std::size_t m_count = 0;
};

struct TDupRecordCollection {
    TDupRecords Records;
    int FolderCount = 0;
    std::string Error;  // what stopped the walk, empty when nothing did
};

// Walks on the calling thread, as CollectDupRows does. With `leaveOutEmpty` empty files are not
// collected at all ("Don't show Zero Size Files" would drop them and their group anyway).
TDupRecordCollection CollectDupRecords(const TSearchCriteria& criteria, bool ignoreJunctions,
                                       bool leaveOutEmpty);

// A file of a group: its record, CRC-32 and group (numbered from 0 in output order).
struct TFoundFile {
    std::uint32_t Record = 0;
    std::uint32_t Crc = 0;
    std::uint32_t Group = 0;
};

struct TRecordDetection {
    std::vector<TFoundFile> Files;
    bool Cancelled = false;
};

// The detection on records. Files are read in size order, by the calling thread and
// `options.ReadHelpers` helpers; `cancel` is looked at before each file (what was grouped so far stays).
TRecordDetection DetectDuplicateRecords(const TDupRecords& records, TChecksumReader& reader,
                                        const TDetectionOptions& options, const TCompareCancel& cancel);

}  // namespace corvid
