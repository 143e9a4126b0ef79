/*
 * Tests two timer managers that share an idea but differ in their rules. TimerManager2 identifies
 * a timer by its handler, so adding the same one again replaces it, while TimerManager goes by id
 * and keeps both. Each Tick reads the fake clock, runs the timers that are due and then the calls
 * queued for the next frame. The tests move the clock by hand, so due ticks can be worked out
 * exactly. They also cover changes made by a running action, failures, resets and adds from
 * several threads.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "RuntimeTestSupport.h"
#include "runtime/TimerManager.h"
#include "runtime/TimerManager2.h"

namespace {

using Engine::Callback;
using Zentho::util::TimerManager;
using Zentho::util::TimerManager2;

// The shared reset zeroes the counter before each test, so a tick number here is the number of
// milliseconds passed since then.
class TimerManager2Test : public rt_test::RuntimeTest {
  protected:
    // Moves the clock and runs one pass.
    void Pass(std::int64_t ms) {
        clock.AdvanceMs(ms);
        TimerManager2::Tick();
    }
};

// A handler's key comes from its target and method, so two callbacks built separately from the
// same Counter and Hit count as one handler.
struct Counter {
    int calls = 0;
    void Hit() { ++calls; }
};

// A timer falls due at the current tick + delay + 1. With no delay that is tick 1, so a pass at
// tick 0 leaves it waiting.
TEST_F(TimerManager2Test, ZeroDelayTimerRunsOnceTheCounterHasAdvanced) {
    Counter c;
    Callback<void()> h(&c, &Counter::Hit);
    TimerManager2::AddTimer(0, 0, h);
    EXPECT_EQ(TimerManager2::DueTickOf(h.Key()), TimerManager2::CurrentTick() + 1);
    Pass(0);
    EXPECT_EQ(c.calls, 0);
    Pass(1);
    EXPECT_EQ(c.calls, 1);
    Pass(5);
    EXPECT_EQ(c.calls, 1);
    EXPECT_EQ(TimerManager2::Count(), 0);
}

// The replacement takes a fresh id, 2, and its own delay: 0 + 100 + 1 = 101. DelTimer finds it
// through a newly built callback, because only the key is compared.
TEST_F(TimerManager2Test, SameMethodOnSameTargetReplacesTheTimer) {
    Counter c;
    TimerManager2::AddTimer(500, 0, Callback<void()>(&c, &Counter::Hit));
    std::uint32_t id = TimerManager2::AddTimer(100, 0, Callback<void()>(&c, &Counter::Hit));
    EXPECT_EQ(id, 2u);
    EXPECT_EQ(TimerManager2::Count(), 1);
    EXPECT_EQ(TimerManager2::DueTickOf(Callback<void()>(&c, &Counter::Hit).Key()), 101u);
    TimerManager2::DelTimer(Callback<void()>(&c, &Counter::Hit));
    EXPECT_EQ(TimerManager2::Count(), 0);
}

// The method is the same, but the target is part of the key, so neither timer replaces the other.
TEST_F(TimerManager2Test, DifferentTargetsKeepTheirOwnTimers) {
    Counter a, b;
    TimerManager2::AddTimer(10, 0, Callback<void()>(&a, &Counter::Hit));
    TimerManager2::AddTimer(10, 0, Callback<void()>(&b, &Counter::Hit));
    EXPECT_EQ(TimerManager2::Count(), 2);
}

// The next due tick is the old one plus the interval while that still lies ahead: 1000 + 100 =
// 1100 at tick 1050. At tick 1250 the sum, 1200, is already past, so the timer is set from now
// instead: 1250 + 100 = 1350.
TEST_F(TimerManager2Test, PeriodicTimerIsRescheduledWithoutCatchUp) {
    Counter c;
    Callback<void()> h(&c, &Counter::Hit);
    TimerManager2::AddTimer(999, 100, h);  // due 1000
    Pass(1050);
    EXPECT_EQ(c.calls, 1);
    EXPECT_EQ(TimerManager2::DueTickOf(h.Key()), 1100u);
    Pass(200);  // counter 1250: missed periods are not run
    EXPECT_EQ(c.calls, 2);
    EXPECT_EQ(TimerManager2::DueTickOf(h.Key()), 1350u);
}

// A pass that comes exactly one period late (or later) runs the timer once, in both heaps.
TEST_F(TimerManager2Test, PeriodicTimerRunsAtMostOncePerPassInBothHeaps) {
    struct Case {
        const char* heap;
        std::int64_t late;  // ms past the first due tick
    };
    // A delay of 99 makes the first due tick 100. Coming 100 late puts the pass at tick 200, just
    // where the next period would fall due, which is the edge where a second run could slip in.
    const Case cases[] = {
        {"TimerManager2", 100}, {"TimerManager2", 150}, {"TimerManager", 100}, {"TimerManager", 250}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.heap) + " late " + std::to_string(c.late));
        // The resets also drop the periodic timer of the round before, whose Counter has gone out
        // of scope.
        TimerManager2::Reset();
        TimerManager::Reset();
        Counter k;
        const bool two = std::string(c.heap) == "TimerManager2";
        if (two)
            TimerManager2::AddTimer(99, 100, Callback<void()>(&k, &Counter::Hit));  // due at 100
        else
            TimerManager::AddTimer(99, 100, Callback<void()>(&k, &Counter::Hit));
        clock.AdvanceMs(100 + c.late);
        // Both pass, so each heap's next case starts from this moment.
        TimerManager2::Tick();
        TimerManager::Tick();
        EXPECT_EQ(k.calls, 1);
    }
}

// The counter is moved to 100 below 2^32, so the due tick lies past it, at 2^32 + 901. In 32 bits
// that would wrap to 901 and look long overdue, and the timer would fire at once instead of 1001
// ms later.
TEST_F(TimerManager2Test, TimersKeepTheirDelayPastTwoToTheThirtyTwoMs) {
    const std::uint64_t nearWrap = (std::uint64_t{1} << 32) - 100;  // about 49.7 days of passes
    Pass(static_cast<std::int64_t>(nearWrap));
    ASSERT_EQ(TimerManager2::CurrentTick(), nearWrap);
    Counter c;
    Callback<void()> h(&c, &Counter::Hit);
    TimerManager2::AddTimer(1000, 0, h);
    EXPECT_EQ(TimerManager2::DueTickOf(h.Key()), nearWrap + 1001);
    Pass(500);
    EXPECT_EQ(c.calls, 0);
    Pass(501);
    EXPECT_EQ(c.calls, 1);
    EXPECT_EQ(TimerManager2::CurrentTick(), (std::uint64_t{1} << 32) + 901);
}

// The inner timer is added at tick 10 and so falls due at 11, which the running pass does not
// reach. Without the extra tick, an action that adds a timer without delay could keep one pass
// busy.
TEST_F(TimerManager2Test, TimerAddedByAnActionNeverFiresInTheSamePass) {
    Counter later;
    bool ran = false;
    TimerManager2::AddTimer(0, 0, [&] {
        ran = true;
        TimerManager2::AddTimer(0, 0, Callback<void()>(&later, &Counter::Hit));
    });
    Pass(10);
    EXPECT_TRUE(ran);
    EXPECT_EQ(later.calls, 0);
    Pass(1);
    EXPECT_EQ(later.calls, 1);
}

struct SelfDeleting {
    int calls = 0;
    void Tick() {
        ++calls;
        // The key is rebuilt from this and the method, so the action needs neither its id nor the
        // callback it was added with.
        TimerManager2::DelTimer(Callback<void()>(this, &SelfDeleting::Tick));
    }
};

// The delete comes while the action is running, and the manager must not put the timer back for
// its next period afterwards. The pass at tick 55 would show it.
TEST_F(TimerManager2Test, PeriodicActionThatDeletesItselfStops) {
    SelfDeleting s;
    TimerManager2::AddTimer(0, 10, Callback<void()>(&s, &SelfDeleting::Tick));
    Pass(5);
    Pass(50);
    EXPECT_EQ(s.calls, 1);
    EXPECT_EQ(TimerManager2::Count(), 0);
}

// A second call with the same handler is ignored as long as the first is waiting, so the 2 is
// lost. Next-frame calls need no time to pass, hence Pass(0), and each runs once.
TEST_F(TimerManager2Test, NextFrameCallsAreDeduplicatedAndKeepTheFirstArguments) {
    std::vector<int> got;
    struct Sink {
        std::vector<int>* got;
        void Take(int v) { got->push_back(v); }
    } sink{&got};
    Callback<void(int)> h(&sink, &Sink::Take);
    TimerManager2::CallNextFrame(h, 1);
    TimerManager2::CallNextFrame(h, 2);
    EXPECT_EQ(TimerManager2::NextFrameCount(), 1u);
    Pass(0);
    EXPECT_EQ(got, (std::vector<int>{1}));
    Pass(0);
    EXPECT_EQ(got, (std::vector<int>{1}));
}

// The queue is worked off after the timers and until it is empty, so even the call queued by
// another next-frame call runs in this pass.
TEST_F(TimerManager2Test, NextFrameCallMadeInsideATimerRunsAtTheEndOfThatPass) {
    std::string order;
    TimerManager2::AddTimer(0, 0, [&] {
        order += 't';
        TimerManager2::CallNextFrame([&] {
            order += 'n';
            TimerManager2::CallNextFrame([&] { order += 'm'; });
        });
    });
    Pass(1);
    EXPECT_EQ(order, "tnm");
    EXPECT_EQ(TimerManager2::NextFrameCount(), 0u);
}

TEST_F(TimerManager2Test, PassStopsStartingTimersAfterTwentyMsButRunsEveryNextFrameCall) {
    int fired = 0;
    std::vector<Counter> targets(5);
    // Each lambda counts as a handler of its own, so all five timers stay. Moving the clock inside
    // the action stands for 7 ms of work.
    for (auto& t : targets) {
        TimerManager2::AddTimer(0, 0, [&fired, this, &t] {
            t.Hit();
            ++fired;
            clock.AdvanceMs(7);
        });
    }
    bool nextFrame = false;
    TimerManager2::CallNextFrame([&] { nextFrame = true; });
    Pass(1);
    EXPECT_EQ(fired, 3);  // 0, 7 and 14 ms in; the fourth would start at 21 ms
    EXPECT_TRUE(nextFrame);
    EXPECT_EQ(TimerManager2::Count(), 2);
    // The two timers left over are not lost: they are still due and run in the next pass, which
    // starts with a new time limit.
    Pass(0);
    EXPECT_EQ(fired, 5);
}

// Ids and ticks start over, but next-frame calls survive a Reset here, unlike in TimerManager.
// That is why the shared fixture runs a Tick between two Resets.
TEST_F(TimerManager2Test, ResetEmptiesTheHeapButKeepsNextFrameCalls) {
    bool ran = false;
    TimerManager2::AddTimer(0, 0, [] {});
    TimerManager2::CallNextFrame([&] { ran = true; });
    TimerManager2::Reset();
    EXPECT_EQ(TimerManager2::Count(), 0);
    EXPECT_EQ(TimerManager2::CurrentTick(), 0u);
    Pass(0);
    EXPECT_TRUE(ran);
    EXPECT_EQ(TimerManager2::AddTimer(0, 0, [] {}), 1u);
}

TEST_F(TimerManager2Test, HandlersWithArgumentsGetThemInOrder) {
    struct Sink {
        std::string got;
        void Take(int n, std::string s, double d) {
            got = std::to_string(n) + s + std::to_string(static_cast<int>(d));
        }
    } sink;
    Callback<void(int, std::string, double)> h(&sink, &Sink::Take);
    TimerManager2::AddTimer(0, 0, h, 7, std::string("x"), 2.0);
    Pass(1);
    EXPECT_EQ(sink.got, "7x2");
    TimerManager2::AddTimer(0, 0, h, 8, std::string("y"), 3.0);
    // The key does not include the arguments, so the handler alone is enough to delete the timer.
    TimerManager2::DelTimer(h);
    EXPECT_EQ(TimerManager2::Count(), 0);
}

// The id is taken before the handler is checked, so the refused call uses up 1 and the next timer
// gets 2.
TEST_F(TimerManager2Test, NoneHandlerIsRefusedAndConsumesAnId) {
    EXPECT_THROW(TimerManager2::AddTimer(0, 0, Callback<void()>{}), std::invalid_argument);
    EXPECT_EQ(TimerManager2::Count(), 0);
    EXPECT_EQ(TimerManager2::AddTimer(0, 0, [] {}), 2u);
}

// Run adds itself again and then throws. The clean-up after a failed one-shot goes by key, so it
// also removes the timer that was just added.
TEST_F(TimerManager2Test, FailingOneShotIsLoggedAndItsReRegistrationDropped) {
    Counter c;
    struct Again {
        Counter* c;
        void Run() {
            TimerManager2::AddTimer(0, 0, Callback<void()>(this, &Again::Run));
            throw std::runtime_error("bad");
        }
    } again{&c};
    TimerManager2::AddTimer(0, 0, Callback<void()>(&again, &Again::Run));
    Pass(1);
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"do action error:bad"}));
    EXPECT_EQ(TimerManager2::Count(), 0);
}

// Unlike a failed one-shot, a periodic timer is kept, and its failure is reported at the Except
// level. Only the start of the report is compared, and for a lambda the target in it is empty.
TEST_F(TimerManager2Test, FailingPeriodicStaysScheduledAndIsReportedWithItsDescription) {
    TimerManager2::AddTimer(0, 10, [] { throw std::runtime_error("tick failed"); });
    Pass(1);
    auto reports = log.Texts(Zentho::detail::RuntimeLogLevel::Except);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].rfind("do action error:tick failed,desc:target:,method:void Invoke()", 0), 0u)
        << reports[0];
    EXPECT_EQ(TimerManager2::Count(), 1);
}

// This log line carries the exception's type as well as its text, which the one for a failed timer
// does not.
TEST_F(TimerManager2Test, FailingNextFrameCallIsLoggedAndThePassGoesOn) {
    bool second = false;
    TimerManager2::CallNextFrame([] { throw std::logic_error("nope"); });
    TimerManager2::CallNextFrame([&] { second = true; });
    Pass(0);
    EXPECT_TRUE(second);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(log.Errors()[0], "do timer action error:std::logic_error: nope");
}

// The time shown is the interval, 25, and not the due tick. A lambda is listed as Invoke with no
// declaring type.
TEST_F(TimerManager2Test, TimerListInfoNamesEachTimer) {
    TimerManager2::AddTimer(0, 25, [] {});
    EXPECT_EQ(TimerManager2::timerlistinfo(), "\n time: 25\n   actionName: Invoke   \nDeclaringType: ");
}

// Adds from several threads at once, each replacing its first timer, and records freed on threads other than
// the ones that made them: every add takes its own id, and every timer left fires once.
TEST_F(TimerManager2Test, TimersAddedFromSeveralThreadsTakeDistinctIdsAndEachFiresOnce) {
    constexpr int kThreads = 4;
    constexpr int kEach = 300;
    // Sized once and never grown, because the address of each Counter is part of its timer's key.
    std::vector<Counter> counters(kThreads * kEach);
    std::vector<std::vector<std::uint32_t>> ids(kThreads);
    // Each thread has its own slice of counters and its own id list, so the manager is the only
    // thing the threads share. Every counter first gets a far timer, then a near one that replaces
    // it.
    auto addAll = [&](std::uint32_t far) {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < kEach; ++i) {
                    Counter& c = counters[t * kEach + i];
                    ids[t].push_back(TimerManager2::AddTimer(far, 0, Callback<void()>(&c, &Counter::Hit)));
                    ids[t].push_back(TimerManager2::AddTimer(i % 7, 0, Callback<void()>(&c, &Counter::Hit)));
                }
            });
        for (auto& th : threads) th.join();
    };

    // Made on threads that have exited by the time the pass frees them.
    addAll(500);
    std::set<std::uint32_t> all;
    for (const auto& v : ids) all.insert(v.begin(), v.end());
    EXPECT_EQ(all.size(), 2u * kThreads * kEach);
    // There are 2 * 4 * 300 = 2400 ids, all different, and the highest is 2400, so none was
    // skipped either.
    EXPECT_EQ(*all.rbegin(), 2u * kThreads * kEach);
    EXPECT_EQ(TimerManager2::Count(), kThreads * kEach);
    // The near delays are at most 6, so all are due by tick 7. The fake clock stands still while
    // the actions run, so the time limit does not cut this pass short.
    Pass(10);
    for (const Counter& c : counters) EXPECT_EQ(c.calls, 1);
    EXPECT_EQ(TimerManager2::Count(), 0);

    // Made here, replaced (and so freed) on other threads, then added again here.
    for (Counter& c : counters) TimerManager2::AddTimer(500, 0, Callback<void()>(&c, &Counter::Hit));
    addAll(600);
    // Added at tick 10 and due at 14, within the pass at tick 20. The timers at 500 and 600 have
    // been replaced by then, so each counter gets just one more call.
    for (Counter& c : counters) TimerManager2::AddTimer(3, 0, Callback<void()>(&c, &Counter::Hit));
    EXPECT_EQ(TimerManager2::Count(), kThreads * kEach);
    Pass(10);
    for (const Counter& c : counters) EXPECT_EQ(c.calls, 2);
    EXPECT_EQ(TimerManager2::Count(), 0);
}

// Hours are not turned into days by getTimeFmt: 360000 s is 100 hours. getTimeFm leaves the hours
// out, so 3725 s gives 2:05, and getTimeStr names only the largest unit, so 90000 s is one day
// without its extra hour. The day form adds its prefix only from a full day on: 90061 = 86400 +
// 3661.
TEST(TimerFormats, TextsOfSeconds) {
    struct Case {
        std::string got, expected;
    };
    const std::vector<Case> cases = {
        {TimerManager2::getTimeFmt(3725), "01:02:05"},
        {TimerManager2::getTimeFmt(0), "00:00:00"},
        {TimerManager2::getTimeFmt(360000), "100:00:00"},
        {TimerManager2::getTimeFm(3725), "2:05"},
        {TimerManager2::getTimeStr(59), "0分钟"},
        {TimerManager2::getTimeStr(3600), "1小时"},
        {TimerManager2::getTimeStr(90000), "1天"},
        {TimerManager::getTimeFmtPlusDay(90061), "1天 01:01:01"},
        {TimerManager::getTimeFmtPlusDay(3661), "01:01:01"},
    };
    for (auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

class TimerManagerTest : public rt_test::RuntimeTest {};

// The same handler does not replace its timer here, so a timer can only be told apart by the id
// that AddTimer returned.
TEST_F(TimerManagerTest, SameHandlerTwiceMakesTwoTimersAndDelTimerGoesById) {
    Counter c;
    Callback<void()> h(&c, &Counter::Hit);
    std::uint32_t a = TimerManager::AddTimer(0, 0, h);
    std::uint32_t b = TimerManager::AddTimer(0, 0, h);
    EXPECT_EQ(TimerManager::Count(), 2);
    TimerManager::DelTimer(a);
    EXPECT_FALSE(TimerManager::HasTimer(a));
    EXPECT_TRUE(TimerManager::HasTimer(b));
    clock.AdvanceMs(1);
    TimerManager::Tick();
    EXPECT_EQ(c.calls, 1);
}

// The opposite of TimerManager2: a periodic timer that throws is removed, and the failure goes to
// the Error level with the exception's type.
TEST_F(TimerManagerTest, FailingPeriodicIsDeleted) {
    TimerManager::AddTimer(0, 10, [] { throw std::runtime_error("x"); });
    clock.AdvanceMs(1);
    TimerManager::Tick();
    EXPECT_EQ(TimerManager::Count(), 0);
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"do timer action error:std::runtime_error: x"}));
}

// AddTimer2 fills a separate heap with its own count. Reset empties it along with the next-frame
// calls, so the Tick afterwards has nothing to run.
TEST_F(TimerManagerTest, ResetDropsNextFrameCallsAndTheSecondHeap) {
    bool ran = false;
    TimerManager::CallNextFrame([&] { ran = true; });
    TimerManager::AddTimer2(0, 0, [] {});
    EXPECT_EQ(TimerManager::Count2(), 1);
    TimerManager::Reset();
    EXPECT_EQ(TimerManager::Count2(), 0);
    EXPECT_EQ(TimerManager::NextFrameCount(), 0u);
    TimerManager::Tick();
    EXPECT_FALSE(ran);
}

// A Reset from inside a next-frame call drops the list, and the calls that pass had already taken with it.
TEST_F(TimerManagerTest, ResetInsideANextFrameCallStopsTheRestOfThatPass) {
    std::string order;
    TimerManager::CallNextFrame([&] {
        order += 'a';
        TimerManager::Reset();
    });
    TimerManager::CallNextFrame([&] { order += 'b'; });
    TimerManager::Tick();
    EXPECT_EQ(order, "a");
    // The second pass shows that the other call was dropped and not merely put off.
    TimerManager::Tick();
    EXPECT_EQ(order, "a");
}

// Both managers build their records alike: the arguments reach the handler and each timer gets a fresh id.
TEST_F(TimerManagerTest, TimerAndNextFrameArgumentsReachTheHandlerInBothManagers) {
    std::vector<std::string> got;
    auto h =
        Callback<void(int, std::string)>([&](int n, std::string s) { got.push_back(std::to_string(n) + s); });
    std::uint32_t a = TimerManager::AddTimer(0, 0, h, 1, std::string("a"));
    // The literal is turned into the std::string the handler expects, so arguments need only be
    // convertible to its parameter types.
    std::uint32_t b = TimerManager2::AddTimer(0, 0, h, 2, "b");
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    TimerManager::CallNextFrame(h, 3, "c");
    TimerManager2::CallNextFrame(h, 4, "d");
    clock.AdvanceMs(1);
    TimerManager::Tick();
    TimerManager2::Tick();
    // Within each manager the timer comes before the next-frame call, and the managers follow the
    // order of their Tick calls.
    EXPECT_EQ(got, (std::vector<std::string>{"1a", "3c", "2b", "4d"}));
}

// With the zone set to UTC the local epoch is 0, so one day of seconds gives 86'400'000 ms.
// Trailing characters and a number of seconds too large to be a date are both refused with the
// same exception type.
TEST_F(TimerManagerTest, UnixConvertDateAddsSecondsToTheLocalEpoch) {
    EXPECT_EQ(TimerManager::UnixConvertDate("86400"), 86'400'000);
    EXPECT_THROW(TimerManager::UnixConvertDate("12x"), std::invalid_argument);
    EXPECT_THROW(TimerManager::UnixConvertDate("99999999999999"), std::invalid_argument);
}

}  // namespace
