/*
 * Checks how a background job hands work from its own thread to the window's thread, and how a
 * sampled value hands over its latest state. The work runs on another thread and may push items
 * into an inbox; tick, finish and cancel handlers report back to the test. Ticks and finishes are
 * delivered through the Qt event loop, so the job tests create the application first and wait with
 * qWaitFor, which keeps processing events. Flags shared with the work are atomic.
 */
#include "platform/desktop/background_job.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QtTest/QTest>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/job_inbox.h"
#include "tests/desktop/desktop_test_env.h"

namespace corvid {
namespace {

using namespace std::chrono_literals;

// What a job's handlers saw, on the window's thread.
struct TSeen {
    std::vector<int> Items;
    int Ticks = 0;
    int Finishes = 0;
    int Cancels = 0;
    std::string Error;
    // Recorded inside the finish handler, because a check made after the wait could not tell
    // whether the items came before or after the finish.
    bool ItemsCompleteAtFinish = false;
};

// The work pushes without pausing while ticks drain the inbox every 5 ms, so items can still be
// waiting when the work ends. They must be delivered by a last tick before the finish.
TEST(BackgroundJob, EveryItemArrivesInOrderOnTheWindowThreadBeforeTheFinish) {
    test::DesktopApp();
    TBackgroundJob job;
    TBatchInbox<int> inbox;
    TSeen seen;
    const std::thread::id window = std::this_thread::get_id();
    bool handlersOnWindow = true;
    constexpr int kItems = 20000;
    ASSERT_TRUE(job.Start(
        [&](const TJobCancel&) {
            for (int i = 0; i < kItems; ++i) inbox.Push(i);
        },
        {.TickEvery = 5ms,
         .OnTick =
             [&] {
                 // Once false it stays false, so a single call on a wrong thread is not hidden by
                 // later correct ones.
                 handlersOnWindow = handlersOnWindow && std::this_thread::get_id() == window;
                 ++seen.Ticks;
                 for (int i : inbox.Take()) seen.Items.push_back(i);
             },
         .OnFinish =
             [&](const std::string& error) {
                 handlersOnWindow = handlersOnWindow && std::this_thread::get_id() == window;
                 seen.Error = error;
                 seen.ItemsCompleteAtFinish = seen.Items.size() == kItems;
                 ++seen.Finishes;
             }}));
    // No events have been processed since Start, so the job must count as busy even if the work
    // has already ended.
    EXPECT_TRUE(job.Busy());
    EXPECT_FALSE(job.Start([](const TJobCancel&) {}, {})) << "a second job while one runs";

    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.Finishes == 1; }, 10000));
    EXPECT_FALSE(job.Busy());
    EXPECT_TRUE(seen.ItemsCompleteAtFinish) << "the last tick comes before the finish";
    EXPECT_TRUE(handlersOnWindow);
    EXPECT_TRUE(seen.Error.empty());
    ASSERT_EQ(seen.Items.size(), std::size_t{kItems});
    // With the size already checked, value i at index i rules out lost, repeated and reordered
    // items.
    for (int i = 0; i < kItems; ++i) ASSERT_EQ(seen.Items[static_cast<std::size_t>(i)], i);
}

// The work leaves its loop only when both the job's cancel flag and its own flag are set, so the
// finish proves that Cancel did both things.
TEST(BackgroundJob, CancelReachesTheWorkAndItsOwnStopAndTheFinishStillComes) {
    test::DesktopApp();
    TBackgroundJob job;
    std::atomic<bool> started{false};
    std::atomic<bool> ownStop{false};  // a walk's cancel of its own, told by OnCancel
    TSeen seen;
    ASSERT_TRUE(job.Start(
        [&](const TJobCancel& cancel) {
            started = true;
            while (!cancel.Requested() || !ownStop) std::this_thread::yield();
        },
        {.OnFinish = [&](const std::string&) { ++seen.Finishes; },
         .OnCancel =
             [&] {
                 ownStop = true;
                 ++seen.Cancels;
             }}));
    // Cancelling before the work has begun would not show that a running job can be stopped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, 10000));
    job.Cancel();
    EXPECT_TRUE(job.Cancelled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.Finishes == 1; }, 10000));
    EXPECT_EQ(seen.Cancels, 1);
    job.Cancel();  // idle: nothing
    EXPECT_EQ(seen.Cancels, 1);
}

