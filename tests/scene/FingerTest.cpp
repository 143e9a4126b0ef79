// The finger gesture family stepped on scripted pointer frames and a fake clock.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Physics.h"
#include "foundation/LoggerHelper.h"
#include "scene/Finger.h"

namespace {

using namespace Zentho;
using Engine::Input;
using Engine::Vec2;

// Feeds pointer frames one at a time to a hub and five gesture components on the same object, and
// checks which callbacks run, when, and in what state. Step is the whole input path: it queues a
// frame, advances the test's own time and steps the player, which runs the components and through
// them the callbacks. Tests register on the hub by event kind or on a gesture component directly,
// and collect results in locals that the callbacks refer to. A callback must therefore be
// unregistered, or get no more frames, once those locals are gone.
class FingerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Input::Reset();
        hubObj_ = Engine::SceneObject::Create("Finger");
        hub_ = hubObj_->AddComponent<Finger>();
        tap_ = hubObj_->AddComponent<FingerSingleTap>();
        longPress_ = hubObj_->AddComponent<FingerLongPress>();
        direction_ = hubObj_->AddComponent<FingerDirection>();
        slip_ = hubObj_->AddComponent<FingerSlip>();
        press_ = hubObj_->AddComponent<FingerPress>();
        // One released frame runs before the test body, so ms_ is already 100 when a test begins.
        Step();
    }
    void TearDown() override {
        Input::Reset();
        util::LoggerHelper::OnLog = nullptr;
    }
    // One 0.1 s frame with the button held (or not) at `p`; `ms_` is the time of that frame.
    void Step(bool held = false, Vec2 p = {500, 500}) {
        Engine::InputFrame f;
        f.mousePosition = p;
        f.buttons[0] = held;
        Input::Queue(f);
        // Advanced before the player runs, so that a callback made during this step records the
        // time of its own frame.
        ms_ += 100;
        player_.Step(0.1);
    }
    // Records (time, state) of each call.
    template <class E>
    FingerEventCallBack Recorder(std::vector<std::pair<int, int>>& calls) {
        // The cast is unchecked, so E has to be the component type the callback is registered for.
        // The vector is held by reference and must outlive the registration.
        return [this, &calls](FingerEvent* e) {
            calls.emplace_back(ms_, static_cast<int>(static_cast<E*>(e)->state));
        };
    }
    Engine::FakeClock clock_{0};
    Engine::Player player_{clock_};
    Engine::SceneObject* hubObj_ = nullptr;
    Finger* hub_ = nullptr;
    FingerSingleTap* tap_ = nullptr;
    FingerLongPress* longPress_ = nullptr;
    FingerDirection* direction_ = nullptr;
    FingerSlip* slip_ = nullptr;
    FingerPress* press_ = nullptr;
    int ms_ = 0;
};

TEST_F(FingerTest, LongPressCallsAtHalfASecondThenEverySecondAndOnRelease) {
    std::vector<std::pair<int, int>> calls;
    hub_->RegisteEvent(FINGER_EVENT::FingerLongPress, Recorder<FingerLongPress>(calls));
    // Drops the frame from SetUp: the press frame is now at 100 and the release at 2800.
    ms_ = 0;
    for (int i = 0; i < 27; ++i) Step(true);  // held 2.6 s after the press frame
    Step(false);
    ASSERT_EQ(calls.size(), 4u);
    const int state[] = {0, 1, 1, 2};  // Start, Hold, Hold, End
    // The start is due 0.5 s after the press, at 600, and the holds at 1600 and 2600; each range
    // allows one frame either way. The release has to match exactly.
    const int lo[] = {500, 1500, 2500, 2800}, hi[] = {700, 1700, 2700, 2800};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(calls[i].second, state[i]) << i;
        EXPECT_GE(calls[i].first, lo[i]) << i;
        EXPECT_LE(calls[i].first, hi[i]) << i;
    }

    calls.clear();
    // Drifting 20 px within 0.2 s cancels the press for good: it is then held to 1.2 s, well past
    // the half second, and neither a start nor an end may come.
    Step(true, {500, 500});
    Step(true, {510, 500});
    Step(true, {520, 500});  // 20 px off before 0.5 s
    for (int i = 0; i < 10; ++i) Step(true, {520, 500});
    Step(false, {520, 500});
    EXPECT_TRUE(calls.empty());
}

TEST_F(FingerTest, DirectionNeedsTheDistanceWithinItsDelay) {
    struct Case {
        int frames;  // to cover 150 px to the right
        bool called;
    };
    // The same 150 px are covered in 0.2 s and then in 0.5 s, one on each side of the allowed
    // delay.
    for (const Case c : {Case{2, true}, Case{5, false}}) {
        int calls = 0;
        FingerDirection::Direction seen = FingerDirection::Direction::NONE;
        // The direction is copied during the call because the component sets it back to NONE
        // afterwards. The callback has a name so that the same one can be unregistered below.
        FingerEventCallBack cb = [&](FingerEvent* e) {
            ++calls;
            seen = static_cast<FingerDirection*>(e)->direction;
        };
        hub_->RegisteEvent(FINGER_EVENT::FingerDirection, cb);
        Step(true, {300, 500});
        for (int i = 1; i <= c.frames; ++i) Step(true, {300.f + 150.f * i / c.frames, 500});
        Step(false, {450, 500});
        EXPECT_EQ(calls, c.called ? 1 : 0) << c.frames;
        if (c.called) {
            EXPECT_EQ(seen, FingerDirection::Direction::RIGHT);
        }
        EXPECT_EQ(direction_->direction, FingerDirection::Direction::NONE);  // reset afterwards
        // The callback refers to calls and seen, which end with this pass of the loop.
        hub_->UnRegisteEvent(FINGER_EVENT::FingerDirection, cb);
    }
}

