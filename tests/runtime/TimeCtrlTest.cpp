/*
 * Drives the TimeCtrl singleton with a fake clock and checks its server time, its countdowns and
 * deadlines, and the handlers it repeats each millisecond, second or minute. A registration is
 * pending until the next Tick makes it active, so most tests call Update once without moving the
 * clock and only then let time pass. Server time is the device clock plus an offset set by
 * SetServerTime, so moving the clock moves both. Removal, clearing and failure are tested from
 * outside and from inside a running handler.
 */
#include "runtime/TimeCtrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RuntimeTestSupport.h"

namespace {

using Zentho::util::TimeCtrl;

// In milliseconds, and 100'000'000 s ahead of kWallStartSeconds, so a value taken from the wrong
// clock is plain to see.
constexpr double kServer = 1'800'000'000'000.0;  // a server time well apart from the device clock

class TimeCtrlTest : public rt_test::RuntimeTest {
  protected:
    // Looked up on each call because some tests dispose of the instance midway, and a kept
    // reference would then refer to the old one.
    TimeCtrl& tc() { return TimeCtrl::Instance(); }
    // The clock moves before the pass, so the pass sees the new time. The default of 0 runs
    // another pass within the same millisecond.
    void Update(std::int64_t advanceMs = 0) {
        clock.AdvanceMs(advanceMs);
        TimeCtrl::Tick();
    }
    // The recorder holds a reference, so the vector must outlive the registration.
    TimeCtrl::CompleteHandler Recorder(std::vector<double>& calls) {
        return [&calls](double id) { calls.push_back(id); };
    }
};

// The offset takes effect at once, without a Tick, also for the frame time. GetSysTime leaves it
// out: after 250 ms it reads 1'700'000'000'250 while server time reads kServer + 250.
TEST_F(TimeCtrlTest, ServerTimeSetsTheOffset) {
    tc().SetServerTime(kServer);
    EXPECT_DOUBLE_EQ(tc().GetNowTimeMs(), kServer);
    EXPECT_DOUBLE_EQ(tc().GetFrameTime(), kServer);
    clock.AdvanceMs(250);
    EXPECT_DOUBLE_EQ(tc().GetNowTimeMs(), kServer + 250);
    EXPECT_DOUBLE_EQ(tc().GetNowTime(), (kServer + 250) / 1000);
    EXPECT_DOUBLE_EQ(tc().GetSysTime(), rt_test::kWallStartSeconds * 1000.0 + 250);
}

TEST_F(TimeCtrlTest, CountdownIsPendingUntilTheNextUpdateAndCompletesStrictlyAfterItsDeadline) {
    tc().SetServerTime(kServer);
    std::vector<double> calls;
    double id = tc().SetCountDown(1, Recorder(calls));
    EXPECT_EQ(id, 1);
    EXPECT_TRUE(tc().IsPending(id));
    EXPECT_FALSE(tc().IsActive(id));
    Update();
    EXPECT_TRUE(tc().IsActive(id));
    Update(1000);  // server time equals the deadline: not yet
    EXPECT_TRUE(calls.empty());
    Update(1);
    EXPECT_EQ(calls, std::vector<double>{id});
    EXPECT_FALSE(tc().IsActive(id));
}

// A countdown of 0 ms would be overdue in the first pass, 10 ms later, so the empty list shows
// that RemoveTime also reaches a registration that is still pending.
TEST_F(TimeCtrlTest, RemoveTimeInTheFrameOfRegistrationMeansNeverCalled) {
    tc().SetServerTime(kServer);
    std::vector<double> calls;
    double id = tc().SetCountDownMs(0, Recorder(calls));
    tc().RemoveTime(id);
    Update(10);
    Update(10);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(tc().IsActive(id));
}

// A negative deadline, even -0.5, and an empty handler are refused with -1. No id is used up, so
// the first accepted registration still gets 1.
TEST_F(TimeCtrlTest, RefusedRegistrationsReturnMinusOneAndKeepTheCounter) {
    auto ok = [](double) {};
    TimeCtrl::EveryHandle none;
    const std::vector<double> refused = {
        tc().SetDeadLine(-1, ok),  tc().SetDeadLineMs(-0.5, ok), tc().SetDeadLine(10, {}),
        tc().SetCountDown(10, {}), tc().SetCountDownMs(10, {}),  tc().SetEverySecond(none),
        tc().SetEveryMs(none),     tc().SetEveryMinute(none),    tc().SetEverySecondByTime(none, 3),
    };
    for (double r : refused) EXPECT_EQ(r, -1);
    EXPECT_EQ(tc().SetDeadLine(10, ok), 1);
}

// The text gives seconds, here 1'800'000'001, which puts the deadline at kServer + 1000 and makes
// it pass at 1001. Text that is no number throws before an id is taken, so LastId stays 1.
TEST_F(TimeCtrlTest, DeadlineTextsParseOrFailToTheCaller) {
    std::vector<double> calls;
    tc().SetServerTime(kServer);
    double id =
        tc().SetDeadLineStr(std::to_string(static_cast<long long>(kServer / 1000) + 1), Recorder(calls));
    EXPECT_EQ(id, 1);
    EXPECT_THROW(tc().SetDeadLineMsStr("soon", Recorder(calls)), std::invalid_argument);
    EXPECT_EQ(tc().LastId(), 1);
    Update();
    Update(1001);
    EXPECT_EQ(calls, std::vector<double>{1});
}

TEST_F(TimeCtrlTest, CountdownRepeatingHandlerGetsWholeSecondsLeft) {
    clock.AdvanceMs(40'000);  // 40 s after start, so the first per-second pass runs at once
    tc().SetServerTime(kServer);
    std::vector<std::int32_t> left;
    std::vector<double> done;
    tc().SetCountDown(10, Recorder(done), [&](double, std::int32_t l) { left.push_back(l); });
    Update();
    // 8500 ms remain, and the part of a second is dropped: 8, not 9.
    Update(1500);
    EXPECT_EQ(left, (std::vector<std::int32_t>{10, 8}));
    Update(9000);  // completes; the completing update gives the repeating handler no call
    EXPECT_EQ(done.size(), 1u);
    EXPECT_EQ(left.size(), 2u);
}

// The first Update only activates the handler, since no time has passed since the start. Of the
// six passes after it the third and the sixth call the handler, which is what the integer division
// pass / 3 counts.
TEST_F(TimeCtrlTest, PeriodThreeIsCalledEveryThirdPassWithZeroLeft) {
    tc().SetServerTime(kServer);
    std::vector<std::int32_t> left;
    tc().SetEverySecondByTime([&](double, std::int32_t l) { left.push_back(l); }, 3);
    Update();
    for (int pass = 1; pass <= 6; ++pass) {
        Update(1000);
        EXPECT_EQ(left.size(), static_cast<std::size_t>(pass / 3)) << "pass " << pass;
    }
    EXPECT_EQ(left, (std::vector<std::int32_t>{0, 0}));
}

// The 40 s before the first pass count in full against the period of 30, yet give one call. One
// more second does not fill another period.
TEST_F(TimeCtrlTest, FirstPassAfterServerTimeCountsAllTimeSinceStart) {
    clock.AdvanceMs(40'000);
    tc().SetServerTime(kServer);
    int calls = 0;
    tc().SetEverySecondByTime([&](double, std::int32_t) { ++calls; }, 30);
    Update();
    EXPECT_EQ(calls, 1);
    Update(1000);
    EXPECT_EQ(calls, 1);
}

TEST_F(TimeCtrlTest, MinuteAndMillisecondPasses) {
    tc().SetServerTime(kServer);
    int minutes = 0, ms = 0, everyPass = 0;
    tc().SetEveryMinute([&](double, std::int32_t) { ++minutes; });
    tc().SetEveryMsByTime([&](double, std::int32_t) { ++ms; }, 5);
    // Period 0: called by every millisecond pass that runs.
    tc().SetEveryMsByTime([&](double, std::int32_t) { ++everyPass; }, 0);
    Update();
    EXPECT_EQ(ms, 0);  // no real time has passed: the millisecond pass needs more than 0
    EXPECT_EQ(everyPass, 0);
    Update(3);
    EXPECT_EQ(ms, 0);
    EXPECT_EQ(everyPass, 1);
    Update(0);
    EXPECT_EQ(everyPass, 1);  // the same millisecond again: no second pass
    // 3 + 3 = 6 ms have passed, which is enough for the period of 5.
    Update(3);
    EXPECT_EQ(ms, 1);
    // This brings the total to exactly 60'000 ms, a full minute. The next update adds only 59'000,
    // short of a second one.
    Update(59'994);
    EXPECT_EQ(minutes, 1);
    Update(59'000);
    EXPECT_EQ(minutes, 1);
}

TEST_F(TimeCtrlTest, HandlerRemovingAnotherIdSkipsItForTheRestOfTheUpdate) {
    tc().SetServerTime(kServer);
    std::vector<std::string> calls;
    double second = -1;
    // The handler reads second when it runs, by which time the line below has filled it in.
    tc().SetEveryMs([&](double, std::int32_t) {
        calls.push_back("first");
        tc().RemoveTime(second);
    });
    second = tc().SetEveryMs([&](double, std::int32_t) { calls.push_back("second"); });
    Update();
    Update(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    // RemoveTime during a pass only marks the id: it is skipped at once but stays active until the
    // next update takes it out.
    EXPECT_TRUE(tc().IsActive(second));
    Update(1);
    EXPECT_FALSE(tc().IsActive(second));
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "first"}));
}

// A handler that removes the next one, by id or by clearing the clock, keeps it from running in that update.
TEST_F(TimeCtrlTest, RemovalFromAHandlerStopsTheRestOfThatUpdateByIdOrByClear) {
    struct Case {
        const char* name;
        bool clear;
        bool countdown;
    };
    const Case cases[] = {{"every ms, by id", false, false},
                          {"every ms, clear", true, false},
                          {"countdown, by id", false, true},
                          {"countdown, clear", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh instance for each case also drops the handlers that refer to the previous
        // round's locals.
        TimeCtrl::DisposeClass();
        tc().SetServerTime(kServer);
        std::vector<std::string> calls;
        double second = -1;
        const auto removeNext = [&] {
            calls.push_back("first");
            if (c.clear)
                tc().Clear();
            else
                tc().RemoveTime(second);
        };
        if (c.countdown) {
            // Both countdowns fall due at kServer. The plain Update is not past that, so both
            // complete in the Update(1) pass, in the order of registration.
            tc().SetCountDownMs(0, [&](double) { removeNext(); });
            second = tc().SetCountDownMs(0, [&](double) { calls.push_back("second"); });
        } else {
            tc().SetEveryMs([&](double, std::int32_t) { removeNext(); });
            second = tc().SetEveryMs([&](double, std::int32_t) { calls.push_back("second"); });
        }
        Update();
        Update(1);
        EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    }
}

// The dropped countdown already had the first id, so getting 1 again shows that Clear restarts the
// numbering.
TEST_F(TimeCtrlTest, ClearInTheFrameOfARegistrationDropsItAndRestartsIds) {
    std::vector<double> calls;
    tc().SetCountDownMs(0, Recorder(calls));
    tc().Clear();
    Update(5);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(tc().SetCountDownMs(0, Recorder(calls)), 1);
}

// A countdown that throws is not finished: it stays active and is tried again in each update. The
// first Update is not past the deadline, the next two fail, the fourth succeeds, and the fifth
// finds nothing left to call.
TEST_F(TimeCtrlTest, FailingCompletionIsLoggedAndCalledAgainNextUpdate) {
    tc().SetServerTime(kServer);
    int attempts = 0;
    double id = tc().SetCountDownMs(0, [&](double) {
        if (++attempts < 3) throw std::runtime_error("not yet");
    });
    Update();
    Update(1);
    Update(1);
    Update(1);
    Update(1);
    EXPECT_EQ(attempts, 3);
    EXPECT_FALSE(tc().IsActive(id));
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"not yet", "not yet"}));
}

// The offset, the registrations and the id counter all go with the instance. Tick does not create
// a new one, but Instance does.
TEST_F(TimeCtrlTest, DisposeClassMakesAFreshInstance) {
    tc().SetServerTime(kServer);
    tc().SetEverySecond([](double, std::int32_t) {});
    TimeCtrl::DisposeClass();
    EXPECT_FALSE(TimeCtrl::HasInstance());
    TimeCtrl::Tick();  // without an instance: nothing, and none is made
    EXPECT_FALSE(TimeCtrl::HasInstance());
    EXPECT_EQ(tc().TimeDifference(), 0);
    EXPECT_EQ(tc().SetEverySecond([](double, std::int32_t) {}), 1);
}

// The dates hold because the fixture sets the local zone to UTC. Negative seconds count back from
// 1970.
TEST_F(TimeCtrlTest, AddTimeIsTheShortDateOfEpochPlusSeconds) {
    EXPECT_EQ(tc().GetAddTime("0"), "01/01/1970");
    EXPECT_EQ(tc().GetAddTime("1700000000"), "11/14/2023");
    EXPECT_EQ(tc().GetAddTime("-86400"), "12/31/1969");
    EXPECT_THROW(tc().GetAddTime("tomorrow"), std::invalid_argument);
}

}  // namespace
