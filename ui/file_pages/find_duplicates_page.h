#pragma once
// The Find Duplicate Files page: the request panels on the left; on the right the list of groups of
// identical files, covered by the "Collecting Data" / "Comparing Files" overlay while a search runs;
// under it what the list can give back, and the "Select" and "Act on Selection" menus: the keep rules,
// and trash, delete, hard links, reflink clones and saving the selection's list, run as a background
// job with progress and Cancel. What the list holds and selects is a TDupListState the page mirrors.

#include <atomic>
#include <memory>
#include <vector>

#include "duplicates/dup_actions.h"
#include "duplicates/dup_list_state.h"
#include "platform/desktop/background_job.h"
#include "platform/desktop/job_inbox.h"
#include "ui/file_pages/file_search_page.h"

class QGroupBox;
class QHBoxLayout;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QToolButton;

namespace corvid {

class TChecksumReader;
class TDupRun;

class TFindDuplicatesPage : public TFileSearchPage {
    Q_OBJECT
  public:
    TFindDuplicatesPage(Dialogs& dialogs, TFileOperations& files, TSearchHistory& history,
                        std::shared_ptr<TChecksumReader> reader = nullptr, QWidget* parent = nullptr);
    ~TFindDuplicatesPage() override;

    TDupRun& Run() { return *m_run; }
    QString ResultLine() const;

    // Reads a saved duplicate list (".cvqq"). One opened from the command line offers "Remove Zero
    // Size Files" at once; one from "Previous Searches:" removes them when "Don't show Zero Size
    // Files" is clicked.
    bool OpenSavedList(const QString& path, bool fromPreviousSearches) override;
    // While files are compared Escape is the " Cancel" link.
    void StopSearch() override;
    // "Don't show Zero Size Files", in the window's heading.
    void SetHideZeroSize(bool hide);
    void HideZeroSizeClicked();
    // "Remove Zero Size Files from the List".
    void RemoveZeroSizeFiles();

    // "N groups · M duplicate files · X KB can be freed (N bytes)", of the list as it is now.
    QString ReclaimLine() const;
    const TDupListState& ListState() const { return m_list; }
    QMenu* SelectMenu() const { return m_selectMenu; }
    QMenu* ActionMenu() const { return m_actionMenu; }
    // The Select menu's rules: all but one of each group; the folder rules ask for the folder.
    void SelectAllBut(TKeepRule rule);
    void InvertSelection();
    void ClearSelection();
    // Acts on the selected files (asking first); the job's end emits actionFinished.
    void ActOnSelection(TDupAction action);
    // Writes the selected files' paths, one a line.
    void SaveSelectionList();
    bool ActionRunning() const { return m_actionJob.Busy(); }

  signals:
    void actionFinished();

  protected:
    void StartRun(const TFindRequest& request) override;
    void StopRun() override;
    bool RunBusy() const override;
    void PrepareSearch() override;
    void AfterFileAction(const QString& verb) override;
    void AfterCutRowsDropped() override { AfterRowsRemoved(); }

  private:
    QWidget* BuildResults();
    QWidget* BuildOverlay();
    void OnSearchBegan();
    void OnCollecting(int folders, const QString& folder);
    void OnComparingStarted(bool aborted);
    void OnComparing(int gauge, const QString& caption, const QStringList& paths);
    void OnSearchFinished(const QString& statusLine, const QString& resultLine, bool cancelled);
    void ShowOverlay(bool show);
    void AfterRowsRemoved();
    void ShowSaveLinksForResult();
    void BuildSelectionMenus(QHBoxLayout* row);
    void ListChanged();
    void RemoveRows(const std::vector<bool>& gone);
    void TakeMembersFromRows();
    void ShowSelection();
    void TakeSelectionFromView();
    void FinishAction();
    bool HasZeroSizeRows() const;

    std::unique_ptr<TDupRun> m_run;
    bool m_hideZeroSize = false;
    bool m_reopenedList = false;
    QString m_lastStatus;
    int m_memoLines = 0;

    QWidget* m_overlay = nullptr;
    QGroupBox* m_spinner = nullptr;
    QLabel* m_overlayCaption = nullptr;
    QPlainTextEdit* m_memo = nullptr;
    QWidget* m_gaugeGroup = nullptr;
    QProgressBar* m_gauge = nullptr;
    QLabel* m_cancelLink = nullptr;
    QLabel* m_resultLine = nullptr;
    QPushButton* m_removeZeroSize = nullptr;
    QLabel* m_reclaimLine = nullptr;
    QMenu* m_selectMenu = nullptr;
    QMenu* m_actionMenu = nullptr;
    QToolButton* m_selectButton = nullptr;
    QToolButton* m_actionButton = nullptr;

    TDupListState m_list;
    bool m_showingSelection = false;
    // A new list (a search, an opened file) while an action ran: its end leaves the new list alone.
    unsigned m_listGeneration = 0;
    unsigned m_actionGeneration = 0;
    TDupAction m_action = TDupAction::Trash;
    std::size_t m_actionTotal = 0;
    std::vector<TActionStep> m_steps;
    // Left by the action's thread.
    TBatchInbox<TActionStep> m_stepInbox;
    TActionSummary m_summary;
    std::atomic<bool> m_actionCancel{false};
    // Last: destroying a busy job cancels it and waits, and the work uses the members above.
    TBackgroundJob m_actionJob;
};

}  // namespace corvid
