#pragma once
// The Find Duplicate Files page: the request panels on the left; on the right the list of groups of
// identical files, covered by the "Collecting Data" / "Comparing Files" overlay while a search runs.

#include <memory>

#include "ui/file_pages/file_search_page.h"

class QGroupBox;
class QPlainTextEdit;
class QProgressBar;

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
    // "Don't show Zero Size Files", in the window's heading.
    void SetHideZeroSize(bool hide);
    void HideZeroSizeClicked();
    // "Remove Zero Size Files".
    void RemoveZeroSizeFiles();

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
};

}  // namespace corvid
