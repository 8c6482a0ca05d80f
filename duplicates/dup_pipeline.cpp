#include "duplicates/dup_pipeline.h"

#include <algorithm>

#include "duplicates/read_ahead.h"
#include "duplicates/text_order.h"

namespace corvid {
namespace {

// The records of one size, a stretch of TCandidates::Records.
struct TSizeRun {
    std::uint64_t Size = 0;
    std::size_t Begin = 0;
    std::size_t End = 0;
};

// What stages 1 and 2 leave to read: runs of records of one size, each run in collection order.
struct TCandidates {
    std::vector<std::uint32_t> Records;
    std::vector<TSizeRun> Runs;  // in the order of their sizes' texts
};

// A file of the size run being read, once it has a checksum.
struct TMember {
    TContentHash Hash;
    TFileIdentity Identity;
    std::uint32_t Crc;
    std::uint32_t Record;
};

// A file with a twin, and the keys of the output order: sorting 100,000 files by their texts cost a
// third of a second; by these keys a few milliseconds.
struct TGrouped {
    TTextOrder CrcOrder;
    TTextOrder SizeOrder;
    TContentHash Hash;
    std::uint64_t Size;
    std::uint32_t Crc;
    std::uint32_t Record;
};

// Stage 1: the records whose size another record shares, run by run; the runs in the order of
// their sizes' texts, and the records of a run in collection order (so the output is the same from
// run to run).
TCandidates GroupBySize(const TDupRecords& records, bool hideZeroSize) {
    struct TSized {
        std::uint64_t Size;
        std::uint32_t Record;
    };
    std::vector<TSized> sized;
    sized.reserve(records.Count());
    for (std::size_t i = 0; i < records.Count(); ++i) {
        const std::uint64_t size = records.Size(i);
        if (!hideZeroSize || size != 0) sized.push_back({size, static_cast<std::uint32_t>(i)});
    }
    // By value, not through the records: each comparison would look a record up in its block.
    std::sort(sized.begin(), sized.end(), [](const TSized& a, const TSized& b) {
        return a.Size != b.Size ? a.Size < b.Size : a.Record < b.Record;
    });
    struct TKeyedRun {
        TTextOrder Key;
        std::size_t Begin, End;  // into `sized`
    };
    std::vector<TKeyedRun> runs;
    std::size_t kept = 0;
    for (std::size_t begin = 0, end = 0; begin < sized.size(); begin = end) {
        end = begin + 1;
        while (end < sized.size() && sized[end].Size == sized[begin].Size) ++end;
        if (end - begin >= 2) {
            runs.push_back({TextOrderOf(sized[begin].Size), begin, end});
            kept += end - begin;
        }
    }
    std::sort(runs.begin(), runs.end(), [](const TKeyedRun& a, const TKeyedRun& b) { return a.Key < b.Key; });
    TCandidates candidates;
    candidates.Records.reserve(kept);
    candidates.Runs.reserve(runs.size());
    for (const TKeyedRun& run : runs) {
        const std::size_t begin = candidates.Records.size();
        for (std::size_t i = run.Begin; i < run.End; ++i) candidates.Records.push_back(sized[i].Record);
        candidates.Runs.push_back({sized[run.Begin].Size, begin, candidates.Records.size()});
    }
    return candidates;
}

// Stage 2: a path met a second time in a run goes (its first record stays), and so does a run left
// with one record. Only records of one size can share a path.
void DropSamePaths(const TDupRecords& records, TCandidates& candidates) {
    constexpr std::uint32_t kDropped = ~std::uint32_t{0};
    std::vector<std::uint32_t>& order = candidates.Records;
    std::size_t kept = 0;
    std::size_t runsKept = 0;
    for (const TSizeRun& run : candidates.Runs) {
        const auto begin = order.begin() + static_cast<std::ptrdiff_t>(run.Begin);
        const auto end = order.begin() + static_cast<std::ptrdiff_t>(run.End);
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
        const std::size_t members = static_cast<std::size_t>(std::find(begin, end, kDropped) - begin);
        if (members < 2) continue;
        const std::size_t newBegin = kept;
        for (std::size_t i = 0; i < members; ++i) order[kept++] = order[run.Begin + i];
        candidates.Runs[runsKept++] = {run.Size, newBegin, kept};
    }
    order.resize(kept);
    order.shrink_to_fit();
    candidates.Runs.resize(runsKept);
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

// Stage 5, on files of one size: those whose CRC-32 and hash another file shares are kept.
void ConfirmTwins(std::vector<TMember>& run, std::uint64_t size, std::vector<TGrouped>& grouped) {
    std::sort(run.begin(), run.end(), [](const TMember& a, const TMember& b) {
        if (a.Crc != b.Crc) return a.Crc < b.Crc;
        if (a.Hash.High != b.Hash.High) return a.Hash.High < b.Hash.High;
        if (a.Hash.Low != b.Hash.Low) return a.Hash.Low < b.Hash.Low;
        return a.Record < b.Record;
    });
    const TTextOrder sizeOrder = TextOrderOf(size);
    for (std::size_t i = 0; i < run.size(); ++i) {
        const bool twin = (i > 0 && SameContent(run[i - 1], run[i])) ||
                          (i + 1 < run.size() && SameContent(run[i], run[i + 1]));
        if (twin)
            grouped.push_back(
                {TextOrderOf(run[i].Crc), sizeOrder, run[i].Hash, size, run[i].Crc, run[i].Record});
    }
}

// Stages 3 to 5, size by size; `cancel` is looked at before each file.
std::vector<TGrouped> ReadAndConfirm(const TDupRecords& records, const TCandidates& candidates,
                                     TChecksumReader& reader, const TDupOptions& options,
                                     const TCompareCancel& cancel, const TComparingProgress& progress) {
    const std::vector<std::uint32_t>& order = candidates.Records;
    std::vector<TGrouped> grouped;
    std::vector<TMember> run;
    TReadAhead ahead(
        order.size(),
        [&records, &order](std::size_t k) {
            return TReadRequest{order[k], records.Path(order[k]), records.Size(order[k]),
                                records.ListedAsFile(order[k])};
        },
        reader, options.ReadHelpers, [&cancel](std::uint64_t) { return !cancel.Quit.load(); });
    for (const TSizeRun& sizeRun : candidates.Runs) {
        for (std::size_t k = sizeRun.Begin; k < sizeRun.End; ++k) {
            if (cancel.Requested()) break;
            if (progress) progress({k, order.size(), order[k]});
            const std::optional<TFileChecksum> sum = ahead.Take(k);
            // A file that changed size since it was collected would be grouped under a size it no
            // longer has.
            if (sum && sum->Size == sizeRun.Size)
                run.push_back({sum->Hash, sum->Identity, sum->Crc32, order[k]});
        }
        DropSameFiles(run);
        ConfirmTwins(run, sizeRun.Size, grouped);
        run.clear();
        if (cancel.Requested()) break;
    }
    return grouped;
}

// Stage 6: the output order, and the groups numbered in it.
std::vector<TDupFile> NumberGroups(std::vector<TGrouped>& grouped) {
    std::sort(grouped.begin(), grouped.end(), [](const TGrouped& a, const TGrouped& b) {
        if (a.CrcOrder != b.CrcOrder) return a.CrcOrder < b.CrcOrder;
        if (a.SizeOrder != b.SizeOrder) return a.SizeOrder < b.SizeOrder;
        if (a.Hash.High != b.Hash.High) return a.Hash.High < b.Hash.High;
        if (a.Hash.Low != b.Hash.Low) return a.Hash.Low < b.Hash.Low;
        return a.Record < b.Record;
    });
    std::vector<TDupFile> files;
    files.reserve(grouped.size());
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < grouped.size(); ++i) {
        const TGrouped& g = grouped[i];
        const TGrouped* before = i > 0 ? &grouped[i - 1] : nullptr;
        if (before && !(g.Crc == before->Crc && g.Size == before->Size && g.Hash == before->Hash)) ++group;
        files.push_back({g.Record, g.Crc, group});
    }
    return files;
}

}  // namespace

TDupGroups FindDuplicates(const TDupRecords& records, TChecksumReader& reader, const TDupOptions& options,
                          const TCompareCancel& cancel, const TComparingProgress& progress) {
    TCandidates candidates = GroupBySize(records, options.HideZeroSize);
    DropSamePaths(records, candidates);
    std::vector<TGrouped> grouped = ReadAndConfirm(records, candidates, reader, options, cancel, progress);
    TDupGroups result;
    result.Cancelled = cancel.Requested();
    if (result.Cancelled) std::erase_if(grouped, [](const TGrouped& g) { return g.Size == 0; });
    result.Files = NumberGroups(grouped);
    return result;
}

}  // namespace corvid
