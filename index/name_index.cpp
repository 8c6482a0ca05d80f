/*
 * Keeps the index in flat arrays that refer to one another by number. A folder's record names a
 * run of consecutive entries, its block, and an entry that is a walked folder names that folder's
 * record. A new listing is appended and the old block left behind as garbage, until Compacted
 * copies what the roots still reach into a new index. Reading goes through views, so a change has
 * to end with Changed, which aims them again and raises m_generation. WalkOrder and FoldedNames
 * keep their results and work them out again once it has moved.
 */
#include "index/name_index.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

#include "index/folder_path.h"
#include "index/name_filter.h"
#include "platform/code_page.h"
#include "platform/utf8.h"

namespace corvid {

TNameIndex::TNameIndex() = default;
TNameIndex::~TNameIndex() = default;
TNameIndex::TNameIndex(TNameIndex&& other) noexcept {
    *this = std::move(other);
}

TNameIndex& TNameIndex::operator=(TNameIndex&& other) noexcept {
    if (this == &other) return *this;
    m_ownEntries = std::move(other.m_ownEntries);
    m_ownDetails = std::move(other.m_ownDetails);
    m_detailsReader = std::move(other.m_detailsReader);
    other.m_detailsReader = nullptr;
    m_ownFolders = std::move(other.m_ownFolders);
    m_ownNames = std::move(other.m_ownNames);
    m_roots = std::move(other.m_roots);
    m_rootFolders = std::move(other.m_rootFolders);
    m_liveEntries = other.m_liveEntries;
    m_updated = other.m_updated;
    m_generation = other.m_generation;
    m_walkOrder = std::move(other.m_walkOrder);
    m_walkPlaces = std::move(other.m_walkPlaces);
    m_walkOrderGeneration = other.m_walkOrderGeneration;
    m_folded = std::move(other.m_folded);
    m_foldedGeneration = other.m_foldedGeneration;
    m_namesInLine = other.m_namesInLine;
    // A short string keeps its bytes inside the object: the views follow the moved buffers.
    m_entries = m_ownEntries;
    m_details = m_ownDetails;
    m_folders = m_ownFolders;
    m_names = m_ownNames;
    // What is left behind is an empty index.
    other.m_ownEntries.clear();
    other.m_ownDetails.clear();
    other.m_ownFolders.clear();
    other.m_ownNames.clear();
    other.m_entries = {};
    other.m_details = {};
    other.m_folders = {};
    other.m_names = {};
    other.m_liveEntries = 0;
    // `other` keeps its generation, so its emptied caches would still pass for current; this
    // number matches no generation it reaches.
    other.m_walkOrderGeneration = ~std::uint64_t{0};
    other.m_foldedGeneration = ~std::uint64_t{0};
    return *this;
}

TNameIndex TNameIndex::FromParts(std::vector<std::string> roots, std::vector<TIndexFolder> folders,
                                 std::vector<TIndexEntry> entries, std::vector<TIndexDetails> details,
                                 std::string names, std::int64_t updated) {
    TNameIndex index;
    index.m_roots = std::move(roots);
    index.m_ownFolders = std::move(folders);
    index.m_ownEntries = std::move(entries);
    index.m_ownDetails = std::move(details);
    index.m_ownNames = std::move(names);
    index.m_updated = updated;
    // A root's record has no parent, and its Entry is its number among the roots instead of an
    // entry's. That number must be below the count of roots, as it is used unchecked.
    index.m_rootFolders.assign(index.m_roots.size(), kNoFolder);
    for (std::uint32_t f = 0; f < index.m_ownFolders.size(); ++f)
        if (index.m_ownFolders[f].Parent == kNoFolder) index.m_rootFolders[index.m_ownFolders[f].Entry] = f;
    // Without garbage every block is live.
    index.m_liveEntries = index.m_ownEntries.size();
    index.Changed();
    const std::string_view all = index.m_ownNames;
    std::size_t next = 0;
    // Changed has just cleared the flag, so it is worked out after it. The names lie in line when
    // each has one '\0' before it, they follow the entries' order and one '\0' closes them: for
    // "\0ab\0c\0" the offsets are 1 and 4, `next` goes 0, 3, 5, and 5 + 1 is the size.
    index.m_namesInLine = !all.empty() && all.back() == '\0';
    for (const TIndexEntry& entry : index.m_ownEntries) {
        if (!index.m_namesInLine) break;
        index.m_namesInLine = entry.NameOffset == next + 1 && all[next] == '\0';
        next = std::size_t{entry.NameOffset} + entry.NameLength;
    }
    index.m_namesInLine = index.m_namesInLine && next + 1 == all.size();
    return index;
}

std::size_t TNameIndex::GarbageEntries() const {
    return m_entries.size() - m_liveEntries;
}

// True when the folders are numbered in walk order and their blocks follow in that order without
// gaps: counts of 3, 0 and 2 must start at 0, 3 and 3. Records the walk does not reach make the
// order shorter than m_folders.
bool TNameIndex::IsCompact() const {
    if (GarbageEntries() != 0) return false;
    const std::vector<std::uint32_t>& order = WalkOrder();
    if (order.size() != m_folders.size()) return false;
    std::size_t next = 0;
    for (std::uint32_t k = 0; k < order.size(); ++k) {
        if (order[k] != k || m_folders[k].First != next) return false;
        next += m_folders[k].Count;
    }
    return next == m_entries.size();
}

void TNameIndex::SetDetailsReader(TDetailsReader reader) {
    m_detailsReader = std::move(reader);
}

// Fetches the details through the reader and then drops it, so it runs once. It writes members
// from a const method with no lock, so this must be over before several threads read.
void TNameIndex::ReadDetails() const {
    m_detailsReader(m_ownDetails);
    m_detailsReader = nullptr;
    m_ownDetails.resize(m_entries.size());
    m_details = m_ownDetails;
}

void TNameIndex::Changed() {
    // The layout is no longer known to be in line; FromParts and Compacted set the flag after this
    // call.
    m_namesInLine = false;
    // The vectors may have moved: the views follow them.
    m_entries = m_ownEntries;
    m_details = m_ownDetails;
    m_folders = m_ownFolders;
    m_names = m_ownNames;
    ++m_generation;
}

std::string TNameIndex::FolderPath(std::uint32_t folder) const {
    std::vector<std::string_view> parts;
    std::uint32_t f = folder;
    while (m_folders[f].Parent != kNoFolder) {
        parts.push_back(Name(m_entries[m_folders[f].Entry]));
        f = m_folders[f].Parent;
    }
    std::string path = m_roots[m_folders[f].Entry];
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) path.append(*it).push_back('/');
    return path;
}

