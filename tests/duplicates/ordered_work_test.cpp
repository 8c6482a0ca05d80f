/*
 * Checks RunInOrder, which does numbered chunks of work on several threads and hands them on
 * strictly by number. The work callback records who did a chunk and how far it ran ahead; the
 * delivery callback records the order. Both share counters, which are atomic because helpers write
 * them at the same time.
 */
#include "duplicates/ordered_work.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace corvid {
namespace {

TEST(OrderedWork, EveryChunkIsDoneOnceAndHandedOnInOrder) {
    for (const unsigned helpers : {0u, 1u, 3u}) {
        SCOPED_TRACE(helpers);
        constexpr std::size_t kChunks = 200;
        std::vector<std::atomic<int>> doneTimes(kChunks);
        // Plain elements are enough here: each chunk writes its own, and they are read after
        // RunInOrder has returned.
        std::vector<std::thread::id> by(kChunks);
        std::vector<std::size_t> delivered;
        std::atomic<std::size_t> ahead{0};
        std::atomic<std::size_t> handedOn{0};
        RunInOrder(
            kChunks, helpers, 4,
            [&](std::size_t chunk, unsigned worker) {
                // Uneven work, so that helpers finish out of order.
                if (chunk % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
                doneTimes[chunk]++;
                by[chunk] = std::this_thread::get_id();
                EXPECT_LE(worker, helpers);
                // Never more than `ahead` chunks past the one handed on.
                const std::size_t done = handedOn.load();
                // With chunks 0 to 4 handed on, `done` is 5 and chunk 7 is 2 past it. The min
                // keeps the unsigned subtraction from wrapping below zero.
                std::size_t past = chunk - std::min(chunk, done);
                std::size_t seen = ahead.load();
                // Keeps the maximum across threads: a failed exchange reloads `seen`, and the loop
                // ends once the stored value is at least `past`.
                while (past > seen && !ahead.compare_exchange_weak(seen, past)) {
                }
            },
            [&](std::size_t chunk) {
                EXPECT_EQ(doneTimes[chunk].load(), 1);
                delivered.push_back(chunk);
                handedOn = chunk + 1;
            });
        ASSERT_EQ(delivered.size(), kChunks);
        for (std::size_t i = 0; i < kChunks; ++i) {
            EXPECT_EQ(delivered[i], i);
            EXPECT_EQ(doneTimes[i].load(), 1);
        }
        EXPECT_LT(ahead.load(), 4u);
        if (helpers == 0) EXPECT_EQ(std::set<std::thread::id>(by.begin(), by.end()).size(), 1u);
    }
}

TEST(OrderedWork, AHelpersExceptionReachesTheCallerAtItsTurn) {
    std::vector<std::size_t> delivered;
    EXPECT_THROW(RunInOrder(
                     50, 1, 4,
                     [&](std::size_t chunk, unsigned) {
                         if (chunk == 20) throw std::runtime_error("no");
                     },
                     [&](std::size_t chunk) { delivered.push_back(chunk); }),
                 std::runtime_error);
    // Helpers may have finished chunks after 20 by then, but none is delivered: exactly 0 to 19
    // arrive before the exception.
    ASSERT_EQ(delivered.size(), 20u);
    EXPECT_EQ(delivered.back(), 19u);
}

}  // namespace
}  // namespace corvid
