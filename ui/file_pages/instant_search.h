#pragma once
// Results that follow typing: each request is answered from the kept index on a background job, the
// rows reaching the page's list in batches at every tick. A request waits a moment for the next key
// (debounced) and a new one cancels the one still running. The rows shown are checked against the
// disk as the list shows them: a file gone since the index saw it gets the list's missing mark.
//
// No widget: the page's switch gives it requests and the rows on screen.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "engine/search_criteria.h"
#include "platform/desktop/background_job.h"
#include "platform/desktop/job_inbox.h"
#include "results/result_row.h"

namespace corvid {

class TLiveIndex;
class TResultListModel;

class TInstantSearch : public QObject {
    Q_OBJECT
  public:
    // The pause after a key before the query starts.
    static constexpr std::chrono::milliseconds kSettle{120};

    // `index` may be null (no index kept): nothing is ever covered then. Both must outlive this object.
    TInstantSearch(TLiveIndex* index, TResultListModel& model, QObject* parent = nullptr);
    ~TInstantSearch() override;

    // The index can answer now.
    bool Ready() const;
    // Why it cannot; empty when it can.
    QString NotReadyReason() const;
    // The index is ready and holds every location of the criteria; nothing while a change holds the
    // index (the window does not wait for it).
    std::optional<bool> Covers(const TSearchCriteria& criteria) const;

    // Answers `criteria` once no other request came for kSettle.
    void Schedule(TSearchCriteria criteria);
    // Answers `criteria` at once.
    void RunNow(TSearchCriteria criteria);
    // Cancels what is waiting or running; its rows stop coming.
    void Stop();
    bool Busy() const { return m_job.Busy() || m_pending.has_value(); }
    // How long the last finished query took in the index (the search alone, rows not counted).
    std::chrono::microseconds LastQueryTime() const { return m_lastQuery; }

    // Checks rows first..last (those the list shows) against the disk once each; a file gone since gets
    // the missing mark. Only rows this search put into the list are checked.
    void CheckShownRows(int first, int last);

  signals:
    // The index became ready, or stopped being (from any thread, delivered on this object's).
    void readyChanged();
    // A query's rows are all in the list; `statusLine` says what the index is.
    void answered(const QString& statusLine, bool cancelled);

  private:
    void StartPending();
    void Drain();
    void Finish();

    TLiveIndex* m_index;
    TResultListModel& m_model;
    QTimer m_settle;
    std::optional<TSearchCriteria> m_pending;
    std::atomic<bool> m_cancel{false};
    // Left by the job's thread for the window's.
    TBatchInbox<TResultRow> m_rows;
    TSampledValue<std::string> m_status;
    std::atomic<std::int64_t> m_queryMicros{0};
    std::chrono::microseconds m_lastQuery{0};
    bool m_firstBatch = false;  // the next batch replaces the list's rows
    bool m_ownRows = false;     // the list holds rows this search put there
    bool m_settingRows = false;
    std::vector<bool> m_checked;
    // Last, so it is destroyed first: a busy job is cancelled and waited for while the members above
    // still exist.
    TBackgroundJob m_job;
};

}  // namespace corvid
