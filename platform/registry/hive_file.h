#pragma once
// One Windows registry hive file (SOFTWARE, SYSTEM, NTUSER.DAT, UsrClass.dat...) read with hivex,
// only ever read: it is opened without write access and never changed. Its keys are handed on as the
// key and value lines of a Wine registry file (reg_file.h), so one key tree, one walk and one export
// serve Wine prefixes and Windows installations alike.
//
// Untrusted input: a hive file may be truncated, zero-filled or made to harm. hivex checks the
// blocks it reads; on top of that a key or value reached twice (a subkey list pointing back up, or two
// lists sharing a key or value) is taken once, keys deeper than kMaxKeyDepth are left out, a key or
// value hivex cannot read is skipped and counted, and the text made is held to a bound of the file's
// size (kMaxHiveTextPerByte), since shared cells can make a small file describe gigabytes. A FIFO or device
// in a hive's place is never opened for reading.
//
// Threading: a THiveFile belongs to one thread at a time.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

struct hive_h;  // hivex's handle

namespace corvid {

// The text made of a hive may be this many times the file's size, plus kHiveTextSlack: an ordinary hive
// makes about three times its size (hex data, full key paths).
inline constexpr std::uint64_t kMaxHiveTextPerByte = 32;
inline constexpr std::uint64_t kHiveTextSlack = 64ull << 20;

class THiveFile {
  public:
    THiveFile() = default;
    ~THiveFile();
    THiveFile(const THiveFile&) = delete;
    THiveFile& operator=(const THiveFile&) = delete;

    // False with `error` in the program's words when the file is missing, cannot be read, is no
    // regular file or is not a registry hive.
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const { return m_hive != nullptr; }
    const std::string& Path() const { return m_path; }

    // The key at a path below the hive's root ("Select", "Microsoft\Windows NT\CurrentVersion"),
    // ignoring case; 0 when there is none. An empty path is the root.
    std::size_t Find(std::string_view path) const;
    // A REG_DWORD value of a key; nothing when it is missing or of another type.
    std::optional<std::uint32_t> DwordValue(std::size_t key, const char* name) const;
    // A REG_SZ or REG_EXPAND_SZ value of a key in UTF-8 (not expanded); nothing when missing.
    std::optional<std::string> StringValue(std::size_t key, const char* name) const;
    // A key's last-write time (FILETIME); 0 when unknown.
    std::uint64_t Timestamp(std::size_t key) const;
    // The names of a key's direct subkeys.
    std::vector<std::string> SubkeyNames(std::size_t key) const;

    struct TTextOptions {
        // The path the hive's root stands for in the text ("SOFTWARE", "SYSTEM"); empty: the root is the
        // file's root and only its subkeys get key lines.
        std::string Mount;
        // The key below the root whose subtree is written instead of the whole hive ("Classes").
        std::string From;
        // Keys (paths below the written subtree, every letter folded) whose values are left out: in a
        // merged view another hive gives them.
        const std::unordered_set<std::string>* ValuesGivenElsewhere = nullptr;
        // When set, receives the folded paths of the keys written (for ValuesGivenElsewhere).
        std::unordered_set<std::string>* KeysWritten = nullptr;
    };
    struct TTextResult {
        std::size_t Keys = 0;
        std::size_t Skipped = 0;  // keys and values that could not be read, or named so no path holds them
        bool TooLarge = false;    // the text would pass its bound (see above): it was cut there
    };
    // Appends the hive's keys and values as Wine registry file lines to `text`.
    TTextResult AppendRegText(const TTextOptions& options, std::string& text) const;

    // Lets the file go (its mapping too); Open may be called again.
    void Close();

  private:
    struct TTextWalk;

    ::hive_h* m_hive = nullptr;
    std::string m_path;
    std::uint64_t m_size = 0;
};

// The header line a text of key lines needs before ParseRegFile reads it.
inline constexpr std::string_view kRegTextHeader = "WINE REGISTRY Version 2\n";

}  // namespace corvid
