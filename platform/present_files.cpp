/*
 * Collects file names grouped by folder, then checks with several threads which of them still
 * exist. Add stores names back to back in one string, with records that point into it and into the
 * folder list. Check cuts the records into runs of one folder, opens each folder once and looks
 * its names up relative to it.
 */
#include "platform/present_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/path_open.h"
#include "platform/unique_fd.h"

namespace corvid {

void TPresentFiles::Add(std::string_view folder, std::string_view name) {
    // Only the last folder is compared, so files should be added folder by folder; a folder that
    // comes back later gets a second entry and is opened again.
    if (m_folders.empty() || m_folders.back() != folder) m_folders.emplace_back(folder);
    m_names.push_back({static_cast<std::uint32_t>(m_folders.size() - 1),
                       static_cast<std::uint32_t>(m_bytes.size()), static_cast<std::uint32_t>(name.size())});
    m_bytes.append(name);
}

std::string_view TPresentFiles::Folder(std::size_t file) const {
    return m_folders[m_names[file].Folder];
}

std::string_view TPresentFiles::Name(std::size_t file) const {
    return std::string_view(m_bytes).substr(m_names[file].At, m_names[file].Length);
}

std::vector<char> TPresentFiles::Check(unsigned threads) const {
    // One char per file, not vector<bool>, whose packed bits threads could not write side by side
    // without a race.
    std::vector<char> present(m_names.size(), 0);
    if (m_names.empty()) return present;
    // Runs of files of one folder, handed out a few folders at a time.
    std::vector<std::size_t> folderStarts;
    for (std::size_t k = 0; k < m_names.size(); ++k)
        if (k == 0 || m_names[k].Folder != m_names[k - 1].Folder) folderStarts.push_back(k);
    // An end mark, so that run f is always [folderStarts[f], folderStarts[f + 1]).
    folderStarts.push_back(m_names.size());
    const std::size_t folders = folderStarts.size() - 1;
    constexpr std::size_t kFoldersPerTake = 16;
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        std::string name;
        for (std::size_t first; (first = next.fetch_add(kFoldersPerTake)) < folders;) {
            const std::size_t last = std::min(folders, first + kFoldersPerTake);
            for (std::size_t f = first; f < last; ++f) {
                const std::size_t begin = folderStarts[f];
                const std::size_t end = folderStarts[f + 1];
                // Any length: OpenPath goes down in steps where the kernel refuses a long path.
                const TUniqueFd folder(
                    OpenPath(AT_FDCWD, m_folders[m_names[begin].Folder], O_PATH | O_DIRECTORY | O_CLOEXEC));
                // The files of a folder that cannot be opened keep their 0 and count as absent.
                if (!folder.IsOpen()) continue;
                for (std::size_t k = begin; k < end; ++k) {
                    name.assign(Name(k));
                    struct stat st {};
                    // A link counts as present even when its target is gone.
                    present[k] = ::fstatat(folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 1 : 0;
                }
            }
        }
    };
    // The caller works too, hence threads - 1. With 40 folders and 8 threads, min(7, 40 / 16)
    // gives 2 helpers; below 16 folders there are none.
    const auto helpers = static_cast<unsigned>(
        std::min<std::size_t>(threads > 0 ? threads - 1 : 0, folders / kFoldersPerTake));
    {
        // Leaving this block joins the helpers, so present is complete before it is returned.
        std::vector<std::jthread> pool;
        for (unsigned t = 0; t < helpers; ++t) pool.emplace_back(work);
        work();
    }
    return present;
}

}  // namespace corvid
