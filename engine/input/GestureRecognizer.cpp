/*
 * Turns each frame's touches, or the mouse, into gesture notifications. Update first handles two
 * or more fingers as a pinch, and otherwise follows one finger from press through swipe to lift,
 * comparing it with the positions and flags kept from the previous frame. Base builds the record
 * for each notification and Pick adds the object under the finger, before Notify calls the
 * handlers. The object picked at the press is remembered and reported as the selection for the
 * rest of it.
 */
#include "engine/input/GestureRecognizer.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/input/Input.h"
#include "engine/loop/Time.h"
#include "engine/platform/Log.h"
#include "engine/platform/Screen.h"
#include "engine/render/Physics.h"

namespace Engine {

namespace {
GestureRecognizer*& Current() {
    static GestureRecognizer* current = nullptr;
    return current;
}
float Length(Vec2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}
// atan2 gives -180 to 180 degrees, so negative results are shifted up by a turn: (0, -1) gives
// -90, then 270.
float AngleDeg(Vec2 v) {
    float a = std::atan2(v.y, v.x) * 57.29578f;
    return a < 0 ? a + 360.f : a;
}
SwipeDirection DirectionOf(Vec2 v) {
    // Without this test a zero vector would have angle 0 and count as Right. Otherwise (10, 5), at
    // about 27 degrees, is Right, and (10, 10), at 45, is Other.
    if (v.x == 0 && v.y == 0) return SwipeDirection::None;
    const float a = AngleDeg(v);
    // Within 30 degrees of an axis; anything between is "other".
    if (a <= 30 || a >= 330) return SwipeDirection::Right;
    if (a >= 60 && a <= 120) return SwipeDirection::Up;
    if (a >= 150 && a <= 210) return SwipeDirection::Left;
    if (a >= 240 && a <= 300) return SwipeDirection::Down;
    return SwipeDirection::Other;
}
}  // namespace

float Gesture::GetSwipeOrDragAngle() const {
    return AngleDeg(swipeVector);
}

bool Gesture::IsInRect(const Rect& r) const {
    // The left and low edges are inside, the far edges outside: with x = 10 and width = 5, 10
    // matches and 15 does not.
    return position.x >= r.x && position.x < r.x + r.width && position.y >= r.y &&
           position.y < r.y + r.height;
}

std::optional<Vec3> Gesture::GetTouchToWorldPoint(float z) const {
    const Camera* cam = pickedCamera.get();
    if (!cam) cam = Camera::main();
    if (!cam) return std::nullopt;
    return cam->ScreenToWorldPoint({position.x, position.y, z});
}

Vec2 Gesture::NormalizedPosition() const {
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    return {w > 0 ? position.x / w : 0, h > 0 ? position.y / h : 0};
}

GestureRecognizer* GestureRecognizer::current() {
    GestureRecognizer* c = Current();
    return c && !c->destroyed() ? c : nullptr;
}

void GestureRecognizer::OnEnable() {
    Current() = this;
}

void GestureRecognizer::OnDisable() {
    // Clears the slot only if it still points here; otherwise disabling an older recogniser would
    // remove the one enabled after it.
    if (Current() == this) Current() = nullptr;
}

void GestureRecognizer::Subscribe(Kind kind, Handler handler) {
    if (!handler) return;
    auto& list = handlers_[static_cast<std::size_t>(kind)];
    for (const auto& h : list)
        if (h == handler) return;
    list.push_back(std::move(handler));
}

void GestureRecognizer::Unsubscribe(Kind kind, const Handler& handler) {
    auto& list = handlers_[static_cast<std::size_t>(kind)];
    list.erase(std::remove(list.begin(), list.end(), handler), list.end());
}

std::size_t GestureRecognizer::subscriberCount(Kind kind) const {
    return handlers_[static_cast<std::size_t>(kind)].size();
}

void GestureRecognizer::Notify(Kind kind, const Gesture& g) {
    // A copy: handlers may subscribe or unsubscribe while being called. A throwing handler is logged and
    // dropped; the others still run.
    const auto list = handlers_[static_cast<std::size_t>(kind)];
    // A handler unsubscribed during this walk is still called once more, and one added waits for
    // the next notification. Only exceptions derived from std::exception are caught.
    for (const auto& h : list) {
        try {
            h(g);
        } catch (const std::exception& e) {
            Log::Error(std::string("gesture handler failed: ") + e.what());
            Unsubscribe(kind, h);
        }
    }
}

Gesture GestureRecognizer::Base(Vec2 pos) const {
    Gesture g;
    g.fingerIndex = finger_;
    // Input::touchCount() is 0 when the mouse drives the gesture, which still counts as one
    // finger.
    g.touchCount = std::max(1, Input::touchCount());
    g.startPosition = start_;
    g.position = pos;
    g.deltaPosition = pos - last_;
    g.actionTime = static_cast<float>(Time::time() - startTime_);
    g.deltaTime = static_cast<float>(Time::deltaTime());
    g.swipeVector = pos - start_;
    g.swipeLength = Length(g.swipeVector);
    g.swipe = DirectionOf(g.swipeVector);
    g.isOverReservedArea = settings.hasReservedArea && settings.reservedArea.Contains(pos);
    g.selection = selection_;
    Pick(g);
    return g;
}

void GestureRecognizer::Pick(Gesture& g) const {
    // Fills the pick fields only on a hit with a collider, so a miss leaves the gesture unchanged
    // for the next camera. The first UI camera with a hit wins, in list order.
    auto tryCamera = [&](Camera* cam, bool gui) {
        if (!cam || !cam->isActiveAndEnabled()) return false;
        auto hit =
            Physics::Raycast(cam->ScreenPointToRay(g.position), cam->farClipPlane, settings.pickLayerMask);
        if (!hit || !hit->collider) return false;
        g.pickedObject = hit->collider->sceneObject();
        g.pickedCamera = cam;
        g.isGuiCamera = gui;
        return true;
    };
    for (const auto& c : settings.uiCameras)
        if (tryCamera(c.get(), true)) return;
    tryCamera(Camera::main(), false);
}

void GestureRecognizer::Update() {
    // The touches of this frame; without touches the primary mouse button stands for finger 0.
    std::vector<Touch> touches;
    for (int i = 0; i < Input::touchCount(); ++i) touches.push_back(Input::GetTouch(i));
    // The release is tested as well so that the frame in which the button goes up still yields an
    // Ended touch.
    if (touches.empty() && (Input::GetMouseButton(0) || Input::GetMouseButtonUp(0))) {
        Touch t;
        t.position = Input::mousePosition();
        t.phase = Input::GetMouseButtonDown(0) ? TouchPhase::Began
                  : Input::GetMouseButtonUp(0) ? TouchPhase::Ended
                                               : TouchPhase::Moved;
        touches.push_back(t);
    }
    int active = 0;
    for (const auto& t : touches)
        if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) ++active;

