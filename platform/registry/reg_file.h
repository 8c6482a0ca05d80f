#pragma once
// One registry file of a Wine prefix (system.reg, user.reg, userdef.reg) read into an immutable
// key tree: for each key its subkeys in stored order, its last-write time, and where its value lines
// are. Values are parsed only when asked for (ReadValues), from the file itself: a search of key names
// reads every key line and no value line, and holds little more than the keys' names.
//
// The text format, as the Wine server writes it:
//   WINE REGISTRY Version 2
//   ;; All keys relative to REGISTRY\\User\\S-1-5-21-0-0-0-1000
//   [Software\\Wine\\Drivers] 1700000000         <- escaped path, seconds since 1970
//   #time=1da1f2e3c4b5a69                         <- FILETIME in hex (overrides the seconds)
//   #link                                         <- the key is a symbolic link
//   "Name"="value"                                <- value lines (reg_values.h)
// Strings and names use the escapes \\ \" \a \b \e \f \n \r \t \v, \xN to \xNNNN (UTF-16 units),
// octal \N to \NNN; raw UTF-8 is accepted. Key names compare ignoring case (every letter, folded as
// case_fold.h says), so a later key line naming the same path in another case adds to the same key.
//
// Untrusted input: a malformed line is skipped and counted, never fatal; memory stays within a
// small part of the file's size (paths deeper than 512 keys are refused, as Windows refuses them).
// A file read from disk stays open: values are read from it (the server replaces the file by a
// rename, never in place, so what was read stays what the file holds); a file that shrank since
// gives the values it still has.
//
// Threading: a read TRegFile is never changed again; any number of threads may read it, each with
// TRegValues of its own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_time.h"
#include "platform/registry/reg_values.h"
#include "platform/unique_fd.h"

namespace corvid {

using TKeyId = std::uint32_t;
inline constexpr TKeyId kNoKey = 0xFFFFFFFFu;

// The deepest key path Windows accepts; deeper key lines are skipped.
inline constexpr std::size_t kMaxKeyDepth = 512;

// Files larger than this are refused (a real system.reg is some megabytes).
inline constexpr std::uint64_t kMaxRegFileSize = 1ull << 30;

struct TRegFileKey {
    std::uint32_t NameOffset = 0;
    std::uint32_t NameSize = 0;
    TKeyId Parent = kNoKey;
    TKeyId FirstChild = kNoKey;
    TKeyId NextSibling = kNoKey;
    std::uint32_t Flags = 0;
    std::uint64_t LastWrite = 0;  // FILETIME: 100 ns ticks since 1601-01-01 UTC
    // The key's value lines: from its first value line to the end of its part of the file (0 bytes:
    // none). A key line given twice has more parts (TRegFile::kMoreParts).
    std::uint32_t ValuesOffset = 0;
    std::uint32_t ValuesSize = 0;
};

class TRegFile {
  public:
    static constexpr std::uint32_t kLinkFlag = 1;
    static constexpr std::uint32_t kMoreParts = 2;

    // The root always exists (id 0), also in an empty file.
    TRegFile();
    ~TRegFile();
    TRegFile(TRegFile&& other) noexcept;
    TRegFile& operator=(TRegFile&& other) noexcept;
    TRegFile(const TRegFile&) = delete;
    TRegFile& operator=(const TRegFile&) = delete;

    TKeyId Root() const { return 0; }
    std::size_t KeyCount() const { return m_keys.size(); }

    // The key's own name (UTF-8); the root's is empty.
    std::string_view Name(TKeyId key) const {
        const TRegFileKey& k = m_keys[key];
        return {m_names.data() + k.NameOffset, k.NameSize};
    }
    std::uint64_t LastWrite(TKeyId key) const { return m_keys[key].LastWrite; }
    bool IsLink(TKeyId key) const { return (m_keys[key].Flags & kLinkFlag) != 0; }
    TKeyId Parent(TKeyId key) const { return m_keys[key].Parent; }
    TKeyId FirstChild(TKeyId key) const { return m_keys[key].FirstChild; }
    TKeyId NextSibling(TKeyId key) const { return m_keys[key].NextSibling; }
    std::size_t ChildCount(TKeyId key) const;