std::uint32_t TNameIndex::CoveringRoot(std::string_view path) const {
    const std::size_t root = CoveringRootOf(m_roots, path);
    return root == m_roots.size() ? kNoFolder : m_rootFolders[root];
}

std::uint32_t TNameIndex::FindFolder(std::string_view path) const {
    const std::uint32_t folder = CoveringRoot(path);
    if (folder == kNoFolder) return kNoFolder;
    return FolderBelow(folder, path.substr(m_roots[m_folders[folder].Entry].size()),
                       [this](std::uint32_t parent, std::string_view name) {
                           // A plain search through the block, byte for byte: case counts, and an
                           // entry without a folder record is passed over even if its name fits.
                           for (const TIndexEntry& e : Block(parent))
                               if (e.Folder != kNoFolder && Name(e) == name) return e.Folder;
                           return kNoFolder;
                       });
}

// Depth first, each folder before what lies below it and its subfolders in the order of its block.
// The result is stored from a const method without a lock, so threads that share the index need it
// worked out beforehand.
const std::vector<std::uint32_t>& TNameIndex::WalkOrder() const {
    if (m_walkOrderGeneration == m_generation) return m_walkOrder;
    m_walkOrder.clear();
    m_walkOrder.reserve(m_folders.size());
    std::vector<std::uint32_t> stack;
    // Pushed in reverse, as the stack gives back the last one first: roots a, b, c come out in
    // that order, each with all below it before the next.
    for (auto root = m_rootFolders.rbegin(); root != m_rootFolders.rend(); ++root) stack.push_back(*root);
    while (!stack.empty()) {
        const std::uint32_t f = stack.back();
        stack.pop_back();
        m_walkOrder.push_back(f);
        const std::span<const TIndexEntry> block = Block(f);
        for (auto e = block.rbegin(); e != block.rend(); ++e)
            if (e->Folder != kNoFolder) stack.push_back(e->Folder);
    }
    m_walkPlaces.assign(m_folders.size(), TWalkPlace{});
    for (std::size_t k = 0; k < m_walkOrder.size(); ++k) {
        const std::uint32_t f = m_walkOrder[k];
        m_walkPlaces[f].Position = static_cast<std::uint32_t>(k);
        // The folder counts itself. With the sums below done, it and all its descendants fill
        // Subtree places in a row from Position on: a folder at 4 with Subtree 3 covers 4, 5 and
        // 6.
        m_walkPlaces[f].Subtree = 1;
        if (m_folders[f].Parent != kNoFolder)
            m_walkPlaces[f].Depth = m_walkPlaces[m_folders[f].Parent].Depth + 1;
    }
    // A folder comes after its parent: added up from the end, each subtree is whole when it is passed on.
    for (std::size_t k = m_walkOrder.size(); k-- > 0;) {
        const std::uint32_t f = m_walkOrder[k];
        if (m_folders[f].Parent != kNoFolder)
            m_walkPlaces[m_folders[f].Parent].Subtree += m_walkPlaces[f].Subtree;
    }
    m_walkOrderGeneration = m_generation;
    return m_walkOrder;
}

