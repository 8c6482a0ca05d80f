#include "index/index_query.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "engine/content_readers.h"
#include "platform/file_attributes.h"
#include "platform/name_mask.h"

namespace corvid {
namespace {

// Hidden, System, Device, Temporary, Offline, Encrypted, Virtual: a folder carrying one of these while
// the criteria want it clear is not entered (as the walk decides).
constexpr std::uint32_t kFolderExclusionBits = 0x15146;

// Folders handed to a thread at once: small enough to share a target's folders out evenly, large
// enough that taking the next costs nothing against the names it holds.
constexpr std::size_t kEntriesPerChunk = 8192;

struct TVisit {
    std::uint32_t Folder;
    std::uint16_t Level;
};

struct TChunk {
    std::size_t Begin;
    std::size_t End;
};

// `details`: the size and times are wanted (the criteria test them).
TFindData EntryData(const TNameIndex& index, std::uint32_t at, bool details = true) {
    const TIndexEntry& entry = index.Entries()[at];
    TFindData data;
    data.Name = index.Name(entry);
    data.Attr = entry.Attr;
    data.HasStat = true;
    // Another 32 bytes from elsewhere per hit, read only when the criteria look at them.
    if (!details) return data;
    const TIndexDetails& stat = index.Details()[at];
    data.Size = stat.Size;
    data.Modified = FromNanoseconds(stat.Modified);
    data.Created = FromNanoseconds(stat.Created);
    data.Accessed = FromNanoseconds(stat.Accessed);
    return data;
}

// The folders of one target in walk order, with their levels (the target's own is 1). A subtree is one
// run of the index's walk order: the run is read, and the subtrees the target leaves out are skipped,
// without looking at any entry but the folders' own.
void CollectFolders(const TNameIndex& index, std::uint32_t top, const TTargetPath& target,
                    std::uint32_t excluded, std::vector<bool>& visited, std::vector<TVisit>& out) {
    const std::vector<std::uint32_t>& order = index.WalkOrder();
    const std::vector<TNameIndex::TWalkPlace>& places = index.WalkPlaces();
    const std::uint32_t topDepth = places[top].Depth;
    const std::size_t end = places[top].Position + places[top].Subtree;
    for (std::size_t k = places[top].Position; k < end;) {
        const std::uint32_t folder = order[k];
        const TNameIndex::TWalkPlace& place = places[folder];
        const auto level = static_cast<std::uint16_t>(place.Depth - topDepth + 1);
        // The folder's own entry is read only when some bits shut folders out (it lies far from the rest).
        const bool entered =
            folder == top ||
            (target.Subfolders && (target.MaxLevel == 0 || level <= target.MaxLevel) &&
             (excluded == 0 || !(index.Entries()[index.Folders()[folder].Entry].Attr & excluded)));
        // A folder that an earlier target reached is not walked again.
        if (!entered || visited[folder]) {
            k += place.Subtree;
            continue;
        }
        visited[folder] = true;
        out.push_back({folder, level});
        ++k;
    }
}

class TTargetSearch {
  public:
    TTargetSearch(const TNameIndex& index, const TSearchCriteria& criteria, const TTargetPath& target,
                  const std::atomic<bool>* cancel)
        : m_index(index),
          m_criteria(criteria),
          m_target(target),
          m_cancel(cancel),
          m_needsStat(criteria.NeedsStat()) {
        for (const std::string& mask : target.Masks) m_masks.emplace_back(mask);
        if (m_masks.size() == 1 && !m_masks[0].MatchesAll()) ChooseNeedle(m_masks[0].Pieces());
    }

    // The hits among the folders of one chunk, in walk order.
    void Run(std::span<const TVisit> visits, std::vector<TIndexHit>& hits) const {
        if (m_masks.size() != 1 || m_masks[0].Pieces().empty() || m_masks[0].MatchesAll())
            RunPerName(visits, hits);
        else
            RunScanned(visits, hits);
    }

    bool Cancelled() const { return m_cancel && m_cancel->load(std::memory_order_relaxed); }

