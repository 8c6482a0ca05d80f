#include "platform/desktop/background_job.h"

#include <QMetaObject>
#include <exception>
#include <utility>

namespace corvid {

TBackgroundJob::TBackgroundJob(QObject* parent) : QObject(parent) {
    connect(&m_ticker, &QTimer::timeout, this, [this] {
        if (m_handlers.OnTick) m_handlers.OnTick();
    });
}

TBackgroundJob::~TBackgroundJob() {
    Cancel();
    if (m_thread.joinable()) m_thread.join();
    // A finish already posted is dropped with this object's pending events.
}

bool TBackgroundJob::Start(TWork work, THandlers handlers) {
    if (m_busy) return false;
    if (m_thread.joinable()) m_thread.join();
    m_handlers = std::move(handlers);
    m_cancel.m_requested.store(false, std::memory_order_release);
    m_busy = true;
    m_ticker.start(m_handlers.TickEvery);
    m_thread = std::thread([this, work = std::move(work)] {
        std::string error;
        try {
            work(m_cancel);
        } catch (const std::exception& e) {
            error = e.what();
            if (error.empty()) error = "unknown error";
        } catch (...) {
            error = "unknown error";
        }
        m_posted.fetch_add(1, std::memory_order_release);
        // The last act of the thread: everything the work left comes before this.
        QMetaObject::invokeMethod(
            this,
            [this, error] {
                (void)m_posted.load(std::memory_order_acquire);
                Finish(error);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void TBackgroundJob::Cancel() {
    if (!m_busy) return;
    m_cancel.m_requested.store(true, std::memory_order_release);
    if (m_handlers.OnCancel) m_handlers.OnCancel();
}

void TBackgroundJob::Finish(const std::string& error) {
    if (m_thread.joinable()) m_thread.join();
    m_ticker.stop();
    // The handlers may start the next job (a search that goes on to its next stage).
    THandlers handlers = std::move(m_handlers);
    m_handlers = {};
    if (handlers.OnTick) handlers.OnTick();
    m_busy = false;
    if (handlers.OnFinish) handlers.OnFinish(error);
}

}  // namespace corvid
