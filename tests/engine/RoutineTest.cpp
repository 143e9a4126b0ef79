/*
 * Checks when coroutines and named calls resume as the player steps a fake clock. A routine runs
 * at once up to its first wait, then continues in the frame its wait ends; the host's log records
 * the order. Each test steps exact amounts of time, so the frame on which something happens can be
 * worked out by hand. Routines belong to the object that started them and stop when it is
 * deactivated.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/loop/Time.h"
#include "engine/routine/Routine.h"

namespace {

using namespace Engine;

struct Host : Component {
    std::vector<std::string> log;
    void LateUpdate() override { log.push_back("late"); }
};

// Passes through each kind of wait in turn. The host is a pointer parameter and must outlive the
// routine.
Routine Steps(Host* h) {
    h->log.push_back("begin");
    co_await NextFrame{};
    h->log.push_back("frame+1");
    co_await WaitFrames{2};
    h->log.push_back("frame+3");
    co_await WaitSeconds{0.5};
    h->log.push_back("0.5s");
    co_await WaitEndOfFrame{};
    h->log.push_back("eof");
}

class RoutineTest : public ::testing::Test {
  protected:
    FakeClock clock;
    Player player{clock};
    SceneObject* obj = SceneObject::Create("host");
    Host* host = obj->AddComponent<Host>();

    // Steps one frame and returns what the host logged, without the LateUpdate marks.
    std::vector<std::string> Frame(double dt = 0.1) {
        host->log.clear();
        player.Step(dt);
        std::vector<std::string> out;
        for (auto& s : host->log)
            if (s != "late") out.push_back(s);
        return out;
    }
};

using Lines = std::vector<std::string>;

TEST_F(RoutineTest, WaitsResumeOnTheRightFrames) {
    host->StartRoutine(Steps(host));
    EXPECT_EQ(host->log, (Lines{"begin"})) << "runs at once up to the first wait";
    EXPECT_EQ(Frame(), (Lines{"frame+1"}));
    EXPECT_EQ(Frame(), (Lines{}));
    EXPECT_EQ(Frame(), (Lines{"frame+3"}));
    // The half second starts in the frame that logged "frame+3". Steps of 0.2 bring it to 0.2, 0.4
    // and 0.6, so the third one resumes it.
    EXPECT_EQ(Frame(0.2), (Lines{}));
    EXPECT_EQ(Frame(0.2), (Lines{}));
    EXPECT_EQ(Frame(0.2), (Lines{"0.5s", "eof"})) << "end of frame is the end of the same frame";
    EXPECT_EQ(player.world().routineCount(), 0u);
}

TEST_F(RoutineTest, EndOfFrameRunsAfterLateUpdate) {
    // The lambda captures nothing and takes the host as a parameter. Parameters are copied into
    // the coroutine, but captures would stay in the lambda object, which is gone before the
    // routine resumes.
    host->StartRoutine([](Host* h) -> Routine {
        co_await WaitEndOfFrame{};
        h->log.push_back("eof");
    }(host));
    host->log.clear();
    player.Step(0.1);
    EXPECT_EQ(host->log, (Lines{"late", "eof"}));
}

TEST_F(RoutineTest, WaitUntilAndStopByHandleAndByDeactivation) {
    bool flag = false;
    int resumed = 0;
    host->StartRoutine([](bool* f, int* n) -> Routine {
        co_await WaitUntil{[f] { return *f; }};
        ++*n;
    }(&flag, &resumed));
    player.StepFrames(3, 0.1);
    EXPECT_EQ(resumed, 0);
    flag = true;
    player.Step(0.1);
    EXPECT_EQ(resumed, 1);

    // Counts once on starting and once in each later frame. So a reads 2 when it is stopped after
    // one step, and b reads 3 after two.
    auto forever = [](int* n) -> Routine {
        for (;;) {
            ++*n;
            co_await NextFrame{};
        }
    };
    int a = 0, b = 0;
    RoutineHandle ha = host->StartRoutine(forever(&a));
    host->StartRoutine(forever(&b));
    player.Step(0.1);
    host->StopRoutine(ha);
    player.Step(0.1);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 3);
    obj->SetActive(false);
    // Activating the object again does not bring its routines back, so the next step leaves b at
    // 3.
    obj->SetActive(true);
    player.Step(0.1);
    EXPECT_EQ(b, 3) << "deactivation stops the object's routines";
    EXPECT_EQ(player.world().routineCount(), 0u);
}

TEST_F(RoutineTest, StartByNameAndRefusedOnInactiveObject) {
    int got = 0;
    // The bound function only unpacks the argument and returns the inner coroutine. The argument
    // must hold exactly an int, or any_cast throws.
    host->BindRoutine("Count", [&got](const std::any& arg) -> Routine {
        return [](int* g, int v) -> Routine {
            *g = v;
            // With no wait in the body, this is what makes the lambda a coroutine.
            co_return;
        }(&got, std::any_cast<int>(arg));
    });
    EXPECT_TRUE(host->StartRoutine("Count", 5));
    EXPECT_EQ(got, 5);
    EXPECT_FALSE(host->StartRoutine("Missing"));
    obj->SetActive(false);
    EXPECT_FALSE(host->StartRoutine(Steps(host)));
}

TEST_F(RoutineTest, InvokeCallsTheLatestBindingOnGameTime) {
    std::vector<std::string> calls;
    host->BindMethod("Retry", [&](const std::any&) { calls.push_back("old"); });
    host->Invoke("Retry", 0.3);
    EXPECT_TRUE(host->IsInvoking("Retry"));
    // The name is looked up when the call falls due, so a binding replaced during the delay is the
    // one that runs. Nothing is due at 0.2; the call comes in the next two steps.
    host->BindMethod("Retry", [&](const std::any&) { calls.push_back("new"); });
    player.StepFrames(2, 0.1);
    EXPECT_TRUE(calls.empty());
    player.StepFrames(2, 0.1);
    EXPECT_EQ(calls, (std::vector<std::string>{"new"}));
    EXPECT_FALSE(host->IsInvoking());

    int ticks = 0;
    host->BindMethod("Tick", [&](const std::any&) { ++ticks; });
    host->InvokeRepeating("Tick", 0.1, 0.2);
    // Ten steps reach 1.0 and the next call would be due at 1.1, which gives five ticks.
    player.StepFrames(10, 0.1);  // due at 0.1, 0.3, 0.5, 0.7, 0.9
    EXPECT_EQ(ticks, 5);
    host->CancelInvoke("Tick");
    player.StepFrames(5, 0.1);
    EXPECT_EQ(ticks, 5);
    EXPECT_FALSE(host->IsInvoking("Tick"));
}

TEST_F(RoutineTest, TimeScaleSlowsGameTimeNotRealTime) {
    Time::SetTimeScale(0.5);
    int done = 0;
    host->StartRoutine([](int* d) -> Routine {
        co_await WaitSeconds{1.0};
        ++*d;
    }(&done));
    player.StepFrames(10, 0.1);
    EXPECT_EQ(done, 0);
    EXPECT_NEAR(Time::time(), 0.5, 1e-9);
    EXPECT_NEAR(Time::realtimeSinceStartup(), 1.0, 1e-9);
    // At half speed the first ten steps give 0.5 of game time, and eleven more bring it to 1.05.
    // The extra step keeps rounding from deciding whether the wait of 1.0 has ended.
    player.StepFrames(11, 0.1);
    EXPECT_EQ(done, 1);
    // The scale is global and would slow the tests that follow.
    Time::SetTimeScale(1);
}

}  // namespace