    if (active >= 2) {
        const Vec2 a = touches[0].position, b = touches[1].position;
        const float d = Length(b - a), angle = AngleDeg(b - a);
        // The first two-finger frame only stores the distance and angle to compare with. If the
        // distance then goes from 100 to 110, the change of 10 raises PinchOut; a drop to 90
        // raises PinchIn, also with deltaPinch 10.
        if (lastCount_ >= 2) {
            const float change = d - lastDistance_;
            if (std::fabs(change) >= settings.pinchMinDelta) {
                Gesture g = Base((a + b) * 0.5f);
                g.touchCount = active;
                g.deltaPinch = std::fabs(change);
                g.twistAngle = angle - lastAngle_;
                g.twoFingerDistance = d;
                pinching_ = true;
                Notify(change < 0 ? Kind::PinchIn : Kind::PinchOut, g);
            }
        }
        // A second finger ends a running swipe at the last one-finger position, because last_ is
        // not updated while two are down.
        if (swiping_) {
            Notify(Kind::SwipeEnd, Base(last_));
            swiping_ = false;
        }
        lastDistance_ = d;
        lastAngle_ = angle;
        lastCount_ = active;
        down_ = true;
        return;
    }

    if (touches.empty()) {
        down_ = swiping_ = pinching_ = false;
        lastCount_ = 0;
        return;
    }
    const Touch& t = touches[0];
    const Vec2 pos = t.position;
    if (t.phase == TouchPhase::Began || (!down_ && active == 1)) {
        down_ = true;
        swiping_ = pinching_ = false;
        finger_ = t.fingerId;
        start_ = last_ = pos;
        startTime_ = Time::time();
        // Cleared first because Base copies selection_ into the gesture. The object picked here is
        // then kept, so later records of this press name it even when the finger has moved off it.
        selection_.reset();
        Gesture g = Base(pos);
        selection_ = g.pickedObject;
        g.selection = selection_;
        startedInReserve_ = g.isOverReservedArea;
        Notify(Kind::TouchDown, g);
        Notify(Kind::TouchStart, g);
    } else if (active == 1 && down_) {
        // Once a pinch was raised, the finger left down starts no swipe until a new press.
        if (!pinching_) {
            Gesture g = Base(pos);
            // With swipeMinMove at 20, a move of (12, 16) has length 20 and starts the swipe.
            // Swipe follows in later frames, only when the position changes.
            if (!swiping_ && g.swipeLength >= settings.swipeMinMove) {
                swiping_ = true;
                Notify(Kind::SwipeStart, g);
            } else if (swiping_ && !(pos == last_)) {
                Notify(Kind::Swipe, g);
            }
        }
    } else if (active == 0 && down_) {
        Gesture g = Base(pos);
        // A lift gives either a swipe end or a tap, not both; with the default limits, 5 pixels in
        // 0.3 seconds is a tap. Canceled touches arrive here like ended ones.
        if (swiping_)
            Notify(Kind::SwipeEnd, g);
        else if (!pinching_ && g.swipeLength <= settings.tapMaxMove && g.actionTime <= settings.tapMaxTime)
            Notify(Kind::SimpleTap, g);
        // Depends on where the press began, not on where the finger lifts.
        if (startedInReserve_) Notify(Kind::JoystickTouchUp, g);
        down_ = swiping_ = pinching_ = startedInReserve_ = false;
    }
    // Updated after the notifications, because Base derives deltaPosition from the previous
    // frame's position.
    last_ = pos;
    lastCount_ = active;
}

}  // namespace Engine