  private:
    // Where the scan looks for its text in each folded name.
    enum class TAnchor { Whole, Start, End, Anywhere };

    // The longest text every name the mask takes holds, and where: a mask of one piece is the whole
    // name, the first piece begins it, the last ends it. Empty when no piece is worth a scan.
    void ChooseNeedle(const std::vector<std::string>& pieces) {
        if (pieces.empty()) return;
        if (pieces.size() == 1) {
            m_needle = pieces[0];
            m_anchor = TAnchor::Whole;
            return;
        }
        m_needle = pieces.front();
        m_anchor = TAnchor::Start;
        if (pieces.back().size() > m_needle.size()) {
            m_needle = pieces.back();
            m_anchor = TAnchor::End;
        }
        for (std::size_t k = 1; k + 1 < pieces.size(); ++k) {
            if (pieces[k].size() > m_needle.size()) {
                m_needle = pieces[k];
                m_anchor = TAnchor::Anywhere;
            }
        }
        // Stars alone: every name is a candidate.
        if (m_needle.empty()) m_anchor = TAnchor::Start;
    }

    // The entries of [first, stop) whose folded names hold the needle where it is anchored. An anchored
    // needle is compared at its place in each name (names and their starts are read in order); one
    // anywhere is looked for with memmem over all the names at once, which runs at many bytes a cycle.
    void Candidates(std::uint32_t first, std::uint32_t stop, std::vector<std::uint32_t>& found) const {
        const TNameIndex::TFoldedNames& folded = m_index.FoldedNames();
        const char* bytes = folded.Bytes.data();
        const std::uint32_t* starts = folded.Starts.data();
        const std::size_t size = m_needle.size();
        const char* needle = m_needle.data();
        if (m_anchor != TAnchor::Anywhere) {
            for (std::uint32_t e = first; e < stop; ++e) {
                const std::uint32_t length = starts[e + 1] - starts[e] - 1;
                if (m_anchor == TAnchor::Whole ? length != size : length < size) continue;
                const std::size_t at =
                    m_anchor == TAnchor::End ? starts[e + 1] - size : starts[e] + std::size_t{1};
                if (std::memcmp(bytes + at, needle, size) == 0) found.push_back(e);
            }
            return;
        }
        std::size_t from = starts[first];
        const std::size_t to = starts[stop];
        std::uint32_t entry = first;
        while (from < to) {
            const void* at = ::memmem(bytes + from, to - from, needle, size);
            if (!at) break;
            const auto pos = static_cast<std::uint32_t>(static_cast<const char*>(at) - bytes);
            // The entry whose 0 byte lies last before the find.
            entry =
                static_cast<std::uint32_t>(std::upper_bound(starts + entry, starts + stop, pos) - starts - 1);
            found.push_back(entry);
            from = starts[++entry];
        }
    }

    // The tests after the name's, and the hit.
    void Test(const TVisit& visit, std::uint32_t at, std::string& path, std::vector<TIndexHit>& hits) const {
        static const std::string kNoPath;
        const auto folderPath = [&]() -> const std::string& {
            if (path.empty()) path = m_index.FolderPath(visit.Folder);
            return path;
        };
        const TFindData data = EntryData(m_index, at, m_needsStat);
        if (!m_criteria.MatchesBeforeContent(m_criteria.Files.Filters().empty() ? kNoPath : folderPath(),
                                             data))
            return;
        if (!m_criteria.Content.Phrase().empty() &&
            !m_criteria.Content.Matches(folderPath() + std::string(data.Name)))
            return;
        hits.push_back({visit.Folder, at});
    }

