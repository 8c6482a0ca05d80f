#include "index/index_file_search.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <span>
#include <thread>

#include "index/folder_path.h"
#include "index/index_file_parts.h"
#include "index/index_query.h"
#include "index/index_records.h"
#include "index/name_filter.h"
#include "platform/mapped_file.h"
#include "platform/name_mask.h"

namespace corvid {
namespace {

using namespace index_file;

// What the search keeps of a folder: a few numbers instead of its entries (a million entries would be
// tens of megabytes to set up for a search that reads a few hundred names).
struct TFolder {
    std::uint32_t Parent = kNoFolder;
    std::uint32_t StructureAt = 0;  // its record in the structure
    std::uint32_t FileRank = 0;     // the files of the folders before it
    std::uint32_t NameAt = 0;       // its name among the subfolders' names; for a root, the root's number
    std::uint32_t Subtree = 1;      // the folders of its subtree, itself included: the next folders in order
    std::uint16_t Attr = 0;         // its entry's
    std::uint16_t Depth = 0;        // below its root
    std::uint8_t Unlisted = 0;
};

// Reads what the file says, never past its end, and tells where it is.
class TCursor {
  public:
    TCursor(std::string_view bytes, std::size_t at) : m_bytes(bytes), m_at(at) {}
    bool Varint(std::uint64_t& v) {
        v = 0;
        for (unsigned shift = 0; shift < 64 && m_at < m_bytes.size(); shift += 7) {
            const auto b = static_cast<unsigned char>(m_bytes[m_at++]);
            v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return true;
        }
        return false;
    }
    std::size_t At() const { return m_at; }
    void Skip(std::size_t bytes) { m_at += bytes; }

  private:
    std::string_view m_bytes;
    std::size_t m_at;
};

// Names one after another, each ended by a 0 byte, and where each begins: a block's, the subfolders',
// or a folder's entries'.
struct TNameRun {
    std::string_view Bytes;
    std::span<const std::uint32_t> At;

    std::string_view Name(std::size_t e) const {
        const std::size_t end = e + 1 < At.size() ? At[e + 1] : Bytes.size();
        return Bytes.substr(At[e], end - 1 - At[e]);
    }
};

class TFileSearcher {
  public:
    TFileSearcher(const TFileParts& parts, const TSearchCriteria& criteria, TFileSearch& result)
        : m_parts(parts), m_criteria(criteria), m_result(result) {}

    // The whole search; hits are kept until it ends without fault. False when the file is damaged
    // (said in the result).
    bool Run() {
        if (!ReadRoots() || !ReadFolderNames() || !ReadTable() || !ReadFolders()) return false;
        for (const TTargetPath& target : m_criteria.Files.GetTargetPaths()) {
            const std::uint32_t top = FindFolder(target.Folder);
            if (top == kNoFolder || m_folders[top].Unlisted) m_result.Uncovered.push_back(target.Folder);
        }
        if (!m_result.Uncovered.empty()) return true;
        std::vector<bool> visited(m_folders.size(), false);
        m_visits.reserve(m_folders.size());
        for (const TTargetPath& target : m_criteria.Files.GetTargetPaths()) CollectFolders(target, visited);
        // A rare name is found faster from the few blocks that may hold it than folder by folder.
        const bool fewBlocks = m_result.NameBlocksRead * 2 <= m_blocks.size();
        return m_masks.size() == 1 && fewBlocks ? SearchBlocks() : SearchChunks();
    }

    // The hits, in order.
    void Report(const TFileHit& hit) {
        std::string path;
        std::uint32_t pathOf = kNoFolder;
        for (const TChunk& chunk : m_chunks) {
            for (const THit& h : chunk.Hits) {
                if (h.Folder != pathOf) {
                    path = FolderPath(h.Folder);
                    pathOf = h.Folder;
                }
                hit(path, std::string_view(chunk.HitNames).substr(h.NameAt, h.NameLength));
                ++m_result.Hits;
            }
        }
    }

  private:
    struct THit {
        std::uint32_t Folder;
        std::uint32_t NameAt;
        std::uint32_t NameLength;
    };
    struct TEntry {
        std::uint32_t NameAt;
        std::uint32_t NameLength;
        std::uint16_t Attr;
    };
    struct TVisit {
        std::uint32_t Folder;
        std::uint32_t Masks;  // the target's, in m_masks
    };
    // A run of visits and the hits found there.
    struct TChunk {
        std::size_t Begin;
        std::size_t End;
        std::vector<THit> Hits;
        std::string HitNames;
    };

