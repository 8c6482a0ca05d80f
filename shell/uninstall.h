#pragma once
// What "Uninstall Corvid Seek" removes of the program's per-user files (the desktop integration is
// removed apart). Failures are skipped: what can go, goes.

#include <QString>
#include <QStringList>

namespace corvid {

// With `deleteSavedData`: the settings (search history, the chosen Wine prefix, column widths) and
// the data folder, every file directly in it that is not hidden, then the folder itself. Without:
// only the help pages "1.mht" to "8.mht" and the marker files "1A.mht" and "1B.mht"; the bookmark
// store and the history stay. `dataFolder` ends in "/". Returns what was removed, to tell the user.
QStringList RemoveProgramData(const QString& dataFolder, bool deleteSavedData);

}  // namespace corvid
