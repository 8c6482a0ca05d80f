#include "shell/uninstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "platform/desktop/program_settings.h"

namespace corvid {
namespace {

void RemoveSettings() {
    QSettings settings = ProgramSettings();
    const QString file = settings.fileName();
    settings.clear();
    settings.sync();
    QFile::remove(file);
    // The maker's folder goes too when nothing else is in it.
    QDir().rmdir(QFileInfo(file).absolutePath());
}

}  // namespace

void RemoveProgramData(const QString& dataFolder, bool deleteSavedData) {
    QDir folder(dataFolder);
    if (deleteSavedData) {
        RemoveSettings();
        if (!folder.exists()) return;
        for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::System)) {
            // Only plain files of the folder itself: a link is removed, never what it points at.
            if (!entry.fileName().startsWith(QLatin1Char('.'))) QFile::remove(entry.absoluteFilePath());
        }
        QDir().rmdir(folder.absolutePath());
        return;
    }
    for (int page = 1; page <= 8; ++page) QFile::remove(folder.filePath(QStringLiteral("%1.mht").arg(page)));
    QFile::remove(folder.filePath(QStringLiteral("1A.mht")));
    QFile::remove(folder.filePath(QStringLiteral("1B.mht")));
}

}  // namespace corvid
