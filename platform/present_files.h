#pragma once
// Which of many files, given folder by folder, are still on the disk: an answer from a kept list (the
// index) may be behind the disk. Each folder is opened once and its names looked at relative to it, on
// several threads, so a search with a hundred thousand answers does not walk every path from the root.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvid {

class TPresentFiles {
  public:
    // Adds a file; files of one folder come one after another (`folder` ends in "/").
    void Add(std::string_view folder, std::string_view name);
    std::size_t Count() const { return m_names.size(); }
    std::string_view Folder(std::size_t file) const;
    std::string_view Name(std::size_t file) const;

    // For each file added, in order: whether an entry of its name is there (a link counts as itself,
    // never followed). A folder that cannot be opened has none.
    std::vector<char> Check(unsigned threads) const;

  private:
    struct TName {
        std::uint32_t Folder;
        std::uint32_t At;
        std::uint32_t Length;
    };
    std::vector<std::string> m_folders;
    std::string m_bytes;  // the names, one after another
    std::vector<TName> m_names;
};

}  // namespace corvid
