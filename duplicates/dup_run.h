#pragma once
// A duplicate search as the window sees it, as two stages of one background job: collecting, where the
// engine walks, each match goes to the list as a row (in batches, in walk order) and each candidate into
// the records, where an early reader begins reading them; then comparing, where the pipeline
// (dup_pipeline.h) runs while the window shows its progress, and the list is replaced by the groups.
// The window can cancel either stage.

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <memory>
#include <string>

#include "duplicates/dup_members.h"
#include "duplicates/dup_pipeline.h"
#include "duplicates/dup_records.h"
#include "duplicates/early_reader.h"
#include "engine/find_file.h"
#include "engine/folder_visits.h"
#include "platform/desktop/background_job.h"
#include "platform/desktop/job_inbox.h"
#include "results/result_row.h"

namespace corvid {

class TResultListModel;

class TDupRun : public QObject {
    Q_OBJECT
  public:
    // The model must outlive the run. `reader` reads checksums (the program's FileCrc32 and an early
    // reader unless a test gives another).
    explicit TDupRun(TResultListModel& model, std::shared_ptr<TChecksumReader> reader = nullptr,
                     QObject* parent = nullptr);
    // Abandons the file being read, and waits for the stage that runs.
    ~TDupRun() override;

    TFindFile& Engine() { return m_engine; }
    bool Collecting() const { return m_job.Busy() && !m_comparing; }
    bool Comparing() const { return m_comparing; }
    bool Busy() const { return m_job.Busy(); }
    int FolderCount() const { return m_visits.FolderCount(); }

    // Starts a search with the criteria already filled in Engine().Criteria().
    void Start(bool ignoreJunctions, bool hideZeroSize);
    // Stop while collecting: the files collected so far still go through the pipeline.
    void Stop();
    // " Cancel" while comparing: the file being read is finished; the groups confirmed so far are
    // listed.
    void CancelComparison();
    // The files of the groups the last search listed, looked at once they were found (row by row, as
    // the list shows them); taken once, after searchFinished.
    TDupMembers TakeMembers() { return std::move(m_members); }

  signals:
    void searchBegan();
    // One step of the "Collecting Data" animation per tick while collecting, with the folders entered
    // so far and the last one counted.
    void collecting(int folders, const QString& folder);
    void comparingStarted(bool collectionAborted);
    // The comparison's progress, sampled every 50 ms: the gauge and caption of the latest file, and
    // the paths read since the last report (oldest first).
    void comparing(int gauge, const QString& caption, const QStringList& paths);
    // After the pipeline: the list holds the groups, shaded by their ids.
    void searchFinished(const QString& statusLine, const QString& resultLine, bool cancelled);

  private:
    struct TCollected {
        int Folders = 0;
        std::string Folder;  // the last one counted
    };
    struct TComparedSoFar {
        int Gauge = 0;
        QString Caption;
        QStringList Paths;  // read since the last report
    };

    void StartCollecting(bool ignoreJunctions);
    void DrainCollected();
    void StartComparing(bool collectionAborted);
    void DrainCompared();
    void FinishComparing();

    TResultListModel& m_model;
    std::shared_ptr<TChecksumReader> m_reader;  // a test's reader; none: the program's own
    QElapsedTimer m_clock;
    bool m_hideZeroSize = false;
    bool m_comparing = false;

    // Used by the job's thread alone while a stage runs.
    TFolderVisits m_visits;
    TFindFile m_engine;
    // The program's own reader, one per search: reads the candidates while the walk still collects,
    // and is the pipeline's reader of that search.
    std::shared_ptr<TEarlyReader> m_early;
    // The candidates: written by the walk, read by the comparison, then by the window to make the
    // groups' rows.
    TDupRecords m_records;
    TCompareCancel m_cancel;
    TDupGroups m_groups;
    TDupMembers m_members;

    // Left by the job's thread for the window's.
    TBatchInbox<TResultRow> m_rows;
    TSampledValue<TCollected> m_collected;
    TSampledValue<TComparedSoFar> m_compared;

    // Last, so it is destroyed first: destroying a busy job cancels its stage and waits for it, which
    // still uses the members above.
    TBackgroundJob m_job;
};

}  // namespace corvid
