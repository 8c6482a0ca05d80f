#pragma once
// The Find Files page: the request panels on the left, the result list on the right. The logic
// lives in findpage/ and results/; this class binds it to the controls, which keep their form names
// as object names.

#include <memory>

#include "ui/file_pages/file_search_page.h"

class QProgressBar;

namespace corvid {

class TFindRun;

class TFindFilesPage : public TFileSearchPage {
    Q_OBJECT
  public:
    TFindFilesPage(Dialogs& dialogs, TFileOperations& files, TSearchHistory& history,
                   QWidget* parent = nullptr);
    ~TFindFilesPage() override;

    TFindRun& Run() { return *m_run; }
    // The locations of the last request (the list's, in "Specify Locations" mode).
    QStringList SelectedLocations() const;
    bool OpenSavedList(const QString& path, bool fromPreviousSearches) override;
    // "Don't draw icons", in the window's heading.
    void SetDrawIcons(bool draw);

  protected:
    void StartRun(const TFindRequest& request) override;
    void StopRun() override;
    bool RunBusy() const override;

  private:
    QWidget* BuildResults();
    void OnSearchBegan();
    void OnSearchFinished(const QString& statusLine);
    void SortByColumn(int column);

    std::unique_ptr<TFindRun> m_run;
    bool m_drawIcons = true;
    QProgressBar* m_busy = nullptr;
};

}  // namespace corvid