    bool Damaged(const char* what) {
        m_result.Status = TIndexLoadStatus::Damaged;
        m_result.Error = std::string("the index file is damaged (") + what + ")";
        return false;
    }

    bool ReadRoots() {
        if (const std::string problem = index_file::ReadRoots(m_parts, m_roots); !problem.empty())
            return Damaged(problem.c_str());
        return true;
    }

    bool ReadFolderNames() {
        if (!Unpack(m_decompressor.Unpacker, m_parts.PackedFolderNames(), m_folderNames,
                    m_parts.Header.FolderNameBytes))
            return Damaged("the names of the subfolders");
        return true;
    }

    bool ReadTable() {
        if (const std::string problem = ReadBlockTable(m_parts, m_blocks); !problem.empty())
            return Damaged(problem.c_str());
        std::vector<std::string> masks;
        for (const TTargetPath& target : m_criteria.Files.GetTargetPaths())
            masks.insert(masks.end(), target.Masks.begin(), target.Masks.end());
        const TNameFilterQuery query(masks, m_parts.Header.FilterBytes);
        const auto* filters = reinterpret_cast<const std::uint8_t*>(m_parts.Filters().data());
        for (std::size_t b = 0; b < m_blocks.size(); ++b) {
            m_blocks[b].Wanted = query.MayMatch(
                std::span(filters + b * m_parts.Header.FilterBytes, m_parts.Header.FilterBytes));
            m_result.NameBlocksRead += m_blocks[b].Wanted ? 1 : 0;
        }
        m_result.NameBlocks = m_blocks.size();
        m_blockFileRank.assign(m_blocks.size() + 1, 0);
        return true;
    }

    // A folder's numbers in the structure, before its entries.
    struct TRecord {
        std::uint64_t Count = 0, Subfolders = 0, EntryBytes = 0, Attr = 0, Flags = 0, Modified = 0;
    };
    static bool ReadRecord(TCursor& in, TRecord& r) {
        return in.Varint(r.Count) && in.Varint(r.Subfolders) && in.Varint(r.EntryBytes) &&
               in.Varint(r.Attr) && in.Varint(r.Flags) && in.Varint(r.Modified);
    }

