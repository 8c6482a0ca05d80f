#pragma once
// A duplicate search as the window sees it: the engine walks on its worker, each match goes to the
// list as a row (in batches, in walk order) and each candidate into the records, where an early
// reader begins reading them; then the pipeline (dup_pipeline.h) runs on a thread of its own while
// the window shows its progress, and the list is replaced by the groups. The window can cancel the
// walk or the comparison.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <memory>
#include <mutex>
#include <thread>

#include "duplicates/dup_pipeline.h"
#include "duplicates/dup_records.h"
#include "duplicates/early_reader.h"
#include "engine/find_file.h"
#include "engine/folder_visits.h"
#include "results/result_row.h"
#include "results/row_inbox.h"

namespace corvid {

class TResultListModel;
class TOwnerQueue;

class TDupRun : public QObject {
    Q_OBJECT
  public:
    // `queue` posts to this object's thread (the window's); both must outlive the run. `reader`
    // reads checksums (the program's FileCrc32 unless a test gives another).
    TDupRun(TResultListModel& model, TOwnerQueue& queue, std::shared_ptr<TChecksumReader> reader = nullptr,
            QObject* parent = nullptr);
    ~TDupRun() override;

    TFindFile& Engine() { return m_engine; }
    bool Collecting() const { return m_engine.Busy(); }
    bool Comparing() const { return m_comparing; }
    bool Busy() const { return Collecting() || Comparing(); }
    int FolderCount() const { return m_visits.FolderCount(); }

    // Starts a search with the criteria already filled in Engine().Criteria().
    void Start(bool ignoreJunctions, bool hideZeroSize);
    // Stop while collecting: the files collected so far still go through the pipeline.
    void Stop() { m_engine.Abort(); }
    // " Cancel" while comparing: the file being read is finished; the groups confirmed so far are
    // listed.
    void CancelComparison();

  signals:
    void searchBegan();
    // One step of the "Collecting Data" animation per folder entered (sampled), and the folder.
    void collecting(int folders, const QString& folder);
    void comparingStarted(bool collectionAborted);
    // The comparison's progress, sampled every 50 ms: the gauge and caption of the latest file, and
    // the paths read since the last report (oldest first).
    void comparing(int gauge, const QString& caption, const QStringList& paths);
    // After the pipeline: the list holds the groups, shaded by their ids.
    void searchFinished(const QString& statusLine, const QString& resultLine, bool cancelled);

  private:
    void Drain();
    void DrainProgress();
    void StartComparing();
    void FinishComparing(const TDupGroups& groups);

    TResultListModel& m_model;
    TOwnerQueue& m_queue;
    std::shared_ptr<TChecksumReader> m_reader;  // a test's reader; none: the program's own
    // The program's own reader, one per search: reads the candidates while the walk still collects,
    // and is the pipeline's reader of that search.
    std::shared_ptr<TEarlyReader> m_early;
    TFolderVisits m_visits;
    QTimer m_drainTimer;
    QElapsedTimer m_clock;
    bool m_ignoreJunctions = true;
    bool m_hideZeroSize = false;
    bool m_comparing = false;
    TCompareCancel m_cancel;
    std::thread m_compareThread;
    // Lets tasks posted by the comparing thread find out that this run is gone.
    std::shared_ptr<TDupRun*> m_alive;

    QTimer m_progressTimer;
    struct Progress {
        std::mutex Mutex;  // shared with the comparing thread
        int Gauge = 0;
        QString Caption;
        QStringList Paths;
    };
    std::shared_ptr<Progress> m_progress = std::make_shared<Progress>();

    TRowInbox m_inbox;  // shared with the engine's worker
    // The candidates of the search: written by the engine's worker while it walks, then read by the
    // comparing thread, then by this one to make the groups' rows.
    TDupRecords m_records;

    // Last, so it is destroyed first: destroying a busy engine waits for its worker, which still
    // uses the members above.
    TFindFile m_engine;
};

}  // namespace corvid
