#include "platform/desktop/file_manager.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QUrl>

namespace corvid {
namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");

bool OpenContainingFolder(const QString& path) {
    // cleanPath drops a trailing "/", so a folder's container is its parent, not itself.
    const QString folder = QFileInfo(QDir::cleanPath(path)).path();
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

bool FileManagerAvailable(const QDBusConnection& bus) {
    if (!bus.isConnected()) return false;
    const QDBusConnectionInterface* names = bus.interface();
    if (names == nullptr) return false;
    if (names->isServiceRegistered(kService).value()) return true;
    // Not running yet: the bus starts it on the call when it knows how.
    return names->activatableServiceNames().value().contains(kService);
}

}  // namespace

bool OpenWithDefaultApplication(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool OpenWithDefaultApplication(const QString& path, const QString& opener,
                                std::function<void(bool opened)> ended) {
    // Without a parent: a process still running when the window closes is left to its application.
    auto* process = new QProcess;
    process->setProgram(opener);
    process->setArguments({path});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished,
                     [process, ended = std::move(ended)](int code, QProcess::ExitStatus status) {
                         // 3: no method found for the type; 4: the method found failed.
                         const bool refused = status == QProcess::NormalExit && (code == 3 || code == 4);
                         if (ended) ended(!refused);
                         process->deleteLater();
                     });
    process->start();
    if (process->waitForStarted()) return true;
    delete process;
    return false;
}

bool ShowInFileManager(const QString& path) {
    return ShowInFileManager(path, QDBusConnection::sessionBus());
}

bool ShowInFileManager(const QString& path, const QDBusConnection& bus) {
    if (!FileManagerAvailable(bus)) return OpenContainingFolder(path);
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, QStringLiteral("/org/freedesktop/FileManager1"), kService, QStringLiteral("ShowItems"));
    const QStringList uris{QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded())};
    call << uris << QString();  // no start-up notification id
    // Asynchronous: a file manager being started by the bus may take seconds to answer.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [path](QDBusPendingCallWatcher* done) {
        if (done->isError()) OpenContainingFolder(path);
        done->deleteLater();
    });
    return true;
}

}  // namespace corvid
