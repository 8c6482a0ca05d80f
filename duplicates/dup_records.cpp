#include "duplicates/dup_records.h"

#include <algorithm>
#include <cstring>

#include "duplicates/dup_collect.h"
#include "duplicates/read_ahead.h"
#include "duplicates/text_order.h"
#include "engine/find_file.h"
#include "platform/file_attributes.h"

namespace corvid {

void TDupRecords::Add(const std::string& folder, std::string_view name, std::int64_t size, TDateTime modified,
                      bool listedAsFile) {
    if (m_folders.empty() || m_folders.back() != folder) m_folders.push_back(folder);
    if (m_nameUsed + name.size() + 1 > kNameBlock) {
        // A name is at most 255 bytes (NAME_MAX), far below a block.
        m_names.push_back(std::make_unique_for_overwrite<char[]>(std::max(kNameBlock, name.size() + 1)));
        m_nameUsed = 0;
    }
    char* at = m_names.back().get() + m_nameUsed;
    std::memcpy(at, name.data(), name.size());
    at[name.size()] = '\0';
    if (m_count % kRecordBlock == 0)
        m_records.push_back(std::make_unique_for_overwrite<TRecord[]>(kRecordBlock));
    m_records.back()[m_count % kRecordBlock] = {
        size, modified, (m_names.size() - 1) * kNameBlock + m_nameUsed,
        static_cast<std::uint32_t>(m_folders.size() - 1), listedAsFile};
    m_nameUsed += name.size() + 1;
    ++m_count;
}

std::uint64_t TDupRecords::Size(std::size_t i) const {
    const std::int64_t size = At(i).Size;
    return size > 0 ? static_cast<std::uint64_t>(size) : 0;
}

std::string TDupRecords::Path(std::size_t i) const {
    const TRecord& r = At(i);
    return m_folders[r.Folder] + Name(r);
}

int TDupRecords::ComparePath(std::size_t a, std::size_t b) const {
    const TRecord& ra = At(a);
    const TRecord& rb = At(b);
    // A folder ends in "/" and a name holds none: two paths are equal when both parts are.
    if (ra.Folder != rb.Folder)
        if (const int c = m_folders[ra.Folder].compare(m_folders[rb.Folder]); c != 0) return c;
    return std::strcmp(Name(ra), Name(rb));
}

TResultRow TDupRecords::Row(std::size_t i, std::uint32_t crc) const {
    const TRecord& r = At(i);
    TResultRow row;
    row.Folder = std::make_shared<const std::string>(m_folders[r.Folder]);
    row.Name = Name(r);
    row.Size = r.Size;
    row.Modified = r.Modified;
    row.Kind = TRowKind::Duplicate;
    row.ImageIndex = 0;
    row.Crc = crc;
    return row;
}

TDupRecordCollection CollectDupRecords(const TSearchCriteria& criteria, bool ignoreJunctions,
                                       bool leaveOutEmpty) {
    TDupRecordCollection result;
    TDupWalk walk = WalkForDuplicates(criteria, ignoreJunctions, [&](const TFileDetails& info) {
        // A folder is never read whole, so never grouped: it is not kept either.
        if (info.Attr & kAttrDirectory) return;
        if (leaveOutEmpty && info.FileSize == 0) return;
        result.Records.Add(info.Folder, info.Name, info.FileSize, info.ModifiedTime,
                           ListedAsPlainFile(info.Attr));
    });
    result.FolderCount = walk.FolderCount;
    result.Error = std::move(walk.Error);
    return result;
}

namespace {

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

bool SameContent(const TMember& a, const TMember& b) {
    return a.Crc == b.Crc && a.Hash == b.Hash;
}

// The files of one size: one physical file counts once (its first record), then the files whose
// CRC-32 and hash another file shares are kept.
void GroupRun(std::vector<TMember>& run, std::vector<TGrouped>& grouped) {
    auto identityOrder = [](const TMember& a, const TMember& b) {
        if (a.Identity.Device != b.Identity.Device) return a.Identity.Device < b.Identity.Device;
        if (a.Identity.Inode != b.Identity.Inode) return a.Identity.Inode < b.Identity.Inode;
        return a.Record < b.Record;
    };
    std::sort(run.begin(), run.end(), identityOrder);
    run.erase(std::unique(run.begin(), run.end(),
                          [](const TMember& a, const TMember& b) { return a.Identity == b.Identity; }),
              run.end());
    std::sort(run.begin(), run.end(), [](const TMember& a, const TMember& b) {
        if (a.Crc != b.Crc) return a.Crc < b.Crc;
        if (a.Hash.High != b.Hash.High) return a.Hash.High < b.Hash.High;
        if (a.Hash.Low != b.Hash.Low) return a.Hash.Low < b.Hash.Low;
        return a.Record < b.Record;
    });
    for (std::size_t i = 0; i < run.size(); ++i) {
        const bool twin = (i > 0 && SameContent(run[i - 1], run[i])) ||
                          (i + 1 < run.size() && SameContent(run[i], run[i + 1]));
        if (twin) grouped.push_back({run[i].Hash, run[i].Crc, run[i].Record});
    }
    run.clear();
}

// The records to read, in size order: only sizes that two or more records share, and a path met a
// second time (two masks taking one name) only once.
std::vector<std::uint32_t> Candidates(const TDupRecords& records, bool hideZeroSize) {
    std::vector<std::uint32_t> order;
    order.reserve(records.Count());
    for (std::size_t i = 0; i < records.Count(); ++i)
        if (!hideZeroSize || records.Size(i) != 0) order.push_back(static_cast<std::uint32_t>(i));
    std::sort(order.begin(), order.end(), [&records](std::uint32_t a, std::uint32_t b) {
        const std::uint64_t sa = records.Size(a), sb = records.Size(b);
        return sa != sb ? sa < sb : a < b;
    });
    constexpr std::uint32_t kDropped = ~std::uint32_t{0};
    std::size_t kept = 0;
    for (std::size_t begin = 0; begin < order.size();) {
        std::size_t end = begin + 1;
        while (end < order.size() && records.Size(order[end]) == records.Size(order[begin])) ++end;
        if (end - begin >= 2) {
            // Repeated paths lie together once the run is sorted by path; the first record stays.
            std::sort(order.begin() + begin, order.begin() + end,
                      [&records](std::uint32_t a, std::uint32_t b) {
                          const int c = records.ComparePath(a, b);
                          return c != 0 ? c < 0 : a < b;
                      });
            std::uint32_t last = order[begin];
            for (std::size_t i = begin + 1; i < end; ++i) {
                if (records.ComparePath(last, order[i]) == 0)
                    order[i] = kDropped;
                else
                    last = order[i];
            }
            std::sort(order.begin() + begin, order.begin() + end);  // back to collection order
            std::size_t members = 0;
            while (begin + members < end && order[begin + members] != kDropped) ++members;
            if (members >= 2)
                for (std::size_t i = 0; i < members; ++i) order[kept++] = order[begin + i];
        }
        begin = end;
    }
    order.resize(kept);
    order.shrink_to_fit();
    return order;
}

}  // namespace

TRecordDetection DetectDuplicateRecords(const TDupRecords& records, TChecksumReader& reader,
                                        const TDetectionOptions& options, const TCompareCancel& cancel) {
    const std::vector<std::uint32_t> order = Candidates(records, options.HideZeroSize);
    std::vector<TGrouped> grouped;
    std::vector<TMember> run;
    TRecordDetection result;
    {
        TReadAhead ahead(
            order.size(),
            [&records, &order](std::size_t k) {
                return TReadRequest{order[k], records.Path(order[k]), records.Size(order[k]),
                                    records.ListedAsFile(order[k])};
            },
            reader, options.ReadHelpers, [&cancel](std::uint64_t) { return !cancel.Quit.load(); });
        for (std::size_t k = 0; k < order.size(); ++k) {
            if (cancel.Requested()) break;
            const std::uint64_t size = records.Size(order[k]);
            const std::optional<TFileChecksum> sum = ahead.Take(k);
            // A file that changed size since it was collected would be grouped under a size it no
            // longer has.
            if (sum && sum->Size == size) run.push_back({sum->Hash, sum->Identity, sum->Crc32, order[k]});
            if (k + 1 == order.size() || records.Size(order[k + 1]) != size) GroupRun(run, grouped);
        }
    }
    GroupRun(run, grouped);  // what a cancel left of its run
    result.Cancelled = cancel.Requested();
    // After a cancel only what was compared stays; empty files go too, as the page has always done.
    if (result.Cancelled)
        grouped.erase(
            std::remove_if(grouped.begin(), grouped.end(), [](const TGrouped& g) { return g.Crc == 0; }),
            grouped.end());

    auto sizeOf = [&records](const TGrouped& g) { return records.Size(g.Record); };
    std::sort(grouped.begin(), grouped.end(), [&](const TGrouped& a, const TGrouped& b) {
        const TTextOrder ca = TextOrderOf(a.Crc), cb = TextOrderOf(b.Crc);
        if (ca != cb) return ca < cb;
        const std::uint64_t sa = sizeOf(a), sb = sizeOf(b);
        if (sa != sb) return TextOrderOf(sa) < TextOrderOf(sb);
        if (a.Hash.High != b.Hash.High) return a.Hash.High < b.Hash.High;
        if (a.Hash.Low != b.Hash.Low) return a.Hash.Low < b.Hash.Low;
        return a.Record < b.Record;
    });
    result.Files.reserve(grouped.size());
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < grouped.size(); ++i) {
        const TGrouped& g = grouped[i];
        if (i > 0 && !(g.Crc == grouped[i - 1].Crc && g.Hash == grouped[i - 1].Hash &&
                       sizeOf(g) == sizeOf(grouped[i - 1])))
            ++group;
        result.Files.push_back({g.Record, g.Crc, group});
    }
    return result;
}

}  // namespace corvid
