#include "duplicates/dup_pipeline.h"

#include <algorithm>
#include <utility>

#include "duplicates/read_ahead.h"
#include "duplicates/text_order.h"

namespace corvid {
namespace {

// The records of one size, a stretch of TCandidates::Records.
struct TSizeRun {
    std::uint64_t Size = 0;
    std::uint32_t Begin = 0;
    std::uint32_t End = 0;
    std::uint32_t First = 0;  // the number of the run's first file in reading order
};

// What stages 1 and 2 leave to read: runs of records of one size, each in collection order. The
// records lie in the order of their sizes; the runs are read in the order of their sizes' texts.
// Nothing is moved into that order: a second list of the records would cost as much again.
struct TCandidates {
    std::vector<std::uint32_t> Records;
    std::vector<TSizeRun> Runs;  // in reading order once ReadingOrder has run

    std::size_t Files() const { return Records.size(); }
    // The record read `k`-th.
    std::uint32_t RecordRead(std::size_t k) const {
        const auto after = std::upper_bound(
            Runs.begin(), Runs.end(), k, [](std::size_t at, const TSizeRun& run) { return at < run.First; });
        const TSizeRun& run = *(after - 1);
        return Records[run.Begin + (k - run.First)];
    }
};

// A file of the size run being read, once it has a checksum.
struct TMember {
    TContentHash Hash;
    TFileIdentity Identity;
    std::uint32_t Crc;
    std::uint32_t Record;
};

// A file with a twin.
struct TGrouped {
    TContentHash Hash;
    std::uint32_t Crc;
    std::uint32_t Record;
};

// Stage 1: the records whose size another record shares, run by run, each run in collection order
// (so the output is the same from run to run).
TCandidates GroupBySize(const TDupRecords& records, bool hideZeroSize) {
    TCandidates candidates;
    std::vector<std::uint32_t>& order = candidates.Records;
    order.reserve(records.Count());
    for (std::size_t i = 0; i < records.Count(); ++i)
        if (!hideZeroSize || records.Size(i) != 0) order.push_back(static_cast<std::uint32_t>(i));
    std::sort(order.begin(), order.end(), [&records](std::uint32_t a, std::uint32_t b) {
        const std::uint64_t sa = records.Size(a), sb = records.Size(b);
        return sa != sb ? sa < sb : a < b;
    });
    std::size_t kept = 0;
    for (std::size_t begin = 0, end = 0; begin < order.size(); begin = end) {
        const std::uint64_t size = records.Size(order[begin]);
        end = begin + 1;
        while (end < order.size() && records.Size(order[end]) == size) ++end;
        if (end - begin < 2) continue;
        // Moved down over the sizes left out before it.
        const auto first = static_cast<std::uint32_t>(kept);
        for (std::size_t i = begin; i < end; ++i) order[kept++] = order[i];
        candidates.Runs.push_back({size, first, static_cast<std::uint32_t>(kept)});
    }
    order.resize(kept);
    return candidates;
}

// Stage 2: a path met a second time in a run goes (its first record stays), and so does a run left
// with one record. Only records of one size can share a path.
void DropSamePaths(const TDupRecords& records, TCandidates& candidates) {
    constexpr std::uint32_t kDropped = ~std::uint32_t{0};
    std::vector<std::uint32_t>& order = candidates.Records;
    std::uint32_t kept = 0;
    std::size_t runsKept = 0;
    for (const TSizeRun& run : candidates.Runs) {
        const auto begin = order.begin() + run.Begin;
        const auto end = order.begin() + run.End;
        // Repeated paths lie together once the run is sorted by path.
        std::sort(begin, end, [&records](std::uint32_t a, std::uint32_t b) {
            const int c = records.ComparePath(a, b);
            return c != 0 ? c < 0 : a < b;
        });
        for (auto last = begin, it = begin + 1; it < end; ++it) {
            if (records.ComparePath(*last, *it) == 0)
                *it = kDropped;
            else
                last = it;
        }
        std::sort(begin, end);  // back to collection order, the dropped ones last
        const auto members = static_cast<std::uint32_t>(std::find(begin, end, kDropped) - begin);
        if (members < 2) continue;
        const std::uint32_t newBegin = kept;
        for (std::uint32_t i = 0; i < members; ++i) order[kept++] = order[run.Begin + i];
        candidates.Runs[runsKept++] = {run.Size, newBegin, kept};
    }
    order.resize(kept);
    order.shrink_to_fit();
    candidates.Runs.resize(runsKept);
}

// With TDupOptions::LeavePairsUnread: the runs of exactly two files, both listed as files, go to
// `unread` (their records two by two) and are not read.
void LeavePairs(const TDupRecords& records, TCandidates& candidates, std::vector<std::uint32_t>& unread) {
    std::vector<std::uint32_t>& order = candidates.Records;
    std::uint32_t kept = 0;
    std::size_t runsKept = 0;
    for (const TSizeRun& run : candidates.Runs) {
        if (run.End - run.Begin == 2 && records.ListedAsFile(order[run.Begin]) &&
            records.ListedAsFile(order[run.Begin + 1])) {
            unread.push_back(order[run.Begin]);
            unread.push_back(order[run.Begin + 1]);
            continue;
        }
        const std::uint32_t newBegin = kept;
        for (std::uint32_t i = run.Begin; i < run.End; ++i) order[kept++] = order[i];
        candidates.Runs[runsKept++] = {run.Size, newBegin, kept};
    }
    order.resize(kept);
    candidates.Runs.resize(runsKept);
}

// The runs in the order of their sizes' texts ("10" before "9"), each with the number of its first
// file in that order.
void ReadingOrder(TCandidates& candidates) {
    std::sort(candidates.Runs.begin(), candidates.Runs.end(),
              [](const TSizeRun& a, const TSizeRun& b) { return CompareAsText(a.Size, b.Size) < 0; });
    std::uint32_t first = 0;
    for (TSizeRun& run : candidates.Runs) {
        run.First = first;
        first += run.End - run.Begin;
    }
}

// Stage 4: one physical file counts once, as its first record.
void DropSameFiles(std::vector<TMember>& run) {
    std::sort(run.begin(), run.end(), [](const TMember& a, const TMember& b) {
        if (a.Identity.Device != b.Identity.Device) return a.Identity.Device < b.Identity.Device;
        if (a.Identity.Inode != b.Identity.Inode) return a.Identity.Inode < b.Identity.Inode;
        return a.Record < b.Record;
    });
    run.erase(std::unique(run.begin(), run.end(),
                          [](const TMember& a, const TMember& b) { return a.Identity == b.Identity; }),
              run.end());
}

bool SameContent(const TMember& a, const TMember& b) {
    return a.Crc == b.Crc && a.Hash == b.Hash;
}

// A grouped file's stamp, by its record (TDupOptions::KeepStamps).
using TRecordStamp = std::pair<std::uint32_t, TFileStamp>;

// Stage 5, on files of one size: those whose CRC-32 and hash another file shares are kept, with their
// stamps when `runStamps` (the run's, by rising record) has them.
void ConfirmTwins(std::vector<TMember>& run, std::vector<TGrouped>& grouped,
                  const std::vector<TRecordStamp>& runStamps, std::vector<TRecordStamp>& stamps) {
    std::sort(run.begin(), run.end(), [](const TMember& a, const TMember& b) {
        if (a.Crc != b.Crc) return a.Crc < b.Crc;
        if (a.Hash.High != b.Hash.High) return a.Hash.High < b.Hash.High;
        if (a.Hash.Low != b.Hash.Low) return a.Hash.Low < b.Hash.Low;
        return a.Record < b.Record;
    });
    for (std::size_t i = 0; i < run.size(); ++i) {
        const bool twin = (i > 0 && SameContent(run[i - 1], run[i])) ||
                          (i + 1 < run.size() && SameContent(run[i], run[i + 1]));
        if (!twin) continue;
        grouped.push_back({run[i].Hash, run[i].Crc, run[i].Record});
        if (runStamps.empty()) continue;
        const auto at =
            std::lower_bound(runStamps.begin(), runStamps.end(), run[i].Record,
                             [](const TRecordStamp& s, std::uint32_t record) { return s.first < record; });
        stamps.push_back(*at);
    }
}

// Stages 3 to 5, size by size; `cancel` is looked at before each file.
std::vector<TGrouped> ReadAndConfirm(const TDupRecords& records, const TCandidates& candidates,
                                     TChecksumReader& reader, const TDupOptions& options,
                                     const TCompareCancel& cancel, const TComparingProgress& progress,
                                     std::vector<TRecordStamp>& stamps) {
    std::vector<TGrouped> grouped;
    std::vector<TMember> run;
    // A run's records rise in reading order: its stamps are found by record.
    std::vector<TRecordStamp> runStamps;
    TReadAhead ahead(
        candidates.Files(),
        [&records, &candidates](std::size_t k) {
            const std::uint32_t record = candidates.RecordRead(k);
            return TReadRequest{record, records.Path(record), records.Size(record),
                                records.ListedAsFile(record)};
        },
        reader, options.ReadHelpers, [&cancel](std::uint64_t) { return !cancel.Quit.load(); });
    for (const TSizeRun& sizeRun : candidates.Runs) {
        for (std::uint32_t at = sizeRun.Begin; at < sizeRun.End; ++at) {
            if (cancel.Requested()) break;
            const std::uint32_t record = candidates.Records[at];
            const std::size_t k = sizeRun.First + (at - sizeRun.Begin);
            if (progress) progress({k, candidates.Files(), record});
            const std::optional<TFileChecksum> sum = ahead.Take(k);
            // A file that changed size since it was collected would be grouped under a size it no
            // longer has.
            if (sum && sum->Size == sizeRun.Size) {
                run.push_back({sum->Hash, sum->Stamp.Identity, sum->Crc32, record});
                if (options.KeepStamps) runStamps.emplace_back(record, sum->Stamp);
            }
        }
        DropSameFiles(run);
        ConfirmTwins(run, grouped, runStamps, stamps);
        run.clear();
        runStamps.clear();
        if (cancel.Requested()) break;
    }
    return grouped;
}

// Stage 6: the output order, and the groups numbered in it. Sizes are looked up only where CRC-32s
// are equal.
std::vector<TDupFile> NumberGroups(const TDupRecords& records, std::vector<TGrouped>& grouped) {
    std::sort(grouped.begin(), grouped.end(), [&records](const TGrouped& a, const TGrouped& b) {
        if (a.Crc != b.Crc) return CompareAsText(a.Crc, b.Crc) < 0;
        if (const int c = CompareAsText(records.Size(a.Record), records.Size(b.Record)); c != 0) return c < 0;
        if (a.Hash.High != b.Hash.High) return a.Hash.High < b.Hash.High;
        if (a.Hash.Low != b.Hash.Low) return a.Hash.Low < b.Hash.Low;
        return a.Record < b.Record;
    });
    std::vector<TDupFile> files;
    files.reserve(grouped.size());
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < grouped.size(); ++i) {
        const TGrouped& g = grouped[i];
        if (i > 0) {
            const TGrouped& before = grouped[i - 1];
            const bool same = g.Crc == before.Crc && g.Hash == before.Hash &&
                              records.Size(g.Record) == records.Size(before.Record);
            if (!same) ++group;
        }
        files.push_back({g.Record, g.Crc, group});
    }
    return files;
}

}  // namespace