    // The folders from the structure, in their order (a walk's): each one's parent and own entry follow
    // from the folders before it, as a whole load makes them (index_file.cpp), and the subfolders' names
    // are read alongside.
    bool ReadFolders() {
        const THeader& header = m_parts.Header;
        const std::string_view structure = m_parts.Structure();
        TCursor in(structure, 0);
        m_folders.reserve(header.FolderCount);
        struct TWaiting {
            std::uint32_t Parent;
            std::uint32_t NameAt;
            std::uint32_t Ordinal;  // among the subfolders' names
        };
        m_folderNameAt.reserve(header.FolderCount);
        m_nameOwner.assign(header.FolderCount, kNoFolder);
        std::vector<TWaiting> waiting;
        std::uint32_t roots = 0;
        std::uint64_t entries = 0;
        std::uint32_t files = 0;
        std::size_t nameAt = 0;
        std::size_t nextBlock = 0;
        for (std::uint32_t f = 0; f < header.FolderCount; ++f) {
            TFolder folder;
            if (waiting.empty()) {
                if (roots == header.RootCount) return Damaged("more folders than the roots hold");
                folder.NameAt = roots;
                m_rootFolders.push_back(f);
                ++roots;
            } else {
                folder.Parent = waiting.back().Parent;
                folder.NameAt = waiting.back().NameAt;
                m_nameOwner[waiting.back().Ordinal] = f;
                folder.Depth =
                    static_cast<std::uint16_t>(std::min(65535, m_folders[folder.Parent].Depth + 1));
                waiting.pop_back();
            }
            folder.StructureAt = static_cast<std::uint32_t>(in.At());
            folder.FileRank = files;
            TRecord record;
            if (!ReadRecord(in, record)) return Damaged("a folder cut short");
            if (record.Flags & ~std::uint64_t{kFolderUnlisted}) return Damaged("a folder's flags");
            if ((record.Flags & kFolderUnlisted) && record.Count != 0)
                return Damaged("entries of an unlisted folder");
            if (record.Count > header.EntryCount - entries || record.Subfolders > record.Count ||
                record.EntryBytes < record.Count || record.EntryBytes > structure.size() - in.At())
                return Damaged("a folder's block");
            if (folder.Parent == kNoFolder ? record.Attr != 0 : (record.Attr >> 16 || !(record.Attr & 0x10)))
                return Damaged("a folder's record");
            folder.Attr = static_cast<std::uint16_t>(record.Attr);
            folder.Unlisted = (record.Flags & kFolderUnlisted) ? 1 : 0;
            m_folders.push_back(folder);
            // The entries are passed over, but where a block begins among them: its first file's rank.
            const std::uint64_t end = entries + record.Count;
            if (nextBlock < m_blocks.size() && m_blocks[nextBlock].Record.FirstEntry < end) {
                TCursor entry(structure, in.At());
                std::uint32_t rank = files;
                for (std::uint64_t e = entries; e < end; ++e) {
                    while (nextBlock < m_blocks.size() && m_blocks[nextBlock].Record.FirstEntry == e)
                        m_blockFileRank[nextBlock++] = rank;
                    std::uint64_t attr = 0;
                    if (!entry.Varint(attr)) return Damaged("an entry cut short");
                    rank += (attr & 1) ? 0 : 1;
                }
            }
            in.Skip(record.EntryBytes);
            entries = end;
            files += static_cast<std::uint32_t>(record.Count - record.Subfolders);
            const std::size_t before = waiting.size();
            for (std::uint64_t k = 0; k < record.Subfolders; ++k) {
                const std::size_t stop = m_folderNames.find('\0', nameAt);
                if (stop == std::string::npos) return Damaged("the names of the subfolders");
                if (!ValidName(std::string_view(m_folderNames).substr(nameAt, stop - nameAt)))
                    return Damaged("a name");
                waiting.push_back({f, static_cast<std::uint32_t>(nameAt),
                                   static_cast<std::uint32_t>(m_folderNameAt.size())});
                m_folderNameAt.push_back(static_cast<std::uint32_t>(nameAt));
                nameAt = stop + 1;
            }
            // Walked in the order of the block: the first subfolder comes next.
            std::reverse(waiting.begin() + static_cast<std::ptrdiff_t>(before), waiting.end());
        }
        if (!waiting.empty()) return Damaged("a subfolder without its folder");
        if (roots != header.RootCount) return Damaged("a root without its folder");
        if (entries != header.EntryCount) return Damaged("entries outside every block");
        if (in.At() != structure.size()) return Damaged("bytes after the folders");
        if (nameAt != m_folderNames.size()) return Damaged("the names of the subfolders");
        if (nextBlock != m_blocks.size()) return Damaged("a block's entries");
        m_blockFileRank[m_blocks.size()] = files;
        // A folder comes after its parent: added up from the end, each subtree is whole when passed on.
        for (std::size_t f = m_folders.size(); f-- > 0;)
            if (m_folders[f].Parent != kNoFolder)
                m_folders[m_folders[f].Parent].Subtree += m_folders[f].Subtree;
        return true;
    }

    std::string_view FolderName(std::uint32_t folder) const {
        const std::size_t at = m_folders[folder].NameAt;
        return std::string_view(m_folderNames).substr(at, m_folderNames.find('\0', at) - at);
    }

    std::string FolderPath(std::uint32_t folder) const {
        std::vector<std::string_view> parts;
        for (; m_folders[folder].Parent != kNoFolder; folder = m_folders[folder].Parent)
            parts.push_back(FolderName(folder));
        std::string path = m_roots[m_folders[folder].NameAt];
        for (auto part = parts.rbegin(); part != parts.rend(); ++part) path.append(*part).push_back('/');
        return path;
    }

    // As TNameIndex::FindFolder: the root covering the path, then a subfolder per part.
    std::uint32_t FindFolder(std::string_view path) const {
        const std::size_t root = CoveringRootOf(m_roots, path);
        if (root == m_roots.size()) return kNoFolder;
        const std::uint32_t folder = m_rootFolders[root];
        return FolderBelow(folder, path.substr(m_roots[m_folders[folder].NameAt].size()),
                           [this](std::uint32_t parent, std::string_view name) {
                               const std::uint32_t end = parent + m_folders[parent].Subtree;
                               for (std::uint32_t child = parent + 1; child < end;
                                    child += m_folders[child].Subtree)
                                   if (FolderName(child) == name) return child;
                               return kNoFolder;
                           });
    }

