#include "duplicates/detection.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_set>

#include "duplicates/dup_row.h"
#include "duplicates/read_ahead.h"
#include "duplicates/text_order.h"

namespace corvid {
namespace {

const QString kShadeGreen = QStringLiteral("crvena");
const QString kShadeWhite = QStringLiteral("zuta");

std::uint64_t SizeOf(const TResultRow& row) {
    return row.Size > 0 ? static_cast<std::uint64_t>(row.Size) : 0;
}

// A row through the size pass and the reading.
struct TSizeEntry {
    TTextOrder Bytes;
    std::uint32_t Row;
};

// A row with a checksum, through the grouping.
struct TSumEntry {
    TTextOrder Crc;
    TTextOrder Bytes;
    TFileChecksum Sum;
    std::uint32_t Row;
};

// Equal size, CRC-32 and hash: the files are identical.
bool SameContent(const TSumEntry& a, const TSumEntry& b) {
    return a.Sum.Crc32 == b.Sum.Crc32 && a.Sum.Hash == b.Sum.Hash && a.Bytes == b.Bytes;
}

// Keeps the entries whose key equals the key of a neighbour. `list` is sorted by that key, so this
// is the downward walk that removes a row unlike both the row before and the row after it. `also`
// loses the same places.
template <typename T, typename SameKey, typename U = int>
void KeepRuns(std::vector<T>& list, SameKey same, std::vector<U>* also = nullptr) {
    std::vector<char> keep(list.size(), 0);
    for (std::size_t i = 0; i + 1 < list.size(); ++i)
        if (same(list[i], list[i + 1])) keep[i] = keep[i + 1] = 1;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!keep[i]) continue;
        if (kept != i) {
            list[kept] = list[i];
            if (also) (*also)[kept] = std::move((*also)[i]);
        }
        ++kept;
    }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept), list.end());
    if (also) also->resize(kept);
}

template <typename T, typename Drop>
void DropIf(std::vector<T>& list, Drop drop) {
    list.erase(std::remove_if(list.begin(), list.end(), drop), list.end());
}

bool SameBytes(const TSizeEntry& a, const TSizeEntry& b) {
    return a.Bytes == b.Bytes;
}

// Pass 1: sizes. The rows sorted by their Bytes text; rows whose size no other row has go. Equal
// sizes keep the walk order, so the output is the same from run to run.
std::vector<TSizeEntry> KeepSharedSizes(const TResultRows& rows) {
    std::vector<TSizeEntry> sized;
    sized.reserve(rows.size());
    for (std::uint32_t r = 0; r < rows.size(); ++r) sized.push_back({TextOrderOf(SizeOf(rows[r])), r});
    std::sort(sized.begin(), sized.end(), [](const TSizeEntry& a, const TSizeEntry& b) {
        return a.Bytes != b.Bytes ? a.Bytes < b.Bytes : a.Row < b.Row;
    });
    KeepRuns(sized, SameBytes);
    return sized;
}

// The same path reported twice (two masks matching one name) is one file: its first row stays, and
// a size left with one row goes. Both rows have its size, so only rows that pass 1 kept can be such
// twins. Returns the files to read, parallel to `sized`.
std::vector<TReadRequest> DropRepeatedPaths(const TResultRows& rows, std::vector<TSizeEntry>& sized) {
    std::vector<TReadRequest> files;
    files.reserve(sized.size());
    std::unordered_set<std::string_view> seenPaths;
    seenPaths.reserve(sized.size());
    std::vector<TSizeEntry> unique;
    unique.reserve(sized.size());
    for (const TSizeEntry& e : sized) {
        std::string path = rows[e.Row].FullPathBytes();
        if (seenPaths.contains(path)) continue;
        files.push_back({e.Row, std::move(path), SizeOf(rows[e.Row])});  // reserved: views stay valid
        seenPaths.insert(files.back().Path);
        unique.push_back(e);
    }
    if (unique.size() != sized.size()) KeepRuns(unique, SameBytes, &files);
    sized.swap(unique);
    return files;
}

// Pass 2: checksums, taken in row order; the cancel is looked at before each row. A file that could
// not be read, or no longer has the size it was collected with, gets none.
std::vector<TSumEntry> TakeChecksums(const TResultRows& rows, const std::vector<TSizeEntry>& sized,
                                     const std::vector<TReadRequest>& files, TChecksumReader& reader,
                                     const TDetectionOptions& options, const TCompareCancel& cancel,
                                     const TComparingProgress& progress) {
    std::vector<TSumEntry> summed;
    summed.reserve(sized.size());
    TReadAhead ahead(files, reader, options.ReadHelpers,
                     [&cancel](std::uint64_t) { return !cancel.Quit.load(); });
    for (std::size_t i = 0; i < sized.size(); ++i) {
        if (cancel.Requested()) break;
        const TResultRow& row = rows[sized[i].Row];
        if (progress) progress({i, sized.size(), row.FullPath(), QString::number(SizeOf(row))});
        std::optional<TFileChecksum> sum = ahead.Take(i);
        // A file that changed size since it was collected would be grouped under a size it no
        // longer has.
        if (!sum || sum->Size != SizeOf(row)) continue;
        summed.push_back({TextOrderOf(sum->Crc32), sized[i].Bytes, *sum, sized[i].Row});
    }
    return summed;
}