// An exception that left a thread's function would end the process, so the job has to catch it and
// pass its text to the finish.
TEST(BackgroundJob, AnExceptionOfTheWorkIsTheFinishsErrorAndTheJobCanRunAgain) {
    test::DesktopApp();
    TBackgroundJob job;
    TSeen seen;
    ASSERT_TRUE(job.Start([](const TJobCancel&) { throw std::runtime_error("disk on fire"); },
                          {.OnFinish = [&](const std::string& error) {
                              seen.Error = error;
                              ++seen.Finishes;
                          }}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.Finishes == 1; }, 10000));
    EXPECT_EQ(seen.Error, "disk on fire");

    // A finish may start the next stage at once (the duplicate search goes from collecting to comparing).
    bool secondRan = false;
    // The inner Start returns true only if the job already counts as idle while its finish handler
    // runs.
    ASSERT_TRUE(job.Start([](const TJobCancel&) {}, {.OnFinish = [&](const std::string&) {
                              EXPECT_TRUE(
                                  job.Start([&](const TJobCancel&) {},
                                            {.OnFinish = [&](const std::string&) { secondRan = true; }}));
                          }}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return secondRan; }, 10000));
}

TEST(BackgroundJob, DestroyingABusyJobCancelsWaitsAndRunsNoHandlerAfterwards) {
    test::DesktopApp();
    // The handlers hold their own shared copies of the counters, so the counts can be read after
    // the job is gone.
    auto finishes = std::make_shared<int>(0);
    auto cancels = std::make_shared<int>(0);
    std::atomic<bool> started{false};
    std::atomic<bool> workEnded{false};
    {
        // The inner block ends the job's life while the work still loops; the flags the work uses
        // are declared outside and outlive it.
        TBackgroundJob job;
        ASSERT_TRUE(job.Start(
            [&](const TJobCancel& cancel) {
                started = true;
                while (!cancel.Requested()) std::this_thread::yield();
                workEnded = true;
            },
            {.OnFinish = [finishes](const std::string&) { ++*finishes; },
             .OnCancel = [cancels] { ++*cancels; }}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, 10000));
    }
    EXPECT_TRUE(workEnded) << "the destructor waits for the work";
    EXPECT_EQ(*cancels, 1);
    // The work posted its finish before the destructor's join returned: it would run now.
    QCoreApplication::sendPostedEvents();
    // Gives a finish left in the event queue its chance to run; without this the zero below would
    // prove nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(*finishes, 0);
}

TEST(SampledValue, TheWindowSeesOnlyTheLatestValueAndOnlyOnceAfterEachChange) {
    TSampledValue<std::string> value;
    EXPECT_FALSE(value.TakeChanged());
    // Two changes before one take leave just the later: "b" is returned and "a" is never seen.
    value.Set("a");
    value.Set("b");
    EXPECT_EQ(value.TakeChanged(), "b");
    EXPECT_FALSE(value.TakeChanged());

    TSampledValue<std::vector<std::string>> gathered;
    gathered.Update([](auto& list) { list.push_back("x"); });
    gathered.Update([](auto& list) { list.push_back("y"); });
    // Taking with reset also empties the stored list, so the next take yields z alone and not x,
    // y, z.
    EXPECT_EQ(gathered.TakeChanged(/*reset=*/true), (std::vector<std::string>{"x", "y"}));
    gathered.Update([](auto& list) { list.push_back("z"); });
    EXPECT_EQ(gathered.TakeChanged(true), (std::vector<std::string>{"z"}));
}

}  // namespace
}  // namespace corvid