    // The folders of one target in walk order, as CollectFolders over a loaded index picks them.
    void CollectFolders(const TTargetPath& target, std::vector<bool>& visited) {
        const auto masks = static_cast<std::uint32_t>(m_masks.size());
        m_masks.emplace_back();
        for (const std::string& mask : target.Masks) m_masks.back().emplace_back(mask);
        m_needles.push_back(Needle(m_masks.back()));
        const std::uint32_t excluded = ExcludedFolderBits(m_criteria);
        const std::uint32_t top = FindFolder(target.Folder);
        const int topDepth = m_folders[top].Depth;
        const std::uint32_t end = top + m_folders[top].Subtree;
        for (std::uint32_t f = top; f < end;) {
            const TFolder& folder = m_folders[f];
            const int level = folder.Depth - topDepth + 1;
            const bool entered =
                f == top || (target.Subfolders && (target.MaxLevel == 0 || level <= target.MaxLevel) &&
                             (excluded == 0 || !(folder.Attr & excluded)));
            if (!entered || visited[f]) {
                f += folder.Subtree;
                continue;
            }
            visited[f] = true;
            ++m_result.FoldersSearched;
            if (level >= target.MinLevel) m_visits.push_back({f, masks});
            ++f;
        }
    }

    // What one thread keeps while it searches folders.
    struct TWorker {
        TDecompressor Decompressor;
        std::string Unpacked;  // the block at hand
        std::size_t Open = ~std::size_t{0};
        std::vector<std::uint32_t> BlockAt;  // where each name of the block at hand begins
        std::vector<TEntry> Entries;         // of the folder at hand
        std::string Names;
        std::vector<std::uint32_t> NamesAt;  // where each of Names begins
        std::string Path;
        std::string Folded;  // the names folded, for a mask's text
        std::vector<std::uint32_t> FoldedAt;
    };

    // The folders to visit cut into runs of about the same number of entries, searched on every core:
    // most of the time goes into unpacking blocks and matching their names.
    bool SearchChunks() {
        constexpr std::size_t kEntriesPerChunk = 16384;
        std::size_t begin = 0;
        std::size_t entries = 0;
        for (std::size_t k = 0; k < m_visits.size(); ++k) {
            entries += Files(m_visits[k].Folder) + 1;
            if (entries >= kEntriesPerChunk || k + 1 == m_visits.size()) {
                m_chunks.push_back({begin, k + 1, {}, {}});
                begin = k + 1;
                entries = 0;
            }
        }
        const bool read = OnEveryCore(m_chunks.size(), [&](TWorker& worker, std::size_t, std::size_t c) {
            TChunk& chunk = m_chunks[c];
            for (std::size_t k = chunk.Begin; k < chunk.End; ++k)
                if (!SearchFolder(worker, m_visits[k], chunk)) return false;
            return true;
        });
        return read ? true : Damaged("a folder's entries or their names");
    }

    // The threads a run of `jobs` is shared out to: every core, one job each at least.
    static std::size_t ThreadsFor(std::size_t jobs) {
        return std::max<std::size_t>(1, std::min<std::size_t>(std::thread::hardware_concurrency(), jobs));
    }

    // Runs `job(worker, thread, k)` for each k below `jobs` on ThreadsFor(jobs) threads, each with a worker
    // of its own and taking the next k as it is free. False as soon as a job says the file is damaged (the
    // jobs not begun are left); an exception of any thread reaches the caller.
    template <typename Job>
    static bool OnEveryCore(std::size_t jobs, Job&& job) {
        const std::size_t threads = ThreadsFor(jobs);
        std::atomic<std::size_t> next{0};
        std::atomic<bool> damaged{false};
        std::vector<std::exception_ptr> failures(threads);
        const auto work = [&](std::size_t t) {
            try {
                TWorker worker;
                for (std::size_t k; !damaged && (k = next.fetch_add(1, std::memory_order_relaxed)) < jobs;)
                    if (!job(worker, t, k)) damaged = true;
            } catch (...) {
                failures[t] = std::current_exception();
            }
        };
        {
            std::vector<std::jthread> pool;
            for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work, t);
            work(0);
        }
        for (const std::exception_ptr& failure : failures)
            if (failure) std::rethrow_exception(failure);
        return !damaged;
    }

    // A name a mask took, before its folder's entries are read.
    struct TCandidate {
        std::uint32_t Folder;  // searched
        std::uint32_t Item;    // a file's rank, or the subfolder's number
        std::uint32_t Mask;
        std::uint32_t Entry;  // its place among the folder's entries, once read
        std::uint32_t NameAt;
        std::uint32_t NameLength;
        std::uint16_t Attr;
        bool Subfolder;
        std::uint8_t Finder;  // whose names hold it
    };
    struct TFinder {
        std::vector<TCandidate> Candidates;
        std::string Names;
        void Add(std::uint32_t folder, std::uint32_t item, std::uint32_t mask, bool subfolder,
                 std::string_view name, std::uint8_t finder) {
            Candidates.push_back({folder, item, mask, 0, static_cast<std::uint32_t>(Names.size()),
                                  static_cast<std::uint32_t>(name.size()), 0, subfolder, finder});
            Names.append(name);
        }
    };

