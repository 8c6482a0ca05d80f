#include "duplicates/detection.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <array>
#include <cmath>
#include <string_view>
#include <unordered_set>

#include "duplicates/dup_row.h"
#include "duplicates/read_ahead.h"
#include "findpage/sort_keys.h"

namespace corvid {
namespace {

const QString kCrvena = QStringLiteral("crvena");
const QString kZuta = QStringLiteral("zuta");

// A cell text as it sorts: its first units folded as CompareText folds them, kept beside the other
// rows' keys. Sorting 100,000 rows by the texts themselves cost a third of a second in cache
// misses, one heap block per text; by these keys it costs a few milliseconds.
struct TextKey {
    static constexpr std::size_t kUnits = 20;  // every size and checksum text fits
    std::array<char16_t, kUnits> Units{};
    std::size_t Size = 0;

    explicit TextKey(const QString& text) : Size(static_cast<std::size_t>(text.size())) {
        const std::size_t n = std::min(Size, kUnits);
        for (std::size_t i = 0; i < n; ++i) {
            char16_t c = text[static_cast<qsizetype>(i)].unicode();
            Units[i] = (c >= 'a' && c <= 'z') ? static_cast<char16_t>(c - 32) : c;
        }
    }
};

// CompareText's answer; the texts themselves are looked at only when both are longer than a key.
int CompareKeys(const TextKey& a, const TextKey& b, const QString& textA, const QString& textB) {
    const std::size_t n = std::min({a.Size, b.Size, TextKey::kUnits});
    for (std::size_t i = 0; i < n; ++i)
        if (a.Units[i] != b.Units[i]) return a.Units[i] < b.Units[i] ? -1 : 1;
    if (a.Size <= TextKey::kUnits || b.Size <= TextKey::kUnits) return a.Size < b.Size ? -1 : a.Size > b.Size ? 1 : 0;
    return CompareText(textA, textB);
}

// Keeps the rows (indexes into the row vector) whose key equals the key of a neighbour. `order` is
// sorted by that key, so this is the downward walk that removes a row unlike both the row before
// and the row after it.
template <typename SameKey>
void KeepRuns(std::vector<std::uint32_t>& order, SameKey same) {
    std::vector<char> keep(order.size(), 0);
    for (std::size_t i = 0; i + 1 < order.size(); ++i)
        if (same(order[i], order[i + 1])) keep[i] = keep[i + 1] = 1;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < order.size(); ++i)
        if (keep[i]) order[kept++] = order[i];
    order.resize(kept);
}

template <typename Drop>
void DropIf(std::vector<std::uint32_t>& order, Drop drop) {
    order.erase(std::remove_if(order.begin(), order.end(), drop), order.end());
}

std::optional<std::uint64_t> ByteCount(const QString& text) {
    bool ok = false;
    const qulonglong n = text.toULongLong(&ok);
    if (!ok || text.isEmpty() || !text.front().isDigit()) return std::nullopt;
    return n;
}

struct IdentityHash {
    std::size_t operator()(const TFileIdentity& id) const {
        return std::hash<std::uint64_t>()(id.Inode * 0x9E3779B97F4A7C15ull ^ id.Device);
    }
};

}  // namespace

