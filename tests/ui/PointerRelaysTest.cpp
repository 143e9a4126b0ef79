// Pointer relays driven through the toolkit's event system on a fake clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Physics.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "runtime/TimeCtrl.h"
#include "tests/ui/UiListTestSupport.h"
#include "ui/PointerRelays.h"

namespace {

using Engine::Input;
using Engine::InputFrame;
using Engine::PointerEventData;
using Engine::SceneObject;
using Engine::Vec2;
using Zentho::ui::EmptyClickClose;
using Zentho::ui::EventListener;

// Queues mouse frames against a fake clock and checks which press, hold, click and close callbacks
// run, how often and in what order. Hold is the path most tests take: the queued frame goes
// through the toolkit's event system, which calls the components, and the callbacks write to
// locals of the test. A few tests call OnPointerClick directly, where the event data matters and
// hit testing does not. Tests that loop over cases release the button or destroy their object and
// run one more frame, so that nothing of one case receives the next press.
class PointerRelaysTest : public ui_test::ListTest {
  protected:
    // TimeCtrl is reached through static functions, so its state would outlive the fixture.
    // Disposing it here keeps one test's timers from ticking in the next.
    void TearDown() override {
        Zentho::util::TimeCtrl::DisposeClass();
        ListTest::TearDown();
    }
    // One frame with the primary button held (or not) at `pos`, then the client clock's tick.
    void Hold(Vec2 pos, bool held, double dt) {
        // A fresh frame per call means a button counts as held only while the test keeps asking
        // for it; a single Hold with false is the release.
        InputFrame f;
        f.mousePosition = pos;
        f.buttons[0] = held;
        Input::Queue(f);
        Frame(dt);
        // The tick follows the frame, so a timer started by this frame's press is already
        // registered when the client clock advances.
        Zentho::util::TimeCtrl::Tick();
    }
    SceneObject* Target(const char* name, float x, float y, float w, float h,
                        Engine::RectTransform* parent = nullptr) {
        auto* rt = Box(name, x, y, w, h, parent);
        // The Image is the graphic that pointer raycasts hit; a bare rectangle would let the press
        // through.
        rt->sceneObject()->AddComponent<Engine::Image>();
        return rt->sceneObject();
    }
};

// The threshold lies between the two holds. After 0.06 s the delegate gets true once and false on
// release; after 0.02 s it gets the false alone.
TEST_F(PointerRelaysTest, LongPressFiresOnceAfterTheThresholdAndTheReleaseEndsIt) {
    struct Case {
        double hold;
        std::vector<bool> repeats;
    };
    for (const Case& c : {Case{0.06, {true, false}}, Case{0.02, {false}}}) {
        SceneObject* obj = Target("Pad", 100, 100, 100, 100);
        auto* l = EventListener::Get(obj);
        // Get must hand back the listener already on the object, or delegates set through one
        // pointer would be missed by the other.
        EXPECT_EQ(EventListener::Get(obj), l);
        std::vector<bool> got;
        l->onRepeat = EventListener::RepeatDelegate([&](bool v) { got.push_back(v); });
        Hold({150, 150}, true, 0);
        Hold({150, 150}, true, c.hold);
        // An extra held frame with no time added: a repeat that fired per frame would push a
        // second true here.
        Hold({150, 150}, true, 0);
        Hold({150, 150}, false, 0);
        EXPECT_EQ(got, c.repeats) << "hold " << c.hold;
        EXPECT_FALSE(l->isPointerDown);
        // Destruction takes effect with the following frame. Without it the old Pad would still
        // lie under the pointer at the same place in the next case.
        Engine::Object::Destroy(obj);
        Frame(0);
    }
}

TEST_F(PointerRelaysTest, OnlyThePrimaryButtonClicksAnEventListener) {
    auto* l = EventListener::Get(Target("Pad", 0, 0, 10, 10));
    int clicks = 0;
    l->onClick = EventListener::EventDelegate([&](PointerEventData&) { ++clicks; });
    // The handler is called directly with hand-made event data, so only the button filter is under
    // test, not the raycast.
    PointerEventData e;
    e.button = PointerEventData::InputButton::Right;
    l->OnPointerClick(e);
    EXPECT_EQ(clicks, 0);
    e.button = PointerEventData::InputButton::Left;
    l->OnPointerClick(e);
    EXPECT_EQ(clicks, 1);
}

// A long press replaces onClick only when onPress is set. Both global events are raised either
// way, and without onPress even a hold of 1.2 s ends as an ordinary click.
TEST_F(PointerRelaysTest, APressOfOneSecondReachesOnPressInsteadOfOnClick) {
    for (bool withPress : {true, false}) {
        SceneObject* obj = Target("Btn", 100, 100, 100, 100);
        auto* c = obj->AddComponent<uiext::ClickListener>();
        std::vector<std::string> log;
        double a = CSEventTool::Add("CLICK_UGUI_CHECK", CSEventTool::EventBack([&](const ObjectArray& args) {
                                        // The argument count goes into the entry, so check0 also
                                        // proves that this event carries no arguments.
                                        log.push_back("check" + std::to_string(args.size()));
                                    }));
        double b = CSEventTool::Add("CLICK_UGUI_JUST", CSEventTool::EventBack([&](const ObjectArray& args) {
                                        // The cast must name the exact stored type: any_cast
                                        // throws for a different one, and at(0) throws when the
                                        // array is empty.
                                        auto* o = std::any_cast<SceneObject*>(args.at(0));
                                        log.push_back("just:" + o->name());
                                    }));
        c->onClick = [&](SceneObject*) { log.push_back("click"); };
        if (withPress)
            c->onPress = [&](SceneObject*) { log.push_back("press@" + std::to_string(log.size())); };
        Hold({150, 150}, true, 0);
        // Nine steps of 0.1 s reach 0.9 s, still short of the threshold.
        for (int i = 0; i < 9; ++i) Hold({150, 150}, true, 0.1);
        if (withPress) {
            EXPECT_TRUE(log.empty()) << "nothing before 1 s";
        }
        // Three more steps end at 1.2 s, far enough past 1 s that rounding in the summed steps
        // cannot matter. The size in press@0 shows that onPress ran before either event.
        for (int i = 0; i < 3; ++i) Hold({150, 150}, true, 0.1);
        Hold({150, 150}, false, 0);
        std::vector<std::string> want = withPress ? std::vector<std::string>{"press@0", "check0", "just:Btn"}
                                                  : std::vector<std::string>{"check0", "just:Btn", "click"};
        EXPECT_EQ(log, want) << "onPress set: " << withPress;
        // Zero means that no timer is left pending after the release.
        EXPECT_EQ(c->TimeID, 0);
        // Both handlers hold references to this iteration's log, so they must be gone before it is
        // destroyed.
        CSEventTool::Remove("CLICK_UGUI_CHECK", a);
        CSEventTool::Remove("CLICK_UGUI_JUST", b);
        Engine::Object::Destroy(obj);
        Frame(0);
    }
}

TEST_F(PointerRelaysTest, AClickWhileDraggingRaisesNothing) {
    auto* c = Target("Btn", 0, 0, 10, 10)->AddComponent<uiext::ClickListener>();
    int events = 0, clicks = 0;
    CSEventTool::Add("CLICK_UGUI_JUST", CSEventTool::EventBack([&](const ObjectArray&) { ++events; }));
    CSEventTool::Add("CLICK_UGUI_CHECK", CSEventTool::EventBack([&](const ObjectArray&) { ++events; }));
    c->onClick = [&](SceneObject*) { ++clicks; };
    PointerEventData e;
    e.dragging = true;
    c->OnPointerClick(e);
    // Neither counter can go below zero, so one sum of zero rules out both events and the click.
    EXPECT_EQ(events + clicks, 0);
}

TEST_F(PointerRelaysTest, EmptyClickCloseClimbsFromTheSelectionsParent) {
    enum class Sel { Child, None, Panel };
    struct Case {
        Sel selected;
        Vec2 press;
        bool stillActive;
        int closes;
    };
    // The first three presses land outside the panel, so the selection alone decides. Child's
    // parent is the panel, so the climb finds it and the panel stays; starting from Panel itself
    // the climb begins above it, misses it and closes.
    const Case cases[] = {
        {Sel::Child, {900, 900}, true, 0},  // a pressed child keeps the panel open
        {Sel::None, {900, 900}, false, 1},
        {Sel::Panel, {900, 900}, false, 1},  // the climb starts at the parent
        {Sel::None, {150, 150}, true, 0},    // the panel receives the press: open while held
    };
    for (const Case& c : cases) {
        SceneObject* panel = Target("Panel", 100, 100, 300, 300);
        SceneObject* child = Target("Child", 120, 120, 10, 10, Engine::RectTransform::Of(panel));
        auto* close = panel->AddComponent<EmptyClickClose>();
        int closes = 0;
        close->OnClose->AddListener([&] { ++closes; });
        events_->SetSelectedGameObject(c.selected == Sel::Child   ? child
                                       : c.selected == Sel::Panel ? panel
                                                                  : nullptr);
        Hold(c.press, true, 0);
        // A second held frame shows that a panel already closed does not raise OnClose again.
        Hold(c.press, true, 0);
        EXPECT_EQ(panel->activeSelf(), c.stillActive) << c.press.x;
        EXPECT_EQ(closes, c.closes) << c.press.x;
        // The button goes up before the panel is destroyed, so the next case starts with a new
        // press.
        Hold(c.press, false, 0);
        Engine::Object::Destroy(panel);
        Frame(0);
    }
}

// With OnClosePanel set the component calls it and leaves the panel active; with it cleared,
// DisableOnClose decides whether the panel is hidden. OnClose is invoked in both setups.
TEST_F(PointerRelaysTest, EmptyClickCloseHandsTheCloseToLuaOrKeepsThePanelOpen) {
    SceneObject* panel = Target("Panel", 100, 100, 300, 300);
    auto* close = panel->AddComponent<EmptyClickClose>();
    int closes = 0, luaCloses = 0;
    close->OnClose->AddListener([&] { ++closes; });
    close->OnClosePanel = [&] { ++luaCloses; };
    Hold({900, 900}, true, 0);
    EXPECT_EQ(luaCloses, 1);
    EXPECT_TRUE(panel->activeSelf());
    close->OnClosePanel = {};
    close->DisableOnClose = false;
    Hold({900, 900}, true, 0);
    Hold({900, 900}, true, 0);
    EXPECT_TRUE(panel->activeSelf());
    // One held frame with the Lua callback set and two without it make three.
    EXPECT_EQ(closes, 3) << "invoked on every frame of the press";
    Hold({900, 900}, false, 0);
    EXPECT_EQ(closes, 3) << "nothing once released";
}

// The camera looks at the cube from z = -10, and the press at (500, 500) has to reach the collider
// through it.
TEST_F(PointerRelaysTest, MonoClickListenerClicksUnlessUICoversTheObject) {
    auto* camObj = SceneObject::Create("Main Camera");
    auto* cam = camObj->AddComponent<Engine::Camera>();
    cam->orthographic = true;
    camObj->transform()->SetPosition({0, 0, -10});
    SceneObject* cube = SceneObject::Create("Cube");
    cube->AddComponent<Engine::BoxCollider>();
    auto* mono = cube->AddComponent<Zentho::ui::MonoClickListener>();
    int clicks = 0;
    mono->onClick = [&](SceneObject* o) {
        EXPECT_EQ(o, cube);
        ++clicks;
    };
    Hold({500, 500}, true, 0);
    Hold({500, 500}, false, 0);
    EXPECT_EQ(clicks, 1);
    // This panel covers 400 to 600 on both axes and so the pointer; the same press and release
    // must now leave the count at 1.
    Target("Panel", 400, 400, 200, 200);
    Hold({500, 500}, true, 0);
    Hold({500, 500}, false, 0);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(mono->isClick) << "kept from the first press";
    Hold({10, 10}, false, 0);
    EXPECT_FALSE(mono->isClick) << "cleared when the pointer leaves the collider";
}

// The same point is asked for by coordinates, which gives the object hit, and by canvas, which
// gives true only for the canvas that owns the hit.
TEST_F(PointerRelaysTest, PointerOverUIAnswersByCanvasAndNeedsAnEventSystem) {
    auto& over = Zentho::ui::IPointerOverUI::instance();
    SceneObject* pad = Target("Pad", 100, 100, 100, 100);
    EXPECT_EQ(over.IsPointerOverUIObject(150, 150), pad);
    EXPECT_EQ(over.IsPointerOverUIObject(50, 50), nullptr);
    EXPECT_TRUE(over.IsPointerOverUIObject(canvas_, {150, 150}));
    auto* other = SceneObject::Create("Other")->AddComponent<Engine::Canvas>();
    EXPECT_FALSE(over.IsPointerOverUIObject(other, {150, 150}));
    int just = 0;
    CSEventTool::Add("CLICK_UGUI_JUST", CSEventTool::EventBack([&](const ObjectArray& a) {
                         EXPECT_EQ(std::any_cast<SceneObject*>(a.at(0)), pad);
                         ++just;
                     }));
    over.CheckClickUI(150, 150);
    over.CheckClickUI(50, 50);
    EXPECT_EQ(just, 0) << "queued for the next pump";
    // The pump delivers what CheckClickUI queued. Only the point over Pad queued anything, so the
    // count is 1 and not 2.
    CSEventTool::OnUpdate();
    EXPECT_EQ(just, 1);
    // With the event system gone, the point that found Pad before must give null rather than fail.
    Engine::Object::Destroy(eventObj_);
    Frame(0);
    EXPECT_EQ(over.IsPointerOverUIObject(150, 150), nullptr);
}

TEST_F(PointerRelaysTest, BtnScaleEffectGrowsWhilePressedAndSnapsBackAfterTheRelease) {
    SceneObject* obj = Target("Btn", 100, 100, 100, 100);
    auto* button = obj->AddComponent<Engine::Button>();
    auto* fx = obj->AddComponent<Zentho::ui::BtnScaleEffect>();
    // One frame lets the effect set itself up before its listener is read.
    Frame(0);
    ASSERT_NE(fx->listener.get(), nullptr);
    Hold({150, 150}, false, 0);  // enter
    Hold({150, 150}, true, 0);   // down
    // Four steps of 0.05 s give the tween 0.2 s, enough to reach its full 1.1.
    for (int i = 0; i < 4; ++i) Hold({150, 150}, true, 0.05);
    EXPECT_FLOAT_EQ(obj->transform()->localScale().x, 1.1f);
    Hold({150, 150}, false, 0);
    Hold({150, 150}, false, 0.05);
    EXPECT_FLOAT_EQ(obj->transform()->localScale().x, 1.0f);
    EXPECT_FALSE(fx->tweenScale->enabled());

    // The same 0.2 s press on a button that is not interactable must leave the scale at 1 and
    // never mark the mouse as down.
    button->interactable = false;
    Hold({150, 150}, true, 0);
    for (int i = 0; i < 4; ++i) Hold({150, 150}, true, 0.05);
    EXPECT_FLOAT_EQ(obj->transform()->localScale().x, 1.0f);
    EXPECT_FALSE(fx->isMouseDown);
}

}  // namespace