const std::vector<TNameIndex::TWalkPlace>& TNameIndex::WalkPlaces() const {
    WalkOrder();
    return m_walkPlaces;
}

// The names as they lie, when they lie as the folded names do: ASCII folded eight bytes at a time over
// all of them, and every other character in its place, as long as none folds to another length (then
// false, and the names are folded one by one).
bool TNameIndex::FoldInLine() const {
    std::string& out = m_folded.Bytes;
    const std::size_t size = m_names.size();
    out.resize(size);
    // `corvid::` is needed: the bare name means this method. After false the bytes are half done
    // and FoldedNames writes them anew from the start.
    if (!corvid::FoldInLine(m_names, out.data())) return false;
    m_folded.Starts.resize(m_entries.size() + 1);
    // A start is the place of the '\0' before the name, one less than its offset; the extra start
    // at the end is the closing '\0'. For "\0ab\0c\0" they are 0, 3 and 5.
    for (std::size_t i = 0; i < m_entries.size(); ++i) m_folded.Starts[i] = m_entries[i].NameOffset - 1;
    m_folded.Starts[m_entries.size()] = static_cast<std::uint32_t>(size - 1);
    return true;
}

const TNameIndex::TFoldedNames& TNameIndex::FoldedNames() const {
    if (m_foldedGeneration == m_generation) return m_folded;
    if (m_namesInLine && FoldInLine()) {
        m_foldedGeneration = m_generation;
        return m_folded;
    }
    // Written through a pointer into room made up front for names that keep their length (nearly all
    // are ASCII, folded a byte at a time); a character whose fold is longer makes more room.
    std::string& out = m_folded.Bytes;
    out.resize(m_names.size() + m_entries.size() + 1);
    m_folded.Starts.resize(m_entries.size() + 1);
    char* base = out.data();
    char* to = base;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        // The folded name of entry i lies between Starts[i] and Starts[i + 1]; garbage entries are
        // included, so an entry's number finds its name here too.
        m_folded.Starts[i] = static_cast<std::uint32_t>(to - base);
        *to++ = '\0';
        const std::string_view name = Name(m_entries[i]);
        const char* from = name.data();
        const char* const end = from + name.size();
        while (from < end) {
            const auto c = static_cast<unsigned char>(*from);
            if (c < 0x80) {
                *to++ = static_cast<char>((c >= 'A' && c <= 'Z') ? c + 32 : c);
                ++from;
                continue;
            }
            char32_t cp = 0;
            const std::size_t n = DecodeUtf8Char(from, static_cast<std::size_t>(end - from), cp);
            if (n == 0) {
                *to++ = static_cast<char>(c);
                ++from;
                continue;
            }
            std::string folded;
            AppendUtf8(folded, FoldChar(cp));
            if (folded.size() > n) {
                // Growing may move the buffer, so the place is kept as a distance and both
                // pointers are set again from it.
                const auto at = static_cast<std::size_t>(to - base);
                out.resize(out.size() + folded.size() - n);
                base = out.data();
                to = base + at;
            }
            to = std::copy(folded.begin(), folded.end(), to);
            from += n;
        }
    }
    m_folded.Starts[m_entries.size()] = static_cast<std::uint32_t>(to - base);
    *to++ = '\0';
    out.resize(static_cast<std::size_t>(to - base));
    m_foldedGeneration = m_generation;
    return m_folded;
}

