#pragma once
// A duplicate search as the window sees it: the engine collects the candidate rows on its worker
// (handed to the list in batches, in walk order), then the detection reads the candidates on a
// thread of its own while the window shows its progress; the window can cancel either stage.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <memory>
#include <mutex>
#include <thread>

#include "duplicates/detection.h"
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
    // The groups of the rows shown (parallel to the list's rows after a search).
    const std::vector<std::uint32_t>& Groups() const { return m_groups; }

    // Starts a search with the criteria already filled in Engine().Criteria().
    void Start(bool ignoreJunctions, bool hideZeroSize);
    // Stop while collecting: the rows collected so far still go through the detection.
    void Stop() { m_engine.Abort(); }
    // " Cancel" while comparing: the file being read is finished, the passes after it still run.
    void CancelComparison();

  signals:
    void searchBegan();
    // One step of the "Collecting Data" animation per folder entered (sampled), and the folder.
    void collecting(int folders, const QString& folder);
    void comparingStarted(bool collectionAborted);
    // The comparison's progress, sampled every 50 ms: the gauge and caption of the latest file, and
    // the paths read since the last report (oldest first).
    void comparing(int gauge, const QString& caption, const QStringList& paths);
    // After the detection: the list holds the groups, shaded.
    void searchFinished(const QString& statusLine, const QString& resultLine, bool cancelled);

  private:
    void Drain();
    void DrainProgress();
    void StartComparing();
    void FinishComparing(TDetection detection);

    TResultListModel& m_model;
    TOwnerQueue& m_queue;
    std::shared_ptr<TChecksumReader> m_reader;  // a test's reader; none: the program's own
    // The program's own reader, one per search: reads the candidates while the walk still collects,
    // and is the detection's reader of that search.
    std::shared_ptr<TEarlyReader> m_early;
    TFolderVisits m_visits;
    QTimer m_drainTimer;
    QElapsedTimer m_clock;
    bool m_ignoreJunctions = true;
    bool m_hideZeroSize = false;
    bool m_comparing = false;
    TCompareCancel m_cancel;
    std::thread m_compareThread;
    std::vector<std::uint32_t> m_groups;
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

    // Last, so it is destroyed first: destroying a busy engine waits for its worker, which still
    // uses the members above.
    TFindFile m_engine;
};

}  // namespace corvid
