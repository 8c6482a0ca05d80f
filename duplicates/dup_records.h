#pragma once
// The files a duplicate search collected, as compact records: a file costs its name's bytes and 32
// bytes (size, time, where its name lies, its folder), and its folder's path is held once. A million
// files fit in tens of MB, where a list row per file cost hundreds. A record is known by its index,
// the collection order.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_time.h"

namespace corvid {

class TDupRecords {
  public:
    // Files in collection order. The walk reports a folder's files together, so a folder is kept
    // once for the run of files that follows it.
    // `listedAsFile`: the walk typed it as a regular file, not a link (see ListedAsPlainFile).
    void Add(const std::string& folder, std::string_view name, std::int64_t size, TDateTime modified,
             bool listedAsFile = false);
    std::size_t Count() const { return m_count; }
    std::uint64_t Size(std::size_t i) const;
    TDateTime Modified(std::size_t i) const { return At(i).Modified; }
    std::string Path(std::size_t i) const;
    std::string_view Name(std::size_t i) const { return NameOf(At(i)); }
    // The record's folder as an index into the folders (the same for the files of one folder), and
    // the folder's path (ending in "/").
    std::uint32_t FolderOf(std::size_t i) const { return At(i).Folder; }
    const std::string& FolderPath(std::uint32_t folder) const { return m_folders[folder]; }
    bool ListedAsFile(std::size_t i) const { return At(i).ListedAsFile; }
    // An order of the records' paths, 0 for the same bytes (not the order of the path texts).
    int ComparePath(std::size_t a, std::size_t b) const;

  private:
    struct TRecord {
        std::int64_t Size;
        TDateTime Modified;
        std::uint64_t NameAt;  // block * kNameBlock + offset in m_names; the name ends with a NUL
        std::uint32_t Folder;
        bool ListedAsFile;  // in what would be padding
    };
    // Names and records live in blocks that never move: growing copies nothing, where a doubling
    // vector would hold the old and the new storage at once.
    static constexpr std::size_t kNameBlock = 1 << 20;
    static constexpr std::size_t kRecordBlock = 1 << 15;

    const TRecord& At(std::size_t i) const { return m_records[i / kRecordBlock][i % kRecordBlock]; }
    const char* NameOf(const TRecord& r) const {
        return m_names[r.NameAt / kNameBlock].get() + r.NameAt % kNameBlock;
    }

    std::vector<std::string> m_folders;
    std::vector<std::unique_ptr<char[]>> m_names;
    std::size_t m_nameUsed = kNameBlock;  // bytes used in the last block
    std::vector<std::unique_ptr<TRecord[]>> m_records;
    std::size_t m_count = 0;
};

}  // namespace corvid
