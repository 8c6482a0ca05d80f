#pragma once
// The Find Files page: the request panels on the left, the result list on the right. The logic
// lives in findpage/ and results/; this class binds it to the controls, which keep their form names
// as object names.

#include <memory>

#include "ui/file_pages/file_search_page.h"

class QProgressBar;

namespace corvid {

class TFindRun;
class TInstantSwitch;
class TLiveIndex;

class TFindFilesPage : public TFileSearchPage {
    Q_OBJECT
  public:
    // `index`, when kept, answers the typed name (the "Instant" switch).
    TFindFilesPage(Dialogs& dialogs, TFileOperations& files, TSearchHistory& history,
                   TLiveIndex* index = nullptr, QWidget* parent = nullptr);
    ~TFindFilesPage() override;

    TFindRun& Run() { return *m_run; }
    TInstantSwitch& Instant() { return *m_instant; }
    // The locations of the last request (the list's, in "Specify Locations" mode).
    QStringList SelectedLocations() const;
    bool OpenSavedList(const QString& path, bool fromPreviousSearches) override;
    // "Don't draw icons", in the window's heading.
    void SetDrawIcons(bool draw);
    // The Instant switch and "Don't draw icons": the list's bottom row has no room for the switch in a
    // small window.
    QWidget* HeadingOptions() const override;

  protected:
    void StartRun(const TFindRequest& request) override;
    void StopRun() override;
    bool RunBusy() const override;
    // The status line follows the rows that leave the list.
    void AfterFileAction(const QString& verb) override;
    void AfterCutRowsDropped() override;

  private:
    QWidget* BuildResults(TLiveIndex* index);
    void OnSearchBegan();
    void OnSearchFinished(const QString& statusLine);
    void SortByColumn(int column);

    std::unique_ptr<TFindRun> m_run;
    bool m_drawIcons = true;
    QProgressBar* m_busy = nullptr;
    QString m_finishedLine;  // the last search's status line, and the rows it counted
    int m_finishedRows = 0;
    TInstantSwitch* m_instant = nullptr;
    QWidget* m_heading = nullptr;
};

}  // namespace corvid
