/*
 * Tasks enter a deque under the mutex and run in posting order on the thread that calls Run or
 * ProcessPending.
 */
#include "platform/owner_queue.h"

namespace corvid {

void TEventLoop::Post(std::function<void()> task) {
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void TEventLoop::Run() {
    std::unique_lock lock(m_mutex);
    m_quit = false;
    while (!m_quit) {
        m_wake.wait(lock, [this] { return m_quit || !m_tasks.empty(); });
        while (!m_tasks.empty() && !m_quit) {
            auto task = std::move(m_tasks.front());
            m_tasks.pop_front();
            // Unlocked while the task runs, so that it can call Post or Quit without deadlock.
            // Tasks left after Quit stay queued.
            lock.unlock();
            task();
            lock.lock();
        }
    }
}

void TEventLoop::Quit() {
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
}

int TEventLoop::ProcessPending() {
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard lock(m_mutex);
        // Tasks posted by these tasks land in m_tasks and wait for the next call.
        tasks.swap(m_tasks);
    }
    for (auto& task : tasks) task();
    return static_cast<int>(tasks.size());
}

}  // namespace corvid
