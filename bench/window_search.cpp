// Times a search started from the Find Files page (or, with --dups, the Find Duplicate Files page) of
// a real main window (offscreen, or a display when one is set), the way a user starts it: location,
// Find, wait for the status line. Prints the status line, the rows listed, the wall time and the
// longest stall of the window's event loop.
//
//   bench_window_search [--dups] FOLDER [RUNS]

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "duplicates/dup_run.h"
#include "findpage/find_run.h"
#include "no_file_operations.h"
#include "platform/data_folder.h"
#include "platform/desktop/dialogs.h"
#include "results/file_operations.h"
#include "results/result_list_model.h"
#include "ui/file_pages/find_duplicates_page.h"
#include "ui/file_pages/find_files_page.h"
#include "ui/window/main_window.h"
#include "ui/window/program_services.h"

namespace {

class SilentDialogs : public corvid::Dialogs {
  public:
    void Message(const QString&, const QString& text, corvid::TMessageIcon) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    bool Ask(const QString&, const QString&, corvid::TMessageIcon) override { return false; }
    QString SaveFileName(const corvid::TFileDialogRequest&) override { return {}; }
    QString OpenFileName(const corvid::TFileDialogRequest&) override { return {}; }
    void Notice(const QString&, const QString&) override {}
    QString ChooseFolder(const corvid::TFileDialogRequest&) override { return {}; }
    int ChooseItem(const QString&, const QString&, const QStringList&, int) override { return -1; }
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool dups = argc > 1 && std::strcmp(argv[1], "--dups") == 0;
    if (dups) {
        --argc;
        ++argv;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_window_search [--dups] FOLDER [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    // The window's services as the program makes them, but silent and with no file touched.
    SilentDialogs dialogs;
    NoFiles files;
    corvid::TProgramServices services(dialogs, files,
                                      QString::fromStdString(corvid::ResolveDataFolder().Path));
    corvid::TMainForm window(services.Window());
    window.show();
    corvid::TFileSearchPage& page = dups ? static_cast<corvid::TFileSearchPage&>(window.DuplicatePage())
                                         : static_cast<corvid::TFileSearchPage&>(window.FindPage());
    page.SetLocation(QString::fromLocal8Bit(argv[1]));

    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        // The event loop's longest gap between two ticks of a 10 ms timer: how long the window froze.
        QElapsedTimer tickClock;
        qint64 longestStall = 0;
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { longestStall = std::max(longestStall, tickClock.restart()); });
        auto finished =
            dups ? std::make_unique<QSignalSpy>(&window.DuplicatePage().Run(),
                                                &corvid::TDupRun::searchFinished)
                 : std::make_unique<QSignalSpy>(&window.FindPage().Run(), &corvid::TFindRun::searchFinished);
        QElapsedTimer clock;
        clock.start();
        tickClock.start();
        ticker.start();
        page.SearchButton()->click();
        if (!finished->wait(600000)) return 1;
        ticker.stop();
        times.push_back(static_cast<double>(clock.elapsed()) / 1000.0);
        std::printf("run %d: %.3f s, %d rows, longest stall %lld ms: %s\n", run + 1, times.back(),
                    page.Model().rowCount(), static_cast<long long>(longestStall),
                    qPrintable(window.StatusText()));
    }
    std::sort(times.begin(), times.end());
    std::printf("median %.3f s\n", times[times.size() / 2]);
    return 0;
}