TDetection sortiranja(TResultRows rows, TChecksumReader& reader, const TDetectionOptions& options,
                      const TCompareCancel& cancel, const TComparingProgress& progress) {
    // The rows stay where they are; the passes sort and thin out `order`, a list of their indexes.
    // Every row has five cells from here on: one short of cells (from a foreign caller) gets empty
    // ones rather than a read past its end.
    auto T0 = std::chrono::steady_clock::now();
    auto lap = [&](const char* what) { auto t = std::chrono::steady_clock::now(); std::fprintf(stderr, "  %s %.3f\n", what, std::chrono::duration<double>(t - T0).count()); T0 = t; };
    for (TResultRow& row : rows)
        while (row.Cells.size() < kDupCellCount) row.Cells.append(QString());
    auto bytes = [&rows](std::uint32_t r) -> const QString& { return rows[r].Cells[kDupBytes]; };
    auto crc = [&rows](std::uint32_t r) -> const QString& { return rows[r].Cells[kDupCrc]; };
    std::vector<std::uint32_t> order(rows.size());
    for (std::uint32_t r = 0; r < order.size(); ++r) order[r] = r;
    auto sameBytes = [&](std::uint32_t a, std::uint32_t b) { return bytes(a) == bytes(b); };

    // Pass 1: sizes. Equal keys keep the walk order, so the output is the same from run to run.
    {
        std::vector<TextKey> keys;
        keys.reserve(rows.size());
        for (std::uint32_t r = 0; r < rows.size(); ++r) keys.emplace_back(bytes(r));
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            const int c = CompareKeys(keys[a], keys[b], bytes(a), bytes(b));
            return c != 0 ? c < 0 : a < b;
        });
    }
    KeepRuns(order, sameBytes);

    lap("pass1");
    // The same path reported twice (two masks matching one name) is one file: its first row
    // stays. Both rows have its size, so only rows that pass 1 kept can be such twins.
    std::vector<std::string> paths(rows.size());
    {
        std::unordered_set<std::string_view> seenPaths;
        seenPaths.reserve(order.size());
        for (std::uint32_t r : order) paths[r] = (rows[r].Location() + rows[r].Caption).toStdString();
        DropIf(order, [&](std::uint32_t r) { return !seenPaths.insert(paths[r]).second; });
        KeepRuns(order, sameBytes);
    }

    lap("paths");
    // Pass 2: checksums, taken in row order.
    std::vector<std::optional<TFileChecksum>> sums(rows.size());
    {
        std::vector<std::string> readPaths;
        readPaths.reserve(order.size());
        for (std::uint32_t r : order) readPaths.push_back(std::move(paths[r]));
        TReadAhead files(readPaths, reader, options.ReadHelpers,
                         [&cancel](std::uint64_t) { return !cancel.Quit.load(); });
        std::unordered_set<TFileIdentity, IdentityHash> seenFiles;
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (cancel.Requested()) break;
            const std::uint32_t r = order[i];
            if (progress) progress({i, order.size(), rows[r].FullPath(), bytes(r)});
            std::optional<TFileChecksum> sum = files.Take(i);
            // A file that changed size since it was collected would be grouped under a size it no
            // longer has: it gets no checksum.
            if (!sum || sum->Size != ByteCount(bytes(r))) continue;
            // A link, hard link or second path to a file already read: one file is not its own twin.
            if (!seenFiles.insert(sum->Identity).second) continue;
            rows[r].Cells[kDupCrc] = QString::number(sum->Crc32);
            sums[r] = sum;
        }
    }

    lap("pass2");
    // Pass 3: checksums. Rows without one (unreadable, gone, not reached, the same file again) are
    // never grouped. Within one Crc text, sizes and then hashes keep different contents apart.
    DropIf(order, [&](std::uint32_t r) { return !sums[r]; });
    {
        std::vector<std::pair<TextKey, TextKey>> keys;  // Crc, Bytes; for the rows in `order` only
        keys.reserve(order.size());
        std::vector<std::uint32_t> slot(rows.size());
        for (std::uint32_t r : order) {
            slot[r] = static_cast<std::uint32_t>(keys.size());
            keys.emplace_back(TextKey(crc(r)), TextKey(bytes(r)));
        }
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            const auto& ka = keys[slot[a]];
            const auto& kb = keys[slot[b]];
            if (int c = CompareKeys(ka.first, kb.first, crc(a), crc(b))) return c < 0;
            if (int c = CompareKeys(ka.second, kb.second, bytes(a), bytes(b))) return c < 0;
            const TContentHash& ha = sums[a]->Hash;
            const TContentHash& hb = sums[b]->Hash;
            if (ha.High != hb.High) return ha.High < hb.High;
            if (ha.Low != hb.Low) return ha.Low < hb.Low;
            return a < b;
        });
    }
    // Equal size, CRC-32 and hash: the files are identical.
    auto sameContent = [&](std::uint32_t a, std::uint32_t b) {
        return sums[a]->Crc32 == sums[b]->Crc32 && sums[a]->Hash == sums[b]->Hash && bytes(a) == bytes(b);
    };
    KeepRuns(order, sameContent);

    lap("pass3");
    // Pass 4: "Don't show Zero Size Files".
    if (options.HideZeroSize) DropIf(order, [&](std::uint32_t r) { return bytes(r) == QLatin1String("0"); });

    // Pass 5: after a cancel only what was compared stays; empty files go too, as the page has
    // always done.
    TDetection result;
    result.Cancelled = cancel.Requested();
    if (result.Cancelled) DropIf(order, [&](std::uint32_t r) { return crc(r) == QLatin1String("0"); });

    result.Rows.reserve(order.size());
    result.Groups.reserve(order.size());
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && !sameContent(order[i - 1], order[i])) ++group;
        result.Groups.push_back(group);
    }
    for (std::uint32_t r : order) result.Rows.push_back(std::move(rows[r]));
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