// A link, hard link or second path to a file already read: one file is not its own twin, so only the
// first of its rows keeps its checksum.
void DropRepeatedFiles(std::vector<TSumEntry>& summed) {
    std::vector<std::pair<TFileIdentity, std::uint32_t>> identities;  // and place in `summed`
    identities.reserve(summed.size());
    for (std::uint32_t i = 0; i < summed.size(); ++i) identities.emplace_back(summed[i].Sum.Identity, i);
    std::sort(identities.begin(), identities.end(), [](const auto& a, const auto& b) {
        if (a.first.Device != b.first.Device) return a.first.Device < b.first.Device;
        if (a.first.Inode != b.first.Inode) return a.first.Inode < b.first.Inode;
        return a.second < b.second;
    });
    std::vector<char> again(summed.size(), 0);
    for (std::size_t i = 1; i < identities.size(); ++i)
        if (identities[i].first == identities[i - 1].first) again[identities[i].second] = 1;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < summed.size(); ++i)
        if (!again[i]) summed[kept++] = summed[i];
    summed.erase(summed.begin() + static_cast<std::ptrdiff_t>(kept), summed.end());
}

// Pass 3: rows sorted by their Crc text; within one Crc, sizes and then hashes keep different
// contents apart; every row whose size, CRC-32 and hash no other row shares goes.
void KeepIdenticalFiles(std::vector<TSumEntry>& summed) {
    std::sort(summed.begin(), summed.end(), [](const TSumEntry& a, const TSumEntry& b) {
        if (a.Crc != b.Crc) return a.Crc < b.Crc;
        if (a.Bytes != b.Bytes) return a.Bytes < b.Bytes;
        if (a.Sum.Hash.High != b.Sum.Hash.High) return a.Sum.Hash.High < b.Sum.Hash.High;
        if (a.Sum.Hash.Low != b.Sum.Hash.Low) return a.Sum.Hash.Low < b.Sum.Hash.Low;
        return a.Row < b.Row;
    });
    KeepRuns(summed, SameContent);
}

// The groups' rows in order, numbered by group.
TDetection GroupedRows(TResultRows& rows, const std::vector<TSumEntry>& summed, bool cancelled) {
    TDetection result;
    result.Cancelled = cancelled;
    result.Rows.reserve(summed.size());
    result.Groups.reserve(summed.size());
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < summed.size(); ++i) {
        if (i > 0 && !SameContent(summed[i - 1], summed[i])) ++group;
        result.Groups.push_back(group);
        result.Rows.push_back(std::move(rows[summed[i].Row]));
    }
    return result;
}

}  // namespace

TDetection DetectDuplicates(TResultRows rows, TChecksumReader& reader, const TDetectionOptions& options,
                            const TCompareCancel& cancel, const TComparingProgress& progress) {
    std::vector<TSizeEntry> sized = KeepSharedSizes(rows);
    const std::vector<TReadRequest> files = DropRepeatedPaths(rows, sized);
    std::vector<TSumEntry> summed = TakeChecksums(rows, sized, files, reader, options, cancel, progress);
    DropRepeatedFiles(summed);
    for (const TSumEntry& e : summed) rows[e.Row].Crc = e.Sum.Crc32;
    // Rows without a checksum (unreadable, gone, not reached, the same file again) are not in
    // `summed`: they are never grouped.
    KeepIdenticalFiles(summed);
    // Pass 4: "Don't show Zero Size Files".
    if (options.HideZeroSize) DropIf(summed, [&rows](const TSumEntry& e) { return rows[e.Row].Size == 0; });
    // Pass 5: after a cancel only what was compared stays; empty files go too, as the page has
    // always done.
    const bool cancelled = cancel.Requested();
    if (cancelled) DropIf(summed, [](const TSumEntry& e) { return e.Sum.Crc32 == 0; });
    return GroupedRows(rows, summed, cancelled);
}

std::vector<QString> GroupShades(const TResultRows& rows, const std::vector<std::uint32_t>& groups) {
    std::vector<QString> shades;
    shades.reserve(rows.size());
    const bool numbered = groups.size() == rows.size();
    auto sameGroup = [&](std::size_t i) {
        if (numbered) return groups[i] == groups[i + 1];
        // A group never mixes sizes: equal Crc texts of different sizes are two groups.
        return CellText(rows[i], kDupCrc) == CellText(rows[i + 1], kDupCrc) &&
               CellText(rows[i], kDupBytes) == CellText(rows[i + 1], kDupBytes);
    };
    QString shade = kShadeGreen;
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        shades.push_back(shade);
        if (!sameGroup(i)) shade = OtherShade(shade);
    }
    if (!rows.empty()) shades.push_back(shade);
    return shades;
}

QString OtherShade(const QString& shade) {
    return shade == kShadeGreen ? kShadeWhite : kShadeGreen;
}

QString DupResultLine(std::size_t rows, bool cancelled) {
    const QString found = QStringLiteral("Found %1 Identical Files").arg(rows);
    return cancelled ? QStringLiteral("Cancelled by User, so far  ") + found : found;
}

int ComparingGauge(std::size_t index, std::size_t count) {
    if (count == 0) return 0;
    return static_cast<int>(std::nearbyint(static_cast<double>(index) / static_cast<double>(count) * 100.0));
}

QString ComparingCaption(const QString& bytes) {
    const QChar last = bytes.isEmpty() ? QChar('0') : bytes.back();
    switch (last.unicode()) {
        case '1':
        case '4':
        case '7':
            return QStringLiteral("Comparing Files .");
        case '2':
        case '5':
        case '8':
            return QStringLiteral("Comparing Files . .");
        case '6':
        case '9':
            return QStringLiteral("Comparing Files . . .");
        default:
            return QStringLiteral("Comparing Files");
    }
}

}  // namespace corvid
