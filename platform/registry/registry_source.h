#pragma once
// Where the registry pages read a registry from, and the one place that reads it for them:
//
//   a Wine prefix       its .reg files (registry.h), read again only when a file changed
//   a Windows folder    an installation's hive files (offline_registry.h), with the user profile that
//                       is HKEY_CURRENT_USER
//   a hive file         one hive, under HKEY_LOCAL_MACHINE
//
// Reading the hives of a Windows installation takes seconds and some hundred megabytes for a large
// SOFTWARE, so the loader keeps the last registry it read and hands it out again while its files are
// unchanged (same inode, size and modification time): the search, the bookmarks' key check and the
// key view share one copy.
//
// Threading: Load may be called from any thread; a second caller waits for a load in progress.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/registry/registry.h"

namespace corvid {

enum class TRegSourceKind { WinePrefix, WindowsFolder, HiveFile };

struct TRegSource {
    TRegSourceKind Kind = TRegSourceKind::WinePrefix;
    // The prefix's or the installation's folder, or the hive file.
    std::string Path;
    // A Windows folder's user profile (its folder's name); empty when the installation has at most one.
    std::string User;
    bool operator==(const TRegSource&) const = default;
};

// The source in a line, as the Search Registry page and messages name it:
// "Wine prefix /home/ann/.wine", "Windows folder /mnt/c, user alice", "Hive file /backup/SOFTWARE".
std::string RegSourceText(const TRegSource& source);

struct TRegSourceLoad {
    // Null when the source could not be read at all (no Windows installation there, no hive file);
    // a Wine prefix always gives one, whose notes say what was missing.
    std::shared_ptr<const TRegistry> Registry;
    std::string Error;  // why there is none, in the program's words
};

class TRegSourceLoader {
  public:
    TRegSourceLoad Load(const TRegSource& source);
    // How many times hive files were read (not taken from the kept registry), for tests.
    int OfflineReads() const;

  private:
    struct TStamp {
        std::string Path;
        bool Exists = false;
        std::uint64_t Device = 0, Inode = 0, Size = 0;
        std::int64_t ModifiedNs = 0;
        bool operator==(const TStamp&) const = default;
    };
    static TStamp StampOf(const std::string& path);
    bool KeptIsCurrent(const TRegSource& source) const;

    mutable std::mutex m_mutex;
    TRegistryLoader m_wine;
    // The last offline source read, and its files as they were then.
    TRegSource m_keptSource;
    std::vector<TStamp> m_keptStamps;
    TRegSourceLoad m_kept;
    int m_offlineReads = 0;
};

}  // namespace corvid
