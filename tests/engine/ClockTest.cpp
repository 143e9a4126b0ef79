/*
 * Checks the time sources without waiting in real time: a fake clock is moved by hand, or by a
 * fixed step per reading, and a stopwatch built on it must agree. The last test swaps the
 * process-wide current clock, which has to be put back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/loop/Clock.h"
#include "engine/loop/Stopwatch.h"

namespace {

using namespace Engine;

TEST(ClockTest, FakeClockMovesOnlyWhenTold) {
    FakeClock c(1000);
    auto wall = c.WallNow();
    EXPECT_EQ(c.NowMs(), 1000);
    c.AdvanceMs(250);
    EXPECT_EQ(c.NowMs(), 1250);
    EXPECT_EQ(c.WallNow() - wall, std::chrono::milliseconds(250));
    // 64-bit milliseconds: past the 32-bit wrap (49.7 days) nothing goes backwards.
    c.AdvanceMs(std::int64_t{1} << 33);
    EXPECT_EQ(c.NowMs(), 1250 + (std::int64_t{1} << 33));
}

TEST(ClockTest, StopwatchOnFakeClock) {
    FakeClock c;
    Stopwatch sw(c);
    sw.Start();
    c.AdvanceMs(15);
    EXPECT_EQ(sw.ElapsedMilliseconds(), 15);
    sw.Stop();
    c.AdvanceMs(100);
    EXPECT_EQ(sw.ElapsedMilliseconds(), 15) << "a stopped watch does not run";
    // Start after Stop resumes the count: 15 + 5 = 20. Restart below is what drops it to zero.
    sw.Start();
    c.AdvanceMs(5);
    EXPECT_EQ(sw.ElapsedMilliseconds(), 20);
    EXPECT_EQ(sw.ElapsedTicks(), 20 * FakeClock::kTicksPerSecond / 1000);
    sw.Restart();
    EXPECT_EQ(sw.ElapsedMilliseconds(), 0);
}

TEST(ClockTest, AdvancePerReadCrossesABudgetAfterKnownReads) {
    FakeClock c;
    c.SetAdvancePerRead(4000);  // 4 ms per read
    Stopwatch sw = Stopwatch::StartNew(c);
    int reads = 0;
    while (sw.ElapsedMilliseconds() <= 15) ++reads;
    EXPECT_EQ(reads, 3);  // 4, 8, 12 pass; 16 crosses 15 ms
}

TEST(ClockTest, CurrentClockIsInjectable) {
    FakeClock c(42);
    Clock::SetCurrent(&c);
    EXPECT_EQ(Clock::Current().NowMs(), 42);
    // The current clock points at a local, so null has to bring the system clock back before `c`
    // goes out of scope.
    Clock::SetCurrent(nullptr);
    EXPECT_EQ(&Clock::Current(), &SystemClock::Instance());
}

}  // namespace
