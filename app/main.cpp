// The program's entry: a first argument that names a sub-command runs that engine headless;
// anything else opens the window (with a folder to search or a saved list to reopen).

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "cli/dups_command.h"
#include "cli/find_command.h"
#include "cli/output_sink.h"
#include "cli/reg_command.h"
#include "shell/data_folder.h"
#include "shell/desktop_integration.h"
#include "shell/single_instance.h"
#include "ui/desktop_file_operations.h"
#include "ui/main_window.h"
#include "ui/qt_dialogs.h"

namespace {

const char* const kUsage = R"(Usage: corvid-seek [FOLDER | FILE.cvq | FILE.cvqq]
       corvid-seek COMMAND [OPTIONS] [ARGUMENTS]

Without a command, opens the window; a folder becomes the search location of both file pages, a
saved list is reopened (.cvq on the Find Files page, .cvqq on the Find Duplicate Files page).

Commands:
  find    find files by name, place, attributes, size, dates and contents
  dups    find identical files (equal size and contents) and print them in groups
  reg     search the registry of a Wine prefix by key name, value name or string data

Run 'corvid-seek COMMAND --help' for the options of a command.
)";

int RunWindow(int argc, char** argv) {
    // Without a display Qt would abort; say what is wrong instead.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::cerr
            << "corvid-seek: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set);"
               " the commands find, dups and reg work without one (see 'corvid-seek --help')\n";
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvid Seek"));
    const QStringList arguments = QApplication::arguments().mid(1);
    // One window per user: a later start (a folder from the file manager, a double-clicked saved list)
    // hands its arguments to the running window and ends.
    corvid::TSingleInstance instance(corvid::SingleInstanceFolder(), QStringLiteral("corvid-seek"));
    if (instance.Start(arguments) == corvid::TSingleInstance::TRole::Forwarded) return 0;
    corvid::TQtDialogs dialogs;
    // Moving to the trash goes wrong without it (the file lands in the current folder).
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    corvid::TDataFolder data = corvid::ResolveDataFolder();
    corvid::TDesktopFileOperations files;
    corvid::TMainForm window(dialogs, files);
    dialogs.SetParent(&window);
    if (!data.Error.empty())
        dialogs.Message(QStringLiteral("Corvid Seek"), QString::fromStdString(data.Error),
                        corvid::TMessageIcon::Error);
    QObject::connect(&instance, &corvid::TSingleInstance::argumentsReceived, &window,
                     &corvid::TMainForm::ReceiveArguments);
    corvid::TDesktopIntegrationSetup integration;
    integration.ProgramPath = QCoreApplication::applicationFilePath();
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

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "find") {
        corvid::TFdSink out(1);
        const int status = corvid::RunFindCommand({args.begin() + 1, args.end()}, out, std::cerr);
        return corvid::FinishOutput(out, status, "find", std::cerr);
    }
    if (!args.empty() && args[0] == "dups") {
        corvid::TFdSink out(1);
        const int status = corvid::RunDupsCommand({args.begin() + 1, args.end()}, out, std::cerr);
        return corvid::FinishOutput(out, status, "dups", std::cerr);
    }
    if (!args.empty() && args[0] == "reg") {
        corvid::TFdSink out(1);
        int status = corvid::RunRegCommand({args.begin() + 1, args.end()}, out, std::cerr);
        out.Flush();
        return out.Good() ? status : 1;
    }
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    // Several arguments open the window when the first names a place (a file manager passes the
    // folders selected); otherwise the first is a mistyped command.
    if (args.size() > 1 && !std::filesystem::exists(args[0])) {
        std::cerr << "corvid-seek: unknown command '" << args[0] << "' (see 'corvid-seek --help')\n";
        return 2;
    }
    return RunWindow(argc, argv);
}
