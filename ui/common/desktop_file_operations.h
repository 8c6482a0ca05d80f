#pragma once

#include "results/file_operations.h"

namespace corvid {

// The result actions' file operations on the real desktop: the default application, the file
// manager, the trash and the clipboard.
class TDesktopFileOperations : public TFileOperations {
  public:
    bool Open(const QString& path, std::function<void()> refusedLater) override;
    void ShowInFolder(const QString& path) override;
    bool MoveToTrash(const QString& path, QString& reason) override;
    bool DeletePermanently(const QString& path, QString& reason) override;
    void PutOnClipboard(const QStringList& paths, bool cut) override;
};

}  // namespace corvid
