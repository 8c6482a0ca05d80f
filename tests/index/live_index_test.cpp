// The index a window keeps: loaded or built on its own thread, told ready through its listener,
// rebuilt from a damaged file, and written back with what the keeping found.

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include "index/index_builder.h"
#include "index/index_file.h"
#include "index/live_index.h"
#include "tests/index/index_fixture.h"

namespace corvid {
namespace {

// Starts the index and waits (on its listener) until it leaves Loading and Building.
TLiveIndexState StartAndSettle(TLiveIndex& live, TLiveIndexOptions options) {
    std::mutex mutex;
    std::condition_variable changed;
    // The callback takes the mutex before notifying, so a change cannot fall between the waiter's
    // look at State() and its going to sleep. Without the lock that wake-up could be lost and the
    // wait could run its full time.
    live.SetStateListener([&] {
        const std::lock_guard lock(mutex);
        changed.notify_all();
    });
    // The listener is in place before the start, as the index's own thread may change state at
    // once.
    live.Start(std::move(options));
    std::unique_lock lock(mutex);
    // The predicate is checked before the first sleep, so an index that settled before the lock
    // was taken is seen at once. The thirty seconds turn a start that never settles into a failed
    // EXPECT below instead of an endless wait.
    const bool settled = changed.wait_for(lock, std::chrono::seconds(30), [&] {
        const TLiveIndexState state = live.State();
        return state != TLiveIndexState::Loading && state != TLiveIndexState::Building;
    });
    // Unlocked first, so that a callback still waiting for the mutex can finish. The listener must
    // then go before the return, since it holds references to this function's locals.
    lock.unlock();
    live.SetStateListener({});
    EXPECT_TRUE(settled);
    return live.State();
}

// The paths are copied out inside the callback, so the result does not depend on the index once
// Read returns. A Read that returns false fails the test but does not end it.
std::vector<std::string> LivePaths(const TLiveIndex& live) {
    std::vector<std::string> paths;
    EXPECT_TRUE(live.Read([&](const TNameIndex& index) { paths = test::AllPaths(index); }));
    return paths;
}

// Two separate trees: one is indexed, the other holds the index file, so writing that file adds no
// name to the indexed tree.
class LiveIndexTest : public testing::Test {
  protected:
    LiveIndexTest() { test::WriteSampleTree(tree); }

    std::string File() const { return store.Path("names.idx"); }

    test::TempTree tree;
    test::TempTree store;
};

TEST_F(LiveIndexTest, FileStatesEndReadyWithTheTreeOrFailedWithTheReason) {
    enum class Start { Saved, Missing, Damaged };
    struct Case {
        const char* name;
        Start file;
        bool defaultRoots;
        TLiveIndexState expected;
    };
    const Case cases[] = {
        {.name = "saved file loads",
         .file = Start::Saved,
         .defaultRoots = false,
         .expected = TLiveIndexState::Ready},
        {.name = "missing file is built",
         .file = Start::Missing,
         .defaultRoots = true,
         .expected = TLiveIndexState::Ready},
        {.name = "damaged file is built again",
         .file = Start::Damaged,
         .defaultRoots = true,
         .expected = TLiveIndexState::Ready},
        {.name = "missing file, nothing to build",
         .file = Start::Missing,
         .defaultRoots = false,
         .expected = TLiveIndexState::Failed},
    };
    // The sample tree stays the same through all cases, so one direct build is the answer for each
    // of them.
    const std::vector<std::string> expected = test::AllPaths(BuildIndex({tree.Root()}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a file; otherwise the "missing" cases would find the one an
        // earlier case left.
        std::remove(File().c_str());
        if (c.file == Start::Saved) {
            // SaveIndexFile returns its error as text, so an empty string is success.
            ASSERT_EQ(SaveIndexFile(BuildIndex({tree.Root()}), File()), "");
        }
        if (c.file == Start::Damaged) std::ofstream(File()) << "not an index at all";

        TLiveIndex live;
        const TLiveIndexState state = StartAndSettle(
            live, {.File = File(),
                   .DefaultRoots = c.defaultRoots ? std::vector{tree.Root()} : std::vector<std::string>{},
                   .Keep = false});
        EXPECT_EQ(state, c.expected);
        if (state == TLiveIndexState::Ready) {
            EXPECT_EQ(LivePaths(live), expected);
            // What was built is on the disk for the next start.
            const TIndexLoad saved = LoadIndexFile(File());
            ASSERT_EQ(saved.Status, TIndexLoadStatus::Loaded) << saved.Error;
            EXPECT_EQ(test::AllPaths(saved.Index), expected);
        } else {
            // A failed start must give a reason, and Read must report that there is no index to
            // look at.
            EXPECT_FALSE(live.Problem().empty());
            EXPECT_FALSE(live.Read([](const TNameIndex&) {}));
        }
        live.Stop();
        EXPECT_EQ(live.State(), TLiveIndexState::Stopped);
    }
}

TEST_F(LiveIndexTest, KeepingCatchesUpAndWritesTheChangeBack) {
    ASSERT_EQ(SaveIndexFile(BuildIndex({tree.Root()}), File()), "");
    // Made while no program kept the index: the start's catch-up finds it.
    tree.File("docs/late.txt", "late");
    std::remove(tree.Path("c.log").c_str());
    {
        // The inner scope ends the index's life before the file is read below: the change must be
        // on the disk once the destructor has run, with no explicit Stop.
        TLiveIndex live;
        ASSERT_EQ(StartAndSettle(live, {.File = File(), .Keeper = {.UseFanotify = false}}),
                  TLiveIndexState::Ready);
    }
    const TIndexLoad saved = LoadIndexFile(File());
    ASSERT_EQ(saved.Status, TIndexLoadStatus::Loaded) << saved.Error;
    const std::vector<std::string> paths = test::AllPaths(saved.Index);
    // Exactly one, so a catch-up that added the file twice would fail too.
    EXPECT_TRUE(std::ranges::count(paths, tree.Path("docs/late.txt")) == 1);
    EXPECT_TRUE(std::ranges::count(paths, tree.Path("c.log")) == 0);
}

}  // namespace
}  // namespace corvid
