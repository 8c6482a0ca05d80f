#pragma once
// The Find Duplicate Files page: the request panels on the left; on the right the list of groups of
// identical files, covered by the "Collecting Data" / "Comparing Files" overlay while a search runs.

#include <QWidget>
#include <array>
#include <memory>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeView;

namespace corvid {

class Dialogs;
class TChecksumReader;
class TDupRun;
class TFileOperations;
class TResultListModel;
class TOwnerQueue;
class TRequestPanels;
class TResultActions;
class TSearchHistory;
struct TFindRequest;

class TFindDuplicatesPage : public QWidget {
    Q_OBJECT
  public:
    TFindDuplicatesPage(Dialogs& dialogs, TFileOperations& files, TSearchHistory& history, TOwnerQueue& queue,
                        std::shared_ptr<TChecksumReader> reader = nullptr, QWidget* parent = nullptr);
    ~TFindDuplicatesPage() override;

    TResultListModel& Model() { return *m_model; }
    TDupRun& Run() { return *m_run; }
    TResultActions& Actions() { return *m_actions; }
    TRequestPanels& Panels() { return *m_panels; }
    QTreeView* ResultList() const { return m_list; }
    QPushButton* FindButton() const;
    QString ResultLine() const;

    void ResetToStartup();
    void ReturnToIdle();
    // A click on any of the three Find / Stop buttons.
    void FindClicked();
    void SetLocation(const QString& folder);
    void FillHistory(const QStringList& entries);
    // Reads a saved duplicate list (".cvqq"); `reopened` is "Previous Searches:" (not the command line).
    bool OpenSavedList(const QString& path, bool reopened);
    // "Don't show Zero Size Files", which sits in the window's heading.
    void SetHideZeroSize(bool hide);
    void HideZeroSizeClicked();
    void RemoveZeroSizeFiles();

  signals:
    void statusText(const QString& text);
    void searchRunning(bool running);

  private:
    QWidget* BuildResults();
    TFindRequest Request() const;
    void OnSearchBegan();
    void OnCollecting(int folders, const QString& folder);
    void OnComparingStarted(bool aborted);
    void OnComparing(int gauge, const QString& caption, const QStringList& paths);
    void OnSearchFinished(const QString& statusLine, const QString& resultLine, bool cancelled);
    void ShowOverlay(bool show);
    void RebuildShades();
    void ShowFileActionsMenu();
    void SaveSearch();
    void PreviousSearches();
    void ShowSaveLinksForResult();

    Dialogs& m_dialogs;
    TFileOperations& m_files;
    TSearchHistory& m_history;
    std::unique_ptr<TResultListModel> m_model;
    std::unique_ptr<TDupRun> m_run;
    std::unique_ptr<TResultActions> m_actions;
    bool m_hideZeroSize = false;
    bool m_reopenedList = false;
    QString m_lastStatus;
    int m_memoLines = 0;

    TRequestPanels* m_panels = nullptr;
    QTreeView* m_list = nullptr;
    QWidget* m_overlay = nullptr;
    QGroupBox* m_spinner = nullptr;
    QLabel* m_overlayCaption = nullptr;
    QPlainTextEdit* m_memo = nullptr;
    QWidget* m_gaugeGroup = nullptr;
    QProgressBar* m_gauge = nullptr;
    QLabel* m_cancelLink = nullptr;
    QLabel* m_resultLine = nullptr;
    QPushButton* m_removeZeroSize = nullptr;
    QLabel* m_previousSearches = nullptr;
    QMenu* m_listMenu = nullptr;
    QAction* m_exportMissing = nullptr;
    QTimer* m_cutWatch = nullptr;
};

}  // namespace corvid
