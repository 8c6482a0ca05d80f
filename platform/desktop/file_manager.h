#pragma once
// Opening a result: the file with the application the desktop associates with its type, or the
// file manager with the entry selected.

#include <QDBusConnection>
#include <QString>
#include <functional>

namespace corvid {

// Opens the file or folder at the absolute `path` with the desktop's default application for it.
// Returns false when the desktop refuses (no handler, no display). GUI thread only.
bool OpenWithDefaultApplication(const QString& path);
// The same through the desktop's opener program (`opener`, as xdg-open is called: the path as its one
// argument). The opener is started at once and may run as long as the application it starts; when it
// ends, `ended` is called from the event loop, with false when the opener found no application or the
// application failed (status 3 or 4). Returns false, without calling `ended`, when the opener could
// not be started.
bool OpenWithDefaultApplication(const QString& path, const QString& opener,
                                std::function<void(bool opened)> ended);

// Shows the absolute `path` selected in a file manager window through the session bus's
// org.freedesktop.FileManager1 ShowItems. Without a bus or a file manager serving that name, opens the
// containing folder with the default application instead; the same happens later, from the event
// loop, when the file manager answers the call with an error. Returns true when the request went out
// (or the folder was opened), false when even the fallback was refused. GUI thread only.
bool ShowInFileManager(const QString& path);
// The same through the given bus connection.
bool ShowInFileManager(const QString& path, const QDBusConnection& bus);

}  // namespace corvid