    // The folder holding the file of this rank: the last whose first file is at most it (a folder
    // without files has the rank of the next one's first).
    std::uint32_t FolderOfFile(std::uint32_t rank) const {
        const auto after = std::upper_bound(m_folders.begin(), m_folders.end(), rank,
                                            [](std::uint32_t r, const TFolder& f) { return r < f.FileRank; });
        return static_cast<std::uint32_t>(after - m_folders.begin()) - 1;
    }

    // The search of one target from the names' side: the names of the blocks the filters let through and
    // of the visited folders' subfolders are matched first, and only the folders holding a match are
    // read, to put their hits in the walk's order. A rare name is found without reading every folder.
    bool SearchBlocks() {
        constexpr std::uint32_t kNotVisited = ~std::uint32_t{0};
        std::vector<std::uint32_t> visitOf(m_folders.size(), kNotVisited);
        for (std::size_t k = 0; k < m_visits.size(); ++k)
            visitOf[m_visits[k].Folder] = static_cast<std::uint32_t>(k);
        const std::vector<TNameMask>& masks = m_masks.front();
        const std::string& needle = m_needles.front();
        std::vector<std::size_t> wanted;
        for (std::size_t b = 0; b < m_blocks.size(); ++b)
            if (m_blocks[b].Wanted) wanted.push_back(b);

        std::vector<TFinder> finders(ThreadsFor(wanted.size()));
        const bool read = OnEveryCore(wanted.size(), [&](TWorker& worker, std::size_t t, std::size_t i) {
            const std::size_t b = wanted[i];
            if (!OpenBlock(worker, b)) return false;
            const std::uint32_t first = m_blockFileRank[b];
            const TNameRun names = BlockNames(worker);
            MatchNames(worker, names, masks, needle, [&](std::size_t k, std::uint32_t m) {
                const auto rank = static_cast<std::uint32_t>(first + k);
                const std::uint32_t folder = FolderOfFile(rank);
                if (visitOf[folder] != kNotVisited)
                    finders[t].Add(folder, rank, m, false, names.Name(k), static_cast<std::uint8_t>(t));
            });
            return true;
        });
        if (!read) return Damaged("a folder's entries or their names");

        // The subfolders of the visited folders, by name: every subfolder's name is looked at, those of
        // folders not visited are passed over.
        TWorker worker;
        const TNameRun folderNames{m_folderNames, m_folderNameAt};
        MatchNames(worker, folderNames, masks, needle, [&](std::size_t k, std::uint32_t m) {
            const std::uint32_t child = m_nameOwner[k];
            const std::uint32_t parent = m_folders[child].Parent;
            if (visitOf[parent] != kNotVisited)
                finders[0].Add(parent, child, m, true, folderNames.Name(k), 0);
        });

        std::vector<TCandidate> found;
        for (const TFinder& finder : finders)
            found.insert(found.end(), finder.Candidates.begin(), finder.Candidates.end());
        // Folder by folder in the walk's order; in a folder, the files and then the subfolders in their
        // order, as its entries are read.
        std::sort(found.begin(), found.end(), [&visitOf](const TCandidate& a, const TCandidate& b) {
            if (a.Folder != b.Folder) return visitOf[a.Folder] < visitOf[b.Folder];
            if (a.Subfolder != b.Subfolder) return b.Subfolder;
            return a.Item != b.Item ? a.Item < b.Item : a.Mask < b.Mask;
        });
        m_chunks.push_back({0, m_visits.size(), {}, {}});
        TChunk& chunk = m_chunks.back();
        const bool filtered = !m_criteria.Files.Filters().empty();
        for (auto begin = found.begin(); begin != found.end();) {
            const std::uint32_t f = begin->Folder;
            auto end = begin;
            while (end != found.end() && end->Folder == f) ++end;
            if (!PlaceInFolder(f, std::span(begin, end))) return Damaged("a folder's entries or their names");
            // One pass per mask, each in the order of the entries.
            std::stable_sort(begin, end, [](const TCandidate& a, const TCandidate& b) {
                return a.Mask != b.Mask ? a.Mask < b.Mask : a.Entry < b.Entry;
            });
            if (filtered) worker.Path = FolderPath(f);
            for (auto it = begin; it != end; ++it) {
                const std::string_view name =
                    std::string_view(finders[it->Finder].Names).substr(it->NameAt, it->NameLength);
                if (Wanted(filtered ? worker.Path : NoPath(), name, it->Attr)) AddHit(chunk, f, name);
            }
            begin = end;
        }
        return true;
    }