    // One mask of pieces: the folded names of a run of folders whose blocks lie one after another (as
    // the index file lays them out in walk order) are scanned in one go for the needle (memmem runs at
    // many bytes a cycle); only the names it turns up are matched in full. The pieces are ASCII, so a
    // name the mask takes holds the needle in its folded UTF-8 as surely as in its folded characters.
    // A million names scanned this way take a few milliseconds where matching each took tens.
    void RunScanned(std::span<const TVisit> visits, std::vector<TIndexHit>& hits) const {
        const TNameMask& mask = m_masks[0];
        std::vector<std::uint32_t> found;
        std::string path;
        for (std::size_t k = 0; k < visits.size();) {
            if (Cancelled()) return;
            if (visits[k].Level < m_target.MinLevel) {
                ++k;
                continue;
            }
            const std::uint32_t first = m_index.Folders()[visits[k].Folder].First;
            std::uint32_t stop = first + m_index.Folders()[visits[k].Folder].Count;
            std::size_t end = k + 1;
            for (; end < visits.size() && visits[end].Level >= m_target.MinLevel &&
                   m_index.Folders()[visits[end].Folder].First == stop;
                 ++end)
                stop += m_index.Folders()[visits[end].Folder].Count;

            found.clear();
            Candidates(first, stop, found);
            std::size_t v = k;
            std::uint32_t blockEnd = first + m_index.Folders()[visits[v].Folder].Count;
            for (const std::uint32_t at : found) {
                while (at >= blockEnd) {
                    ++v;
                    path.clear();
                    blockEnd += m_index.Folders()[visits[v].Folder].Count;
                }
                // The scan found the needle in the folded name: the name itself decides.
                if (!mask.Matches(m_index.Name(m_index.Entries()[at]))) continue;
                Test(visits[v], at, path, hits);
            }
            path.clear();
            k = end;
        }
    }

    void RunPerName(std::span<const TVisit> visits, std::vector<TIndexHit>& hits) const {
        const bool filtered = !m_criteria.Files.Filters().empty();
        const bool phrase = !m_criteria.Content.Phrase().empty();
        std::string path;
        static const std::string kNoPath;
        for (const TVisit& visit : visits) {
            if (Cancelled()) return;
            if (visit.Level < m_target.MinLevel) continue;
            const std::span<const TIndexEntry> block = m_index.Block(visit.Folder);
            path.clear();
            const auto folderPath = [&]() -> const std::string& {
                if (path.empty()) path = m_index.FolderPath(visit.Folder);
                return path;
            };
            // One pass per mask, as the walk makes: an entry two masks take is reported twice.
            for (const TNameMask& mask : m_masks) {
                for (std::size_t i = 0; i < block.size(); ++i) {
                    const TIndexEntry& entry = block[i];
                    if (!mask.Matches(m_index.Name(entry))) continue;
                    const auto at = m_index.Folders()[visit.Folder].First + static_cast<std::uint32_t>(i);
                    const TFindData data = EntryData(m_index, at, m_needsStat);
                    if (!m_criteria.MatchesBeforeContent(filtered ? folderPath() : kNoPath, data)) continue;
                    if (phrase && !m_criteria.Content.Matches(folderPath() + std::string(data.Name)))
                        continue;
                    hits.push_back({visit.Folder, at});
                }
            }
        }
    }

