#pragma once
// The main window: the bar of page buttons, the frame with the page headings, the five pages and
// the status line. It owns the pages and the services they share.

#include <QMainWindow>
#include <array>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace corvid {

class Dialogs;
class TFileOperations;
class TFindDuplicatesPage;
class TFindFilesPage;
class TOwnerQueue;
class TSearchHistory;

class TMainForm : public QMainWindow {
    Q_OBJECT
  public:
    // `dialogs` and `files` may be replaced by tests; the window does not own them.
    TMainForm(Dialogs& dialogs, TFileOperations& files, QWidget* parent = nullptr);
    ~TMainForm() override;

    TFindFilesPage& FindPage() { return *m_findPage; }
    QStackedWidget* Pages() const { return m_pages; }
    // The status line of the page shown; each page keeps its own.
    QString StatusText() const;
    // Switches pages as the top-bar buttons do.
    void ShowPage(int index);

    // The command-line argument: a folder to search, or a ".cvq" list to reopen when shown.
    void ApplyArgument(const QString& argument);

  protected:
    // The window sees keys before its controls: Enter starts the page's search from any box.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void ShowHeadingOfPage();
    void SetStatus(int page, const QString& text);

    Dialogs& m_dialogs;
    TFileOperations& m_files;
    std::unique_ptr<TOwnerQueue> m_queue;
    std::unique_ptr<TSearchHistory> m_history;
    TFindFilesPage* m_findPage = nullptr;
    TFindDuplicatesPage* m_dupPage = nullptr;
    QCheckBox* m_hideZeroSizeBox = nullptr;
    QStackedWidget* m_pages = nullptr;
    std::array<QPushButton*, 6> m_topBar{};
    std::array<QWidget*, 5> m_headings{};
    QCheckBox* m_noIconsBox = nullptr;
    QLabel* m_status = nullptr;
    QWidget* m_frame = nullptr;
    std::array<QString, 5> m_statusTexts;
    QString m_pendingList;
    bool m_pendingDuplicateList = false;
    QString m_pendingWarning;  // about the command line's location, once the window is up
};

}  // namespace corvid
