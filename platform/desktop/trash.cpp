#include "platform/desktop/trash.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <filesystem>
#include <system_error>

#include "platform/desktop/places.h"

namespace corvid {
namespace {

namespace fs = std::filesystem;

fs::path NativePath(const QString& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

QString ErrorText(const std::error_code& ec) {
    return QString::fromLocal8Bit(ec.message());
}

}  // namespace

bool IsInTrashFiles(const QString& path) {
    const QFileInfo entry(QDir::cleanPath(path));
    if (entry.fileName().isEmpty()) return false;
    const QString filesFolder = entry.path();
    if (filesFolder == TrashFilesFolder()) return true;
    const QFileInfo files(filesFolder);
    if (files.fileName() != QLatin1String("files")) return false;
    // The two forms a device's own trash may take.
    const QString uid = QString::number(getuid());
    const QFileInfo trash(files.path());
    if (trash.fileName() == QStringLiteral(".Trash-") + uid) return true;
    return trash.fileName() == uid && QFileInfo(trash.path()).fileName() == QLatin1String(".Trash");
}

TTrashResult MoveToTrash(const QString& path) {
    TTrashResult result;
    // Without the data folder Qt sets up "files" and "info" in the current folder instead, and
    // reports success.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty() || !QDir().mkpath(dataHome)) {
        result.Reason = QStringLiteral("The folder for the trash cannot be created: ") + dataHome;
        return result;
    }
    const QString original = QFileInfo(path).absoluteFilePath();
    QFile file(original);
    if (!file.moveToTrash()) {
        result.Reason = file.errorString();
        return result;
    }
    const QString moved = QFileInfo(file.fileName()).absoluteFilePath();
    if (IsInTrashFiles(moved)) {
        result.Moved = true;
        result.PathInTrash = moved;
        return result;
    }
    // Qt took some other folder for the trash: put the entry back and drop the record it wrote.
    std::error_code ec;
    fs::rename(NativePath(moved), NativePath(original), ec);
    const QFileInfo movedInfo(moved);
    QFile::remove(QFileInfo(movedInfo.path()).path() + QStringLiteral("/info/") + movedInfo.fileName() +
                  QStringLiteral(".trashinfo"));
    result.Reason = QStringLiteral("No trash folder could take the entry");
    if (ec)
        result.Reason +=
            QStringLiteral("; it was left at ") + moved + QStringLiteral(" (") + ErrorText(ec) + ')';
    return result;
}

TDeleteResult DeletePermanently(const QString& path) {
    TDeleteResult result;
    const fs::path target = NativePath(path);
    std::error_code ec;
    // symlink_status, so that a link to a folder is removed as the link and never walked.
    if (!fs::exists(fs::symlink_status(target, ec))) {
        result.Reason = ErrorText(ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory));
        return result;
    }
    fs::remove_all(target, ec);
    if (ec) {
        result.Reason = ErrorText(ec);
        return result;
    }
    result.Deleted = true;
    return result;
}

}  // namespace corvid
