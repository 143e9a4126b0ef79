/*
 * Checks that the pool runs what is posted, survives a throwing item, refuses work after Shutdown
 * and empties its queue when destroyed.
 */
#include "engine/platform/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

TEST(ThreadPoolTest, RunsEveryItemAndRefusesAfterShutdown) {
    Engine::ThreadPool pool(4);
    std::atomic<int> n{0};
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(pool.Post([&] { n.fetch_add(1); }));
    pool.WaitIdle();
    EXPECT_EQ(n.load(), 1000);
    pool.Post([] { throw std::runtime_error("a failing item does not kill its worker"); });
    pool.Post([&] { n.fetch_add(1); });
    pool.WaitIdle();
    EXPECT_EQ(n.load(), 1001);
    pool.Shutdown();
    EXPECT_FALSE(pool.Post([&] { n.fetch_add(1); }));
}

TEST(ThreadPoolTest, ShutdownRunsWhatIsQueued) {
    std::atomic<int> n{0};
    {
        // One worker and no WaitIdle, so items may still be queued when the scope ends and the
        // destructor runs.
        Engine::ThreadPool pool(1);
        for (int i = 0; i < 50; ++i) pool.Post([&] { n.fetch_add(1); });
    }
    EXPECT_EQ(n.load(), 50);
}

}  // namespace
