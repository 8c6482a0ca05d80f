/*
 * Offers a list of files in several clipboard formats at once, so that the file managers of
 * different desktops can paste them. Trimming, ordering and conversion to URLs happen in one
 * helper, which both the test for an empty list and the data itself go through.
 */
#include "platform/desktop/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QList>
#include <QUrl>

namespace corvid {
namespace {

// Blanks inside the path stay. In a path of blanks alone `first` runs up to `last`, and the empty
// result is dropped by FileUrls.
QString TrimControlAndBlank(const QString& path) {
    qsizetype first = 0;
    qsizetype last = path.size();
    while (first < last && path.at(first).unicode() <= 32) ++first;
    while (last > first && path.at(last - 1).unicode() <= 32) --last;
    return path.mid(first, last - first);
}

QList<QUrl> FileUrls(const QStringList& paths) {
    QList<QUrl> urls;
    for (auto it = paths.crbegin(); it != paths.crend(); ++it) {
        const QString path = TrimControlAndBlank(*it);
        if (!path.isEmpty()) urls.append(QUrl::fromLocalFile(path));
    }
    return urls;
}

}  // namespace

std::unique_ptr<QMimeData> MakeFilesMimeData(const QStringList& paths, bool cut) {
    const QList<QUrl> urls = FileUrls(paths);
    auto data = std::make_unique<QMimeData>();
    QByteArray uriList;
    QByteArray gnome = cut ? QByteArrayLiteral("cut") : QByteArrayLiteral("copy");
    for (const QUrl& url : urls) {
        // Percent-encoding turns a line break in a file name into %0A, so it cannot split an entry
        // in these line-based formats.
        const QByteArray encoded = url.toEncoded();
        uriList += encoded + "\r\n";
        gnome += '\n' + encoded;
    }
    data->setData(QStringLiteral("text/uri-list"), uriList);
    // GNOME's file managers reject this text when it ends in a line break.
    data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
    if (cut) data->setData(QStringLiteral("application/x-kde-cutselection"), QByteArrayLiteral("1"));
    return data;
}

bool PutFilesOnClipboard(const QStringList& paths, bool cut) {
    // Tested before the clipboard is touched, so a list with nothing usable leaves its present
    // contents alone.
    if (FileUrls(paths).isEmpty() || qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return false;
    // The clipboard takes ownership of the data.
    clipboard->setMimeData(MakeFilesMimeData(paths, cut).release());
    return true;
}

}  // namespace corvid
