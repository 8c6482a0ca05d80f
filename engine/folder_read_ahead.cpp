#include "engine/folder_read_ahead.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>

namespace corvid {

// What the helpers and the folders share: the queue of folders to list and the count of descriptors
// held by listed folders.
struct TAheadFolder::TShared {
    std::mutex Mutex;
    // Signalled when folders are queued, when a descriptor is given back below the limit, and at the end.
    std::condition_variable Work;
    // The folder at the front is listed next: subfolders are queued in front of what was there, so the
    // queue runs in the walk's order, the nearest first.
    std::deque<std::shared_ptr<TAheadFolder>> Queue;
    bool Stopping = false;
    // Helpers stop listing at OpenLimit descriptors, and go on once the walk has let go of a quarter of
    // them: one wake for many folders, not one per folder.
    std::size_t OpenLimit = 0;
    std::size_t OpenResume = 0;
    std::atomic<std::size_t> Open{0};
    std::atomic<bool> Cold{false};
    // One bit per recent listing, set when it was slow.
    std::atomic<std::uint32_t> SlowListings{0};
    std::atomic<std::size_t> ListedByHelpers{0};
    std::atomic<unsigned> Helpers{0};
};

TAheadFolder::TAheadFolder(std::shared_ptr<TShared> shared, const std::shared_ptr<TAheadFolder>& parent,
                           std::string path, std::size_t index)
    : m_shared(std::move(shared)),
      m_parent(parent),
      m_hasParent(parent != nullptr),
      m_path(std::move(path)),
      m_index(index) {
    if (parent) {
        m_level = static_cast<std::uint16_t>(parent->m_level + 1);
        m_subfolders = parent->m_subfolders;
        m_maxLevel = parent->m_maxLevel;
    }
}

TAheadFolder::~TAheadFolder() {
    m_listing.Close();
    if (m_counted && m_shared->Open.fetch_sub(1, std::memory_order_relaxed) == m_shared->OpenResume + 1) {
        // Helpers may be waiting for descriptors: taking the lock orders this after their check.
        { std::lock_guard lock(m_shared->Mutex); }
        m_shared->Work.notify_all();
    }
}

TFolderReadAhead::TFolderReadAhead(const TSettings& settings)
    : m_settings(settings), m_shared(std::make_shared<TAheadFolder::TShared>()) {
    m_shared->OpenLimit = std::max<std::size_t>(settings.OpenFolders, 4);
    m_shared->OpenResume = m_shared->OpenLimit * 3 / 4;
    if (settings.ColdFolder.count() == 0) m_shared->Cold = true;
    StartHelpers(m_shared->Cold ? std::max(settings.WarmHelpers, settings.ColdHelpers)
                                : settings.WarmHelpers);
}

TFolderReadAhead::~TFolderReadAhead() {
    std::deque<std::shared_ptr<TAheadFolder>> left;
    {
        std::lock_guard lock(m_shared->Mutex);
        m_shared->Stopping = true;
        left.swap(m_shared->Queue);
    }
    m_shared->Work.notify_all();
    for (std::thread& thread : m_threads) thread.join();
    // A helper may have queued a last few before it saw the end; the queue holds the shared part.
    std::lock_guard lock(m_shared->Mutex);
    left.insert(left.end(), m_shared->Queue.begin(), m_shared->Queue.end());
    m_shared->Queue.clear();
}

std::size_t TFolderReadAhead::ListedByHelpers() const {
    return m_shared->ListedByHelpers.load(std::memory_order_relaxed);
}

void TFolderReadAhead::StartHelpers(unsigned count) {
    try {
        for (unsigned i = 0; i < count; ++i) m_threads.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
        // No more threads to be had: the helpers there are (or the walk alone) list everything.
    }
    m_shared->Helpers.store(static_cast<unsigned>(m_threads.size()), std::memory_order_relaxed);
}

std::shared_ptr<TAheadFolder> TFolderReadAhead::MakeTarget(std::string path, bool subfolders,
                                                           std::uint16_t maxLevel) {
    auto folder = std::make_shared<TAheadFolder>(m_shared, nullptr, std::move(path), 0);
    folder->m_subfolders = subfolders;
    folder->m_maxLevel = maxLevel;
    return folder;
}

std::shared_ptr<TAheadFolder> TFolderReadAhead::Child(const std::shared_ptr<TAheadFolder>& parent,
                                                      std::size_t index, const std::string& path) {
    TAheadFolder& p = *parent;
    while (p.m_nextChild < p.m_children.size() && p.m_children[p.m_nextChild]->m_index < index) {
        p.m_children[p.m_nextChild]->m_state.store(TAheadFolder::kAbandoned, std::memory_order_relaxed);
        p.m_children[p.m_nextChild++].reset();
    }
    if (p.m_nextChild < p.m_children.size() && p.m_children[p.m_nextChild]->m_index == index)
        return std::move(p.m_children[p.m_nextChild++]);
    return std::make_shared<TAheadFolder>(m_shared, parent, path, index);
}

void TFolderReadAhead::Take(const std::shared_ptr<TAheadFolder>& folder) {
    for (;;) {
        int state = TAheadFolder::kWaiting;
        if (folder->m_state.compare_exchange_strong(state, TAheadFolder::kTaken, std::memory_order_acquire)) {
            List(folder, false);
            ++m_listedByWalk;
            break;
        }
        if (state == TAheadFolder::kDone) break;
        if (state == TAheadFolder::kTaken) {
            // A helper is listing it: rather than wait, list the next folder waiting, which the walk
            // needs soon after. The walk and a helper would otherwise take turns on the same folders.
            if (!HelpOnce()) folder->m_state.wait(state, std::memory_order_acquire);
            continue;
        }
        // Given up by a helper that found no parent, which cannot be while the walk holds it: listed
        // again all the same.
        folder->m_state.store(TAheadFolder::kWaiting, std::memory_order_relaxed);
    }
    // The disk is cold: more helpers, most of them waiting on it at any time.
    if (m_shared->Cold.load(std::memory_order_relaxed) && m_threads.size() < m_settings.ColdHelpers)
        StartHelpers(m_settings.ColdHelpers - static_cast<unsigned>(m_threads.size()));
}

void TFolderReadAhead::Expand(const std::shared_ptr<TAheadFolder>& folder) {
    TAheadFolder& f = *folder;
    if (f.m_expanded || !f.m_listed || m_threads.empty()) return;
    f.m_expanded = true;
    f.m_children = Subfolders(folder);
    Queue(f.m_children);
}

void TFolderReadAhead::Drop(TAheadFolder& folder) {
    for (std::size_t i = folder.m_nextChild; i < folder.m_children.size(); ++i)
        folder.m_children[i]->m_state.store(TAheadFolder::kAbandoned, std::memory_order_relaxed);
    folder.m_children.clear();
    folder.m_nextChild = 0;
}

bool TFolderReadAhead::HelpOnce() {
    std::vector<std::shared_ptr<TAheadFolder>> passed;  // let go of outside the lock
    std::shared_ptr<TAheadFolder> next;
    {
        std::lock_guard lock(m_shared->Mutex);
        next = NextWaiting(passed);
    }
    passed.clear();
    if (!next) return false;
    int state = TAheadFolder::kWaiting;
    if (next->m_state.compare_exchange_strong(state, TAheadFolder::kTaken, std::memory_order_acquire)) {
        List(next, false);
        ++m_listedByWalk;
    }
    return true;
}

std::shared_ptr<TAheadFolder> TFolderReadAhead::NextWaiting(
    std::vector<std::shared_ptr<TAheadFolder>>& passed) {
    auto& queue = m_shared->Queue;
    // Folders the walk listed itself, or gave up, are passed over.
    while (!queue.empty() &&
           queue.front()->m_state.load(std::memory_order_relaxed) != TAheadFolder::kWaiting) {
        passed.push_back(std::move(queue.front()));
        queue.pop_front();
    }
    if (queue.empty() || m_shared->Open.load(std::memory_order_relaxed) >= m_shared->OpenLimit)
        return nullptr;
    std::shared_ptr<TAheadFolder> next = std::move(queue.front());
    queue.pop_front();
    return next;
}

void TFolderReadAhead::Work() {
    TAheadFolder::TShared& shared = *m_shared;
    for (;;) {
        std::vector<std::shared_ptr<TAheadFolder>> passed;  // let go of outside the lock
        std::shared_ptr<TAheadFolder> folder;
        {
            std::unique_lock lock(shared.Mutex);
            for (;;) {
                if (shared.Stopping) return;
                folder = NextWaiting(passed);
                if (folder) break;
                shared.Work.wait(lock);
            }
        }
        passed.clear();
        int state = TAheadFolder::kWaiting;
        if (folder->m_state.compare_exchange_strong(state, TAheadFolder::kTaken, std::memory_order_acquire))
            List(folder, true);
    }
}

void TFolderReadAhead::List(const std::shared_ptr<TAheadFolder>& folder, bool helper) {
    TAheadFolder& f = *folder;
    // A parent already let go of: the walk has passed this folder.
    const std::shared_ptr<TAheadFolder> parent = f.m_parent.lock();
    if (f.m_hasParent && !parent) {
        f.m_state.store(TAheadFolder::kAbandoned, std::memory_order_release);
        f.m_state.notify_all();
        return;
    }
    const auto started = std::chrono::steady_clock::now();
    f.m_listed = parent ? f.m_listing.Read(parent->m_listing, parent->m_listing.NameZ(f.m_index), f.m_path)
                        : f.m_listing.Read(f.m_path);
    if (f.m_listing.IsOpen()) {
        f.m_counted = true;
        m_shared->Open.fetch_add(1, std::memory_order_relaxed);
    }
    NoteListingTime(std::chrono::steady_clock::now() - started);
    if (helper && f.m_listed && m_settings.StatWhenCold && m_shared->Cold.load(std::memory_order_relaxed)) {
        // Never follows a link, never waits on an automount: only what the walk reads anyway.
        const int fd = f.m_listing.Fd();
        for (std::size_t i = 0; i < f.m_listing.Count(); ++i) {
            struct stat st {};
            (void)fstatat(fd, f.m_listing.NameZ(i), &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT);
        }
    }
    // Across a mount the walk decides first (it does not enter kernel file systems).
    std::vector<std::shared_ptr<TAheadFolder>> children;
    if (f.m_listed && parent && f.m_listing.Device() == parent->m_listing.Device() &&
        (helper || !m_threads.empty())) {
        children = Subfolders(folder);
        f.m_children = children;
        f.m_expanded = true;
    }
    if (helper) {
        int state = TAheadFolder::kTaken;
        if (!f.m_state.compare_exchange_strong(state, TAheadFolder::kDone, std::memory_order_release)) {
            f.m_children.clear();  // abandoned while listed
            return;
        }
        f.m_state.notify_all();
        m_shared->ListedByHelpers.fetch_add(1, std::memory_order_relaxed);
    } else {
        f.m_state.store(TAheadFolder::kDone, std::memory_order_release);
    }
    Queue(children);
}

void TFolderReadAhead::NoteListingTime(std::chrono::steady_clock::duration took) {
    // One slow listing may be a thread put aside on a busy machine; several among the last few are the
    // disk.
    constexpr int kSlowOfLast8 = 3;
    const std::uint32_t slow = took >= m_settings.ColdFolder ? 1 : 0;
    std::uint32_t history = m_shared->SlowListings.load(std::memory_order_relaxed);
    while (!m_shared->SlowListings.compare_exchange_weak(history, (history << 1) | slow,
                                                         std::memory_order_relaxed)) {
    }
    if (slow && std::popcount(((history << 1) | slow) & 0xFFu) >= kSlowOfLast8)
        m_shared->Cold.store(true, std::memory_order_relaxed);
}

std::vector<std::shared_ptr<TAheadFolder>> TFolderReadAhead::Subfolders(
    const std::shared_ptr<TAheadFolder>& folder) const {
    std::vector<std::shared_ptr<TAheadFolder>> children;
    const TAheadFolder& f = *folder;
    const unsigned level = f.m_level + 1u;
    if (!f.m_subfolders || (f.m_maxLevel != 0 && level >= f.m_maxLevel) || level > m_settings.DeepestLevel)
        return children;
    const TFolderListing& listing = f.m_listing;
    for (std::size_t i = 0; i < listing.Count(); ++i) {
        // The walk follows links to folders, but they are read where it meets them: a link may lead
        // back up the tree.
        if (listing.Kind(i) != TEntryKind::Folder || listing.IsLink(i) ||
            (listing.Basic(i).Attr & m_settings.ExcludedFolderAttributes))
            continue;
        std::string path;
        const std::string_view name = listing.Name(i);
        path.reserve(f.m_path.size() + name.size() + 1);
        path.append(f.m_path).append(name).push_back('/');
        children.push_back(std::make_shared<TAheadFolder>(m_shared, folder, std::move(path), i));
    }
    return children;
}

void TFolderReadAhead::Queue(const std::vector<std::shared_ptr<TAheadFolder>>& folders) {
    if (folders.empty()) return;
    {
        std::lock_guard lock(m_shared->Mutex);
        if (m_shared->Stopping) return;
        for (auto it = folders.rbegin(); it != folders.rend(); ++it) m_shared->Queue.push_front(*it);
    }
    const std::size_t wake =
        std::min<std::size_t>(folders.size(), m_shared->Helpers.load(std::memory_order_relaxed));
    for (std::size_t i = 0; i < wake; ++i) m_shared->Work.notify_one();
}

}  // namespace corvid
