#pragma once
// What the result actions ask of the desktop: open, show in the file manager, the trash and the
// clipboard. The window uses the desktop's real services (ui/desktop_file_operations); tests use a
// recording stand-in.

#include <QString>
#include <QStringList>
#include <functional>

namespace corvid {

class TFileOperations {
  public:
    virtual ~TFileOperations() = default;
    // Opens a file or folder with the desktop's default application; false when nothing opened it
    // (no application for its type, no desktop). A desktop that tells only later that nothing opened
    // it calls `refusedLater` then, from the event loop.
    virtual bool Open(const QString& path, std::function<void()> refusedLater) = 0;
    virtual void ShowInFolder(const QString& path) = 0;
    // Moves a file or folder to the trash; false with a reason when it could not.
    virtual bool MoveToTrash(const QString& path, QString& reason) = 0;
    virtual bool DeletePermanently(const QString& path, QString& reason) = 0;
    virtual void PutOnClipboard(const QStringList& paths, bool cut) = 0;
};

}  // namespace corvid
