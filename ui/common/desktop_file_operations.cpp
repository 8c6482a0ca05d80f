/*
 * Passes the result list's file operations on to the platform's desktop functions, turning their
 * result structs into a bool and a reason.
 */
#include "ui/common/desktop_file_operations.h"

#include <QStandardPaths>

#include "platform/desktop/clipboard.h"
#include "platform/desktop/file_manager.h"
#include "platform/desktop/trash.h"

namespace corvid {

bool TDesktopFileOperations::Open(const QString& path, std::function<void()> refusedLater) {
    // The desktop's own opener tells when no application took the file; the generic way says only
    // that the opener started.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    // Takes over the callback, since the answer can come after Open has returned; an empty
    // callback is allowed.
    const auto ended = [refusedLater = std::move(refusedLater)](bool opened) {
        if (!opened && refusedLater) refusedLater();
    };
    // True means only that the opener was started. Without xdg-open, or if it does not start, the
    // generic way is tried, which gets no callback.
    if (!opener.isEmpty() && OpenWithDefaultApplication(path, opener, ended)) return true;
    return OpenWithDefaultApplication(path);
}

void TDesktopFileOperations::ShowInFolder(const QString& path) {
    ShowInFileManager(path);
}

bool TDesktopFileOperations::MoveToTrash(const QString& path, QString& reason) {
    // The corvid:: is needed: the bare name would find this method instead of the free function.
    TTrashResult r = corvid::MoveToTrash(path);
    reason = r.Reason;
    return r.Moved;
}

bool TDesktopFileOperations::DeletePermanently(const QString& path, QString& reason) {
    TDeleteResult r = corvid::DeletePermanently(path);
    reason = r.Reason;
    return r.Deleted;
}

void TDesktopFileOperations::PutOnClipboard(const QStringList& paths, bool cut) {
    PutFilesOnClipboard(paths, cut);
}

}  // namespace corvid
