#pragma once
// Watches whole file systems with fanotify (FAN_MARK_FILESYSTEM, events naming the folder and the
// entry): one mark per file system instead of a watch per folder, so every folder of the index is
// watched without touching the user's inotify watches. Needs CAP_SYS_ADMIN; without it Open fails and
// the inotify watches on a budget are used instead.

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "index/inotify_watcher.h"
#include "platform/unique_fd.h"

namespace corvid {

class TFanotifyWatcher {
  public:
    // Opens the fanotify group; false with the reason in `error` (EPERM without the privilege).
    bool Open(std::string& error);
    int Fd() const { return m_fd.Get(); }

    // Marks the file system that holds `folder` (once per file system). False with the reason.
    bool MarkFileSystemOf(const std::string& folder, std::string& error);

    // Reads the events waiting (without blocking): the folders they name, by their present paths.
    TWatchEvents Read();

  private:
    using TFsid = std::uint64_t;  // the file system's id, its two words as one
    TUniqueFd m_fd;
    std::map<TFsid, TUniqueFd>
        m_mounts;  // a folder on each marked file system (not O_PATH: handles are opened against it)
};

}  // namespace corvid
