#include "ui/common/desktop_file_operations.h"

#include "platform/desktop/clipboard.h"
#include "platform/desktop/file_manager.h"
#include "platform/desktop/trash.h"

namespace corvid {

bool TDesktopFileOperations::Open(const QString& path) {
    return OpenWithDefaultApplication(path);
}

void TDesktopFileOperations::ShowInFolder(const QString& path) {
    ShowInFileManager(path);
}

bool TDesktopFileOperations::MoveToTrash(const QString& path, QString& reason) {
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
