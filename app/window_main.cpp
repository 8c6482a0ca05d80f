// The window's side of the program, in a module of its own (see window_module.h): the commands start
// without the graphical libraries, which take most of a small search's start-up to load.

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <iostream>
#include <memory>
#include <thread>

#include "platform/data_folder.h"
#include "shell/desktop_integration.h"
#include "shell/single_instance.h"
#include "ui/common/desktop_file_operations.h"
#include "ui/common/qt_dialogs.h"
#include "ui/window/main_window.h"
#include "ui/window/program_services.h"
#include "ui/window/system_tray.h"
#include "window_module.h"

extern "C" CORVID_WINDOW_EXPORT int CorvidSeekWindowMain(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvid Seek"));
    const QStringList arguments = QApplication::arguments().mid(1);
    // One window per user: a later start (a folder from the file manager, a double-clicked saved list)
    // hands its arguments to the running window and ends.
    const corvid::TRuntimeFolder runtime = corvid::SingleInstanceFolder(QStringLiteral("corvid-seek"));
    corvid::TSingleInstance instance(runtime.Path, QStringLiteral("corvid-seek"));
    if (instance.Start(arguments) == corvid::TSingleInstance::TRole::Forwarded) return 0;
    for (const QString& note : {runtime.Note, instance.Note()})
        if (!note.isEmpty()) std::cerr << "corvid-seek: " << note.toStdString() << "\n";

    // The window's services, each made before what uses it: the window goes first at the end, then
    // what its pages used, the dialogs last.
    corvid::TQtDialogs dialogs;
    // Moving to the trash goes wrong without it (the file lands in the current folder).
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    const corvid::TDataFolder data = corvid::ResolveDataFolder();
    corvid::TDesktopFileOperations files;
    // The files in the data folder are made ready here, before the window is built.
    corvid::TProgramServices services(dialogs, files, QString::fromStdString(data.Path));
    std::unique_ptr<corvid::TSystemTray> tray;
    if (corvid::TSystemTray::Available()) tray = std::make_unique<corvid::TSystemTray>();

    corvid::TMainForm window(services.Window(tray.get()));
    dialogs.SetParent(&window);
    services.SetParent(&window);
    if (tray)
        QObject::connect(tray.get(), &corvid::TSystemTray::restoreRequested, &window,
                         &corvid::TMainForm::RestoreFromTray);
    if (!data.Error.empty())
        dialogs.Message(QStringLiteral("Corvid Seek"), QString::fromStdString(data.Error),
                        corvid::TMessageIcon::Error);
    QObject::connect(&instance, &corvid::TSingleInstance::argumentsReceived, &window,
                     &corvid::TMainForm::ReceiveArguments);
    corvid::TDesktopIntegrationSetup integration;
    integration.ProgramPath = QCoreApplication::applicationFilePath();
    // The desktop finds the window's entry, and with it the icon and name it shows, by this name: the
    // system package's entry when there is one, else the one written for the user.
    const bool packaged = !corvid::FindSystemFiles(integration.Folders).DesktopEntry.isEmpty();
    QGuiApplication::setDesktopFileName(packaged ? QString::fromLatin1(corvid::kApplicationId)
                                                 : QStringLiteral("corvid-seek"));
    window.UninstallDesktopFiles = [integration] { corvid::UninstallDesktopIntegration(integration); };
    // The file types and folder actions, refreshed at every start; the database tools can take
    // seconds, so beside the window.
    std::thread integrate([integration] {
        const corvid::TDesktopIntegrationReport report = corvid::InstallDesktopIntegration(integration);
        for (const QString& error : report.Errors)
            std::cerr << "corvid-seek: " << error.toStdString() << "\n";
    });
    window.ApplyArguments(arguments);
    window.show();
    const int status = QApplication::exec();
    integrate.join();
    return status;
}
