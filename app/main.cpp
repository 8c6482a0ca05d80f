// The program's entry: a first argument that names a sub-command runs that engine headless;
// anything else opens the window (with a folder to search or a saved list to reopen).

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <iostream>
#include <string>
#include <vector>

#include "cli/dups_command.h"
#include "cli/find_command.h"
#include "cli/output_sink.h"
#include "shell/data_folder.h"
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

Run 'corvid-seek COMMAND --help' for the options of a command.
)";

int RunWindow(int argc, char** argv) {
    // Without a display Qt would abort; say what is wrong instead.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::cerr
            << "corvid-seek: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set);"
               " the commands find and dups work without one (see 'corvid-seek --help')\n";
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvid Seek"));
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
    const QStringList args = QApplication::arguments();
    if (args.size() > 1) window.ApplyArgument(args.at(1));
    window.show();
    return QApplication::exec();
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
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (args.size() > 1) {
        std::cerr << "corvid-seek: unknown command '" << args[0] << "' (see 'corvid-seek --help')\n";
        return 2;
    }
    return RunWindow(argc, argv);
}
