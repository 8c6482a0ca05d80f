#pragma once
// The owner queue of a thread with a Qt event loop: the window's thread runs a search's finish
// notice among its other events, in the order the worker posted them.

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>

#include "platform/owner_queue.h"

namespace corvid {

class TQtOwnerQueue : public TOwnerQueue {
  public:
    // Belongs to the calling thread, which must run a Qt event loop for posted tasks to run.
    // Create and destroy it on that thread.
    TQtOwnerQueue();
    ~TQtOwnerQueue() override;
    TQtOwnerQueue(const TQtOwnerQueue&) = delete;
    TQtOwnerQueue& operator=(const TQtOwnerQueue&) = delete;

    // Any thread. The task runs later on the owning thread, from its event loop, after the tasks
    // posted before it. Tasks still waiting when the queue is destroyed never run, so every poster
    // must be finished (joined) before the queue goes.
    void Post(std::function<void()> task) override;

  private:
    // The tasks' receiver: a plain QObject with the owning thread's affinity.
    std::unique_ptr<QObject> m_receiver;
    std::atomic<unsigned> m_posted{0};
};

}  // namespace corvid
