#include "platform/registry/registry_source.h"

#include <sys/stat.h>

#include "platform/registry/offline_registry.h"

namespace corvid {

std::string RegSourceText(const TRegSource& source) {
    switch (source.Kind) {
        case TRegSourceKind::WindowsFolder:
            return "Windows folder " + source.Path + (source.User.empty() ? "" : ", user " + source.User);
        case TRegSourceKind::HiveFile:
            return "Hive file " + source.Path;
        case TRegSourceKind::WinePrefix:
            break;
    }
    return "Wine prefix " + source.Path;
}

TRegSourceLoader::TStamp TRegSourceLoader::StampOf(const std::string& path) {
    TStamp stamp{.Path = path};
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return stamp;
    stamp.Exists = true;
    stamp.Device = static_cast<std::uint64_t>(st.st_dev);
    stamp.Inode = static_cast<std::uint64_t>(st.st_ino);
    stamp.Size = static_cast<std::uint64_t>(st.st_size);
    stamp.ModifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

bool TRegSourceLoader::KeptIsCurrent(const TRegSource& source) const {
    if (!m_kept.Registry || !(source == m_keptSource)) return false;
    for (const TStamp& stamp : m_keptStamps)
        if (!(StampOf(stamp.Path) == stamp)) return false;
    return true;
}

TRegSourceLoad TRegSourceLoader::Load(const TRegSource& source) {
    std::lock_guard lock(m_mutex);
    if (source.Kind == TRegSourceKind::WinePrefix) {
        m_kept = {};  // an installation's hives are large: not kept once another source is read
        m_keptStamps.clear();
        return {.Registry = m_wine.Load(source.Path)};
    }
    if (KeptIsCurrent(source)) return m_kept;
    // Let the last registry go first: two large ones at once would double the memory at its peak.
    m_kept = {};
    m_keptStamps.clear();
    ++m_offlineReads;
    const bool windows = source.Kind == TRegSourceKind::WindowsFolder;
    TOfflineLoad load =
        windows ? LoadWindowsRegistry(source.Path, source.User) : LoadHiveFileRegistry(source.Path);
    if (!load.Registry) return {.Error = load.Error};
    // A hive added to the installation's config folder changes the folder; one rewritten changes itself.
    // Stamped after the read: a hive rewritten during it would go unseen, which the files of a Windows
    // that is not running are not.
    if (windows) m_keptStamps.push_back(StampOf(FindWindowsConfigFolder(source.Path)));
    for (const std::string& file : load.Files) m_keptStamps.push_back(StampOf(file));
    m_keptSource = source;
    m_kept = {.Registry = std::move(load.Registry)};
    return m_kept;
}

int TRegSourceLoader::OfflineReads() const {
    std::lock_guard lock(m_mutex);
    return m_offlineReads;
}

}  // namespace corvid
