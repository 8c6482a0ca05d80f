// Makes the screenshots of the software-centre entry (data/screenshots/): the window on Qt's
// offscreen platform, each page after a search of a small made-up tree (documents, photographs with
// copies, a Wine prefix's registry) written into DEMO_FOLDER, which must be empty.
// tools/screenshots.sh builds and runs it with the home and XDG folders in a temporary folder, so
// nothing of the user's is read or changed.
//
//   corvid_screenshots OUTPUT_FOLDER DEMO_FOLDER

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <iostream>

#include "platform/desktop/dialogs.h"
#include "ui/common/desktop_file_operations.h"
#include "ui/common/object_names.h"
#include "ui/file_pages/find_duplicates_page.h"
#include "ui/file_pages/find_files_page.h"
#include "ui/registry_pages/search_registry_page.h"
#include "ui/window/main_window.h"
#include "ui/window/program_services.h"

namespace {

using corvid::TFileDialogRequest;
using corvid::TMessageIcon;

// No box is shown while the pictures are taken: every question is answered "no".
class TSilentDialogs : public corvid::Dialogs {
  public:
    void Message(const QString&, const QString&, TMessageIcon) override {}
    bool Ask(const QString&, const QString&, TMessageIcon) override { return false; }
    QString SaveFileName(const TFileDialogRequest&) override { return {}; }
    QString OpenFileName(const TFileDialogRequest&) override { return {}; }
    void Notice(const QString&, const QString&) override {}
    QString ChooseFolder(const TFileDialogRequest&) override { return {}; }
    int ChooseItem(const QString&, const QString&, const QStringList&, int) override { return -1; }
};

bool Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The tree the file pages search: a few documents, and photographs of which some were copied.
bool WriteFiles(const QString& root) {
    const QByteArray beach(48 * 1024, 'b'), harbour(96 * 1024, 'h'), forest(64 * 1024, 'f');
    const struct {
        const char* Path;
        QByteArray Bytes;
    } files[] = {
        {"Documents/Budget 2026.ods", QByteArray(20000, 'x')},
        {"Documents/Letters/To the council.odt", QByteArray(14000, 'l')},
        {"Documents/Notes/Garden.txt", "Plant the tulips before the frost."},
        {"Documents/Notes/Trip.md", "# Trip\nBook the ferry, pack the camera."},
        {"Documents/Recipes/Bread.txt", "500 g flour, 10 g salt, 7 g yeast."},
        {"Pictures/2026/Beach.jpg", beach},
        {"Pictures/2026/Harbour.jpg", harbour},
        {"Pictures/2026/Forest.jpg", forest},
        {"Pictures/Backup/Beach.jpg", beach},
        {"Pictures/Backup/Harbour (copy).jpg", harbour},
        {"Pictures/Phone/IMG_0412.jpg", forest},
        {"Pictures/Phone/IMG_0413.jpg", QByteArray(80 * 1024, 'p')},
    };
    for (const auto& file : files)
        if (!Write(root + QLatin1Char('/') + QLatin1String(file.Path), file.Bytes)) return false;
    return true;
}

// A Wine prefix with the kind of keys a search finds: programs started at log-on, file types.
bool WritePrefix(const QString& prefix) {
    const QByteArray system =
        "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n#arch=win64\n"
        "\n[Software\\\\Classes\\\\.txt] 1796800000\n@=\"txtfile\"\n"
        "\n[Software\\\\Classes\\\\txtfile\\\\shell\\\\open\\\\command] 1796800000\n"
        "@=\"C:\\\\windows\\\\notepad.exe %1\"\n"
        "\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Run] 1797000000\n"
        "\"Updater\"=\"C:\\\\Program Files\\\\Updater\\\\updater.exe /background\"\n"
        "\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\RunOnce] 1797000000\n"
        "\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\RunServices] 1796500000\n"
        "\n[Software\\\\Wine\\\\Drives] 1796500000\n\"c:\"=\"hd\"\n"
        "\n[System\\\\ControlSet001\\\\Services\\\\RunAsService] 1796500000\n";
    const QByteArray user =
        "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n";
    const QByteArray userdef =
        "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\\\\.Default\n";
    return Write(prefix + QStringLiteral("/system.reg"), system) &&
           Write(prefix + QStringLiteral("/user.reg"), user) &&
           Write(prefix + QStringLiteral("/userdef.reg"), userdef);
}

// Shows page `index`, runs `start`, waits until `page` says its search stopped (at most a minute) and
// saves the window as it looks then.
bool Shoot(corvid::TMainForm& window, int index, corvid::TWindowPage* page,
           const std::function<void()>& start, const QString& path) {
    window.ShowPage(index);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(page, &corvid::TWindowPage::searchRunning, &loop, [&](bool running) {
        if (running) return;
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    start();
    if (!finished) loop.exec();
    if (!finished) {
        std::cerr << "corvid_screenshots: the search on page " << index << " did not end\n";
        return false;
    }
    QApplication::processEvents();
    if (window.grab().save(path)) return true;
    std::cerr << "corvid_screenshots: cannot write " << path.toStdString() << "\n";
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: corvid_screenshots OUTPUT_FOLDER DEMO_FOLDER\n";
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvid Seek"));
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    // Short paths in the pictures: the files right in the folder given.
    const QString files = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    const QString prefix = files + QStringLiteral("/.wine");
    if (!QDir(files).isEmpty() || !WriteFiles(files) || !WritePrefix(prefix)) {
        std::cerr << "corvid_screenshots: cannot write the demonstration files into an empty "
                  << files.toStdString() << "\n";
        return 1;
    }
    // The window's services as the program makes them, silent, the data folder in the demonstration's.
    TSilentDialogs dialogs;
    corvid::TDesktopFileOperations operations;
    corvid::TProgramServices services(dialogs, operations, files + QStringLiteral("/.data/"));
    corvid::TMainForm window(services.Window());
    window.resize(1100, 720);
    window.show();

    corvid::TFindFilesPage& find = window.FindPage();
    find.SetLocation(files + QStringLiteral("/Documents"), true);
    corvid::TFindDuplicatesPage& duplicates = window.DuplicatePage();
    duplicates.SetLocation(files + QStringLiteral("/Pictures"), true);
    corvid::TSearchRegistryPage& registry = window.RegistryPage();
    registry.SetPrefix(prefix);
    registry.findChild<QTabWidget*>(QLatin1String(corvid::names::kHiveTabs))->setCurrentIndex(2);  // HKLM
    registry.findChild<QLineEdit*>(QLatin1String(corvid::names::kRegistryText))
        ->setText(QStringLiteral("run"));
    const bool shot =
        Shoot(
            window, 0, &find, [&] { find.FindClicked(); }, out + QStringLiteral("/find-files.png")) &&
        Shoot(
            window, 1, &duplicates, [&] { duplicates.FindClicked(); },
            out + QStringLiteral("/find-duplicates.png")) &&
        Shoot(
            window, 2, &registry, [&] { registry.SearchClicked(); },
            out + QStringLiteral("/search-registry.png"));
    return shot ? 0 : 1;
}