    const TNameIndex& m_index;
    const TSearchCriteria& m_criteria;
    const TTargetPath& m_target;
    const std::atomic<bool>* m_cancel;
    std::vector<TNameMask> m_masks;
    bool m_needsStat;
    std::string m_needle;
    TAnchor m_anchor = TAnchor::Whole;
};

// Cuts the folders into runs of about kEntriesPerChunk entries.
std::vector<TChunk> Chunks(const TNameIndex& index, const std::vector<TVisit>& visits) {
    std::vector<TChunk> chunks;
    std::size_t begin = 0, entries = 0;
    for (std::size_t k = 0; k < visits.size(); ++k) {
        entries += index.Folders()[visits[k].Folder].Count + 1;
        if (entries >= kEntriesPerChunk) {
            chunks.push_back({begin, k + 1});
            begin = k + 1;
            entries = 0;
        }
    }
    if (begin < visits.size()) chunks.push_back({begin, visits.size()});
    return chunks;
}

}  // namespace

std::vector<std::string> UncoveredTargets(const TNameIndex& index, const TSearchCriteria& criteria) {
    std::vector<std::string> uncovered;
    for (const TTargetPath& target : criteria.Files.GetTargetPaths()) {
        const std::uint32_t folder = index.FindFolder(target.Folder);
        if (folder == kNoFolder || (index.Folders()[folder].Flags & kFolderUnlisted))
            uncovered.push_back(target.Folder);
    }
    return uncovered;
}

std::uint32_t ExcludedFolderBits(const TSearchCriteria& criteria) {
    return criteria.Attributes.UnsetMask & kFolderExclusionBits;
}

TIndexLoadScope SearchLoadScope(const TSearchCriteria& criteria) {
    TIndexLoadScope scope;
    scope.OneSearch = true;
    scope.Details = criteria.NeedsStat();
    for (const TTargetPath& target : criteria.Files.GetTargetPaths())
        scope.Masks.insert(scope.Masks.end(), target.Masks.begin(), target.Masks.end());
    return scope;
}

TIndexSearch SearchIndex(const TNameIndex& index, const TSearchCriteria& criteria,
                         const TIndexSearchOptions& options) {
    TIndexSearch result;
    const std::uint32_t excluded = ExcludedFolderBits(criteria);
    unsigned threads = options.Threads != 0 ? options.Threads : std::thread::hardware_concurrency();
    // A phrase makes the search wait on the disk: as many threads as reading files wants.
    if (!criteria.Content.Phrase().empty())
        threads = std::max(threads, ContentReaderCount(options.ReaderThreads));
    threads = std::max(threads, 1u);
    std::vector<bool> visited(index.Folders().size(), false);
    // Worked out here, once, before the threads share them.
    index.WalkPlaces();
    index.FoldedNames();
    if (criteria.NeedsStat()) index.Details();

    for (const TTargetPath& target : criteria.Files.GetTargetPaths()) {
        const std::uint32_t top = index.FindFolder(target.Folder);
        if (top == kNoFolder) continue;
        std::vector<TVisit> visits;
        CollectFolders(index, top, target, excluded, visited, visits);
        result.FoldersSearched += visits.size();

        const TTargetSearch search(index, criteria, target, options.Cancel);
        const std::vector<TChunk> chunks = Chunks(index, visits);
        std::vector<std::vector<TIndexHit>> found(chunks.size());
        std::atomic<std::size_t> next{0};
        const auto work = [&] {
            for (std::size_t c; (c = next.fetch_add(1, std::memory_order_relaxed)) < chunks.size();)
                search.Run(std::span(visits).subspan(chunks[c].Begin, chunks[c].End - chunks[c].Begin),
                           found[c]);
        };
        const unsigned helpers =
            static_cast<unsigned>(std::min<std::size_t>(threads, chunks.size())) - (chunks.empty() ? 0 : 1);
        std::vector<std::thread> pool;
        pool.reserve(helpers);
        for (unsigned t = 0; t < helpers; ++t) pool.emplace_back(work);
        work();
        for (std::thread& thread : pool) thread.join();
        for (std::vector<TIndexHit>& part : found)
            result.Hits.insert(result.Hits.end(), part.begin(), part.end());
        if (search.Cancelled()) {
            result.Cancelled = true;
            break;
        }
    }
    return result;
}

TFileDetails HitDetails(const TNameIndex& index, const TIndexHit& hit) {
    const TIndexEntry& entry = index.Entries()[hit.Entry];
    const TIndexDetails& stat = index.Details()[hit.Entry];
    TFileDetails details;
    details.Folder = index.FolderPath(hit.Folder);
    details.Name = index.Name(entry);
    details.Attr = entry.Attr;
    details.FileSize = stat.Size;
    details.CreatedTime = FileTimeToLocalDateTime(FromNanoseconds(stat.Created));
    details.ModifiedTime = FileTimeToLocalDateTime(FromNanoseconds(stat.Modified));
    details.AccessedTime = FileTimeToLocalDateTime(FromNanoseconds(stat.Accessed));
    return details;
}

}  // namespace corvid
