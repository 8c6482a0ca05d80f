#include "shell/uninstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "platform/desktop/program_settings.h"

namespace corvid {
namespace {

void RemoveSettings(QStringList& removed) {
    QSettings settings = ProgramSettings();
    const QString file = settings.fileName();
    settings.clear();
    settings.sync();
    if (QFile::remove(file)) removed << file;
    // The maker's folder goes too when nothing else is in it.
    if (QDir().rmdir(QFileInfo(file).absolutePath())) removed << QFileInfo(file).absolutePath();
}

void RemoveFile(const QString& path, QStringList& removed) {
    if (QFile::remove(path)) removed << path;
}

}  // namespace

QStringList RemoveProgramData(const QString& dataFolder, bool deleteSavedData) {
    QStringList removed;
    QDir folder(dataFolder);
    if (deleteSavedData) {
        RemoveSettings(removed);
        if (!folder.exists()) return removed;
        for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::System)) {
            // Only plain files of the folder itself: a link is removed, never what it points at.
            if (!entry.fileName().startsWith(QLatin1Char('.'))) RemoveFile(entry.absoluteFilePath(), removed);
        }
        if (QDir().rmdir(folder.absolutePath())) removed << folder.absolutePath();
        return removed;
    }
    for (int page = 1; page <= 8; ++page)
        RemoveFile(folder.filePath(QStringLiteral("%1.mht").arg(page)), removed);
    RemoveFile(folder.filePath(QStringLiteral("1A.mht")), removed);
    RemoveFile(folder.filePath(QStringLiteral("1B.mht")), removed);
    return removed;
}

}  // namespace corvid
