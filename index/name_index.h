#pragma once
// The kept index of names: the chosen roots, each folder below them with its block of entries, and the
// names, in memory (built there, or read from its file).
//
// Folders are numbered; the walk order of a search is the folders' order from a root, each folder's
// subfolders in the order of its block. A change replaces a folder's whole block (a new listing of
// it): the old block stays behind as garbage until the index is written again, which lays every block
// out anew in walk order.
//
// Threading: none inside. Readers may share a const index; a change needs the index to itself.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "index/index_records.h"

namespace corvid {

// What a listing of one folder found, ready to become the folder's block. A subfolder to walk into has
// Folder = kWalkInto; every other entry kNoFolder.
inline constexpr std::uint32_t kWalkInto = 0xFFFFFFFE;
struct TListedFolder {
    bool Listed = false;  // false: not opened (gone, unreadable, or a file system the index stays out of)
    bool Gone = false;    // the folder no longer exists
    std::int64_t Modified = 0;
    std::uint64_t Device = 0;
    std::vector<TIndexEntry> Entries;    // NameOffset and NameLength into Names
    std::vector<TIndexDetails> Details;  // one for each entry
    std::string Names;
};

class TNameIndex {
  public:
    TNameIndex();
    ~TNameIndex();
    TNameIndex(TNameIndex&&) noexcept;
    TNameIndex& operator=(TNameIndex&&) noexcept;

    // An index of these records, which must hold a valid index without garbage (index_file.cpp checks
    // what it reads first).
    static TNameIndex FromParts(std::vector<std::string> roots, std::vector<TIndexFolder> folders,
                                std::vector<TIndexEntry> entries, std::vector<TIndexDetails> details,
                                std::string names, std::int64_t updated);
    // Fills the details of every entry when they are first wanted (it must fill them whatever it reads:
    // zeros where it cannot).
    using TDetailsReader = std::function<void(std::vector<TIndexDetails>&)>;
    void SetDetailsReader(TDetailsReader reader);

    std::span<const TIndexEntry> Entries() const { return m_entries; }
    // The size and times of each entry, at the entry's place. An index read from its file reads them on
    // the first call (a name search does not need them); like the folded names, the first call must not
    // race another.
    std::span<const TIndexDetails> Details() const {
        if (m_detailsReader) ReadDetails();
        return m_details;
    }
    std::span<const TIndexFolder> Folders() const { return m_folders; }
    // The name bytes the entries point into. In an index read from its file or compacted, every entry's
    // name follows a 0 byte, in the order of the entries, with one more 0 at the end.
    std::string_view Names() const { return m_names; }
    std::string_view Name(const TIndexEntry& entry) const {
        return m_names.substr(entry.NameOffset, entry.NameLength);
    }
    // The entries of a folder's block.
    std::span<const TIndexEntry> Block(std::uint32_t folder) const {
        return m_entries.subspan(m_folders[folder].First, m_folders[folder].Count);
    }

    // The root folders, each a full path ending in "/"; root i is the folder record RootFolder(i).
    const std::vector<std::string>& Roots() const { return m_roots; }
    std::uint32_t RootFolder(std::size_t root) const { return m_rootFolders[root]; }
    // The full path of a folder, ending in "/".
    std::string FolderPath(std::uint32_t folder) const;
    // The folder record holding `path` (a full path ending in "/"), kNoFolder when no root covers it or
    // the index does not have it. The deepest root wins where roots lie inside each other.
    std::uint32_t FindFolder(std::string_view path) const;
    // The root folder whose path covers `path`, kNoFolder when none does.
    std::uint32_t CoveringRoot(std::string_view path) const;

    // Entries a search can reach (those of folders still there), and when the index was last made
    // whole (UTC seconds since 1970: a build, or a catch-up that looked at every folder).
    std::size_t EntryCount() const { return m_liveEntries; }
    std::int64_t Updated() const { return m_updated; }
    void SetUpdated(std::int64_t seconds) { m_updated = seconds; }

    // The folders of every root in walk order: each folder before its subfolders, these in the
    // order of its block. Worked out again after a change, with what follows.
    const std::vector<std::uint32_t>& WalkOrder() const;
    // Per folder: its place in WalkOrder, and how many folders its subtree holds (itself included), so a
    // subtree is one run of the walk order; its depth below its root (a root is 0).
    struct TWalkPlace {
        std::uint32_t Position = 0;
        std::uint32_t Subtree = 0;
        std::uint32_t Depth = 0;
    };
    const std::vector<TWalkPlace>& WalkPlaces() const;

    // The names as a name search scans them: every entry's name after a 0 byte, in the order of the
    // entries, each character folded as name masks fold it (UTF-8 again; bytes that do not decode stay
    // as they are), with one more 0 at the end. Worked out again after a change, as the walk order is;
    // like it, the first call must not race another.
    struct TFoldedNames {
        std::string Bytes;
        std::vector<std::uint32_t> Starts;  // per entry, where its 0 byte lies; one more for the end
    };
    const TFoldedNames& FoldedNames() const;

    // ---- changes

    // Adds `path` (full, ending in "/") as a root with no entries yet; returns its folder. A root that is
    // there already returns its folder.
    std::uint32_t AddRoot(const std::string& path);
    // Takes a root and everything below it out; false when it is no root.
    bool RemoveRoot(const std::string& path);
    // Replaces a folder's block by a new listing. Subfolders that were there and still are keep their
    // folder records (and what lies below them); those gone are taken out with everything below them.
    // Returns the folders that are new (to be listed in turn).
    std::vector<std::uint32_t> ReplaceListing(std::uint32_t folder, const TListedFolder& listing);
    // The folder no longer exists: its entry leaves the parent's block, and it goes with all below it.
    void RemoveFolder(std::uint32_t folder);

    // The same index without garbage, every block laid out in walk order, folders numbered in that
    // order: what the file holds.
    TNameIndex Compacted() const;

    // Whether the index is laid out as Compacted() lays it out (no garbage, folders numbered in walk
    // order, each block right after the one before), so that a writer can take it as it is.
    bool IsCompact() const;

    // Entries left behind by changes (a folder listed again leaves its old block): compact when they
    // outnumber the live ones.
    std::size_t GarbageEntries() const;

  private:
    void MarkGone(std::uint32_t folder);
    void Changed();
    bool FoldInLine() const;
    void ReadDetails() const;

    std::vector<TIndexEntry> m_ownEntries;
    mutable std::vector<TIndexDetails> m_ownDetails;
    mutable TDetailsReader m_detailsReader;
    std::vector<TIndexFolder> m_ownFolders;
    std::string m_ownNames;
    std::span<const TIndexEntry> m_entries;
    mutable std::span<const TIndexDetails> m_details;
    std::span<const TIndexFolder> m_folders;
    std::string_view m_names;
    std::vector<std::string> m_roots;
    std::vector<std::uint32_t> m_rootFolders;
    std::size_t m_liveEntries = 0;
    std::int64_t m_updated = 0;
    std::uint64_t m_generation = 0;
    mutable std::vector<std::uint32_t> m_walkOrder;
    mutable std::vector<TWalkPlace> m_walkPlaces;
    mutable std::uint64_t m_walkOrderGeneration = ~std::uint64_t{0};
    mutable TFoldedNames m_folded;
    mutable std::uint64_t m_foldedGeneration = ~std::uint64_t{0};
    // The names lie as Names() tells for a file: they fold in one pass.
    bool m_namesInLine = false;
};

}  // namespace corvid
