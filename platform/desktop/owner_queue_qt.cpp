#include "platform/desktop/owner_queue_qt.h"

#include <QMetaObject>

namespace corvid {

TQtOwnerQueue::TQtOwnerQueue() : m_receiver(std::make_unique<QObject>()) {}

// Deleting the receiver also removes the events still posted to it.
TQtOwnerQueue::~TQtOwnerQueue() = default;

void TQtOwnerQueue::Post(std::function<void()> task) {
    // Qt's event queue orders what the poster did before the task runs, but inside Qt, where a thread
    // checker cannot see it: the same order through an atomic of ours shows it, for one atomic
    // operation per task.
    m_posted.fetch_add(1, std::memory_order_release);
    // Queued calls to one receiver are delivered in the order they were posted.
    QMetaObject::invokeMethod(
        m_receiver.get(),
        [this, task = std::move(task)] {
            (void)m_posted.load(std::memory_order_acquire);
            task();
        },
        Qt::QueuedConnection);
}

}  // namespace corvid
