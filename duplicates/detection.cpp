#include "duplicates/detection.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_set>

#include "duplicates/dup_row.h"
#include "duplicates/read_ahead.h"
#include "results/sort_keys.h"

namespace corvid {
namespace {

const QString kShadeGreen = QStringLiteral("crvena");
const QString kShadeWhite = QStringLiteral("zuta");

// The order CompareText gives a decimal text ("10" before "9") as one number: each digit plus one
// in four bits from the top, zeros after the last, so a shorter text that begins a longer one comes
// first. Texts of more than 16 characters, or of other characters, have none. Sorting 100,000 rows
// by their texts cost a third of a second in cache misses (one heap block per text); by these
// keys it costs a few milliseconds.
std::optional<std::uint64_t> DigitKey(const QString& text) {
    if (text.isEmpty() || text.size() > 16) return std::nullopt;
    std::uint64_t key = 0;
    int shift = 60;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        key |= static_cast<std::uint64_t>(c.unicode() - '0' + 1) << shift;
        shift -= 4;
    }
    return key;
}

std::uint64_t DigitKey(std::uint32_t number) {
    char digits[16];
    int n = 0;
    do {
        digits[n++] = static_cast<char>(number % 10);
        number /= 10;
    } while (number != 0);
    std::uint64_t key = 0;
    int shift = 60;
    while (n > 0) {
        key |= static_cast<std::uint64_t>(digits[--n] + 1) << shift;
        shift -= 4;
    }
    return key;
}

// A sort key of one cell text, with CompareText's answer: by the digit key when both texts have
// one, else by the texts.
struct CellKey {
    std::uint64_t Key = 0;
    bool HasKey = false;
    const QString* Text = nullptr;

    explicit CellKey(const QString& text) : Text(&text) {
        if (std::optional<std::uint64_t> k = DigitKey(text)) {
            Key = *k;
            HasKey = true;
        }
    }
    int Compare(const CellKey& other) const {
        if (HasKey && other.HasKey) return Key < other.Key ? -1 : Key > other.Key ? 1 : 0;
        return CompareText(*Text, *other.Text);
    }
    bool SameText(const CellKey& other) const {
        if (HasKey && other.HasKey) return Key == other.Key;
        return *Text == *other.Text;
    }
};

// Keeps the entries whose key equals the key of a neighbour. `list` is sorted by that key, so this
// is the downward walk that removes a row unlike both the row before and the row after it.
template <typename T, typename SameKey>
void KeepRuns(std::vector<T>& list, SameKey same) {
    std::vector<char> keep(list.size(), 0);
    for (std::size_t i = 0; i + 1 < list.size(); ++i)
        if (same(list[i], list[i + 1])) keep[i] = keep[i + 1] = 1;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (keep[i]) list[kept++] = list[i];
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept), list.end());
}

template <typename T, typename Drop>
void DropIf(std::vector<T>& list, Drop drop) {
    list.erase(std::remove_if(list.begin(), list.end(), drop), list.end());
}

// The size a Bytes text states: decimal digits only.
std::optional<std::uint64_t> ByteCount(const QString& text) {
    if (text.isEmpty() || text.size() > 19) return std::nullopt;
    std::uint64_t n = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        n = n * 10 + (c.unicode() - '0');
    }
    return n;
}

// A row through passes 1 and 2.
struct SizeEntry {
    CellKey Bytes;
    std::uint32_t Row;
};

// A row with a checksum, through pass 3.
struct SumEntry {
    std::uint64_t CrcKey;
    CellKey Bytes;
    TFileChecksum Sum;
    std::uint32_t Row;
};

// Equal size, CRC-32 and hash: the files are identical.
bool SameContent(const SumEntry& a, const SumEntry& b) {
    return a.Sum.Crc32 == b.Sum.Crc32 && a.Sum.Hash == b.Sum.Hash && a.Bytes.SameText(b.Bytes);
}

}  // namespace

