#pragma once
// Files on the clipboard for a paste in a file manager: copied, or cut (moved on paste).

#include <QMimeData>
#include <QStringList>
#include <memory>

namespace corvid {

// Builds the clipboard data for `paths`: text/uri-list (each file:// URL ended by CR LF),
// x-special/gnome-copied-files ("copy" or "cut", then one URL per line, no line break after the
// last) and, for a cut, application/x-kde-cutselection "1". Each path loses the characters of code 32
// and below at both ends; paths left empty are dropped. The URLs run from the last path to the first,
// the order a paste has always received them in. Never null. Any thread.
std::unique_ptr<QMimeData> MakeFilesMimeData(const QStringList& paths, bool cut);

// Puts MakeFilesMimeData(paths, cut) on the system clipboard. Does nothing and returns false when no
// path is left after trimming or there is no QGuiApplication. GUI thread only.
bool PutFilesOnClipboard(const QStringList& paths, bool cut);

}  // namespace corvid