std::uint32_t TNameIndex::AddRoot(const std::string& path) {
    // Details not read yet come in first: read after the arrays changed, they would overwrite
    // m_ownDetails and no longer line up with the entries.
    Details();
    for (std::size_t r = 0; r < m_roots.size(); ++r)
        if (m_roots[r] == path) return m_rootFolders[r];
    const auto folder = static_cast<std::uint32_t>(m_ownFolders.size());
    m_ownFolders.push_back(TIndexFolder{.Parent = kNoFolder,
                                        .Entry = static_cast<std::uint32_t>(m_roots.size()),
                                        .First = static_cast<std::uint32_t>(m_ownEntries.size()),
                                        .Flags = kFolderUnlisted});
    m_roots.push_back(path);
    m_rootFolders.push_back(folder);
    Changed();
    return folder;
}

bool TNameIndex::RemoveRoot(const std::string& path) {
    const auto it = std::find(m_roots.begin(), m_roots.end(), path);
    if (it == m_roots.end()) return false;
    const auto root = static_cast<std::size_t>(it - m_roots.begin());
    MarkGone(m_rootFolders[root]);
    m_roots.erase(it);
    m_rootFolders.erase(m_rootFolders.begin() + static_cast<std::ptrdiff_t>(root));
    // The roots behind the removed one move down by one, and their records must say so: with root
    // 1 of 0 to 2 gone, root 2 becomes 1.
    for (std::size_t r = root; r < m_roots.size(); ++r)
        m_ownFolders[m_rootFolders[r]].Entry = static_cast<std::uint32_t>(r);
    Changed();
    return true;
}

// Marks a folder and all below it as gone and takes their entries off the live count. Records and
// blocks stay where they are, as garbage; taking the folder out of its parent's block and calling
// Changed are left to the caller.
void TNameIndex::MarkGone(std::uint32_t folder) {
    std::vector<std::uint32_t> stack{folder};
    while (!stack.empty()) {
        const std::uint32_t f = stack.back();
        stack.pop_back();
        TIndexFolder& record = m_ownFolders[f];
        // Counted already: going on would take its entries off twice.
        if (record.Flags & kFolderGone) continue;
        record.Flags |= kFolderGone;
        m_liveEntries -= record.Count;
        for (std::uint32_t i = record.First; i < record.First + record.Count; ++i)
            if (m_ownEntries[i].Folder != kNoFolder) stack.push_back(m_ownEntries[i].Folder);
    }
}

