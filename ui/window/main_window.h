#pragma once
// The main window: the bar of page buttons, the frame with the page headings, the five pages and the
// status line. The pages sit in a table the window walks; the services they use are made before the
// window and outlive it.

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "ui/window/window_services.h"

class QLabel;
class QPushButton;
class QStackedWidget;

namespace corvid {

class TFindDuplicatesPage;
class TFindFilesPage;
class THelpPage;
class TRegistryBookmarksPage;
class TSearchRegistryPage;
class TWindowPage;

class TMainForm : public QMainWindow {
    Q_OBJECT
  public:
    explicit TMainForm(const TWindowServices& services, QWidget* parent = nullptr);
    ~TMainForm() override;

    TFindFilesPage& FindPage() { return *m_findPage; }
    TFindDuplicatesPage& DuplicatePage() { return *m_dupPage; }
    TSearchRegistryPage& RegistryPage() { return *m_regPage; }
    TRegistryBookmarksPage& BookmarksPage() { return *m_bookmarksPage; }
    THelpPage& HelpPage() { return *m_helpPage; }
    QStackedWidget* Pages() const { return m_pages; }
    // The status line of the page shown; each page keeps its own.
    QString StatusText() const;
    // Switches pages as the top-bar buttons do, by the page's place in the bar.
    void ShowPage(int index);

    // The command line's arguments (without the program's name): a folder to search, or a saved
    // list to reopen when the window is shown.
    void ApplyArguments(const QStringList& arguments);
    // Arguments of a later start (a folder from the file manager, a saved list opened): done at
    // once, and the window comes to the front.
    void ReceiveArguments(const QStringList& arguments);
    // Back from the notification area, or to the front.
    void RestoreFromTray();
    // "Uninstall Corvid Seek": asks, removes what the program put on the system, and closes.
    void Uninstall();
    // What uninstalling does to the desktop integration (the shell sets it).
    std::function<void()> UninstallDesktopFiles;

  protected:
    // The window sees keys before its controls: Enter starts the page's search from any box.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Minimised, the window goes to the notification area where there is one.
    void changeEvent(QEvent* event) override;

  private:
    // One page of the window: its top-bar button and its heading, and the status line it keeps while
    // another page is shown.
    struct TPageEntry {
        TWindowPage* Page = nullptr;
        const char* ButtonName = nullptr;
        QString Caption;
        const char* HeadingName = nullptr;
        QString Heading;
        QPushButton* Button = nullptr;
        QLabel* HeadingLabel = nullptr;
        QString Status;
    };

    QWidget* BuildTopBar();
    QWidget* BuildFrame();
    void ConnectPage(std::size_t index);
    int IndexOf(const TWindowPage* page) const;
    TWindowPage* CurrentPage() const;
    void SetStatus(std::size_t page, const QString& text);
    void OneSearchAtATime(std::size_t page, bool running);
    void OpenPendingList();
    // The end of a search: a message box, or a notice from the notification area while hidden.
    void TellSearchFinished(const QString& title, const QString& text);

    Dialogs& m_dialogs;
    TNotificationArea* m_notices;
    QString m_dataFolder;
    TFindFilesPage* m_findPage = nullptr;
    TFindDuplicatesPage* m_dupPage = nullptr;
    TSearchRegistryPage* m_regPage = nullptr;
    TRegistryBookmarksPage* m_bookmarksPage = nullptr;
    THelpPage* m_helpPage = nullptr;
    // In the order of the top bar.
    std::vector<TPageEntry> m_pageTable;
    QStackedWidget* m_pages = nullptr;
    QLabel* m_status = nullptr;
    QWidget* m_frame = nullptr;
    QString m_pendingList;
    bool m_pendingDuplicateList = false;
    QString m_pendingWarning;  // about the command line's location, once the window is up
};

}  // namespace corvid
