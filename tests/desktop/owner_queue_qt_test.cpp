/*
 * Posts tasks to a TQtOwnerQueue from other threads and checks that they run on the thread that
 * created the queue, from that thread's event loop and in the order each poster sent them. Tasks
 * run only when the owner's loop turns, so results are read after a wait or a forced delivery of
 * events.
 */
#include "platform/desktop/owner_queue_qt.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QtTest/QTest>
#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "tests/desktop/desktop_test_env.h"

namespace corvid {
namespace {

TEST(QtOwnerQueue, TasksOfSeveralPostersRunOnTheOwnerFromItsLoopInPostOrder) {
    test::DesktopApp();
    TQtOwnerQueue queue;
    constexpr int kPerPoster = 2000;
    // Touched only on the owning thread, by the tasks.
    std::vector<std::pair<int, int>> ran;  // poster, sequence
    bool allOnOwner = true;
    const std::thread::id owner = std::this_thread::get_id();
    auto poster = [&](int id) {
        for (int i = 0; i < kPerPoster; ++i)
            queue.Post([&, id, i] {
                ran.emplace_back(id, i);
                allOnOwner = allOnOwner && std::this_thread::get_id() == owner;
            });
    };
    std::thread first(poster, 0);
    std::thread second(poster, 1);
    first.join();
    second.join();
    EXPECT_TRUE(ran.empty()) << "a task ran before the owner's loop turned";

    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 2 * kPerPoster; }, 10000)) << ran.size();
    EXPECT_TRUE(allOnOwner);
    // Order is checked per poster only: 0/0, 1/0, 0/1 passes, as each poster has its own counter,
    // while 0/1 before 0/0 fails.
    int next[2] = {0, 0};
    for (const auto& [id, i] : ran) {
        ASSERT_EQ(i, next[id]) << "poster " << id;
        ++next[id];
    }
}

TEST(QtOwnerQueue, TasksRunOnTheThreadThatCreatedTheQueueNotTheMainThread) {
    test::DesktopApp();
    QThread loopThread;
    loopThread.start();
    // Its only use is to name the loop thread as the place where the calls below run.
    QObject onLoop;
    onLoop.moveToThread(&loopThread);
    std::unique_ptr<TQtOwnerQueue> queue;
    // Handed over through an atomic: the blocking call orders it too, but inside Qt, where a thread
    // checker cannot see it.
    std::atomic<TQtOwnerQueue*> made{nullptr};
    QMetaObject::invokeMethod(
        &onLoop,
        [&] {
            queue = std::make_unique<TQtOwnerQueue>();
            made.store(queue.get(), std::memory_order_release);
        },
        Qt::BlockingQueuedConnection);

    std::atomic<QThread*> ranOn{nullptr};
    std::thread([&] {
        made.load(std::memory_order_acquire)->Post([&] { ranOn = QThread::currentThread(); });
    }).join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ranOn.load() != nullptr; }, 5000));
    EXPECT_EQ(ranOn.load(), &loopThread);

    QThread* const mainThread = QThread::currentThread();
    QMetaObject::invokeMethod(
        &onLoop,
        [&] {
            // The queue belongs to the loop thread, so it is destroyed there, before the loop
            // ends.
            queue.reset();
            // An object can be pushed to another thread only from the one it lives in, so this
            // happens while the loop still runs.
            onLoop.moveToThread(mainThread);
        },
        Qt::BlockingQueuedConnection);
    loopThread.quit();
    loopThread.wait();
}

TEST(QtOwnerQueue, TasksStillWaitingWhenTheQueueIsDestroyedNeverRun) {
    test::DesktopApp();
    bool ran = false;
    {
        TQtOwnerQueue queue;
        std::thread([&] { queue.Post([&] { ran = true; }); }).join();
    }
    // Would deliver a task left behind by the destroyed queue, and so set ran.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace corvid