    // Reads the entries of folder `f` to give each of its candidates (files by rank, then subfolders,
    // both rising) its place and attributes. False where the entries are damaged.
    bool PlaceInFolder(std::uint32_t f, std::span<TCandidate> candidates) const {
        const TFolder& folder = m_folders[f];
        TCursor in(m_parts.Structure(), folder.StructureAt);
        TRecord record;
        (void)ReadRecord(in, record);  // ReadFolders read it whole
        const std::size_t entriesAt = in.At();
        auto file = candidates.begin();
        auto sub = std::find_if(candidates.begin(), candidates.end(),
                                [](const TCandidate& c) { return c.Subfolder; });
        const auto files = sub;
        std::uint32_t rank = folder.FileRank;
        std::uint32_t child = f + 1;
        std::uint64_t subfolders = 0;
        for (std::uint64_t k = 0; k < record.Count; ++k) {
            std::uint64_t attr = 0;
            if (!in.Varint(attr) || attr >> 17) return false;
            const auto place = [&](auto& it, auto end, std::uint32_t item) {
                for (; it != end && it->Item == item; ++it) {
                    it->Entry = static_cast<std::uint32_t>(k);
                    it->Attr = static_cast<std::uint16_t>(attr >> 1);
                }
            };
            if (attr & 1) {
                if (++subfolders > record.Subfolders || m_folders[child].Attr != attr >> 1) return false;
                place(sub, candidates.end(), child);
                child += m_folders[child].Subtree;
            } else {
                place(file, files, rank++);
            }
        }
        return subfolders == record.Subfolders && in.At() - entriesAt == record.EntryBytes && file == files &&
               sub == candidates.end();
    }

    std::uint32_t Files(std::uint32_t f) const {
        const std::uint32_t end =
            f + 1 < m_folders.size() ? m_folders[f + 1].FileRank : m_blockFileRank.back();
        return end - m_folders[f].FileRank;
    }

    // The names of a block, unpacked and cut, when it is not the one at hand already.
    bool OpenBlock(TWorker& worker, std::size_t b) const {
        if (worker.Open == b) return true;
        worker.Open = m_blocks.size();
        // One buffer for every block: a search may read thousands.
        if (!UnpackBlock(worker.Decompressor.Unpacker, m_parts, m_blocks[b], worker.Unpacked)) return false;
        worker.BlockAt.clear();
        const std::string_view names = worker.Unpacked;
        for (std::size_t at = 0; at < names.size();) {
            const std::size_t end = names.find('\0', at);
            if (end == std::string_view::npos || !ValidName(names.substr(at, end - at))) return false;
            worker.BlockAt.push_back(static_cast<std::uint32_t>(at));
            at = end + 1;
        }
        if (worker.BlockAt.size() != m_blockFileRank[b + 1] - m_blockFileRank[b]) return false;
        worker.Open = b;
        return true;
    }

    static TNameRun BlockNames(const TWorker& worker) { return {worker.Unpacked, worker.BlockAt}; }

    // The block holding a file's rank: the last whose first file is at most it.
    std::size_t BlockOf(std::uint32_t rank) const {
        const auto found = std::upper_bound(m_blockFileRank.begin(), m_blockFileRank.end() - 1, rank);
        return static_cast<std::size_t>(found - m_blockFileRank.begin()) - 1;
    }

    // The name of the file of this rank, in block `b` or a later one (`b` follows it): empty where its
    // block was left packed (no mask takes it).
    bool FileName(TWorker& worker, std::uint32_t rank, std::size_t& b, std::string_view& name) const {
        while (rank >= m_blockFileRank[b + 1]) ++b;
        name = {};
        if (!m_blocks[b].Wanted) return true;
        if (!OpenBlock(worker, b)) return false;
        name = BlockNames(worker).Name(rank - m_blockFileRank[b]);
        return true;
    }

    // Whether a file of the folder lies in a block the filters let through.
    bool AnyFileWanted(std::uint32_t f) const {
        const std::uint32_t first = m_folders[f].FileRank;
        const std::uint32_t end = first + Files(f);
        if (first == end) return false;
        for (std::size_t b = BlockOf(first); b < m_blocks.size() && m_blockFileRank[b] < end; ++b)
            if (m_blocks[b].Wanted) return true;
        return false;
    }

