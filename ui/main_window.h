#pragma once
// The main window: the bar of page buttons, the frame with the page headings, the five pages and
// the status line. It owns the pages and the services they share.

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QSystemTrayIcon;

namespace corvid {

class Dialogs;
class TBookmarkForms;
class TKeyLookup;
class TProcessLauncher;
class TRegistryBookmarksPage;
class TRegistryEditorOpener;
class TFileOperations;
class TFindDuplicatesPage;
class TFindFilesPage;
class THelpPage;
class TSearchRegistryPage;
class TOwnerQueue;
class TSearchHistory;

// What tests may put in place of the real thing; empty members take the program's own.
struct TWindowServices {
    std::shared_ptr<TProcessLauncher> Launcher;  // starts Wine
    TBookmarkForms* BookmarkForms = nullptr;     // the bookmark page's dialogs
    QString DataFolder;                          // ends in "/"
};

class TMainForm : public QMainWindow {
    Q_OBJECT
  public:
    // `dialogs` and `files` may be replaced by tests; the window does not own them.
    TMainForm(Dialogs& dialogs, TFileOperations& files, TWindowServices services = {},
              QWidget* parent = nullptr);
    ~TMainForm() override;

    TFindFilesPage& FindPage() { return *m_findPage; }
    TFindDuplicatesPage& DuplicatePage() { return *m_dupPage; }
    TSearchRegistryPage& RegistryPage() { return *m_regPage; }
    TRegistryBookmarksPage& BookmarksPage() { return *m_bookmarksPage; }
    THelpPage& HelpPage() { return *m_helpPage; }
    QStackedWidget* Pages() const { return m_pages; }
    // The status line of the page shown; each page keeps its own.
    QString StatusText() const;
    // Switches pages as the top-bar buttons do.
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
    QSystemTrayIcon* Tray() const { return m_tray; }
    // What uninstalling does to the desktop integration (the shell sets it).
    std::function<void()> UninstallDesktopFiles;

  protected:
    // The window sees keys before its controls: Enter starts the page's search from any box.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Minimised, the window goes to the notification area where there is one.
    void changeEvent(QEvent* event) override;

  private:
    void ShowHeadingOfPage();
    void SetStatus(int page, const QString& text);
    void OneSearchAtATime(int page, bool running);
    void OpenPendingList();
    void SetUpTray();
    // The end of a registry search: a message box, or a notice from the tray while hidden.
    void TellSearchFinished(const QString& title, const QString& text);

    Dialogs& m_dialogs;
    TFileOperations& m_files;
    std::unique_ptr<TOwnerQueue> m_queue;
    std::unique_ptr<TSearchHistory> m_history;
    TFindFilesPage* m_findPage = nullptr;
    TFindDuplicatesPage* m_dupPage = nullptr;
    TSearchRegistryPage* m_regPage = nullptr;
    TRegistryBookmarksPage* m_bookmarksPage = nullptr;
    THelpPage* m_helpPage = nullptr;
    std::unique_ptr<TRegistryEditorOpener> m_opener;
    std::unique_ptr<TKeyLookup> m_keyLookup;
    std::unique_ptr<TBookmarkForms> m_ownBookmarkForms;
    QCheckBox* m_hideZeroSizeBox = nullptr;
    QStackedWidget* m_pages = nullptr;
    std::array<QPushButton*, 6> m_topBar{};
    std::array<QWidget*, 5> m_headings{};
    QCheckBox* m_noIconsBox = nullptr;
    QLabel* m_status = nullptr;
    QWidget* m_frame = nullptr;
    QString m_dataFolder;
    QSystemTrayIcon* m_tray = nullptr;
    std::array<QString, 5> m_statusTexts;
    QString m_pendingList;
    bool m_pendingDuplicateList = false;
    QString m_pendingWarning;  // about the command line's location, once the window is up
};

}  // namespace corvid