// Gives a folder a new block at the end of the arrays. Subfolders found again by name keep their
// record and what is below them, new ones get an unlisted record and are returned to be listed in
// their turn, and those missing are marked gone. With Listed false no entries are taken, so
// everything below the folder goes. The size check throws before anything has been appended.
std::vector<std::uint32_t> TNameIndex::ReplaceListing(std::uint32_t folder, const TListedFolder& listing) {
    Details();
    // Offsets have 32 bits; the owner compacts long before garbage reaches that (GarbageBytes).
    if (m_ownNames.size() + listing.Names.size() > 0xFFFFFFFFu ||
        m_ownEntries.size() + listing.Entries.size() >= kWalkInto)
        throw std::length_error("the index outgrew its offsets");
    std::vector<std::uint32_t> fresh;
    // The new names go after the old ones, which stay where they are.
    const auto nameBase = static_cast<std::uint32_t>(m_ownNames.size());
    const auto first = static_cast<std::uint32_t>(m_ownEntries.size());
    // Appended before `kept` is filled: its keys are views into m_ownNames, which may move when it
    // grows.
    m_ownNames.append(listing.Names);
    m_names = m_ownNames;
    // The subfolders there were, by name: those still there keep their records and all below them.
    std::unordered_map<std::string_view, std::uint32_t> kept;
    // A copy, as the loop below adds to m_ownFolders and may move the record.
    const TIndexFolder old = m_ownFolders[folder];
    for (std::uint32_t i = old.First; i < old.First + old.Count; ++i)
        if (m_ownEntries[i].Folder != kNoFolder) kept.emplace(Name(m_ownEntries[i]), m_ownEntries[i].Folder);
    std::vector<std::uint32_t> reused;
    const std::size_t count = listing.Listed ? listing.Entries.size() : 0;
    for (std::size_t k = 0; k < count; ++k) {
        TIndexEntry entry = listing.Entries[k];
        entry.NameOffset += nameBase;
        const auto index = static_cast<std::uint32_t>(m_ownEntries.size());
        if (entry.Folder == kWalkInto) {
            const std::string_view name =
                std::string_view(listing.Names).substr(listing.Entries[k].NameOffset, entry.NameLength);
            const auto found = kept.find(name);
            if (found != kept.end() && !(m_ownFolders[found->second].Flags & kFolderGone)) {
                entry.Folder = found->second;
                m_ownFolders[found->second].Entry = index;
                reused.push_back(found->second);
                // What stays in `kept` to the end is what the new listing lacks.
                kept.erase(found);
            } else {
                entry.Folder = static_cast<std::uint32_t>(m_ownFolders.size());
                m_ownFolders.push_back(
                    TIndexFolder{.Parent = folder, .Entry = index, .First = index, .Flags = kFolderUnlisted});
                fresh.push_back(entry.Folder);
            }
        } else {
            entry.Folder = kNoFolder;
        }
        m_ownEntries.push_back(entry);
        m_ownDetails.push_back(k < listing.Details.size() ? listing.Details[k] : TIndexDetails{});
    }
    for (const auto& [name, gone] : kept) MarkGone(gone);

    TIndexFolder& record = m_ownFolders[folder];
    if (!(record.Flags & kFolderUnlisted)) m_liveEntries -= record.Count;
    record.First = first;
    record.Count = static_cast<std::uint32_t>(count);
    record.ListedModified = listing.Modified;
    if (listing.Listed) {
        record.Flags &= ~kFolderUnlisted;
        m_liveEntries += count;
    } else {
        record.Flags |= kFolderUnlisted;
    }
    Changed();
    return fresh;
}

