/*
 * Translates gestures and wheel input into bus events, choosing between a plain and a UI event
 * name by what lies under the pointer. Taps also depend on earlier input: a touch starting on UI
 * sends a check event, whose handler stores the object and raises a flag that the later tap
 * consumes. Subscriptions follow enabling and disabling, and the recogniser used is remembered so
 * that removal reaches the same one. The joystick state at the end keeps its own subscriptions and
 * shares nothing with the bridge.
 */
#include "scene/RoleInput.h"

#include "engine/input/Input.h"
#include "engine/loop/Time.h"
#include "engine/ui/EventSystem.h"
#include "foundation/LocalConfig.h"
#include "runtime/CSEventTool.h"
#include "runtime/CSEventType.h"
#include "ui/PointerRelays.h"

namespace Zentho {

namespace {
using Kind = Engine::GestureRecognizer::Kind;
using Handler = Engine::GestureRecognizer::Handler;

std::any Box(float v) {
    return std::any(v);
}
// Converts to the base pointer before boxing, because `std::any_cast` needs the exact type and
// ClickUguiHandler asks for `Engine::Object*`. A null object becomes an empty value.
std::any Obj(Engine::SceneObject* o) {
    return o ? std::any(static_cast<Engine::Object*>(o)) : std::any();
}

// The pinch test: with two or more touches, finger 0 then finger 1 by id; otherwise the plain pointer.
bool PinchOverUi() {
    auto* es = Engine::EventSystem::current();
    // With no event system the pinch counts as off the UI.
    if (!es) return false;
    if (Engine::Input::touchCount() > 1)
        return es->IsPointerOverGameObject(Engine::Input::GetTouch(0).fingerId) ||
               es->IsPointerOverGameObject(Engine::Input::GetTouch(1).fingerId);
    return es->IsPointerOverGameObject();
}
}  // namespace

// Removes before adding, so calling it twice in a row doesn't register a handler twice.
void RoleInput::AddListen() {
    RemoveEvent();
    RemoveTouch();
    AddEvent();
    AddTouch();
}

void RoleInput::RemoveListen() {
    RemoveEvent();
    RemoveTouch();
}

void RoleInput::AddEvent() {
    _ClickUguiHandlerIndex =
        CSEventTool::Add(CSEventType::CLICK_UGUI_CHECK, {this, &RoleInput::ClickUguiHandler});
}

// Index 0 means not registered. Resetting it lets OnDisable and OnDestroy both come through here,
// with the second call doing nothing.
void RoleInput::RemoveEvent() {
    if (_ClickUguiHandlerIndex != 0)
        CSEventTool::Remove(CSEventType::CLICK_UGUI_CHECK, _ClickUguiHandlerIndex);
    _ClickUguiHandlerIndex = 0;
}

// Without a current recogniser no gestures are subscribed, and the next AddListen is the next
// attempt.
void RoleInput::AddTouch() {
    auto* r = Engine::GestureRecognizer::current();
    if (!r) return;
    recognizer_ = r;
    r->Subscribe(Kind::TouchDown, Handler(this, &RoleInput::OnTouchDown));
    r->Subscribe(Kind::TouchStart, Handler(this, &RoleInput::OnTouchStart));
    r->Subscribe(Kind::SimpleTap, Handler(this, &RoleInput::OnSimpleTap));
    r->Subscribe(Kind::SwipeStart, Handler(this, &RoleInput::OnSwipeStart));
    r->Subscribe(Kind::Swipe, Handler(this, &RoleInput::OnSwipe));
    r->Subscribe(Kind::SwipeEnd, Handler(this, &RoleInput::OnSwipeEnd));
    r->Subscribe(Kind::PinchIn, Handler(this, &RoleInput::OnPinchIn));
    r->Subscribe(Kind::PinchOut, Handler(this, &RoleInput::OnPinchOut));
}

// Works on the remembered recogniser, since the current one may have changed. A gesture kind added
// to AddTouch needs its matching line here, or its handler stays subscribed after removal.
void RoleInput::RemoveTouch() {
    auto* r = recognizer_.get();
    if (!r) return;
    r->Unsubscribe(Kind::TouchDown, Handler(this, &RoleInput::OnTouchDown));
    r->Unsubscribe(Kind::TouchStart, Handler(this, &RoleInput::OnTouchStart));
    r->Unsubscribe(Kind::SimpleTap, Handler(this, &RoleInput::OnSimpleTap));
    r->Unsubscribe(Kind::SwipeStart, Handler(this, &RoleInput::OnSwipeStart));
    r->Unsubscribe(Kind::Swipe, Handler(this, &RoleInput::OnSwipe));
    r->Unsubscribe(Kind::SwipeEnd, Handler(this, &RoleInput::OnSwipeEnd));
    r->Unsubscribe(Kind::PinchIn, Handler(this, &RoleInput::OnPinchIn));
    r->Unsubscribe(Kind::PinchOut, Handler(this, &RoleInput::OnPinchOut));
    recognizer_.reset();
}

// The flag is raised even if the arguments are empty or hold something other than a scene object;
// in that case only the object is null.
void RoleInput::ClickUguiHandler(const ObjectArray& args) {
    Engine::SceneObject* go = nullptr;
    if (!args.empty()) {
        if (auto* o = std::any_cast<Engine::Object*>(&args[0])) go = dynamic_cast<Engine::SceneObject*>(*o);
    }
    clickUIGo = go;
    ClickUGUIJust = true;
}

// Sent for UI and scene touches alike; no UI test is made here.
void RoleInput::OnTouchDown(const Engine::Gesture& g) {
    CSEventTool::Send(CSEventType::TOUCH_DOWM, {Box(g.position.x), Box(g.position.y)});
}

void RoleInput::OnTouchStart(const Engine::Gesture& g) {
    // The hit is announced on the bus rather than stored here, so ClickUguiHandler records it the
    // same way for any sender of this event. A touch off the UI instead clears what an earlier one
    // left behind.
    if (auto* ui = ui::IPointerOverUI::instance().IsPointerOverUIObject(g.position.x, g.position.y)) {
        CSEventTool::Send(CSEventType::CLICK_UGUI_CHECK, {Obj(ui)});
        return;
    }
    ClickUGUIJust = false;
    clickUIGo.reset();
}

// Tests the UI under the tap first, then the flag left by the touch start. If a button was hit at
// the start but has closed before the tap is reported, the tap still counts as a UI click and not
// as CLICK_SCREEN.
void RoleInput::OnSimpleTap(const Engine::Gesture& g) {
    const float x = g.position.x, y = g.position.y;
    if (ui::IPointerOverUI::instance().IsPointerOverUIObject(x, y)) {
        ui::IPointerOverUI::instance().CheckClickUI(x, y);
        ClickUGUIJust = false;
        clickUIGo.reset();
        CSEventTool::Send(CSEventType::CLICK_ON_UI, {Box(x), Box(y)});
        return;
    }
    if (ClickUGUIJust) {
        ClickUGUIJust = false;
        CSEventTool::Send(CSEventType::CLICK_ON_UI, {Box(x), Box(y)});
        // The weak reference is read after the first event has been sent, so an object destroyed
        // by then produces no second event.
        if (auto* go = clickUIGo.get()) CSEventTool::Send(CSEventType::CLICK_UGUI_JUST, {Obj(go)});
    } else {
        CSEventTool::Send(CSEventType::CLICK_SCREEN, {Box(x), Box(y)});
        ClickUGUIJust = false;
    }
    clickUIGo.reset();
}

// Each stage is tested at its own position, so a swipe that starts on a panel and leaves it sends
// ON_UI_SWIPE_START followed by ON_SWIPE. The gesture is copied into the event.
void RoleInput::Swipe(const Engine::Gesture& g, std::string_view plain, std::string_view overUi) {
    const bool ui =
        ui::IPointerOverUI::instance().IsPointerOverUIObject(g.position.x, g.position.y) != nullptr;
    CSEventTool::Send(ui ? overUi : plain, {Box(g.position.x), Box(g.position.y), std::any(g)});
}

void RoleInput::OnSwipeStart(const Engine::Gesture& g) {
    Swipe(g, CSEventType::ON_SWIPE_START, CSEventType::ON_UI_SWIPE_START);
}
void RoleInput::OnSwipe(const Engine::Gesture& g) {
    Swipe(g, CSEventType::ON_SWIPE, CSEventType::ON_UI_SWIPE);
}
void RoleInput::OnSwipeEnd(const Engine::Gesture& g) {
    Swipe(g, CSEventType::ON_SWIPE_END, CSEventType::ON_UI_SWIPE_END);
}

// Uses the test over both fingers instead of the gesture's position: one finger on the UI is
// enough to make it a UI pinch.
void RoleInput::Pinch(const Engine::Gesture& g, float value, std::string_view plain,
                      std::string_view overUi) {
    CSEventTool::Send(PinchOverUi() ? overUi : plain, {Box(value), std::any(g)});
}

// The sign carries the direction. For a frame of 0.02 s and a `deltaPinch` of 50, pinching in
// sends 1 and pinching out sends -1.
void RoleInput::OnPinchIn(const Engine::Gesture& g) {
    Pinch(g, static_cast<float>(Engine::Time::deltaTime()) * g.deltaPinch, CSEventType::ON_PINCH_IN,
          CSEventType::ON_UI_PINCH_IN);
}

void RoleInput::OnPinchOut(const Engine::Gesture& g) {
    Pinch(g, -(static_cast<float>(Engine::Time::deltaTime()) * g.deltaPinch), CSEventType::ON_PINCH_OUT,
          CSEventType::ON_UI_PINCH_OUT);
}

void RoleInput::Update() {
    if (Engine::Input::GetAxis("Mouse ScrollWheel") != 0) {
        auto* es = Engine::EventSystem::current();
        const bool overUi = es && es->IsPointerOverGameObject();
        // Both wheel directions go out under the pinch-in names, told apart by sign: an axis of
        // 0.1 sends -0.1. These events carry the value alone, without the gesture that finger
        // pinches add, so listeners have to accept both forms.
        const float axis = Engine::Input::GetAxis("Mouse ScrollWheel");
        if (overUi) {
            CSEventTool::Send(CSEventType::ON_UI_PINCH_IN, {Box(-axis)});
            // Also skips the key check below for this frame.
            return;
        }
        CSEventTool::Send(CSEventType::ON_PINCH_IN, {Box(-axis)});
    }
    // The shortcut needs both a developer build and `useSDK` turned off.
    if (!kDeveloperBuild || Sys::LocalConfig::useSDK) return;
    if (Engine::Input::GetKey(Engine::KeyCode::LeftControl) && Engine::Input::GetKey(Engine::KeyCode::G))
        CSEventTool::SendMain(CSEventType::SHOW_UI, {std::any(std::string("GMUI"))});
}

void TouchPos::Start() {
    trans = transform();
}

// Remembers the recogniser for Unsubscribe; if there is none, joystick state isn't tracked until
// the next enable.
void TouchPos::OnEnable() {
    auto* r = Engine::GestureRecognizer::current();
    if (!r) return;
    recognizer_ = r;
    r->Subscribe(Kind::TouchDown, Handler(this, &TouchPos::OnTouchDown));
    r->Subscribe(Kind::JoystickTouchUp, Handler(this, &TouchPos::OnJoystickTouchUp));
}

// Reached from both OnDisable and OnDestroy; the reset at the end makes the second call return
// early.
void TouchPos::Unsubscribe() {
    auto* r = recognizer_.get();
    if (!r) return;
    r->Unsubscribe(Kind::TouchDown, Handler(this, &TouchPos::OnTouchDown));
    r->Unsubscribe(Kind::JoystickTouchUp, Handler(this, &TouchPos::OnJoystickTouchUp));
    recognizer_.reset();
}

// A touch outside the reserved area leaves the flag as it is; only the joystick's release clears
// it.
void TouchPos::OnTouchDown(const Engine::Gesture& g) {
    if (g.isOverReservedArea) joystickMoving = true;
}

void TouchPos::OnJoystickTouchUp(const Engine::Gesture&) {
    joystickMoving = false;
}

// Limits how often the answer is true: at least `fAtkSpeed` seconds must pass since the last true
// one. With 0.5 and a last time of 10, a call at 10.25 is refused and one at 10.5 passes. Refused
// calls don't move the stored time, so asking often doesn't prolong the wait.
bool TouchPos::isAIthank() {
    const float now = static_cast<float>(Engine::Time::time());
    if (now - aiThankLastTime < fAtkSpeed) return false;
    aiThankLastTime = now;
    return true;
}

}  // namespace Zentho
