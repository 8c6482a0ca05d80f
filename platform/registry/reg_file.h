#pragma once
// One registry file of a Wine prefix (system.reg, user.reg, userdef.reg) parsed into an immutable
// key tree: for each key its subkeys in stored order, its last-write time and its values.
//
// The text format, as the Wine server writes it:
//   WINE REGISTRY Version 2
//   ;; All keys relative to REGISTRY\\User\\S-1-5-21-0-0-0-1000
//   [Software\\Wine\\Drivers] 1700000000         <- escaped path, seconds since 1970
//   #time=1da1f2e3c4b5a69                         <- FILETIME in hex (overrides the seconds)
//   #link                                         <- the key is a symbolic link
//   @="default"                                   <- REG_SZ (also str:"..."), str(2): REG_EXPAND_SZ,
//   "Name"=dword:00000001                            str(7): REG_MULTI_SZ, dword:, hex:, hex(N):
//   "Data"=hex(2):41,00,42,00,00,00,\             <- a trailing backslash continues the hex data
//     43,00
// Strings and names use the escapes \\ \" \a \b \e \f \n \r \t \v, \xN to \xNNNN (UTF-16 units),
// octal \N to \NNN; raw UTF-8 is accepted. Key names compare ignoring case, so a later key line
// naming the same path in another case adds to the same key.
//
// Untrusted input: a malformed line is skipped and counted, never fatal; memory stays within a
// small multiple of the file's size (paths deeper than 512 keys are refused, as Windows refuses them).
//
// Threading: a parsed TRegFile is never changed again; any number of threads may read it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_time.h"

namespace corvid {

// Value types, as Windows numbers them.
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegLink = 6;
inline constexpr std::uint32_t kRegMultiSz = 7;
inline constexpr std::uint32_t kRegQword = 11;

using TKeyId = std::uint32_t;
inline constexpr TKeyId kNoKey = 0xFFFFFFFFu;

// The deepest key path Windows accepts; deeper key lines are skipped.
inline constexpr std::size_t kMaxKeyDepth = 512;

// Files larger than this are refused (a real system.reg is some tens of megabytes).
inline constexpr std::uint64_t kMaxRegFileSize = 1ull << 30;

struct TRegFileKey {
    std::uint32_t NameOffset = 0;
    std::uint32_t NameSize = 0;
    TKeyId Parent = kNoKey;
    TKeyId FirstChild = kNoKey;
    TKeyId NextSibling = kNoKey;
    std::uint32_t FirstValue = 0;
    std::uint32_t ValueCount = 0;
    std::uint32_t Flags = 0;
    std::uint64_t LastWrite = 0;  // FILETIME: 100 ns ticks since 1601-01-01 UTC
};

struct TRegFileValue {
    std::uint32_t NameOffset = 0;
    std::uint32_t NameSize = 0;
    std::uint32_t Type = kRegNone;
    std::uint32_t DataOffset = 0;
    std::uint32_t DataSize = 0;
};

class TRegFile {
  public:
    static constexpr std::uint32_t kLinkFlag = 1;

    // The root always exists (id 0), also in an empty file.
    TRegFile();

    TKeyId Root() const { return 0; }
    std::size_t KeyCount() const { return m_keys.size(); }
    std::size_t ValueCount() const { return m_values.size(); }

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

    // The key's values in stored order (a name given twice keeps its first place and its last data).
    std::span<const TRegFileValue> Values(TKeyId key) const {
        const TRegFileKey& k = m_keys[key];
        return {m_values.data() + k.FirstValue, k.ValueCount};
    }
    std::string_view ValueName(const TRegFileValue& v) const {
        return {m_names.data() + v.NameOffset, v.NameSize};
    }
    // REG_SZ and REG_EXPAND_SZ: the text in UTF-8, as stored (not expanded), cut at its first NUL.
    // Every other type: the bytes as Windows would return them (REG_MULTI_SZ and REG_LINK in UTF-16LE).
    std::string_view ValueData(const TRegFileValue& v) const {
        return {m_data.data() + v.DataOffset, v.DataSize};
    }

    // The subkey of that name, ignoring case; kNoKey when there is none.
    TKeyId FindChild(TKeyId parent, std::string_view name) const;
    // A link key's target path ("\REGISTRY\Machine\..."), from its "SymbolicLinkValue"; empty when
    // the key is no link or has no such value.
    std::string LinkTarget(TKeyId key) const;

    // The path of the ";; All keys relative to" line, unescaped ("REGISTRY\User\S-1-5-21-..."), or empty.
    const std::string& RelativeTo() const { return m_relativeTo; }
    // False when the file did not begin with "WINE REGISTRY Version 2" (nothing was read then).
    bool HasHeader() const { return m_hasHeader; }
    // Lines that were not understood and skipped (with the values of a skipped key line).
    std::size_t SkippedLines() const { return m_skippedLines; }
    // The memory the parsed file holds (room reserved but never written is not counted: it takes
    // no memory).
    std::size_t MemoryBytes() const {
        return m_keys.size() * sizeof(TRegFileKey) + m_values.size() * sizeof(TRegFileValue) +
               m_names.size() + m_data.size();
    }

  private:
    friend class TRegFileParser;
    std::vector<TRegFileKey> m_keys;
    std::vector<TRegFileValue> m_values;
    std::string m_names;  // key and value names, UTF-8, back to back
    std::string m_data;   // value data
    std::string m_relativeTo;
    bool m_hasHeader = false;
    std::size_t m_skippedLines = 0;
};

// Parses the bytes of a registry file. Never fails: what cannot be read is skipped and counted.
TRegFile ParseRegFile(std::string_view bytes);

// Reads and parses a file. False with `error` (in the program's words) when it cannot be read or
// is larger than kMaxRegFileSize.
bool ReadRegFile(const std::string& path, TRegFile& file, std::string& error);

// Ignoring case as the registry does: every letter folded (ASCII quickly, the rest by Unicode's
// simple lower case).
bool RegNamesEqual(std::string_view a, std::string_view b);

// Converts a FILETIME to seconds and nanoseconds since 1970 (negative before 1970), and back.
TFileTime RegTimeToFileTime(std::uint64_t filetime);
std::uint64_t UnixSecondsToRegTime(std::int64_t seconds);

}  // namespace corvid
