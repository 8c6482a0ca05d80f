#pragma once
// A Find Files search as the window sees it: starts the engine on its worker, takes the matches the
// worker turns into rows, and hands them to the list in walk order, in batches, every 100 ms. The
// walk never waits for the window, so a search that lists 200,000 files costs little more than the
// headless one and the window stays responsive.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <memory>
#include <string>

#include "engine/find_file.h"
#include "engine/folder_visits.h"
#include "results/result_row.h"
#include "results/row_inbox.h"

namespace corvid {

class TResultListModel;
class TOwnerQueue;

class TFindRun : public QObject {
    Q_OBJECT
  public:
    // `queue` posts to this object's thread (the window's); both must outlive the run.
    TFindRun(TResultListModel& model, TOwnerQueue& queue, QObject* parent = nullptr);
    ~TFindRun() override;

    TFindFile& Engine() { return m_engine; }
    bool Busy() const { return m_engine.Busy(); }
    int FolderCount() const { return m_visits.FolderCount(); }

    // Starts a search with the criteria already filled in Engine().Criteria().
    void Start(bool ignoreJunctions, bool drawIcons);
    void Stop() { m_engine.Abort(); }

  signals:
    void searchBegan();
    // The folder being searched, for the status line (sampled, not every folder).
    void folderShown(const QString& folder);
    // "%d folder(s) searched and %d file(s) found - %.3f second(s)", after the last row.
    void searchFinished(const QString& statusLine);

  private:
    void Drain();
    TResultRow MakeRow(const TFileDetails& info);

    TResultListModel& m_model;
    TFolderVisits m_visits;
    QTimer m_drainTimer;
    QElapsedTimer m_clock;
    bool m_ignoreJunctions = true;
    bool m_drawIcons = true;

    TRowInbox m_inbox;                                // shared with the worker
    QString m_shownFolder;                            // window thread only
    std::shared_ptr<const std::string> m_lastFolder;  // worker only, while a search runs

    // Last, so it is destroyed first: destroying a busy engine waits for its worker, which still
    // uses the members above.
    TFindFile m_engine;
};

}  // namespace corvid
