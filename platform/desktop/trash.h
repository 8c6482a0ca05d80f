#pragma once
// Removing files and folders the way the result lists offer it: to the user's trash, or for good when
// the trash cannot take them.

#include <QString>

namespace corvid {

struct TTrashResult {
    bool Moved = false;
    QString PathInTrash;  // where the entry now lies, when Moved
    QString Reason;       // why it was not moved (for the message offering permanent deletion)
};

// Moves a file or a folder (with its contents; a symbolic link as the link itself) to the trash of the
// device it lies on (trash_place.h): $XDG_DATA_HOME/Trash for the home device, the device's own trash
// folders otherwise. The data folder is created first when missing. The trash's record is written
// first, then the entry renamed into the trash; any failure on the way (a full disk, no permission,
// gone, a device without a usable trash) leaves the entry where it was and says why. Blocking file
// operations on the calling thread, any thread.
TTrashResult MoveToTrash(const QString& path);

struct TDeleteResult {
    bool Deleted = false;
    QString Reason;  // the system's reason when not everything could be deleted
};

// Deletes a file, or a folder with everything below it, for good. A symbolic link is removed itself;
// its target, and anything a link inside the folder points to, is left alone. Stops at the first entry
// that cannot be deleted. Blocking, any thread.
TDeleteResult DeletePermanently(const QString& path);

}  // namespace corvid
