#pragma once
// File operations for tests of the result lists: records what was asked and carries out trash moves
// and deletions for real (by deleting), so the list sees files vanish as on the desktop.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <functional>
#include <vector>

#include "results/file_operations.h"

namespace corvid::test {

// Carries out trash moves for real (by deleting, as far as the list can tell) and records the rest.
class FakeFileOperations : public TFileOperations {
  public:
    bool Open(const QString& path, std::function<void()> refusedLater) override {
        opened << path;
        if (refuseLater) laterRefusals.push_back(std::move(refusedLater));
        return !refuseOpen;
    }
    void ShowInFolder(const QString& path) override { shown << path; }
    bool MoveToTrash(const QString& path, QString& reason) override {
        trashed << path;
        if (refuseTrash) {
            reason = QStringLiteral("no trash on that device");
            return false;
        }
        return QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path);
    }
    bool DeletePermanently(const QString& path, QString&) override {
        deleted << path;
        return QFile::remove(path);
    }
    void PutOnClipboard(const QStringList& paths, bool cut) override {
        clipboard = paths;
        clipboardCut = cut;
    }
    QStringList opened, shown, trashed, deleted, clipboard;
    bool clipboardCut = false, refuseTrash = false;
    bool refuseOpen = false;  // as a desktop without an application for the type
    // As a desktop's opener that says only once it has ended: the test calls these to end it.
    bool refuseLater = false;
    std::vector<std::function<void()>> laterRefusals;
};

}  // namespace corvid::test