    // The longest text between the stars of a lone mask (ASCII, no "?"), folded: every name the mask
    // takes holds it in its folded bytes. Empty when the masks give none.
    static std::string Needle(const std::vector<TNameMask>& masks) {
        std::string needle;
        if (masks.size() == 1 && !masks[0].MatchesAll())
            for (const std::string& piece : masks[0].Pieces())
                if (piece.size() > needle.size()) needle = piece;
        return needle;
    }

    // The names folded as a name search folds them, each after a 0 byte, and where each begins. Folded
    // in place where folding keeps a name's length (ASCII, most other letters), else name by name.
    static void FoldNames(TWorker& worker, const TNameRun& names) {
        worker.Folded.resize(names.Bytes.size() + 1);
        worker.Folded[0] = '\0';
        worker.FoldedAt.assign(names.At.begin(), names.At.end());
        if (!FoldInLine(names.Bytes, worker.Folded.data() + 1)) FoldNamesOneByOne(worker, names);
    }

    static void FoldNamesOneByOne(TWorker& worker, const TNameRun& names) {
        worker.Folded.clear();
        worker.FoldedAt.clear();
        for (std::size_t e = 0; e < names.At.size(); ++e) {
            worker.FoldedAt.push_back(static_cast<std::uint32_t>(worker.Folded.size()));
            worker.Folded.push_back('\0');
            worker.Folded.append(FoldedName(names.Name(e)));
        }
    }

    // Calls `taken(k, m)` for each of `names` the target's masks take, name k by mask m: one pass per
    // mask, as the walk makes (a name two masks take comes twice). With a needle, the names are folded
    // and scanned for it at once, and only the names it turns up are matched in full.
    template <typename Taken>
    static void MatchNames(TWorker& worker, const TNameRun& names, const std::vector<TNameMask>& masks,
                           const std::string& needle, Taken&& taken) {
        if (!needle.empty()) {
            FoldNames(worker, names);
            const char* folded = worker.Folded.data();
            const std::size_t size = worker.Folded.size();
            for (std::size_t from = 0, e = 0; from < size;) {
                const void* at = ::memmem(folded + from, size - from, needle.data(), needle.size());
                if (!at) break;
                const auto pos = static_cast<std::uint32_t>(static_cast<const char*>(at) - folded);
                e = static_cast<std::size_t>(
                    std::upper_bound(worker.FoldedAt.begin() + static_cast<std::ptrdiff_t>(e),
                                     worker.FoldedAt.end(), pos) -
                    worker.FoldedAt.begin() - 1);
                const std::string_view name = names.Name(e);
                if (!name.empty() && masks.front().Matches(name)) taken(e, 0u);
                from = ++e < worker.FoldedAt.size() ? worker.FoldedAt[e] : size;
            }
            return;
        }
        for (std::uint32_t m = 0; m < masks.size(); ++m)
            for (std::size_t e = 0; e < names.At.size(); ++e)
                if (const std::string_view name = names.Name(e); !name.empty() && masks[m].Matches(name))
                    taken(e, m);
    }

    bool SearchFolder(TWorker& worker, const TVisit& visit, TChunk& chunk) const {
        const std::uint32_t f = visit.Folder;
        const TFolder& folder = m_folders[f];
        worker.Entries.clear();
        worker.Names.clear();
        const auto add = [&](std::string_view name, std::uint16_t attr) {
            // Copied: the folder's names may come from several blocks, unpacked one after another into
            // one buffer.
            worker.Entries.push_back({static_cast<std::uint32_t>(worker.Names.size()),
                                      static_cast<std::uint32_t>(name.size()), attr});
            worker.Names.append(name).push_back('\0');
        };
        std::uint32_t child = f + 1;
        if (!AnyFileWanted(f)) {
            // No mask takes any of its files: its subfolders are all there is to look at, in their order.
            for (const std::uint32_t end = f + folder.Subtree; child < end; child += m_folders[child].Subtree)
                add(FolderName(child), m_folders[child].Attr);
        } else {
            TCursor in(m_parts.Structure(), folder.StructureAt);
            TRecord record;
            (void)ReadRecord(in, record);  // ReadFolders read it whole
            const std::size_t entriesAt = in.At();
            std::uint32_t rank = folder.FileRank;
            std::size_t block = BlockOf(rank);
            std::uint64_t subfolders = 0;
            for (std::uint64_t k = 0; k < record.Count; ++k) {
                std::uint64_t attr = 0;
                if (!in.Varint(attr) || attr >> 17) return false;
                std::string_view name;
                if (attr & 1) {
                    // The subfolder's own record must say what its entry says.
                    if (++subfolders > record.Subfolders || m_folders[child].Attr != attr >> 1) return false;
                    name = FolderName(child);
                    child += m_folders[child].Subtree;
                } else if (!FileName(worker, rank++, block, name)) {
                    return false;
                }
                add(name, static_cast<std::uint16_t>(attr >> 1));
            }
            if (subfolders != record.Subfolders || in.At() - entriesAt != record.EntryBytes) return false;
        }
        const bool filtered = !m_criteria.Files.Filters().empty();
        if (filtered) worker.Path = FolderPath(f);
        worker.NamesAt.clear();
        for (const TEntry& entry : worker.Entries) worker.NamesAt.push_back(entry.NameAt);
        const TNameRun names{worker.Names, worker.NamesAt};
        MatchNames(worker, names, m_masks[visit.Masks], m_needles[visit.Masks],
                   [&](std::size_t e, std::uint32_t) {
                       const std::string_view name = names.Name(e);
                       if (Wanted(filtered ? worker.Path : NoPath(), name, worker.Entries[e].Attr))
                           AddHit(chunk, f, name);
                   });
        return true;
    }

