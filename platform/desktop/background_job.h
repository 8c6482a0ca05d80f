#pragma once
// One piece of background work as the window runs it: a thread of its own, a cancel the work looks at,
// a tick on the window's thread while it runs (where the page takes the batches the work left and shows
// the sampled progress) and a finish on the window's thread after the work's last result. The page
// searches (files, duplicates, registry) are each a use of it.
//
// Threading contract:
// - Start, Cancel, Busy and the destructor belong to the thread the job lives on (the window's).
// - The work runs on the job's thread and touches the window through TBatchInbox / TSampledValue
//   (job_inbox.h) or other locked state only; it never calls a widget.
// - OnTick and OnFinish run on the job's own thread (the window's), from its event loop; OnTick runs
//   once more after the work returned, before OnFinish, so nothing the work left is missed.
// - OnCancel runs on the window's thread when Cancel is called, and when the job is destroyed while it
//   runs: the place to tell a walk that has a cancel of its own to stop.

#include <QObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace corvid {

// What the work looks at to know that it should stop. Set from the window's thread.
class TJobCancel {
  public:
    bool Requested() const { return m_requested.load(std::memory_order_acquire); }

  private:
    friend class TBackgroundJob;
    std::atomic<bool> m_requested{false};
};

class TBackgroundJob : public QObject {
    Q_OBJECT
  public:
    using TWork = std::function<void(const TJobCancel& cancel)>;
    struct THandlers {
        // How often OnTick runs while the work runs.
        std::chrono::milliseconds TickEvery{100};
        std::function<void()> OnTick;
        // `error` is the text of an exception that ended the work, empty when none did.
        std::function<void(const std::string& error)> OnFinish;
        std::function<void()> OnCancel;
    };

    explicit TBackgroundJob(QObject* parent = nullptr);
    // Cancels running work and waits for its thread; nothing the work posted runs afterwards.
    ~TBackgroundJob() override;
    TBackgroundJob(const TBackgroundJob&) = delete;
    TBackgroundJob& operator=(const TBackgroundJob&) = delete;

    // Starts `work` on a thread of its own; false (and nothing started) while a job runs.
    bool Start(TWork work, THandlers handlers);
    // Asks the work to stop; does not wait. Nothing when idle.
    void Cancel();
    // From Start until OnFinish has returned.
    bool Busy() const { return m_busy; }
    // The last run was cancelled (valid from Cancel until the next Start).
    bool Cancelled() const { return m_cancel.Requested(); }

  private:
    void Finish(const std::string& error);

    QTimer m_ticker;
    THandlers m_handlers;
    TJobCancel m_cancel;
    bool m_busy = false;
    std::thread m_thread;
    // Orders what the work did before its finish where a thread checker sees it (as the owner queue does).
    std::atomic<unsigned> m_posted{0};
};

}  // namespace corvid
