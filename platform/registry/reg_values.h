#pragma once
// The values of one key, read from its value lines only when a run asks for them: a search of key
// names never reads a value. One list is reused for every key a walk reads: it keeps its room, and
// the window of the file it read last (the next key's values mostly follow in the same window).
//
// The value lines, as the Wine server writes them:
//   @="default"                                   <- REG_SZ (also str:"..."), str(2): REG_EXPAND_SZ,
//   "Name"=dword:00000001                            str(7): REG_MULTI_SZ, dword:, hex:, hex(N):
//   "Data"=hex(2):41,00,42,00,00,00,\             <- a trailing backslash continues the hex data
//     43,00
// A name given twice (in any letter case) is one value: it keeps its first place and name, and takes
// the later data, as the server does when it loads the file. A line that cannot be read is skipped
// and counted.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvid {

// Value types, as Windows numbers them.
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegDwordBigEndian = 5;
inline constexpr std::uint32_t kRegLink = 6;
inline constexpr std::uint32_t kRegMultiSz = 7;
inline constexpr std::uint32_t kRegQword = 11;

struct TRegValue {
    std::string_view Name;  // UTF-8; the default value's is empty
    std::uint32_t Type = kRegNone;
    // REG_SZ and REG_EXPAND_SZ: the text in UTF-8, as stored (not expanded), cut at its first NUL.
    // Every other type: the bytes as Windows would return them (REG_MULTI_SZ and REG_LINK in
    // UTF-16LE).
    std::string_view Data;
};

class TRegValues {
  public:
    std::size_t Size() const { return m_values.size(); }
    bool Empty() const { return m_values.empty(); }
    const TRegValue& operator[](std::size_t i) const { return m_values[i]; }
    std::vector<TRegValue>::const_iterator begin() const { return m_values.begin(); }
    std::vector<TRegValue>::const_iterator end() const { return m_values.end(); }
    // Value lines of the last key read that could not be read and were skipped.
    std::size_t SkippedLines() const { return m_skippedLines; }

    // Empties the list (its room and the file window stay).
    void Clear();
    // Adds the values of the lines of `section` (lines of other kinds are passed over). Without
    // `withData` the values have their names and types and no data (a search of value names reads no
    // more; data that could not be read is not noticed then).
    void ParseLines(std::string_view section, bool withData = true);
    // After the last ParseLines: merges repeated names and makes the list readable.
    void Finish();

  private:
    friend class TRegFile;
    struct TStored {
        std::uint32_t NameOffset, NameSize, Type, DataOffset, DataSize;
    };
    void Add(std::string_view name, std::uint32_t type, std::string_view data);

    std::vector<TStored> m_stored;
    std::vector<TRegValue> m_values;
    std::string m_names, m_data;
    std::size_t m_skippedLines = 0;
    std::string m_scratchName, m_scratchText, m_scratchBytes;

    // The bytes of the file last read for a key (TRegFile), and where they start in it.
    std::string m_window;
    std::uint64_t m_windowFile = 0;
    std::uint64_t m_windowStart = 0;
};

}  // namespace corvid
