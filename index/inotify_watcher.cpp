/*
 * Turns inotify's raw events into paths of folders to list again. Two maps mirror each other:
 * m_paths finds the path for the watch number an event carries, m_watches keeps a folder from
 * being added twice, and Forget drops a pair from both. Open comes first, then Watch, then Read
 * whenever the descriptor has events. Read also drops the watches of folders that went or moved,
 * which frees budget for a later Watch.
 */
#include "index/inotify_watcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace corvid {
namespace {

constexpr std::uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                                  IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                  IN_DONT_FOLLOW | IN_EXCL_UNLINK;

}  // namespace

std::size_t TInotifyWatcher::DefaultBudget() {
    std::ifstream in("/proc/sys/fs/inotify/max_user_watches");
    std::size_t limit = 0;
    if (!(in >> limit) || limit == 0) limit = 8192;
    return limit / 4;
}

bool TInotifyWatcher::Open(std::string& error) {
    m_fd.Reset(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!m_fd.IsOpen()) {
        error = std::string("cannot watch folders: ") + std::strerror(errno);
        return false;
    }
    return true;
}

std::size_t TInotifyWatcher::Watch(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
        if (m_paths.size() >= m_budget) break;
        if (m_watches.count(folder)) continue;
        const int wd = inotify_add_watch(m_fd.Get(), folder.c_str(), kEvents);
        // ENOSPC: the user's watches are used up by other programs; the catch-up covers the rest.
        if (wd < 0) {
            if (errno == ENOSPC) break;
            continue;
        }
        // Two paths of one folder (a bind mount) share a watch: the first path names it.
        if (m_paths.count(wd)) continue;
        m_paths.emplace(wd, folder);
        m_watches.emplace(folder, wd);
    }
    return m_paths.size();
}

void TInotifyWatcher::Forget(int wd) {
    const auto it = m_paths.find(wd);
    if (it == m_paths.end()) return;
    // The path used as the key here lives in m_paths, so that pair must go second.
    m_watches.erase(it->second);
    m_paths.erase(it);
}

void TInotifyWatcher::ForgetBelow(const std::string& folder) {
    // A folder moved away takes its watched subfolders with it; their paths say where they were.
    std::vector<int> gone;
    // Collected first: Forget erases from m_paths, which would break this loop. The slash at the
    // end of the path keeps "/a/b/" from taking "/a/bc/" too.
    for (const auto& [wd, path] : m_paths)
        if (path.starts_with(folder)) gone.push_back(wd);
    for (const int wd : gone) {
        // The kernel answers with an IN_IGNORED event for this number; Read passes over it, as the
        // number is no longer in m_paths.
        inotify_rm_watch(m_fd.Get(), wd);
        Forget(wd);
    }
}

TWatchEvents TInotifyWatcher::Read() {
    TWatchEvents events;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(m_fd.Get(), buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof(inotify_event);
            // Moved on before any `continue`, so each of them goes to the next event.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
            // An overflow carries no watch number (wd is -1), so it is handled before the lookup.
            if (event.mask & IN_Q_OVERFLOW) {
                events.Overflow = true;
                continue;
            }
            const auto it = m_paths.find(event.wd);
            if (it == m_paths.end()) continue;
            // A copy, as the calls below erase the string it comes from.
            const std::string folder = it->second;
            if (event.mask & IN_IGNORED) {
                Forget(event.wd);
                continue;
            }
            if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
                // Its parent's listing tells where it went; its path no longer names it.
                ForgetBelow(folder);
                continue;
            }
            if ((event.mask & IN_ISDIR) && (event.mask & IN_MOVED_FROM) && event.len > 0)
                ForgetBelow(folder + std::string(name, strnlen(name, event.len)) + "/");
            events.Folders.push_back(folder);
        }
    }
    return events;
}

}  // namespace corvid