TEST_F(FingerTest, TapOutsideItsSquareResets) {
    int calls = 0;
    hub_->RegisteEvent(FINGER_EVENT::FingerSingleTap, [&](FingerEvent*) { ++calls; });
    Step(true, {500, 500});
    // 120 px to the right, where the square reaches only 100 px from the press point.
    Step(false, {620, 500});
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(tap_->isStart);
    Step(true, {500, 500});
    Step(false, {400, 599});  // left edge in, top edge out: 599 < 600
    EXPECT_EQ(calls, 1);
}

TEST_F(FingerTest, AThrowingCallbackIsCalledOnceLoggedAndDropped) {
    std::vector<std::string> logged;
    util::LoggerHelper::OnLog = [&](const std::string& line, util::LogLevel) { logged.push_back(line); };
    int throws = 0, fine = 0;
    hub_->RegisteEvent(FINGER_EVENT::FingerPress, [&](FingerEvent*) { ++fine; });
    // Registered beside a well-behaved callback to show that only the thrower is dropped: on the
    // release the other one still runs and reaches two, while this one stays at one.
    hub_->RegisteEvent(FINGER_EVENT::FingerPress, [&](FingerEvent*) {
        ++throws;
        throw std::runtime_error("bad press handler");
    });
    Step(true);
    Step(false);
    EXPECT_EQ(throws, 1);
    EXPECT_EQ(fine, 2);  // start and end
    EXPECT_EQ(press_->CallBackCount, 1);
    bool seen = false;
    // Other lines may be logged as well, so the exception's own text is searched for among them.
    for (const auto& l : logged) seen = seen || l.find("bad press handler") != std::string::npos;
    EXPECT_TRUE(seen);
}

TEST_F(FingerTest, ADestroyedTargetIsDroppedUncalledWhicheverPathRegisteredIt) {
    struct Listener : Engine::Component {
        // The count lives outside the listener because it is read again after the listener has
        // been destroyed.
        int* calls = nullptr;
        void On(FingerEvent*) { ++*calls; }
    };
    enum class Path { HubCallback, ComponentCallback, ComponentTemplate };
    struct Case {
        Path path;
        bool destroyObject;  // the whole object, or only the component
        bool stillHeld;      // someone else (a script's handle) still holds the destroyed component
    };
    const Case cases[] = {{Path::HubCallback, false, false},       {Path::HubCallback, true, false},
                          {Path::ComponentCallback, false, false}, {Path::ComponentCallback, true, false},
                          {Path::ComponentTemplate, false, false}, {Path::ComponentTemplate, true, false},
                          {Path::HubCallback, false, true},        {Path::ComponentCallback, false, true},
                          {Path::ComponentTemplate, false, true},  {Path::ComponentCallback, true, true}};
    for (const auto& c : cases) {
        // A distinct number for failure messages: path times 4 plus the two flags, so 7 is
        // ComponentCallback with the whole object destroyed while still held.
        const auto at = static_cast<int>(c.path) * 4 + (c.destroyObject ? 1 : 0) + (c.stillHeld ? 2 : 0);
        int calls = 0;
        auto* l = Engine::SceneObject::Create("Listener")->AddComponent<Listener>();
        l->calls = &calls;
        std::shared_ptr<Engine::Object> held;
        // This reference keeps the destroyed component's memory alive, so an expired weak pointer
        // cannot be what reveals the destruction; the destroyed state itself has to be noticed.
        if (c.stillHeld) held = l->shared_from_this();
        switch (c.path) {
            case Path::HubCallback:
                hub_->RegisteEvent(FINGER_EVENT::FingerPress, FingerEventCallBack(l, &Listener::On));
                break;
            case Path::ComponentCallback:
                press_->RegisteEvent(FingerEventCallBack(l, &Listener::On));
                break;
            case Path::ComponentTemplate:
                press_->RegisteEvent(l, &Listener::On);
                break;
        }
        // The press proves that this path registers at all; without it, silence after the
        // destruction would prove nothing.
        Step(true);
        EXPECT_EQ(calls, 1) << at;
        if (c.destroyObject)
            Engine::Object::DestroyImmediate(l->sceneObject());
        else
            Engine::Object::DestroyImmediate(l);
        Step(false);  // the release would call it
        EXPECT_EQ(calls, 1) << at;
        // The entry has to be removed and not merely skipped, and both counters must agree on
        // that. The next case then starts with no callbacks.
        EXPECT_EQ(press_->CallBackCount, 0) << at;
        EXPECT_EQ(press_->callbackCount(), 0u) << at;
    }
}

