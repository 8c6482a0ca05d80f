/*
 * Helpers and the caller claim chunks by advancing one shared counter under a mutex. Helpers
 * record each chunk's completion or exception and wake the caller, which walks the chunks in order
 * and delivers each; its progress moves the window that lets helpers claim more. Both callbacks
 * run with the mutex released, so `work` may run on several threads at once.
 */
#include "duplicates/ordered_work.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace corvid {

void RunInOrder(std::size_t count, unsigned helpers, std::size_t ahead,
                const std::function<void(std::size_t chunk, unsigned worker)>& work,
                const std::function<void(std::size_t chunk)>& deliver) {
    if (helpers == 0 || count < 2) {
        for (std::size_t chunk = 0; chunk < count; ++chunk) {
            work(chunk, 0);
            deliver(chunk);
        }
        return;
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t next = 0;        // the first chunk nobody has taken
    std::size_t delivering = 0;  // the chunk the caller hands on or waits for
    std::vector<char> done(count, 0);
    std::vector<std::exception_ptr> failed(count);

    const auto helper = [&](unsigned worker) {
        std::unique_lock lock(mutex);
        for (;;) {
            // With `ahead` 4 and `delivering` 10, helpers may claim chunks up to 13; with `ahead`
            // 0 they claim none and the caller does all the work.
            changed.wait(lock, [&] { return next >= count || next < delivering + ahead; });
            if (next >= count) return;
            const std::size_t chunk = next++;
            lock.unlock();
            std::exception_ptr error;
            try {
                work(chunk, worker);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            failed[chunk] = error;
            done[chunk] = 1;
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    // Declared after everything the helpers refer to, so on return or exception it joins them
    // before those locals are destroyed.
    struct TJoin {
        std::vector<std::thread>& Threads;
        std::mutex& Mutex;
        std::condition_variable& Changed;
        std::size_t& Next;
        std::size_t Count;
        ~TJoin() {
            {
                // Nothing more is begun; what is being done is finished.
                std::lock_guard lock(Mutex);
                Next = Count;
            }
            Changed.notify_all();
            for (std::thread& thread : Threads) thread.join();
        }
    } join{threads, mutex, changed, next, count};
    for (unsigned h = 1; h <= helpers; ++h) threads.emplace_back(helper, h);

    for (std::size_t chunk = 0; chunk < count; ++chunk) {
        std::unique_lock lock(mutex);
        delivering = chunk;
        changed.notify_all();
        // Claimed while the lock is held, so no helper can take the same chunk.
        if (next <= chunk) {
            // Nobody has begun it: done here.
            next = chunk + 1;
            lock.unlock();
            work(chunk, 0);
        } else {
            changed.wait(lock, [&] { return done[chunk] != 0; });
            // Unwinding releases this lock before the destructor of `join` takes the same mutex.
            if (failed[chunk]) std::rethrow_exception(failed[chunk]);
            lock.unlock();
        }
        deliver(chunk);
    }
}

}  // namespace corvid
