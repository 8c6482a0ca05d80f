#pragma once
// Opening a result: the file with the application the desktop associates with its type, or the
// file manager with the entry selected.

#include <QDBusConnection>
#include <QString>

namespace corvid {

// Opens the file or folder at the absolute `path` with the desktop's default application for it.
// Returns false when the desktop refuses (no handler, no display). GUI thread only.
bool OpenWithDefaultApplication(const QString& path);

// Shows the absolute `path` selected in a file manager window through the session bus's
// org.freedesktop.FileManager1 ShowItems. Without a bus or a file manager serving that name, opens the
// containing folder with the default application instead; the same happens later, from the event
// loop, when the file manager answers the call with an error. Returns true when the request went out
// (or the folder was opened), false when even the fallback was refused. GUI thread only.
bool ShowInFileManager(const QString& path);
// The same through the given bus connection.
bool ShowInFileManager(const QString& path, const QDBusConnection& bus);

}  // namespace corvid