void TNameIndex::RemoveFolder(std::uint32_t folder) {
    Details();
    const std::uint32_t parent = m_ownFolders[folder].Parent;
    if (parent == kNoFolder) {
        // A root that went keeps its place (it may come back); it only loses what it held.
        TIndexFolder& root = m_ownFolders[folder];
        for (std::uint32_t i = root.First; i < root.First + root.Count; ++i)
            if (m_ownEntries[i].Folder != kNoFolder) MarkGone(m_ownEntries[i].Folder);
        if (!(root.Flags & kFolderUnlisted)) m_liveEntries -= root.Count;
        root.Count = 0;
        root.Flags |= kFolderUnlisted;
        Changed();
        return;
    }
    if (m_ownFolders[folder].Flags & kFolderGone) return;
    const std::uint32_t self = m_ownFolders[folder].Entry;
    MarkGone(folder);
    // The parent's block without the folder's entry: the entries after it move up by one.
    TIndexFolder& record = m_ownFolders[parent];
    const std::uint32_t end = record.First + record.Count;
    // With a block at 10 to 14 and the folder at 12, 13 and 14 move to 12 and 13; a subfolder that
    // moves has its record's Entry moved with it.
    for (std::uint32_t i = self + 1; i < end; ++i) {
        m_ownEntries[i - 1] = m_ownEntries[i];
        m_ownDetails[i - 1] = m_ownDetails[i];
        if (m_ownEntries[i - 1].Folder != kNoFolder) m_ownFolders[m_ownEntries[i - 1].Folder].Entry = i - 1;
    }
    // The slot left at the end is garbage now.
    --record.Count;
    // MarkGone took off what the folder held; this is the folder's own entry.
    if (!(record.Flags & kFolderUnlisted)) --m_liveEntries;
    Changed();
}

// Copies what the roots reach into a new index with no garbage, blocks and folders both in walk
// order; this one keeps its contents. Folder numbers may differ between the two, so numbers held
// elsewhere must be looked up again.
TNameIndex TNameIndex::Compacted() const {
    Details();
    const std::vector<std::uint32_t>& order = WalkOrder();
    TNameIndex out;
    out.m_roots = m_roots;
    out.m_updated = m_updated;
    // From old number to new: an order of 4, 0, 2 makes renumbered[4] 0, renumbered[0] 1 and
    // renumbered[2] 2; records the walk missed keep kNoFolder.
    std::vector<std::uint32_t> renumbered(m_folders.size(), kNoFolder);
    for (std::size_t k = 0; k < order.size(); ++k) renumbered[order[k]] = static_cast<std::uint32_t>(k);
    out.m_ownFolders.reserve(order.size());
    out.m_ownEntries.reserve(m_liveEntries);
    out.m_ownDetails.reserve(m_liveEntries);
    for (const std::uint32_t f : order) {
        TIndexFolder record = m_folders[f];
        if (record.Parent != kNoFolder) record.Parent = renumbered[record.Parent];
        record.First = static_cast<std::uint32_t>(out.m_ownEntries.size());
        out.m_ownFolders.push_back(record);
        const std::span<const TIndexDetails> details =
            m_details.subspan(m_folders[f].First, m_folders[f].Count);
        out.m_ownDetails.insert(out.m_ownDetails.end(), details.begin(), details.end());
        for (TIndexEntry entry : Block(f)) {
            const std::string_view name = Name(entry);
            out.m_ownNames.push_back('\0');
            entry.NameOffset = static_cast<std::uint32_t>(out.m_ownNames.size());
            out.m_ownNames.append(name);
            if (entry.Folder != kNoFolder) entry.Folder = renumbered[entry.Folder];
            out.m_ownEntries.push_back(entry);
        }
    }
    // Each subfolder's record comes after its parent's block was laid out: its entry is known now.
    for (std::uint32_t f = 0; f < out.m_ownFolders.size(); ++f) {
        // No entry names a root, so a root's Entry keeps its number among the roots.
        const TIndexFolder& record = out.m_ownFolders[f];
        for (std::uint32_t i = record.First; i < record.First + record.Count; ++i)
            if (out.m_ownEntries[i].Folder != kNoFolder)
                out.m_ownFolders[out.m_ownEntries[i].Folder].Entry = i;
    }
    out.m_rootFolders.reserve(m_rootFolders.size());
    for (const std::uint32_t root : m_rootFolders) out.m_rootFolders.push_back(renumbered[root]);
    out.m_ownNames.push_back('\0');
    out.m_liveEntries = out.m_ownEntries.size();
    out.Changed();
    // After Changed, which clears it. It holds because each name was written behind a '\0' in
    // entry order and the last is closed by one.
    out.m_namesInLine = true;
    return out;
}

}  // namespace corvid
