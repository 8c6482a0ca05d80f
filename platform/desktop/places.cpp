/*
 * Turns the mounted volumes and the user's standard folders into the chooser's entries and into
 * drive lists written as text. MountedVolumes takes a fresh snapshot on each call, and the
 * overloads without arguments pass it to those that take the mounts, so these work on whatever
 * list they are given. MountPaths filters and orders the mount points for the drive lists and the
 * chooser alike, each bringing its own test. Nothing is kept between calls.
 */
#include "platform/desktop/places.h"

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <algorithm>
#include <functional>
#include <string_view>

namespace corvid {
namespace {

// File systems that hold no drive of their own: memory, the layers of a container's root and
// read-only application images.
bool IsRamOrImageFileSystemType(std::string_view type) {
    return type == "tmpfs" || type == "ramfs" || type == "overlay" || type == "squashfs";
}

std::vector<QString> MountPaths(const std::vector<TMountPoint>& mounts,
                                const std::function<bool(const TMountPoint&)>& wanted) {
    std::vector<QString> paths;
    for (const TMountPoint& m : mounts)
        if (wanted(m)) paths.push_back(QString::fromStdString(m.Path));
    // The sort has to come first, because std::unique drops only equal neighbours: "/b", "/a",
    // "/b" becomes "/a", "/b", "/b" and ends as "/a", "/b".
    std::sort(paths.begin(), paths.end());
    // A mount point mounted over again is still one folder.
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

QString DriveLines(const std::vector<QString>& paths) {
    QString text;
    for (const QString& path : paths) {
        text += path;
        // The root already ends in "/", so it gives "/ ;", while "/mnt/data" gives "/mnt/data/ ;".
        if (!path.endsWith('/')) text += '/';
        text += QStringLiteral(" ;\n");
    }
    return text;
}

bool IsComputerMount(const TMountPoint& m) {
    return !IsPseudoFileSystemType(m.FileSystemType);
}

bool IsFixedMount(const TMountPoint& m) {
    return IsBlockDeviceFileSystemType(m.FileSystemType) && !IsPseudoFileSystemType(m.FileSystemType);
}

}  // namespace

std::vector<TMountPoint> MountedVolumes() {
    std::vector<TMountPoint> mounts;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !QFileInfo(volume.rootPath()).isDir()) continue;
        TMountPoint m;
        m.Path = volume.rootPath().toStdString();
        m.FileSystemType = volume.fileSystemType().toStdString();
        m.Source = volume.device().toStdString();
        mounts.push_back(std::move(m));
    }
    return mounts;
}

QString AllDrivesText(const std::vector<TMountPoint>& mounts) {
    return DriveLines(MountPaths(mounts, IsComputerMount));
}

QString AllDrivesText() {
    return AllDrivesText(MountedVolumes());
}

QString FixedDrivesText(const std::vector<TMountPoint>& mounts) {
    return DriveLines(MountPaths(mounts, IsFixedMount));
}

QString FixedDrivesText() {
    return FixedDrivesText(MountedVolumes());
}

QString TrashFilesFolder() {
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/Trash/files"));
}

QString NetworkFolder() {
    // gvfs mounts its network shares under the user's runtime folder.
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // An unset variable reads as an empty string, so unset and empty both end here: user 1000 gets
    // "/run/user/1000".
    if (runtime.isEmpty()) runtime = QStringLiteral("/run/user/") + QString::number(getuid());
    const QString gvfs = QDir::cleanPath(runtime + QStringLiteral("/gvfs"));
    return QFileInfo(gvfs).isDir() ? gvfs : QStringLiteral("/mnt");
}

QList<TPlace> ChooserPlaces() {
    return ChooserPlaces(MountedVolumes());
}

QList<TPlace> ChooserPlaces(const std::vector<TMountPoint>& mounts) {
    QList<TPlace> places;
    QStringList seen;
    for (auto location :
         {QStandardPaths::HomeLocation, QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation}) {
        // Cleaning comes before the comparison with `seen`, so that "/home/u/" and "/home/u" count
        // as one folder.
        const QString folder = QDir::cleanPath(QStandardPaths::writableLocation(location));
        // user-dirs.dirs may point Desktop or Documents at the home folder itself.
        if (folder.isEmpty() || seen.contains(folder) || !QFileInfo(folder).isDir()) continue;
        // The home folder is looked at first, so when Desktop or Documents is the same folder, the
        // entry that stays is the one captioned as home.
        seen.append(folder);
        places.append({QStandardPaths::displayName(location), folder, TPlace::Kind::Folder});
    }
    places.append({QStringLiteral("Computer"), QString(), TPlace::Kind::Computer});
    places.append({QStringLiteral("Local Hard Drives"), QString(), TPlace::Kind::LocalHardDrives});
    const std::vector<QString> drives = MountPaths(mounts, [](const TMountPoint& m) {
        // "/" is let in whatever its type, since a container's root is often an overlay and would
        // otherwise be left out. It also sorts first, being the start of every absolute path.
        return m.Path == "/" || (IsComputerMount(m) && !IsRamOrImageFileSystemType(m.FileSystemType));
    });
    for (const QString& drive : drives) places.append({drive, drive, TPlace::Kind::Mount});
    places.append({QStringLiteral("Recycle Bin"), TrashFilesFolder(), TPlace::Kind::RecycleBin});
    places.append({QStringLiteral("Network"), NetworkFolder(), TPlace::Kind::Network});
    places.append({QStringLiteral("Browse..."), QStringLiteral("Browse"), TPlace::Kind::Browse});
    return places;
}

}  // namespace corvid
