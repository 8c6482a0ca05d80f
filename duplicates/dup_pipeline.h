#pragma once
// The duplicate search's one pipeline, from the collected records to groups of identical files,
// used by the command line and the window alike. Its stages, cheapest first:
//  1. group by size: a record whose size no other record has goes (so does an empty file when
//     empty files are hidden);
//  2. drop the same path: a path met a second time (two masks taking one name) counts once, as its
//     first record; a size left with one record goes (with TDupOptions::LeavePairsUnread, a size
//     left with two files is handed on unread);
//  3. checksum: each file is read once, for its CRC-32 and a 128-bit hash (file_crc32.h). A file
//     that cannot be read whole, is gone, or no longer has the size it was collected with has none;
//  4. drop the same file: one physical file (the device and inode of what was opened) reached
//     through a link or a hard link counts once, as its first record;
//  5. confirm: the files whose size, CRC-32 and hash another file shares are kept;
//  6. groups: ordered by the Crc text, then the Bytes text, then the hash, then the collection order,
//     and numbered from 0 in that order.
// Stages 3 to 5 run one size at a time, the sizes in the order of their texts ("10" before "9"), so
// whatever a cancel leaves has been confirmed.

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "duplicates/checksum_reader.h"
#include "duplicates/dup_records.h"
#include "platform/file_stamp.h"

namespace corvid {

// The cancel of a comparison, shared with the thread that runs the pipeline.
struct TCompareCancel {
    // " Cancel": the checksum stage stops before its next file; the file being read is finished.
    std::atomic<bool> Stop{false};
    // The window closes: the file being read is abandoned as well, so closing never waits for a
    // large file.
    std::atomic<bool> Quit{false};

    bool Requested() const { return Stop.load() || Quit.load(); }
};

struct TDupOptions {
    bool HideZeroSize = false;  // "Don't show Zero Size Files"
    // Threads that read files ahead of the checksum stage, besides the one running it. With 0 each
    // file is read when its turn comes, so a Cancel keeps exactly the files before it and the one
    // being read. With more, the reader must allow calls from several threads at once; a Cancel
    // still keeps only the files taken before it (and the one waited for); files read ahead are
    // forgotten.
    unsigned ReadHelpers = 0;
    // Keep the look each grouped file's checksum began with (TDupGroups::Seen), for actions that
    // check the files against what was read.
    bool KeepStamps = false;
    // When an action follows that compares each file with its kept file anyway: a size that exactly
    // two files listed as files have is not read here; the pair is handed on unread
    // (TDupGroups::Unread) for the action to compare, so that each file's bytes are read once.
    bool LeavePairsUnread = false;
};

// One file of the checksum stage, reported before its checksum is taken: the window's gauge,
// caption and memo of files being compared are made from it.
struct TComparingStep {
    std::size_t Index = 0;  // of Count files to read
    std::size_t Count = 0;
    std::uint32_t Record = 0;
};
using TComparingProgress = std::function<void(const TComparingStep&)>;

// A file of a group.
struct TDupFile {
    std::uint32_t Record = 0;
    std::uint32_t Crc = 0;
    // Numbered from 0 in output order. Two groups can share size and CRC-32 (a collision the hash
    // told apart): their numbers still keep them apart.
    std::uint32_t Group = 0;
};

struct TDupGroups {
    std::vector<TDupFile> Files;  // group after group
    // With TDupOptions::KeepStamps, for each of Files: the look at the file opened for its checksum,
    // before its first byte was read. Empty otherwise.
    std::vector<TFileStamp> Seen;
    // With TDupOptions::LeavePairsUnread: records two by two, each pair of one size and not read, so
    // not known to be equal. Not part of Files; empty after a cancel.
    std::vector<std::uint32_t> Unread;
    bool Cancelled = false;  // the cancel was set when the checksum stage ended
};

// Runs the stages over `records`. After a cancel the groups confirmed so far are returned, without
// the empty files (the page has always left those out of a cancelled result).
// Runs on the calling thread, which may be any thread; `records` must not change meanwhile.
// `progress` runs on the calling thread; `reader` there too, and on the helper threads when
// options.ReadHelpers asks for them. An exception of the reader counts as an unreadable file; one of
// `progress` reaches the caller.
TDupGroups FindDuplicates(const TDupRecords& records, TChecksumReader& reader, const TDupOptions& options,
                          const TCompareCancel& cancel, const TComparingProgress& progress = {});

}  // namespace corvid
