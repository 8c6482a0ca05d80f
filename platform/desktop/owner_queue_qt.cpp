#include "platform/desktop/owner_queue_qt.h"

#include <QMetaObject>

namespace corvid {

TQtOwnerQueue::TQtOwnerQueue() : m_receiver(std::make_unique<QObject>()) {}

// Deleting the receiver also removes the events still posted to it.
TQtOwnerQueue::~TQtOwnerQueue() = default;

void TQtOwnerQueue::Post(std::function<void()> task) {
    // Queued calls to one receiver are delivered in the order they were posted.
    QMetaObject::invokeMethod(m_receiver.get(), std::move(task), Qt::QueuedConnection);
}

}  // namespace corvid
