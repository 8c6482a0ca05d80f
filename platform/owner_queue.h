#pragma once
// How a threaded search hands its end back to the thread that owns the engine: the worker posts a
// task, and the owning thread runs it when it next turns to its queue. The window provides a queue
// on its event loop; the command line and the tests use TEventLoop.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace corvid {

class TOwnerQueue {
  public:
    virtual ~TOwnerQueue() = default;
    // Called from any thread; the task runs later on the owning thread.
    virtual void Post(std::function<void()> task) = 0;
};

// A plain event loop for a thread without a window.
class TEventLoop : public TOwnerQueue {
  public:
    void Post(std::function<void()> task) override;
    // Runs posted tasks until Quit is called (by a task or another thread).
    void Run();
    void Quit();
    // Runs the tasks posted so far without waiting; returns how many ran.
    int ProcessPending();

  private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_quit = false;
};

}  // namespace corvid
