#pragma once
// File operations for the benchmark drivers of the window: nothing is opened, trashed or copied.

#include <functional>

#include "results/file_operations.h"

class NoFiles : public corvid::TFileOperations {
  public:
    bool Open(const QString&, std::function<void()>) override { return true; }
    void ShowInFolder(const QString&) override {}
    bool MoveToTrash(const QString&, QString&) override { return false; }
    bool DeletePermanently(const QString&, QString&) override { return false; }
    void PutOnClipboard(const QStringList&, bool) override {}
};
