#pragma once
// The location chooser's entries, and the drive lists behind its "Computer" and "Local Hard Drives"
// entries. Mount points stand in for drives.

#include <QList>
#include <QString>
#include <vector>

#include "platform/mounts.h"

namespace corvid {

struct TPlace {
    QString Caption;   // the text shown, and compared with by the page ("Computer", "Browse...")
    QString Location;  // a folder path without a trailing "/" (except "/"); "Browse" for Browse; empty
                       // for Computer and Local Hard Drives, whose drive lists are built when chosen
    enum class Kind {
        Folder,
        Computer,
        LocalHardDrives,
        Mount,
        RecycleBin,
        Network,
        Browse
    } Kind = Kind::Folder;
};
// The member hides the type's name inside TPlace: TPlace::Kind::Mount works, a variable of the type is
// declared with this name.
using TPlaceKind = decltype(TPlace::Kind);

// The chooser's entries in order: the home, Desktop and Documents folders (those that exist, each once),
// "Computer", "Local Hard Drives", the mount points that hold drives (see below), "Recycle Bin",
// "Network" and "Browse...". Reads the mounted volumes and the file system. Any thread.
QList<TPlace> ChooserPlaces();
// The same with the mounts given. The drive entries are "/" and every mount point of a file system
// that is neither a pseudo file system nor tmpfs, ramfs, overlay or squashfs, sorted by path: RAM
// folders and application images would bury the real drives.
QList<TPlace> ChooserPlaces(const std::vector<TMountPoint>& mounts);

// The file systems mounted now that belong in a drive list: QStorageInfo's volumes (which already
// leave out /proc, /sys and /dev) whose mount point is a folder (containers bind single files).
// Any thread.
std::vector<TMountPoint> MountedVolumes();

// "Computer": one line per mount point of a file system that is not a pseudo file system, sorted and
// each once: the mount point with a trailing "/", then " ;", then "\n". Empty for no mounts. Any thread.
QString AllDrivesText(const std::vector<TMountPoint>& mounts);
QString AllDrivesText();
// "Local Hard Drives": the same lines for the file systems that live on a block device.
QString FixedDrivesText(const std::vector<TMountPoint>& mounts);
QString FixedDrivesText();

// The folder searched for "Recycle Bin": $XDG_DATA_HOME/Trash/files. Whether it exists is not checked.
// Any thread.
QString TrashFilesFolder();
// The folder the network browser opens on: the desktop's network mounts ($XDG_RUNTIME_DIR/gvfs, by
// default /run/user/<uid>/gvfs) when that folder exists, else /mnt. Any thread.
QString NetworkFolder();

}  // namespace corvid
