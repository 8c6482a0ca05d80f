#include "duplicates/detection.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "duplicates/dup_row.h"
#include "findpage/sort_keys.h"

namespace corvid {
namespace {

const QString kCrvena = QStringLiteral("crvena");
const QString kZuta = QStringLiteral("zuta");

struct Candidate {
    TResultRow Row;
    std::optional<TFileChecksum> Sum;
};

const QString& Cell(const Candidate& c, int cell) { return c.Row.Cells[cell]; }

// The rows all have five cells from here on: a row short of cells (from a foreign caller) gets
// empty ones rather than reading past its end.
std::vector<Candidate> ToCandidates(TResultRows& rows) {
    std::vector<Candidate> out;
    out.reserve(rows.size());
    for (TResultRow& row : rows) {
        while (row.Cells.size() < kDupCellCount) row.Cells.append(QString());
        out.push_back({std::move(row), std::nullopt});
    }
    return out;
}

// Keeps the rows whose key equals the key of a neighbour. The list is sorted by that key, so this
// is the downward walk that removes a row unlike both the row before and the row after it.
template <typename SameKey>
void KeepRuns(std::vector<Candidate>& list, SameKey same) {
    std::vector<char> keep(list.size(), 0);
    for (std::size_t i = 0; i + 1 < list.size(); ++i)
        if (same(list[i], list[i + 1])) keep[i] = keep[i + 1] = 1;
    std::vector<Candidate> kept;
    kept.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        if (keep[i]) kept.push_back(std::move(list[i]));
    list.swap(kept);
}

template <typename Drop>
void DropIf(std::vector<Candidate>& list, Drop drop) {
    list.erase(std::remove_if(list.begin(), list.end(), drop), list.end());
}

std::optional<std::uint64_t> ByteCount(const QString& text) {
    bool ok = false;
    const qulonglong n = text.toULongLong(&ok);
    if (!ok || text.isEmpty() || !text.front().isDigit()) return std::nullopt;
    return n;
}

// Equal size, CRC-32 and hash: the files are identical.
bool SameContent(const Candidate& a, const Candidate& b) {
    return a.Sum && b.Sum && a.Sum->Crc32 == b.Sum->Crc32 && a.Sum->Hash == b.Sum->Hash &&
           Cell(a, kDupBytes) == Cell(b, kDupBytes);
}

struct IdentityHash {
    std::size_t operator()(const TFileIdentity& id) const {
        return std::hash<std::uint64_t>()(id.Inode * 0x9E3779B97F4A7C15ull ^ id.Device);
    }
};

}  // namespace

TDetection sortiranja(TResultRows rows, TChecksumReader& reader, const TDetectionOptions& options,
                      const TCompareCancel& cancel, const TComparingProgress& progress) {
    TDetection result;
    std::vector<Candidate> list = ToCandidates(rows);
    rows.clear();

    // The same path reported twice (two masks matching one name) is one file: the first row stays.
    {
        std::unordered_set<QString> paths;
        paths.reserve(list.size());
        DropIf(list, [&](const Candidate& c) { return !paths.insert(c.Row.FullPath()).second; });
    }

    // Pass 1: sizes. Stable sorts keep rows of equal keys in walk order, so the output is the same
    // from run to run.
    std::stable_sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) {
        return CompareText(Cell(a, kDupBytes), Cell(b, kDupBytes)) < 0;
    });
    KeepRuns(list, [](const Candidate& a, const Candidate& b) { return Cell(a, kDupBytes) == Cell(b, kDupBytes); });

    // Pass 2: checksums, in row order.
    std::unordered_set<TFileIdentity, IdentityHash> seen;
    const TReadProgress keepReading = [&cancel](std::uint64_t) { return !cancel.Quit.load(); };
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (cancel.Requested()) break;
        Candidate& c = list[i];
        const QString path = c.Row.FullPath();
        if (progress) progress({i, list.size(), path, Cell(c, kDupBytes)});
        std::optional<TFileChecksum> sum = reader.Read(path.toStdString(), keepReading);
        // A file that changed size since it was collected would be grouped under a size it no
        // longer has: it gets no checksum.
        if (!sum || sum->Size != ByteCount(Cell(c, kDupBytes))) continue;
        // A link, hard link or second path to a file already read: one file is not its own twin.
        if (!seen.insert(sum->Identity).second) continue;
        c.Row.Cells[kDupCrc] = QString::number(sum->Crc32);
        c.Sum = sum;
    }

    // Pass 3: checksums. Rows without one (unreadable, gone, not reached, the same file again) are
    // never grouped. Within one Crc text, sizes and then hashes keep different contents apart.
    DropIf(list, [](const Candidate& c) { return !c.Sum; });
    std::stable_sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) {
        if (int c = CompareText(Cell(a, kDupCrc), Cell(b, kDupCrc))) return c < 0;
        if (int c = CompareText(Cell(a, kDupBytes), Cell(b, kDupBytes))) return c < 0;
        if (a.Sum->Hash.High != b.Sum->Hash.High) return a.Sum->Hash.High < b.Sum->Hash.High;
        return a.Sum->Hash.Low < b.Sum->Hash.Low;
    });
    KeepRuns(list, SameContent);

    // Pass 4: "Don't show Zero Size Files".
    if (options.HideZeroSize) DropIf(list, [](const Candidate& c) { return Cell(c, kDupBytes) == "0"; });

    // Pass 5: after a cancel only what was compared stays; empty files go too, as the page has
    // always done.
    result.Cancelled = cancel.Requested();
    if (result.Cancelled) DropIf(list, [](const Candidate& c) { return Cell(c, kDupCrc) == "0"; });

    result.Rows.reserve(list.size());
    result.Groups.reserve(list.size());
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0 && !SameContent(list[i - 1], list[i])) ++group;
        result.Groups.push_back(group);
    }
    for (Candidate& c : list) result.Rows.push_back(std::move(c.Row));
    return result;
}

std::vector<QString> napravibosl(const TResultRows& rows, const std::vector<std::uint32_t>& groups) {
    std::vector<QString> shades;
    shades.reserve(rows.size());
    const bool numbered = groups.size() == rows.size();
    auto sameGroup = [&](std::size_t i) {
        if (numbered) return groups[i] == groups[i + 1];
        // A group never mixes sizes: equal Crc texts of different sizes are two groups.
        return rows[i].Cells.value(kDupCrc) == rows[i + 1].Cells.value(kDupCrc) &&
               rows[i].Cells.value(kDupBytes) == rows[i + 1].Cells.value(kDupBytes);
    };
    QString shade = kCrvena;
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        shades.push_back(shade);
        if (!sameGroup(i)) shade = promenaboje(shade);
    }
    if (!rows.empty()) shades.push_back(shade);
    return shades;
}

QString promenaboje(const QString& shade) { return shade == kCrvena ? kZuta : kCrvena; }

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
        case '1': case '4': case '7': return QStringLiteral("Comparing Files .");
        case '2': case '5': case '8': return QStringLiteral("Comparing Files . .");
        case '6': case '9': return QStringLiteral("Comparing Files . . .");
        default: return QStringLiteral("Comparing Files");
    }
}

}  // namespace corvid
