/*
 * Appends collected files to block storage and reads them back by index. Add copies the name into
 * the current name block, then writes a record pointing at that name and at the last folder; the
 * other methods follow those references. Records are only appended, so an index keeps its meaning
 * as the list grows.
 */
#include "duplicates/dup_records.h"

#include <algorithm>
#include <cstring>

namespace corvid {

void TDupRecords::Add(const std::string& folder, std::string_view name, std::int64_t size, TDateTime modified,
                      bool listedAsFile) {
    if (m_folders.empty() || m_folders.back() != folder) m_folders.push_back(folder);
    // m_nameUsed starts at kNameBlock, so the first call lands here and makes the first block. A
    // name never spans two blocks; the tail of the old one stays unused.
    if (m_nameUsed + name.size() + 1 > kNameBlock) {
        // A name is at most 255 bytes (NAME_MAX), far below a block.
        m_names.push_back(std::make_unique_for_overwrite<char[]>(std::max(kNameBlock, name.size() + 1)));
        m_nameUsed = 0;
    }
    char* at = m_names.back().get() + m_nameUsed;
    std::memcpy(at, name.data(), name.size());
    at[name.size()] = '\0';
    if (m_count % kRecordBlock == 0)
        m_records.push_back(std::make_unique_for_overwrite<TRecord[]>(kRecordBlock));
    // A name at offset 10 of the third block gets NameAt 2 * 1048576 + 10 = 2097162, which NameOf
    // splits again by division and remainder.
    m_records.back()[m_count % kRecordBlock] = {
        size, modified, (m_names.size() - 1) * kNameBlock + m_nameUsed,
        static_cast<std::uint32_t>(m_folders.size() - 1), listedAsFile};
    m_nameUsed += name.size() + 1;
    ++m_count;
}

// A negative size reads as 0.
std::uint64_t TDupRecords::Size(std::size_t i) const {
    const std::int64_t size = At(i).Size;
    return size > 0 ? static_cast<std::uint64_t>(size) : 0;
}

std::string TDupRecords::Path(std::size_t i) const {
    const TRecord& r = At(i);
    return m_folders[r.Folder] + NameOf(r);
}

// Equal folder indexes skip the folder comparison. Different ones can still hold the same path,
// since Add compares only with the last folder, so the texts decide.
int TDupRecords::ComparePath(std::size_t a, std::size_t b) const {
    const TRecord& ra = At(a);
    const TRecord& rb = At(b);
    // A folder ends in "/" and a name holds none: two paths are equal when both parts are.
    if (ra.Folder != rb.Folder)
        if (const int c = m_folders[ra.Folder].compare(m_folders[rb.Folder]); c != 0) return c;
    return std::strcmp(NameOf(ra), NameOf(rb));
}

}  // namespace corvid
