/*
 * Brings an existing index up to date by listing again only the folders that need it. A catch-up
 * finds them by comparing modification times on several threads, then changes the index on the
 * calling thread once those have joined; a refresh is told which folders to list. Both hand their
 * list to ListFolders and return the folders it added.
 */
#include "index/index_updater.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace corvid {
namespace {

std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::vector<std::uint32_t> TIndexUpdater::CatchUp(const TIndexWalkOptions& options) {
    // A copy, because the removals below change the index while this order is still being read.
    const std::vector<std::uint32_t> order = m_index.WalkOrder();
    unsigned threads = options.Threads != 0 ? options.Threads : std::thread::hardware_concurrency();
    threads = std::max(threads, 1u);
    // One stat per folder, spread over the cores; the index is only read meanwhile.
    std::vector<char> changed(order.size(), 0);
    std::atomic<std::size_t> next{0};
    // Each thread claims 256 folders at a time and writes only their places in `changed`; char
    // elements, unlike the bits of a vector<bool>, may be written side by side.
    const auto work = [&] {
        constexpr std::size_t kStep = 256;
        for (std::size_t begin; (begin = next.fetch_add(kStep)) < order.size();) {
            for (std::size_t k = begin; k < std::min(order.size(), begin + kStep); ++k) {
                const std::uint32_t folder = order[k];
                const TIndexFolder& record = m_index.Folders()[folder];
                struct stat st {};
                if (::stat(m_index.FolderPath(folder).c_str(), &st) != 0) {
                    // A root that went loses what it held; any other folder goes with its parent's listing.
                    changed[k] = record.Parent == kNoFolder && !(record.Flags & kFolderUnlisted) ? 2 : 0;
                    continue;
                }
                const std::int64_t modified =
                    st.st_mtim.tv_sec * std::int64_t{1000000000} + st.st_mtim.tv_nsec;
                // Any difference counts, so a time moved backwards also gets the folder listed.
                if (modified != record.ListedModified) changed[k] = 1;
            }
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& thread : pool) thread.join();

    std::vector<std::uint32_t> list;
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (changed[k] == 2) m_index.RemoveFolder(order[k]);
        if (changed[k] == 1) list.push_back(order[k]);
    }
    std::vector<std::uint32_t> added = ListFolders(m_index, list, m_reader, options);
    // A cancelled catch-up keeps the old update time, as some folders may not have been listed.
    if (!options.Cancel || !options.Cancel->load()) m_index.SetUpdated(Now());
    return added;
}

std::vector<std::uint32_t> TIndexUpdater::Refresh(const std::vector<std::string>& folders,
                                                  const TIndexWalkOptions& options) {
    std::vector<std::uint32_t> list;
    for (std::string path : folders) {
        std::uint32_t folder = m_index.FindFolder(path);
        // A folder the index does not have yet: the nearest one above it that it has.
        while (folder == kNoFolder && m_index.CoveringRoot(path) != kNoFolder) {
            path.pop_back();
            path.resize(path.rfind('/') + 1);
            folder = m_index.FindFolder(path);
        }
        // Several new folders can lead to the same parent, which is listed once.
        if (folder != kNoFolder && std::find(list.begin(), list.end(), folder) == list.end())
            list.push_back(folder);
    }
    return ListFolders(m_index, list, m_reader, options);
}

bool TIndexUpdater::CompactIfWasteful() {
    // With 1000 live entries, compacting starts at 5097 garbage ones; the constant spares small
    // indexes frequent copying.
    if (m_index.GarbageEntries() <= m_index.EntryCount() + 4096) return false;
    m_index = m_index.Compacted();
    return true;
}

}  // namespace corvid
