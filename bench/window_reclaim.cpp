// Gives space back through the Find Duplicate Files page of a real main window (offscreen, or a
// display when one is set), as a user does: location, Find, Select > All but the First in a Folder,
// Act on Selection > Replace with Hard Links (or another action), yes to the question. Prints the
// file system's used bytes before and after (as df counts them), the page's status and result lines
// and its report, and saves a picture of the window with the report over it.
//
//   bench_window_reclaim [--action hardlink|reflink|delete|trash] FOLDER KEEP_FOLDER SHOT.png

#include <sys/statvfs.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "duplicates/dup_run.h"
#include "no_file_operations.h"
#include "platform/data_folder.h"
#include "results/file_operations.h"
#include "results/result_list_model.h"
#include "ui/common/qt_dialogs.h"
#include "ui/file_pages/find_duplicates_page.h"
#include "ui/window/main_window.h"
#include "ui/window/program_services.h"

namespace {

// The program's own dialogs, answered: yes to every question, the kept files' folder when one is
// asked for, and the report shown for a moment, pictured over the window, then closed.
class AnsweringDialogs : public corvid::TQtDialogs {
  public:
    AnsweringDialogs(QString keepFolder, QString shot)
        : m_keep(std::move(keepFolder)), m_shot(std::move(shot)) {}
    void SetWindow(QWidget* window) {
        m_window = window;
        SetParent(window);
    }
    bool Ask(const QString&, const QString& text, corvid::TMessageIcon) override {
        std::printf("asked: %s\nanswered: yes\n", qPrintable(text));
        return true;
    }
    QString ChooseFolder(const corvid::TFileDialogRequest&) override { return m_keep; }
    void Message(const QString& title, const QString& text, corvid::TMessageIcon icon) override {
        std::printf("report: %s\n", qPrintable(text));
        Report = text;
        QTimer::singleShot(500, [this] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || !m_window) return;
            // A long report makes a box taller than the window: the picture grows to hold both.
            const QPixmap under = m_window->grab();
            const QPixmap over = box->grab();
            QPixmap picture(std::max(under.width(), over.width()), std::max(under.height(), over.height()));
            picture.fill(Qt::darkGray);
            QPainter painter(&picture);
            painter.drawPixmap(0, 0, under);
            painter.drawPixmap((picture.width() - over.width()) / 2, (picture.height() - over.height()) / 2,
                               over);
            painter.end();
            std::printf("picture: %s %s\n", qPrintable(m_shot), picture.save(m_shot) ? "saved" : "NOT saved");
            box->close();
        });
        corvid::TQtDialogs::Message(title, text, icon);
    }
    QString Report;

  private:
    QString m_keep;
    QString m_shot;
    QWidget* m_window = nullptr;
};

unsigned long long UsedBytes(const char* folder) {
    struct statvfs fs {};
    if (statvfs(folder, &fs) != 0) return 0;
    return static_cast<unsigned long long>(fs.f_blocks - fs.f_bfree) * fs.f_frsize;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    corvid::TDupAction action = corvid::TDupAction::HardLink;
    if (argc > 2 && std::strcmp(argv[1], "--action") == 0) {
        const std::string word = argv[2];
        action = word == "reflink"  ? corvid::TDupAction::Reflink
                 : word == "delete" ? corvid::TDupAction::Delete
                 : word == "trash"  ? corvid::TDupAction::Trash
                                    : corvid::TDupAction::HardLink;
        argc -= 2;
        argv += 2;
    }
    if (argc != 4) {
        std::fprintf(
            stderr,
            "usage: bench_window_reclaim [--action hardlink|reflink|delete|trash] FOLDER KEEP_FOLDER "
            "SHOT.png\n");
        return 2;
    }
    AnsweringDialogs dialogs(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    NoFiles files;
    corvid::TProgramServices services(dialogs, files,
                                      QString::fromStdString(corvid::ResolveDataFolder().Path));
    corvid::TMainForm window(services.Window());
    window.resize(900, 600);
    window.show();
    dialogs.SetWindow(&window);
    corvid::TFindDuplicatesPage& page = window.DuplicatePage();
    window.ShowPage(1);  // Find Duplicate Files, the second button
    page.SetLocation(QString::fromLocal8Bit(argv[1]));

    const unsigned long long before = UsedBytes(argv[1]);
    QSignalSpy found(&page.Run(), &corvid::TDupRun::searchFinished);
    page.SearchButton()->click();
    if (!found.wait(600000)) return 1;
    std::printf("found: %s; %s\n", qPrintable(window.StatusText()), qPrintable(page.ResultLine()));
    page.SelectAllBut(corvid::TKeepRule::FirstIn);
    std::printf("selected: %s\n", qPrintable(window.StatusText()));
    QSignalSpy acted(&page, &corvid::TFindDuplicatesPage::actionFinished);
    page.ActOnSelection(action);
    if (!acted.wait(600000)) return 1;
    ::sync();
    const unsigned long long after = UsedBytes(argv[1]);
    std::printf("after: %s; %s\n", qPrintable(window.StatusText()), qPrintable(page.ResultLine()));
    std::printf("df used: %llu -> %llu bytes (%lld freed)\n", before, after,
                static_cast<long long>(before) - static_cast<long long>(after));
    return dialogs.Report.isEmpty() ? 1 : 0;
}