TDetection DetectDuplicates(TResultRows rows, TChecksumReader& reader, const TDetectionOptions& options,
                            const TCompareCancel& cancel, const TComparingProgress& progress) {
    // The rows stay where they are; the passes sort and thin out lists of small entries that point
    // at their cells. So each row's cells become its own first (a caller's copy of the rows may
    // share them, and writing the Crc cell would then move them), and every row gets five cells: one
    // short of cells (from a foreign caller) gets empty ones rather than a read past its end.
    for (TResultRow& row : rows) {
        row.Cells.detach();
        while (row.Cells.size() < kDupCellCount) row.Cells.append(QString());
    }

    // Pass 1: sizes. Equal texts keep the walk order, so the output is the same from run to run.
    std::vector<SizeEntry> sized;
    sized.reserve(rows.size());
    for (std::uint32_t r = 0; r < rows.size(); ++r) sized.push_back({CellKey(rows[r].Cells[kDupBytes]), r});
    std::sort(sized.begin(), sized.end(), [](const SizeEntry& a, const SizeEntry& b) {
        const int c = a.Bytes.Compare(b.Bytes);
        return c != 0 ? c < 0 : a.Row < b.Row;
    });
    auto sameBytes = [](const SizeEntry& a, const SizeEntry& b) { return a.Bytes.SameText(b.Bytes); };
    KeepRuns(sized, sameBytes);

    // The same path reported twice (two masks matching one name) is one file: its first row
    // stays. Both rows have its size, so only rows that pass 1 kept can be such twins.
    std::vector<TReadRequest> files;
    files.reserve(sized.size());
    {
        std::unordered_set<std::string_view> seenPaths;
        seenPaths.reserve(sized.size());
        std::vector<SizeEntry> unique;
        unique.reserve(sized.size());
        for (const SizeEntry& e : sized) {
            std::string path = rows[e.Row].FullPath().toStdString();
            if (seenPaths.contains(path)) continue;
            files.push_back({e.Row, std::move(path)});
            seenPaths.insert(files.back().Path);
            unique.push_back(e);
        }
        if (unique.size() != sized.size()) {
            // A size may now have one row left; its path goes with it.
            std::vector<char> keep(unique.size(), 0);
            for (std::size_t i = 0; i + 1 < unique.size(); ++i)
                if (sameBytes(unique[i], unique[i + 1])) keep[i] = keep[i + 1] = 1;
            std::size_t kept = 0;
            for (std::size_t i = 0; i < unique.size(); ++i)
                if (keep[i]) {
                    if (kept != i) {
                        unique[kept] = unique[i];
                        files[kept] = std::move(files[i]);
                    }
                    ++kept;
                }
            unique.erase(unique.begin() + static_cast<std::ptrdiff_t>(kept), unique.end());
            files.resize(kept);
        }
        sized.swap(unique);
    }

    // Pass 2: checksums, taken in row order.
    std::vector<SumEntry> summed;
    summed.reserve(sized.size());
    {
        TReadAhead ahead(files, reader, options.ReadHelpers,
                         [&cancel](std::uint64_t) { return !cancel.Quit.load(); });
        for (std::size_t i = 0; i < sized.size(); ++i) {
            if (cancel.Requested()) break;
            const SizeEntry& e = sized[i];
            if (progress) progress({i, sized.size(), rows[e.Row].FullPath(), *e.Bytes.Text});
            std::optional<TFileChecksum> sum = ahead.Take(i);
            // A file that changed size since it was collected would be grouped under a size it no
            // longer has: it gets no checksum.
            if (!sum || sum->Size != ByteCount(*e.Bytes.Text)) continue;
            summed.push_back({DigitKey(sum->Crc32), e.Bytes, *sum, e.Row});
        }
    }
    // A link, hard link or second path to a file already read: one file is not its own twin, so
    // only the first of its rows keeps its checksum.
    {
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
    for (const SumEntry& e : summed) rows[e.Row].Cells[kDupCrc] = QString::number(e.Sum.Crc32);

    // Pass 3: checksums. Rows without one (unreadable, gone, not reached, the same file again) are
    // not in `summed`: they are never grouped. Within one Crc text, sizes and then hashes keep
    // different contents apart.
    std::sort(summed.begin(), summed.end(), [](const SumEntry& a, const SumEntry& b) {
        if (a.CrcKey != b.CrcKey) return a.CrcKey < b.CrcKey;
        if (int c = a.Bytes.Compare(b.Bytes)) return c < 0;
        if (a.Sum.Hash.High != b.Sum.Hash.High) return a.Sum.Hash.High < b.Sum.Hash.High;
        if (a.Sum.Hash.Low != b.Sum.Hash.Low) return a.Sum.Hash.Low < b.Sum.Hash.Low;
        return a.Row < b.Row;
    });
    KeepRuns(summed, SameContent);

    // Pass 4: "Don't show Zero Size Files".
    if (options.HideZeroSize)
        DropIf(summed, [](const SumEntry& e) { return *e.Bytes.Text == QLatin1String("0"); });

    // Pass 5: after a cancel only what was compared stays; empty files go too, as the page has
    // always done.
    TDetection result;
    result.Cancelled = cancel.Requested();
    if (result.Cancelled) DropIf(summed, [](const SumEntry& e) { return e.Sum.Crc32 == 0; });

    result.Rows.reserve(summed.size());
    result.Groups.reserve(summed.size());
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < summed.size(); ++i) {
        if (i > 0 && !SameContent(summed[i - 1], summed[i])) ++group;
        result.Groups.push_back(group);
    }
    for (const SumEntry& e : summed) result.Rows.push_back(std::move(rows[e.Row]));
    return result;
}

std::vector<QString> GroupShades(const TResultRows& rows, const std::vector<std::uint32_t>& groups) {
    std::vector<QString> shades;
    shades.reserve(rows.size());
    const bool numbered = groups.size() == rows.size();
    auto sameGroup = [&](std::size_t i) {
        if (numbered) return groups[i] == groups[i + 1];
        // A group never mixes sizes: equal Crc texts of different sizes are two groups.
        return rows[i].Cells.value(kDupCrc) == rows[i + 1].Cells.value(kDupCrc) &&
               rows[i].Cells.value(kDupBytes) == rows[i + 1].Cells.value(kDupBytes);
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
