#pragma once
// The duplicate detection: reduces the collected rows to groups of identical files and orders them
// so that each group stands together, sorted by the Crc text.
//
// A group is two or more different files with equal size, equal CRC-32 and equal 128-bit hash (both
// from one read of each file). A file that could not be read whole has no checksum and is never
// grouped; one physical file (the same path twice, or the same device and inode reached through a
// link or a hard link) counts once. Only files that share their size with another are read.

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "duplicates/file_crc32.h"
#include "results/result_row.h"

namespace corvid {

// The cancel of a comparison, shared with the thread that runs the detection.
struct TCompareCancel {
    // " Cancel": the checksum pass stops before its next row; the file being read is finished.
    std::atomic<bool> Stop{false};
    // The window closes: the file being read is abandoned as well, so closing never waits for a
    // large file.
    std::atomic<bool> Quit{false};

    bool Requested() const { return Stop.load() || Quit.load(); }
};

// One file the checksum pass wants.
struct TReadRequest {
    std::size_t Row = 0;  // the row's place in the list DetectDuplicates was given: the collection order
    std::string Path;
    std::uint64_t Size = kAnySize;  // as the walk saw it: a file that yields more has changed
    bool ListedAsFile = false;      // the walk typed it as a regular file, not a link (FileCrc32)
};

// Reads a file's checksum; tests put in a reader of their own (forged checksums, a cancel part way).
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

// One row of the checksum pass, reported before its checksum is taken: the gauge, the caption and
// the memo of files being compared are made from it.
struct TComparingStep {
    std::size_t Index = 0;
    std::size_t Count = 0;
    QString Path;
    QString Bytes;
};
using TComparingProgress = std::function<void(const TComparingStep&)>;

struct TDetectionOptions {
    bool HideZeroSize = false;  // "Don't show Zero Size Files"
    // Threads that read files ahead of the checksum pass, besides the one running it. With 0 each
    // file is read when its row comes, so a Cancel keeps exactly the rows before it and the one being
    // read. With more, the reader must allow calls from several threads at once; a Cancel still
    // keeps only the rows taken before it (and the one waited for), and files read ahead are
    // forgotten.
    unsigned ReadHelpers = 0;
};

struct TDetection {
    TResultRows Rows;
    // The group of each row, numbered from 0 in row order. Two groups can share size and Crc text
    // (a CRC-32 collision that the hash told apart): the numbers still keep them apart.
    std::vector<std::uint32_t> Groups;
    bool Cancelled = false;  // the cancel was set when the passes ended
};

// Reduces collected rows (see dup_row.h) to groups of identical files, in passes:
//  1. sort by size in the order of the Bytes texts ("10" before "9"); rows whose size no other row
//     has go, and so does a path met a second time.
//  2. in the new order, take each row's checksum and keep its CRC-32 in the row; `cancel` is
//     checked before each row and `progress` called before its checksum is taken (its file is read
//     then, unless a helper or an early reader has read it already). A file that cannot be read, is
//     gone, or no longer has the size it was collected with has no checksum (its Crc stays 0); a
//     file already read under another path keeps its checksum in its first row only.
//  3. rows without a checksum go; sort in the order of the Crc texts and drop every row whose size,
//     CRC-32 and hash no other row shares.
//  4. with HideZeroSize, empty files go.
//  5. after a cancel, rows whose Crc is 0 go.
// Runs on the calling thread, which may be any thread: it touches nothing but its arguments.
// `progress` runs on the calling thread; `reader` there too, and on the helper threads when
// options.ReadHelpers asks for them. An exception of the reader counts as an unreadable file; one of
// `progress` reaches the caller.
TDetection DetectDuplicates(TResultRows rows, TChecksumReader& reader, const TDetectionOptions& options,
                            const TCompareCancel& cancel, const TComparingProgress& progress = {});

// The group shades, one per row in row order: "crvena" for the first group, then alternating with
// "zuta" at each change of group. Groups as `groups` numbers them when it has one entry per row
// (rows removed since: remove the same entries); otherwise a group is a run of rows with equal Crc
// and Bytes texts (a list reopened from a file).
std::vector<QString> GroupShades(const TResultRows& rows, const std::vector<std::uint32_t>& groups = {});

// The other shade.
QString OtherShade(const QString& shade);

// The page's result line: "Found 4 Identical Files", or after a cancel
// "Cancelled by User, so far  Found 2 Identical Files". The count is of rows, not groups.
QString DupResultLine(std::size_t rows, bool cancelled);

// The gauge during the checksum pass: index / count * 100 rounded to the nearest, halves to even.
int ComparingGauge(std::size_t index, std::size_t count);

// The overlay caption for a file of that Bytes text, by its last digit: "Comparing Files" and up to
// three dots.
QString ComparingCaption(const QString& bytes);

}  // namespace corvid