TEST_F(FingerTest, SetActiveEventNarrowsAndRestores) {
    // Disabled beforehand so that the restore can be told apart from enabling everything: slip has
    // to stay off.
    slip_->SetEnabled(false);
    const std::vector<FINGER_EVENT> only{FINGER_EVENT::FingerPress};
    hub_->SetActiveEvent(&only);
    EXPECT_TRUE(press_->enabled());
    for (FingerEvent* e : std::vector<FingerEvent*>{tap_, longPress_, direction_, slip_})
        EXPECT_FALSE(e->enabled());
    hub_->SetActiveEventToLastList();
    EXPECT_TRUE(tap_->enabled() && longPress_->enabled() && direction_->enabled() && press_->enabled());
    EXPECT_FALSE(slip_->enabled());
    hub_->SetActiveEvent(nullptr);  // warns, changes nothing
    EXPECT_TRUE(tap_->enabled());
}

TEST_F(FingerTest, SlipCallsStartMoveAndEndOnlyWhenItLeavesInTime) {
    struct Case {
        float clickDelay, clickGap;
        int leaveFrame;  // frame after the press at which the pointer is out of the box
        std::vector<int> states;
    };
    // At 0.1 s a frame, leaving at frame 2 is 0.2 s and inside the 0.3 s delay, while leaving at
    // frame 5 is 0.5 s and too late for any call.
    const Case cases[] = {
        {0.3f, 0.1f, 2, {0, 1, 1, 1, 1, 2}},
        {0.3f, 0.1f, 5, {}},
        {0.002f, 0.0002f, 1, {0}},
    };
    for (const auto& c : cases) {
        slip_->clickDelay = c.clickDelay;
        slip_->clickGap = c.clickGap;
        std::vector<std::pair<int, int>> calls;
        auto cb = Recorder<FingerSlip>(calls);
        hub_->RegisteEvent(FINGER_EVENT::FingerSlip, cb);
        Step(true, {500, 500});
        for (int i = 1; i <= 10; ++i) Step(true, {i >= c.leaveFrame ? 560.f : 500.f, 500});
        Step(false, {560, 500});
        std::vector<int> states;
        for (auto& [t, s] : calls) states.push_back(s);
        // Held frames after leaving call back about every 0.1 s; count only the shape's ends and kinds.
        if (!c.states.empty() && c.states.size() > 1) {
            ASSERT_GE(states.size(), 3u) << c.clickDelay;
            EXPECT_EQ(states.front(), 0);
            EXPECT_EQ(states.back(), 2);
            for (std::size_t i = 1; i + 1 < states.size(); ++i) EXPECT_EQ(states[i], 1);
        } else {
            // Here the exact list matters: no call at all, or a single start with no move or end
            // after it.
            EXPECT_EQ(states, c.states) << c.clickDelay << " " << c.leaveFrame;
        }
        // The recorder writes into calls, which ends with this pass, so it has to go before the
        // next frame runs.
        hub_->UnRegisteEvent(FINGER_EVENT::FingerSlip, cb);
        Step();
    }
}

TEST_F(FingerTest, PressHitsThroughTheMainCamera) {
    auto* camObj = Engine::SceneObject::Create("Main Camera");
    camObj->AddComponent<Engine::Camera>();
    // 10 units in front of the sphere at the origin, so the ray through the screen centre goes
    // straight into it.
    camObj->transform()->SetPosition({0, 0, -10});
    auto* target = Engine::SceneObject::Create("Target");
    target->SetLayer(8);
    target->AddComponent<Engine::SphereCollider>()->radius = 1;
    bool hit = false;
    // Stays true once set, so a later call without a hit cannot hide an earlier one.
    hub_->RegisteEvent(FINGER_EVENT::FingerPress, [&](FingerEvent* e) { hit = hit || e->IsHit(); });
    Engine::Screen::SetSize(1000, 1000);
    Step(true, {500, 500});
    EXPECT_TRUE(hit);
    ScreenRaycaster thick;
    thick.RayThickness = 1.0f;
    Engine::RaycastHit h;
    // 100 of 500 px is 0.2 of the half view, a slope of 0.2 × tan(30°) = 0.115 over 10 units. The
    // plain ray misses the surface by 0.15, which the thickness bridges.
    EXPECT_TRUE(thick.Raycast({600, 500}, h));  // a plain ray there passes 1.15 units from the unit sphere
    ScreenRaycaster thin;
    EXPECT_FALSE(thin.Raycast({600, 500}, h));
    // With no main camera there is nothing to cast a ray from, and the answer has to be a plain
    // false.
    Engine::Object::DestroyImmediate(camObj);
    ScreenRaycaster none;
    EXPECT_FALSE(none.Raycast({500, 500}, h));
    // The fixture's TearDown leaves the screen size alone, so it is put back here.
    Engine::Screen::Reset();
}

}  // namespace
