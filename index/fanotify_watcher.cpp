/*
 * Turns fanotify events into the present paths of the folders they happened in. Open makes the
 * group and has to succeed first; MarkFileSystemOf then adds file systems to it and keeps an open
 * folder of each under the file system's id. Read drains the queue, uses that id to find the open
 * folder, and resolves the handle in each event against it.
 */
#include "index/fanotify_watcher.h"

#include <fcntl.h>
#include <sys/fanotify.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

namespace corvid {
namespace {

// FAN_ONDIR adds the events whose subject is itself a folder; without it, making, removing or
// renaming a subfolder would go unreported. FAN_CLOSE_WRITE reports a written file when it is
// closed, not at each write.
constexpr std::uint64_t kEvents =
    FAN_CREATE | FAN_DELETE | FAN_MOVED_FROM | FAN_MOVED_TO | FAN_ATTRIB | FAN_CLOSE_WRITE | FAN_ONDIR;

std::string Reason(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

bool TFanotifyWatcher::Open(std::string& error) {
    // FAN_REPORT_DFID_NAME makes events carry a folder handle instead of an open descriptor, so
    // Read has none to close per event. FAN_NONBLOCK is what lets the loop in Read end once the
    // queue is empty.
    m_fd.Reset(fanotify_init(FAN_CLASS_NOTIF | FAN_REPORT_DFID_NAME | FAN_CLOEXEC | FAN_NONBLOCK,
                             O_RDONLY | O_CLOEXEC | O_LARGEFILE));
    if (!m_fd.IsOpen()) {
        error = Reason("cannot watch file systems");
        return false;
    }
    return true;
}

bool TFanotifyWatcher::MarkFileSystemOf(const std::string& folder, std::string& error) {
    struct statfs fs {};
    if (::statfs(folder.c_str(), &fs) != 0) {
        error = Reason(("cannot look at " + folder).c_str());
        return false;
    }
    TFsid fsid;
    std::memcpy(&fsid, &fs.f_fsid, sizeof fsid);
    if (m_mounts.count(fsid)) return true;
    // Opened before the mark is set and stored only after it, so each marked file system has a
    // descriptor to resolve its handles with. When marking fails, the descriptor closes itself and
    // a later call can try again.
    TUniqueFd mount(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!mount.IsOpen()) {
        error = Reason(("cannot open " + folder).c_str());
        return false;
    }
    if (fanotify_mark(m_fd.Get(), FAN_MARK_ADD | FAN_MARK_FILESYSTEM, kEvents, AT_FDCWD, folder.c_str()) !=
        0) {
        error = Reason(("cannot watch the file system of " + folder).c_str());
        return false;
    }
    m_mounts.emplace(fsid, std::move(mount));
    return true;
}

TWatchEvents TFanotifyWatcher::Read() {
    TWatchEvents events;
    std::set<std::string> seen;
    alignas(fanotify_event_metadata) char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(m_fd.Get(), buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(fanotify_event_metadata)) <= n;) {
            fanotify_event_metadata meta;
            std::memcpy(&meta, buffer + at, sizeof meta);
            if (meta.event_len < sizeof meta || at + static_cast<ssize_t>(meta.event_len) > n) break;
            const char* record = buffer + at;
            at += meta.event_len;
            // The kernel dropped events here and names no folder for them; the flag tells the
            // caller that the list is incomplete.
            if (meta.mask & FAN_Q_OVERFLOW) {
                events.Overflow = true;
                continue;
            }
            // The information records after the metadata: the folder's handle with the entry's name.
            for (std::uint32_t info = meta.metadata_len;
                 info + sizeof(fanotify_event_info_header) <= meta.event_len;) {
                fanotify_event_info_header header;
                std::memcpy(&header, record + info, sizeof header);
                if (header.len < sizeof header || info + header.len > meta.event_len) break;
                const char* body = record + info;
                info += header.len;
                if (header.info_type != FAN_EVENT_INFO_TYPE_DFID_NAME &&
                    header.info_type != FAN_EVENT_INFO_TYPE_DFID)
                    continue;
                fanotify_event_info_fid fid;
                if (header.len < sizeof fid + sizeof(file_handle)) continue;
                std::memcpy(&fid, body, sizeof fid);
                TFsid fsid;
                std::memcpy(&fsid, &fid.fsid, sizeof fsid);
                const auto mount = m_mounts.find(fsid);
                if (mount == m_mounts.end()) continue;
                // open_by_handle_at wants the handle aligned and whole: copied out of the buffer.
                file_handle head;
                std::memcpy(&head, body + sizeof fid, sizeof head);
                // The handle's own length must fit in its record: with 8 handle bytes, 12 + 8 + 8
                // = 28 bytes are needed, and the entry's name, which is not used, follows them.
                if (sizeof fid + sizeof head + head.handle_bytes > header.len) continue;
                std::vector<char> handle(sizeof head + head.handle_bytes);
                std::memcpy(handle.data(), body + sizeof fid, handle.size());
                TUniqueFd folder(open_by_handle_at(
                    mount->second.Get(), reinterpret_cast<file_handle*>(handle.data()), O_PATH | O_CLOEXEC));
                if (!folder.IsOpen()) continue;  // gone since
                char path[4096];
                // The link gives the folder's path as it is now, so one renamed since the event
                // comes out under its new name.
                const std::string link = "/proc/self/fd/" + std::to_string(folder.Get());
                const ssize_t length = ::readlink(link.c_str(), path, sizeof path - 1);
                if (length <= 0) continue;
                std::string text(path, static_cast<std::size_t>(length));
                if (text.ends_with(" (deleted)")) continue;
                if (text.back() != '/') text.push_back('/');
                if (seen.insert(text).second) events.Folders.push_back(text);
            }
        }
    }
    return events;
}

}  // namespace corvid