TDupGroups FindDuplicates(const TDupRecords& records, TChecksumReader& reader, const TDupOptions& options,
                          const TCompareCancel& cancel, const TComparingProgress& progress) {
    TCandidates candidates = GroupBySize(records, options.HideZeroSize);
    DropSamePaths(records, candidates);
    std::vector<std::uint32_t> unread;
    if (options.LeavePairsUnread) LeavePairs(records, candidates, unread);
    ReadingOrder(candidates);
    std::vector<TRecordStamp> stamps;
    std::vector<TGrouped> grouped =
        ReadAndConfirm(records, candidates, reader, options, cancel, progress, stamps);
    TDupGroups result;
    result.Cancelled = cancel.Requested();
    if (result.Cancelled)
        std::erase_if(grouped, [&records](const TGrouped& g) { return records.Size(g.Record) == 0; });
    else
        result.Unread = std::move(unread);  // a cancel keeps only what was confirmed
    result.Files = NumberGroups(records, grouped);
    if (options.KeepStamps) {
        std::sort(stamps.begin(), stamps.end(),
                  [](const TRecordStamp& a, const TRecordStamp& b) { return a.first < b.first; });
        result.Seen.reserve(result.Files.size());
        for (const TDupFile& file : result.Files)
            result.Seen.push_back(
                std::lower_bound(stamps.begin(), stamps.end(), file.Record,
                                 [](const TRecordStamp& s, std::uint32_t record) { return s.first < record; })
                    ->second);
    }
    return result;
}

}  // namespace corvid