    static const std::string& NoPath() {
        static const std::string kNoPath;
        return kNoPath;
    }

    // The tests of the criteria besides the name's.
    bool Wanted(const std::string& folderPath, std::string_view name, std::uint16_t attr) const {
        TFindData data;
        data.Name = name;
        data.Attr = attr;
        data.HasStat = true;
        return m_criteria.MatchesBeforeContent(folderPath, data);
    }

    static void AddHit(TChunk& chunk, std::uint32_t folder, std::string_view name) {
        chunk.Hits.push_back({folder, static_cast<std::uint32_t>(chunk.HitNames.size()),
                              static_cast<std::uint32_t>(name.size())});
        chunk.HitNames.append(name);
    }

    const TFileParts& m_parts;
    const TSearchCriteria& m_criteria;
    TFileSearch& m_result;
    TDecompressor m_decompressor;  // for the subfolders' names
    std::vector<std::string> m_roots;
    std::vector<std::uint32_t> m_rootFolders;
    std::string m_folderNames;
    std::vector<std::uint32_t> m_folderNameAt;  // where each subfolder's name begins, in their order
    std::vector<std::uint32_t> m_nameOwner;     // the folder of each of those names
    std::vector<TBlock> m_blocks;
    std::vector<std::uint32_t> m_blockFileRank;  // per block its first file's rank; one more for the end
    std::vector<TFolder> m_folders;
    std::vector<std::vector<TNameMask>> m_masks;  // per target
    std::vector<std::string> m_needles;           // per target
    std::vector<TVisit> m_visits;
    std::vector<TChunk> m_chunks;
};

}  // namespace

bool FileSearchAnswers(const TSearchCriteria& criteria) {
    return !criteria.NeedsStat() && criteria.Content.Phrase().empty();
}

TFileSearch SearchIndexBytes(std::string_view bytes, const TSearchCriteria& criteria, const TFileHit& hit) {
    TFileSearch result;
    TFileParts parts;
    std::string error;
    result.Status = CheckParts(bytes, parts, error);
    if (result.Status == TIndexLoadStatus::OtherVersion) {
        result.Error =
            "the index file was written by another version (" + std::to_string(parts.Header.Version) + ")";
        return result;
    }
    if (result.Status != TIndexLoadStatus::Loaded) {
        result.Error = "the index file is damaged (" + error + ")";
        return result;
    }
    TFileSearcher searcher(parts, criteria, result);
    if (!searcher.Run()) return result;
    if (result.Uncovered.empty()) searcher.Report(hit);
    return result;
}

TFileSearch SearchIndexFile(const std::string& path, const TSearchCriteria& criteria, const TFileHit& hit) {
    int error = 0;
    const std::unique_ptr<TMappedFile> file = TMappedFile::Open(path, error);
    TFileSearch result;
    if (!file) {
        result.Status = error == ENOENT ? TIndexLoadStatus::Missing : TIndexLoadStatus::Unreadable;
        result.Error = error == ENOENT ? "there is no index file " + path
                                       : "cannot read the index file " + path + ": " + std::strerror(error);
        return result;
    }
    result = SearchIndexBytes(file->Bytes(), criteria, hit);
    if (result.Status != TIndexLoadStatus::Loaded) result.Error += ": " + path;
    return result;
}

}  // namespace corvid
