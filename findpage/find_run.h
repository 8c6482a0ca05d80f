#pragma once
// A Find Files search as the window sees it: the engine walks on a background job's thread, the
// matches become rows there, and the rows reach the list in walk order, in batches, at every tick
// (100 ms). The walk never waits for the window, so a search that lists 200,000 files costs little
// more than the headless one and the window stays responsive.

#include <QElapsedTimer>
#include <QObject>
#include <memory>
#include <string>

#include "engine/find_file.h"
#include "engine/folder_visits.h"
#include "platform/desktop/background_job.h"
#include "platform/desktop/job_inbox.h"
#include "results/result_row.h"

namespace corvid {

class TResultListModel;

class TFindRun : public QObject {
    Q_OBJECT
  public:
    // The model must outlive the run.
    explicit TFindRun(TResultListModel& model, QObject* parent = nullptr);
    ~TFindRun() override;

    TFindFile& Engine() { return m_engine; }
    bool Busy() const { return m_job.Busy(); }
    int FolderCount() const { return m_visits.FolderCount(); }

    // Starts a search with the criteria already filled in Engine().Criteria().
    void Start(bool ignoreJunctions, bool drawIcons);
    void Stop() { m_job.Cancel(); }

  signals:
    void searchBegan();
    // The folder being searched, for the status line (sampled, not every folder).
    void folderShown(const QString& folder);
    // "%d folder(s) searched and %d file(s) found - %.3f second(s)", after the last row.
    void searchFinished(const QString& statusLine);

  private:
    void Drain();
    void Finish();

    TResultListModel& m_model;
    QElapsedTimer m_clock;
    // Used by the job's thread alone while a search runs.
    TFolderVisits m_visits;
    TFindFile m_engine;
    // Left by the job's thread for the window's.
    TBatchInbox<TResultRow> m_rows;
    TSampledValue<std::string> m_folder;

    // Last, so it is destroyed first: destroying a busy job cancels the walk and waits for it, which
    // still uses the members above.
    TBackgroundJob m_job;
};

// Turns a walk's match into a Find Files row (values only: the texts are made when the list shows
// it). Rows of one folder share one copy of its path through `lastFolder`.
TResultRow MakeFoundRow(const TFileDetails& info, bool drawIcons,
                        std::shared_ptr<const std::string>& lastFolder);

}  // namespace corvid
