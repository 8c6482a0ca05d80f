/*
 * Keeps a name index in step with the file system while readers may share it. Start picks one
 * source of changes, fanotify on the roots' file systems or else inotify on a limited set of
 * folders, and then brings the whole index up to date. After that the caller runs Step again and
 * again: it waits on the watcher's descriptor, refreshes the folders reported, and falls back to a
 * full catch-up when the rescan time has come or events were lost. Changes to the index are made
 * under the optional lock, and watches are added after it is released.
 */
#include "index/index_keeper.h"

#include <poll.h>

#include <algorithm>
#include <thread>

namespace corvid {
namespace {

// The levels below a root whose folders are watched first: a user's work happens near the top.
constexpr int kTopLevels = 2;

}  // namespace

// Fills the budget in two passes: folders near the top in walk order, then the others by latest
// listed modification time. Unlisted folders are never chosen, though their depth still counts for
// those below them.
std::vector<std::string> ChooseWatchedFolders(const TNameIndex& index, std::size_t budget) {
    std::vector<std::string> chosen;
    if (budget == 0) return chosen;
    std::vector<int> depth(index.Folders().size(), 0);
    std::vector<std::uint32_t> rest;
    for (const std::uint32_t folder : index.WalkOrder()) {
        const TIndexFolder& record = index.Folders()[folder];
        // Needs the walk order to give a parent before its children, since the parent's depth is
        // read here; roots stay at 0.
        if (record.Parent != kNoFolder) depth[folder] = depth[record.Parent] + 1;
        if (record.Flags & kFolderUnlisted) continue;
        // A top folder that comes after the budget is used up goes to the rest.
        if (depth[folder] <= kTopLevels && chosen.size() < budget)
            chosen.push_back(index.FolderPath(folder));
        else
            rest.push_back(folder);
    }
    // The first pass stops at the budget, so the subtraction cannot wrap: with a budget of 10, 4
    // chosen and 20 left over, 6 more are wanted.
    const std::size_t wanted = std::min(rest.size(), budget - chosen.size());
    std::partial_sort(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(wanted), rest.end(),
                      [&](std::uint32_t a, std::uint32_t b) {
                          return index.Folders()[a].ListedModified > index.Folders()[b].ListedModified;
                      });
    for (std::size_t k = 0; k < wanted; ++k) chosen.push_back(index.FolderPath(rest[k]));
    return chosen;
}

TIndexKeeper::TIndexKeeper(TNameIndex& index, TKeeperOptions options)
    : m_index(index), m_options(options), m_updater(index) {
    if (m_options.WatchBudget == 0) m_options.WatchBudget = TInotifyWatcher::DefaultBudget();
}

// Fanotify is all or nothing: one root that cannot be marked drops it for inotify. False means
// that neither opened; the index is caught up even then, and Step still rescans it when due.
bool TIndexKeeper::Start(std::string& error) {
    if (m_options.UseFanotify) {
        auto fanotify = std::make_unique<TFanotifyWatcher>();
        std::string why;
        bool ok = fanotify->Open(why);
        std::size_t marked = 0;
        for (std::size_t r = 0; ok && r < m_index.Roots().size(); ++r) {
            ok = fanotify->MarkFileSystemOf(m_index.Roots()[r], why);
            ++marked;
        }
        if (ok) {
            m_fanotify = std::move(fanotify);
            m_markedRoots = marked;
        }
    }
    bool watching = m_fanotify != nullptr;
    if (!m_fanotify) {
        m_inotify = std::make_unique<TInotifyWatcher>(m_options.WatchBudget);
        if (m_inotify->Open(error)) {
            watching = true;
        } else {
            m_inotify.reset();
        }
    }
    // Watches first, then the catch-up: a change in between is seen by one or the other.
    CatchUp();
    return watching;
}

// Without a mutex in the options this gives a lock that owns nothing, so callers need no second
// path.
std::unique_lock<std::shared_mutex> TIndexKeeper::LockForChange() {
    return m_options.Lock ? std::unique_lock(*m_options.Lock) : std::unique_lock<std::shared_mutex>();
}

void TIndexKeeper::CatchUp() {
    {
        const auto lock = LockForChange();
        m_updater.CompactIfWasteful();
        m_updater.CatchUp({.Threads = m_options.Threads});
        // The walk order, the folded names and the details are worked out on first use: done here, so readers
        // sharing the index only read them.
        m_index.WalkPlaces();
        m_index.FoldedNames();
        m_index.Details();
    }
    // Taken after the work, so a long catch-up does not make the next one due at once.
    m_lastCatchUp = std::chrono::steady_clock::now();
    if (m_inotify) m_inotify->Watch(ChooseWatchedFolders(m_index, m_options.WatchBudget));
}

int TIndexKeeper::Fd() const {
    if (m_fanotify) return m_fanotify->Fd();
    if (m_inotify) return m_inotify->Fd();
    return -1;
}

TWatchEvents TIndexKeeper::ReadEvents() {
    if (m_fanotify) return m_fanotify->Read();
    if (m_inotify) return m_inotify->Read();
    return {};
}

void TIndexKeeper::WatchNew(const std::vector<std::uint32_t>& folders) {
    if (!m_inotify || folders.empty()) return;
    std::vector<std::string> paths;
    for (const std::uint32_t folder : folders)
        if (!(m_index.Folders()[folder].Flags & (kFolderGone | kFolderUnlisted)))
            paths.push_back(m_index.FolderPath(folder));
    m_inotify->Watch(paths);
}

bool TIndexKeeper::Step(std::chrono::milliseconds timeout) {
    const auto now = std::chrono::steady_clock::now();
    const auto due = m_lastCatchUp + m_options.Rescan;
    if (now >= due) {
        CatchUp();
        return true;
    }
    // The cast cuts off fractions: with 0.4 ms left it gives 0, and the added millisecond keeps
    // the caller from spinning until the rescan is due.
    const auto untilDue =
        std::chrono::duration_cast<std::chrono::milliseconds>(due - now) + std::chrono::milliseconds(1);
    pollfd fd{Fd(), POLLIN, 0};
    const int wait = static_cast<int>(std::min(timeout, untilDue).count());
    if (fd.fd < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        return false;
    }
    if (::poll(&fd, 1, wait) <= 0) return false;
    // A burst (an unpacked archive, a build) comes as one update.
    ::poll(nullptr, 0, static_cast<int>(m_options.Settle.count()));
    TWatchEvents events = ReadEvents();
    if (events.Overflow) {
        CatchUp();
        return true;
    }
    if (events.Folders.empty()) return false;
    // Only equal neighbours are dropped by unique, hence the sort; a folder reported many times in
    // a burst is refreshed once.
    std::sort(events.Folders.begin(), events.Folders.end());
    events.Folders.erase(std::unique(events.Folders.begin(), events.Folders.end()), events.Folders.end());
    std::vector<std::uint32_t> fresh;
    {
        const auto lock = LockForChange();
        // Folder numbers change in a compaction; the watches hold paths, which do not.
        m_updater.CompactIfWasteful();
        fresh = m_updater.Refresh(events.Folders, {.Threads = m_options.Threads});
        m_index.WalkPlaces();
        m_index.FoldedNames();
        m_index.Details();
    }
    // The numbers in fresh hold only until the next compaction, so they are turned into paths
    // within this step.
    WatchNew(fresh);
    return true;
}

std::string TIndexKeeper::Mode() const {
    if (m_fanotify) return "fanotify on the file systems of " + std::to_string(m_markedRoots) + " root(s)";
    if (m_inotify)
        return "inotify: " + std::to_string(m_inotify->Watched()) + " of " +
               std::to_string(m_options.WatchBudget) + " watches";
    return "catch-up only";
}

}  // namespace corvid