    // Whether the key has value lines at all (without reading them).
    bool HasValueLines(TKeyId key) const {
        return m_keys[key].ValuesSize != 0 || (m_keys[key].Flags & kMoreParts);
    }
    // Reads the key's values into `values` (replacing what it held), in stored order; without
    // `withData` their names and types only (TRegValues::ParseLines).
    void ReadValues(TKeyId key, TRegValues& values, bool withData = true) const;

    // The subkey of that name, ignoring case; kNoKey when there is none.
    TKeyId FindChild(TKeyId parent, std::string_view name) const;
    // A link key's target path ("\REGISTRY\Machine\..."), from its "SymbolicLinkValue"; empty when
    // the key is no link or has no such value.
    std::string LinkTarget(TKeyId key) const;

    // The path of the ";; All keys relative to" line, unescaped ("REGISTRY\User\S-1-5-21-..."), or empty.
    const std::string& RelativeTo() const { return m_relativeTo; }
    // False when the file did not begin with "WINE REGISTRY Version 2" (nothing was read then).
    bool HasHeader() const { return m_hasHeader; }
    // Lines outside the value lines that were not understood and skipped (with the values of a
    // skipped key line). Value lines are judged when read (TRegValues::SkippedLines).
    std::size_t SkippedLines() const { return m_skippedLines; }
    // The memory the key tree holds (room reserved but never written is not counted: it takes no
    // memory).
    std::size_t MemoryBytes() const {
        return m_keys.size() * sizeof(TRegFileKey) + m_names.size() + m_moreParts.size() * sizeof(TPart);
    }

  private:
    friend class TRegFileScanner;
    friend bool ReadRegFile(const std::string& path, TRegFile& file, std::string& error);
    friend TRegFile ParseRegText(std::string&& bytes);
    struct TPart {
        TKeyId Key;
        std::uint32_t Offset;
        std::uint32_t Size;
    };
    // The bytes [offset, offset + size) of the file: from memory, or from the window `values` keeps.
    std::string_view FileBytes(std::uint32_t offset, std::uint32_t size, TRegValues& values) const;

    std::vector<TRegFileKey> m_keys;
    std::string m_names;             // key names, UTF-8, back to back
    std::vector<TPart> m_moreParts;  // value lines of keys named by more than one key line, by key
    std::string m_relativeTo;
    bool m_hasHeader = false;
    std::size_t m_skippedLines = 0;

    // Where the values are read from: the bytes parsed (ParseRegFile), or the file kept open.
    std::string m_text;
    TUniqueFd m_fd;
    std::uint64_t m_size = 0;
    std::uint64_t m_serial = 0;  // tells the files apart in a TRegValues window
};

// Parses the bytes of a registry file (kept with it). Never fails: what cannot be read is skipped
// and counted.
TRegFile ParseRegFile(std::string_view bytes);
// The same, taking the bytes over instead of copying them (a text made in memory).
TRegFile ParseRegText(std::string&& bytes);

// Reads a file's keys and keeps it open for its values. False with `error` (in the program's words)
// when it cannot be read, is no regular file or is larger than kMaxRegFileSize.
bool ReadRegFile(const std::string& path, TRegFile& file, std::string& error);

// Ignoring case as the registry does: every letter folded.
bool RegNamesEqual(std::string_view a, std::string_view b);

// Converts a FILETIME to seconds and nanoseconds since 1970 (negative before 1970), and back.
TFileTime RegTimeToFileTime(std::uint64_t filetime);
std::uint64_t UnixSecondsToRegTime(std::int64_t seconds);

}  // namespace corvid
