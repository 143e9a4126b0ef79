// The touch bridge heard from Lua listeners; one scripted input drives the recogniser and the event system.

#include <gtest/gtest.h>

#include "engine/input/GestureRecognizer.h"
#include "engine/input/Input.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Physics.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "foundation/LocalConfig.h"
#include "scene/Finger.h"
#include "scene/RoleInput.h"
#include "scene/lua/SceneLua.h"
#include "tests/runtime/lua/LuaTestSupport.h"
#include "ui/lua/UILua.h"

namespace {

using Engine::Input;
using Engine::InputFrame;
using Engine::Touch;
using Engine::TouchPhase;
using Kind = Engine::GestureRecognizer::Kind;

// Feeds scripted touch, wheel and key frames through the gesture recogniser, the event system and
// the touch bridge, and checks the events that Lua listeners hear. The fixture builds a
// full-screen canvas with one button in the corner, so that a position decides whether a gesture
// counts as UI or map. A test queues input, runs frames until the queue is empty, then takes the
// collected text and compares it, including the order of events. Input, screen size and the SDK
// switch are static, so they are put back after each test.
class RoleInputLuaTest : public lua_test::LuaHostTest {
  protected:
    void SetUp() override {
        LuaHostTest::SetUp();
        Input::Reset();
        Engine::Screen::SetSize(1000, 1000);
        Zentho::ui::RegisterLuaBindings(lua());
        Zentho::scene::RegisterLuaBindings(lua());
        auto* canvasObj = Engine::SceneObject::Create("Canvas");
        auto* canvasRt = canvasObj->AddComponent<Engine::RectTransform>();
        canvasObj->AddComponent<Engine::Canvas>()->FitToScreen();
        Engine::SceneObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();
        // A 200 × 200 button in the top-left corner.
        auto* button = Engine::CreateUIObject("Button", canvasRt, {200, 200});
        auto* rt = Engine::RectTransform::Of(button);
        rt->SetPivot({0, 0});
        // With the pivot at its lower left corner, the button covers x 0 to 200 and y 800 to 1000.
        // Positions such as (100, 900) are therefore over UI and (500, 500) is not.
        rt->transform()->SetLocalPosition(rt->transform()->parent()->InverseTransformPoint({0, 800, 0}));
        button->AddComponent<Engine::Image>();
        auto* touch = Engine::SceneObject::Create("TouchControl");
        // The recogniser exists before the bridge, which subscribes to its gestures.
        recognizer_ = touch->AddComponent<Engine::GestureRecognizer>();
        bridge_ = hostObject_->AddComponent<Zentho::RoleInput>();
        manager_->Require("scene.TouchScreen");
        // Listening starts before any input is queued, so no event is missed.
        Run("TouchScreen.Listen()");
        // The GM key test shows that this switch has to be off for the key to work. TearDown sets
        // it back to true.
        Zentho::Sys::LocalConfig::useSDK = false;
    }
    void TearDown() override {
        Zentho::Sys::LocalConfig::useSDK = true;
        Input::Reset();
        Engine::Screen::Reset();
        LuaHostTest::TearDown();
    }
    // Returns the events collected by the Lua listeners as one text joined by semicolons, leaving
    // none behind for the next comparison.
    std::string Take() {
        Run("heard = TouchScreen.Take()");
        lua_getglobal(lua().L(), "heard");
        // The text is copied before the pop, because Lua guarantees its pointer only while the
        // value is on the stack.
        std::string s = lua_tostring(lua().L(), -1);
        lua_pop(lua().L(), 1);
        return s;
    }
    static InputFrame Fingers(std::vector<Touch> touches) {
        InputFrame f;
        // The mouse follows the first finger. The position has to be read before the list is moved
        // from on the next line.
        if (!touches.empty()) f.mousePosition = touches[0].position;
        f.touches = std::move(touches);
        return f;
    }
    // Runs frames of 0.1 s until the queue is empty, then one more without queued input, so that
    // whatever follows a release is also heard.
    void Drain() {
        while (Input::queued() > 0) Frame(0.1);
        Frame(0.1);
    }
    Engine::GestureRecognizer* recognizer_ = nullptr;
    Zentho::RoleInput* bridge_ = nullptr;
};

TEST_F(RoleInputLuaTest, TapsAreToldApartByWhereThePressAndReleaseWere) {
    // The press decides between UI and map: pressed at x = 195 and released at 210, just off the
    // button, it still counts as a UI click. A widget click in between turns a map tap into a UI
    // click as well, though with no widget name. The plain map tap comes last and so shows that
    // this memory does not carry over.
    struct Case {
        const char* what;
        Engine::Vec2 press, release;
        bool widgetClick;  // a widget's relay raises the memory between press and release
        const char* heard;
    };
    const Case cases[] = {
        {"button",
         {100, 900},
         {100, 900},
         false,
         "TOUCH_DOWM 100.00 900.00;CLICK_UGUI_CHECK Button;CLICK_ON_UI 100.00 900.00;CLICK_UGUI_JUST Button"},
        {"pressed on UI, released beside it",
         {195, 900},
         {210, 900},
         false,
         "TOUCH_DOWM 195.00 900.00;CLICK_UGUI_CHECK Button;CLICK_ON_UI 210.00 900.00;CLICK_UGUI_JUST Button"},
        {"widget click, then map tap",
         {500, 500},
         {500, 500},
         true,
         "TOUCH_DOWM 500.00 500.00;CLICK_UGUI_CHECK;CLICK_ON_UI 500.00 500.00"},
        {"map tap", {500, 500}, {500, 500}, false, "TOUCH_DOWM 500.00 500.00;CLICK_SCREEN 500.00 500.00"},
    };
    for (const auto& c : cases) {
        Input::Queue(Fingers({{0, c.press, {0, 0}, TouchPhase::Began}}));
        // The press gets a frame of its own, which leaves room for the widget click before the
        // release.
        Frame(0.1);
        if (c.widgetClick) Run("TouchScreen.WidgetClick()");
        Input::Queue(Fingers({{0, c.release, c.release - c.press, TouchPhase::Ended}}));
        Drain();
        EXPECT_EQ(Take(), c.heard) << c.what;
        // Both traces of the click must be gone, or the next tap would be taken for a UI click.
        EXPECT_FALSE(bridge_->ClickUGUIJust) << c.what;
        EXPECT_FALSE(bridge_->clickUIGo) << c.what;
    }
}

TEST_F(RoleInputLuaTest, WheelPinchesAndOverUiSkipsTheKeyCheck) {
    struct Case {
        Engine::Vec2 mouse;
        float wheel;
        const char* heard;
    };
    // The reported amount has the opposite sign of the wheel. The event keeps its name in both
    // directions, and being over the button changes only its prefix.
    const Case cases[] = {
        {{500, 500}, 0.1f, "ON_PINCH_IN -0.10"},
        {{500, 500}, -0.1f, "ON_PINCH_IN 0.10"},
        {{100, 900}, 0.1f, "ON_UI_PINCH_IN -0.10"},
    };
    for (const auto& c : cases) {
        InputFrame f;
        f.mousePosition = c.mouse;
        f.wheel = c.wheel;
        Input::Queue(f);
        Drain();
        EXPECT_EQ(Take(), c.heard);
    }
    // Over UI the frame's step ends before the GM key check, even in a developer build.
    InputFrame f;
    f.mousePosition = {100, 900};
    f.wheel = 0.1f;
    // Ctrl and G are held together with the wheel movement. On the map this pair would ask for the
    // GM screen.
    f.keys = {Engine::KeyCode::LeftControl, Engine::KeyCode::G};
    Input::Queue(f);
    Drain();
    EXPECT_EQ(Take(), "ON_UI_PINCH_IN -0.10");
}

TEST_F(RoleInputLuaTest, APinchWithItsSecondFingerOverUiIsAUiPinch) {
    // The first finger rests on the map and the second on the button, so one finger over UI is
    // enough to make the pinch a UI pinch.
    Input::Queue(Fingers({{0, {500, 500}, {}, TouchPhase::Began}, {1, {100, 900}, {}, TouchPhase::Began}}));
    Input::Queue(
        Fingers({{0, {500, 500}, {}, TouchPhase::Stationary}, {1, {150, 850}, {}, TouchPhase::Moved}}));
    Input::Queue(
        Fingers({{0, {500, 500}, {}, TouchPhase::Stationary}, {1, {50, 950}, {}, TouchPhase::Moved}}));
    Input::Queue(Fingers({{0, {500, 500}, {}, TouchPhase::Ended}, {1, {50, 950}, {}, TouchPhase::Ended}}));
    Drain();
    const std::string heard = Take();
    EXPECT_NE(heard.find("ON_UI_PINCH_IN 7.07 G"), std::string::npos) << heard;  // 0.1 s × 70.7 px closer
    // The second finger then moves out from (150, 850) to (50, 950), which widens the gap by 141.4
    // px. Times 0.1 s that is 14.14, with a minus sign for opening.
    EXPECT_NE(heard.find("ON_UI_PINCH_OUT -14.14 G"), std::string::npos) << heard;
    // Both searches must stop at the same place, so the first click event in the text is the press
    // check, or there is none at all.
    EXPECT_EQ(heard.find("CLICK_"), heard.find("CLICK_UGUI_CHECK")) << heard;  // no tap after a pinch
    Run("assert(TouchScreen.lastGesture.touchCount == 2)");
}

TEST_F(RoleInputLuaTest, SwipesCarryTheGestureToLua) {
    // Four steps of 50 px: the press is reported at 400, the first move at 450 starts the swipe,
    // and the last position, 600, appears both as a swipe and as its end.
    Input::Drag({400, 500}, {600, 500}, 4);
    Drain();
    EXPECT_EQ(Take(),
              "TOUCH_DOWM 400.00 500.00;ON_SWIPE_START 450.00 500.00 G;ON_SWIPE 500.00 500.00 G;"
              "ON_SWIPE 550.00 500.00 G;ON_SWIPE 600.00 500.00 G;ON_SWIPE_END 600.00 500.00 G");
    Run("local g = TouchScreen.lastGesture assert(g.swipe == 2 and g.startX == 400 and g.x == 600 and "
        "g.angle == 0)");
    // UI or map is judged anew for each event. The step to y = 800 is still at the button's lower
    // edge, and the step to 700 is off it, so one swipe changes its prefix on the way.
    Input::Drag({100, 900}, {100, 700}, 2);  // starts on the button, ends on the map
    Drain();
    EXPECT_EQ(Take(),
              "TOUCH_DOWM 100.00 900.00;CLICK_UGUI_CHECK Button;ON_UI_SWIPE_START 100.00 800.00 G;"
              "ON_SWIPE 100.00 700.00 G;ON_SWIPE_END 100.00 700.00 G");
}

TEST_F(RoleInputLuaTest, TheGestureTellsWhatLiesUnderTheTouch) {
    auto* camObj = Engine::SceneObject::Create("Main Camera");
    camObj->AddComponent<Engine::Camera>();
    camObj->transform()->SetPosition({0, 0, -10});
    auto* uiCamObj = Engine::SceneObject::Create("UICamera");
    uiCamObj->AddComponent<Engine::Camera>();
    // Set 100 units aside, so that neither camera has the other one's target in view.
    uiCamObj->transform()->SetPosition({100, 0, -10});
    // Cameras in this list mark what they pick as UI, which the check on the small target reads as
    // gui.
    recognizer_->settings.uiCameras.push_back(uiCamObj->GetComponent<Engine::Camera>());
    auto* target = Engine::SceneObject::Create("Target");
    // Four units make 346 px on this screen, so a radius of 2 reaches at least 173 px from the
    // centre. A swipe ending at (560, 500) is still on the sphere, and one ending at (500, 200) is
    // not.
    target->AddComponent<Engine::SphereCollider>()->radius = 2;
    auto* uiTarget = Engine::SceneObject::Create("UiTarget");
    uiTarget->transform()->SetPosition({104, 0, 0});  // at x 846 on the screen of the UI camera only
    uiTarget->AddComponent<Engine::SphereCollider>()->radius = 0.5f;
    struct Case {
        const char* what;
        Engine::Vec2 from, to;
        const char* check;  // Lua condition on the last gesture `g`
    };
    // What the gesture held, for a failed check.
    const char* kSeen =
        "table.concat({tostring(g.picked), tostring(g.camera), tostring(g.gui), tostring(g.selection), "
        "tostring(g.world and g.world.z)}, ' ')";
    // The pick describes what lies under the finger now, while the selection keeps what lay there
    // at the start. A swipe off the sphere therefore loses the pick but not the selection.
    const Case cases[] = {
        {"a swipe on an object under the main camera",
         {500, 500},
         {560, 500},
         "g.picked == 'Target' and g.camera == 'Main Camera' and g.gui == false and g.selection == 'Target' "
         "and math.abs(g.world.z) < 1e-3"},
        {"a swipe from the object onto the map",
         {500, 500},
         {500, 200},
         "g.picked == nil and g.camera == nil and g.gui == false and g.selection == 'Target'"},
        {"a swipe on the map",
         {100, 300},
         {300, 300},
         "g.picked == nil and g.camera == nil and g.selection == nil and g.world ~= nil"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Input::Drag(c.from, c.to, 2);
        Drain();
        // The event text is dropped here, since this test looks at the last gesture.
        Take();
        // The second argument is the message Lua shows when the assert fails. It wraps the fields
        // in tostring because table.concat does not accept nil or booleans.
        Run(std::string("local g = TouchScreen.lastGesture assert(") + c.check + ", " + kSeen + ")");
    }
    // Only the UI camera sees the small target: the pick says so.
    Input::Drag({846, 500}, {846, 530}, 2);
    Drain();
    Take();
    Run("local g = TouchScreen.lastGesture assert(g.picked == 'UiTarget' and g.camera == 'UICamera' and "
        "g.gui)");
    // Without any camera there is nothing to pick and no world point.
    recognizer_->settings.uiCameras.clear();
    Engine::Object::DestroyImmediate(camObj);
    // The recogniser's camera list was emptied first, so it holds no pointer to this camera once
    // it is destroyed.
    Engine::Object::DestroyImmediate(uiCamObj);
    Input::Drag({100, 300}, {300, 300}, 2);
    Drain();
    Take();
    Run("local g = TouchScreen.lastGesture assert(g.picked == nil and g.camera == nil and not g.gui and "
        "g.world == nil)");
}

TEST_F(RoleInputLuaTest, ReEnablingSubscribesOnce) {
    // The bridge is already counted here, so switching it off must lower the number by one.
    const auto listeners = CSEventTool::ListenerCount("CLICK_UGUI_CHECK");
    bridge_->SetEnabled(false);
    EXPECT_EQ(CSEventTool::ListenerCount("CLICK_UGUI_CHECK"), listeners - 1);
    EXPECT_EQ(recognizer_->subscriberCount(Kind::SimpleTap), 0u);
    bridge_->SetEnabled(true);
    // Enabling has already subscribed the bridge. The extra call must not add a second listener.
    bridge_->AddListen();
    EXPECT_EQ(CSEventTool::ListenerCount("CLICK_UGUI_CHECK"), listeners);
    // Goes through the gesture kinds from 0 up to, but not including, JoystickTouchUp. Each needs
    // one subscriber: 0 would be a lost gesture and 2 a doubled one.
    for (int k = 0; k < static_cast<int>(Kind::JoystickTouchUp); ++k)
        EXPECT_EQ(recognizer_->subscriberCount(static_cast<Kind>(k)), 1u) << k;
    Input::Tap({500, 500});
    Drain();
    // A doubled subscription would show up here as repeated events.
    EXPECT_EQ(Take(), "TOUCH_DOWM 500.00 500.00;CLICK_SCREEN 500.00 500.00");
}

TEST_F(RoleInputLuaTest, TheGmKeyNeedsADeveloperBuildAndNoSdk) {
    for (bool useSdk : {false, true}) {
        Zentho::Sys::LocalConfig::useSDK = useSdk;
        InputFrame f;
        f.keys = {Engine::KeyCode::LeftControl, Engine::KeyCode::G};
        Input::Queue(f);
        Drain();
        // The expectation takes in the build setting, so the test holds in developer and other
        // builds alike.
        const bool shown = !useSdk && Zentho::RoleInput::kDeveloperBuild;
        EXPECT_EQ(Take(), shown ? "SHOW_UI GMUI" : "") << useSdk;
    }
    InputFrame onlyG;
    onlyG.keys = {Engine::KeyCode::G};
    // The loop above ended with the SDK on, which would hide the screen anyway. It is switched off
    // so that the missing Ctrl key alone is tested.
    Zentho::Sys::LocalConfig::useSDK = false;
    Input::Queue(onlyG);
    Drain();
    EXPECT_EQ(Take(), "");
}

TEST_F(RoleInputLuaTest, JoystickZoneAndAttackRate) {
    recognizer_->settings.hasReservedArea = true;
    // The touch at (100, 100) lies inside this corner area and is therefore taken as the joystick.
    recognizer_->settings.reservedArea = {0, 0, 300, 300};
    auto* pos = Engine::SceneObject::Create("Role")->AddComponent<Zentho::TouchPos>();
    Input::Queue(Fingers({{0, {100, 100}, {}, TouchPhase::Began}}));
    // A single frame is run instead of a drain, so the state can be read while the finger is still
    // down.
    Frame(0.1);
    EXPECT_TRUE(pos->joystickMoving);
    Input::Queue(Fingers({{0, {100, 100}, {}, TouchPhase::Ended}}));
    Frame(0.1);
    EXPECT_FALSE(pos->joystickMoving);
    EXPECT_TRUE(pos->isAIthank());
    // The answer is true once per moment of game time. A frame of just 0.001 s is enough to allow
    // the next one.
    EXPECT_FALSE(pos->isAIthank());  // same game time
    Frame(0.001);
    EXPECT_TRUE(pos->isAIthank());
}

TEST(TouchPos, SceneReferencesStartEmptyAndTheFingerHandlersFitTheGestureCallbacks) {
    Zentho::TouchPos pos;
    EXPECT_FALSE(pos.mRootPrefab || pos.mCamera || pos.mPar || pos.mParticle || pos.mUIParticle);
    EXPECT_EQ(pos.mPos.x, 0);
    EXPECT_EQ(pos.mPos.y, 0);
    EXPECT_EQ(pos.mPos.z, 0);
    Zentho::RoleInput input;
    // A callback joins an object with one of its methods. The two built here share the object, so
    // their inequality at the end comes from the method.
    Zentho::FingerEventCallBack longPress(&input, &Zentho::RoleInput::OnLongPress);
    Zentho::FingerEventCallBack press(&input, &Zentho::RoleInput::OnPress);
    // These handlers do nothing with the gesture, so a null one can be passed.
    longPress(nullptr);  // empty handlers
    press(nullptr);
    EXPECT_FALSE(longPress == press);
}

}  // namespace
