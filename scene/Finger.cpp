/*
 * Polls the primary pointer button once a frame and turns it into gestures. Each gesture component
 * runs its own small state machine in Update: a press that is not over the UI arms it, movement
 * and elapsed time decide whether it fires or is dropped, and Reset returns it to idle. Firing
 * means calling CallBack, which walks the listener list; tap and press first refresh the raycast
 * hit through Cast. The hub finds the component of a kind on its own object, passes registrations
 * on to it, and can switch kinds off for a while and restore them later.
 */
#include "scene/Finger.h"

#include <cmath>
#include <exception>

#include "engine/core/SceneObject.h"
#include "engine/loop/Time.h"
#include "engine/ui/EventSystem.h"
#include "foundation/LoggerHelper.h"

namespace Zentho {

using util::LoggerHelper;

namespace {
// Returns a reference, so Awake and OnDestroy can assign through it while Instance only reads it.
Finger*& Hub() {
    static Finger* hub = nullptr;
    return hub;
}
// Tests a square box, not a circle: with area 15, a move of (14, 14) is still inside although it
// is almost 20 long. A distance of exactly area also counts as inside.
bool Outside(Engine::Vec2 p, Engine::Vec2 start, float area) {
    return std::fabs(p.x - start.x) > area || std::fabs(p.y - start.y) > area;
}
}  // namespace

// Without an event system there is no UI to hit, so the answer is false and presses count.
bool FingerEvent::OverUi() {
    auto* es = Engine::EventSystem::current();
    return es && es->IsPointerOverGameObject();
}

float FingerEvent::FrameTime() {
    return static_cast<float>(Engine::Time::deltaTime());
}

// Empties the listener list, so a callback registered before Awake is lost. If the object carries
// no hub, finger keeps the value it had.
void FingerEvent::Awake() {
    if (auto* f = sceneObject()->GetComponent<Finger>()) finger = f;
    callBackList_.clear();
}

// Equal callbacks are not merged: one registered twice is called twice and has to be removed
// twice.
void FingerEvent::RegisteEvent(FingerEventCallBack cb) {
    callBackList_.push_back(std::move(cb));
    // Removing the last listener disables the component, so a new one has to switch Update back
    // on. This also wakes a kind that SetActiveEvent had turned off.
    if (!enabled()) SetEnabled(true);
    CallBackCount = static_cast<int>(callBackList_.size());
}

// Removes the first equal entry only. The component stops polling once no listener is left, and an
// unknown callback leaves the list as it was.
void FingerEvent::UnRegisteEvent(const FingerEventCallBack& cb) {
    for (std::size_t i = 0; i < callBackList_.size(); ++i) {
        if (callBackList_[i] == cb) {
            callBackList_.erase(callBackList_.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    if (callBackList_.empty()) SetEnabled(false);
    CallBackCount = static_cast<int>(callBackList_.size());
}

void FingerEvent::CallBack() {
    if (CheckIsUI()) return;
    // Last to first, so removals never skip an entry.
    for (std::size_t i = callBackList_.size(); i-- > 0;) {
        // A listener may unregister several entries while it runs, leaving i beyond the new end.
        // With five entries and i at 3, a list cut down to two makes this skip 3 and 2 and go on
        // at 1.
        if (i >= callBackList_.size()) continue;
        // Captures i by reference, so it erases whatever i points at when it is called; the catch
        // block relies on this by setting i first.
        auto drop = [&] { callBackList_.erase(callBackList_.begin() + static_cast<std::ptrdiff_t>(i)); };
        if (!callBackList_[i] || callBackList_[i].TargetGone()) {
            drop();
            continue;
        }
        // Works on a copy because the listener may unregister itself, which would destroy the list
        // entry while it is still being called.
        const FingerEventCallBack cb = callBackList_[i];
        try {
            cb(this);
        } catch (const std::exception& e) {
            // A listener that throws is logged and removed, and the remaining ones still run. Its
            // entry is searched for by equality because the call may have shifted the indices
            // before it failed.
            LoggerHelper::Error(e.what());
            for (std::size_t j = 0; j < callBackList_.size(); ++j)
                if (callBackList_[j] == cb) {
                    i = j;
                    drop();
                    break;
                }
        }
    }
    CallBackCount = static_cast<int>(callBackList_.size());
}

// Clears only the shared fields. Overrides call this first and then clear their own timers and
// state; the listener list is left alone.
void FingerEvent::Reset() {
    isDelay = false;
    isStart = false;
    passTime = 0;
    startPos = {};
}

// A tap is a press and a release close together. The release is compared with the press position,
// so moving away and coming back still counts.
void FingerSingleTap::Update() {
    if (Pressed() && !OverUi()) {
        isStart = true;
        startPos = Pointer();
    }
    if (Released() && isStart) {
        const Engine::Vec2 p = Pointer();
        // With clickArea 100 and a press at x = 300, a release at x = 200 is a tap and one at x =
        // 400 is not.
        const float a = static_cast<float>(clickArea);
        // Left and bottom edges inside, right and top outside.
        const bool inside =
            p.x >= startPos.x - a && p.x < startPos.x + a && p.y >= startPos.y - a && p.y < startPos.y + a;
        if (inside) {
            // Cast comes before CallBack so that listeners read the hit under the release point,
            // not one left from an earlier tap.
            Cast();
            CallBack();
        } else {
            Reset();
        }
    }
}

void FingerPress::Reset() {
    FingerEvent::Reset();
    state = FingerState::End;
}

// Listeners tell the phases apart by state: Start in the call for the press, Hold in the repeats,
// End in the call for the release.
void FingerPress::Update() {
    if (state == FingerState::End) {
        if (Pressed() && !OverUi()) {
            state = FingerState::Start;
            Cast();
            CallBack();
            // Set only after the callbacks have run, so that they still see Start.
            state = FingerState::Hold;
        }
        return;
    }
    if (state != FingerState::Hold) return;
    if (Released()) {
        state = FingerState::End;
        Cast();
        CallBack();
        Reset();
    }
    passTime += FrameTime();
    // The timer restarts from zero and the excess is dropped, so repeats fall on whole frames:
    // with clickGap 0.1 and frames of 0.04 s the sum runs 0.04, 0.08, 0.12 and every third frame
    // fires.
    if (passTime > clickGap) {
        passTime = 0;
        Cast();
        CallBack();
    }
}

void FingerLongPress::Reset() {
    FingerEvent::Reset();
    pressTime = 0;
    state = FingerState::End;
}

// Fires once the pointer has stayed in the box for longer than clickDelay, then every clickGap
// seconds, and once more on release. Listeners see Start, Hold and End in turn. A release before
// the delay has passed notifies nobody.
void FingerLongPress::Update() {
    switch (state) {
        case FingerState::End:
            if (Pressed() && !OverUi()) {
                state = FingerState::Start;
                startPos = Pointer();
            }
            break;
        case FingerState::Start:
            if (Released()) {
                Reset();
                break;
            }
            // Movement cancels only while waiting; once in Hold the pointer may go anywhere.
            if (Outside(Pointer(), startPos, static_cast<float>(clickArea))) {
                Reset();
                break;
            }
            // The frame of the press adds no time. With clickDelay 0.5 and frames of 0.2 s the
            // sums are 0.2, 0.4 and 0.6, so the third frame after the press fires.
            pressTime += FrameTime();
            if (pressTime > clickDelay) {
                CallBack();
                state = FingerState::Hold;
            }
            break;
        case FingerState::Hold:
            if (Released()) {
                // End is set before the callback so that listeners can recognise the last call;
                // Reset then clears the timers.
                state = FingerState::End;
                CallBack();
                Reset();
                break;
            }
            pressTime += FrameTime();
            passTime += FrameTime();
            if (passTime > clickGap) {
                passTime = 0;
                CallBack();
            }
            break;
    }
}

void FingerSlip::Reset() {
    FingerEvent::Reset();
    pressTime = 0;
    state = FingerSlipState::End;
}

void FingerSlip::Update() {
    switch (state) {
        case FingerSlipState::End:
            if (Pressed() && !OverUi()) {
                state = FingerSlipState::Start;
                startPos = Pointer();
            }
            break;
        case FingerSlipState::Start:
            if (Released()) {
                Reset();
                break;
            }
            // Leaving the box starts the slip, where the same test cancels a long press. This
            // first call still shows Start, and later ones show Move.
            if (Outside(Pointer(), startPos, static_cast<float>(clickArea))) {
                CallBack();
                state = FingerSlipState::Move;
            }
            // Also in the frame that left the box: a delay shorter than a frame ends the slip right away.
            pressTime += FrameTime();
            if (pressTime > clickDelay) Reset();
            break;
        case FingerSlipState::Move:
            if (Released()) {
                state = FingerSlipState::End;
                CallBack();
                Reset();
                break;
            }
            pressTime += FrameTime();
            passTime += FrameTime();
            if (passTime > clickGap) {
                passTime = 0;
                CallBack();
            }
            break;
    }
}

void FingerDirection::Reset() {
    FingerEvent::Reset();
    direction = Direction::NONE;
    dir = {};
}

// A swipe has to cover more than minDistance while the button is held, before passTime exceeds
// clickDelay. A release is not watched: the distance test then fails and the attempt runs out by
// time.
void FingerDirection::Update() {
    if (Pressed() && !OverUi()) {
        isStart = true;
        startPos = Pointer();
    }
    if (!isStart) return;
    passTime += FrameTime();
    if (passTime > clickDelay) {
        Reset();
        return;
    }
    const Engine::Vec2 p = Pointer();
    const Engine::Vec2 d = p - startPos;
    if (Engine::Input::GetMouseButton(0) && std::sqrt(d.x * d.x + d.y * d.y) > minDistance) {
        endPos = p;
        dir = d;
        // The longer axis wins and a tie goes to the vertical one. A move of (120, 50) has length
        // 130 and gives RIGHT; (80, 80) has length 113 and gives UP.
        if (std::fabs(d.x) > std::fabs(d.y))
            direction = d.x > 0 ? Direction::RIGHT : Direction::LEFT;
        else
            direction = d.y > 0 ? Direction::UP : Direction::DOWN;
        CallBack();
        // Clears direction and dir as soon as the listeners return, while endPos keeps its value.
        Reset();
    }
}

// Returns null before a hub awakes and also when the stored one is already marked destroyed, so
// callers have to test the result.
Finger* Finger::Instance() {
    Finger* f = Hub();
    return f && !f->destroyed() ? f : nullptr;
}

void Finger::Awake() {
    Hub() = this;
    obj = sceneObject();
    Engine::DontDestroyOnLoad(sceneObject());
}

void Finger::OnDestroy() {
    // A newer hub may have taken the slot already; an older one being destroyed must not clear it.
    if (Hub() == this) Hub() = nullptr;
}

void Finger::Update() {
    touchCnt = Engine::Input::touchCount();
    touchs.clear();
    for (int i = 0; i < touchCnt; ++i) touchs.push_back(Engine::Input::GetTouch(i));
}

// Gives null for kinds without a case here, such as FingerDoubleTap and FingerPinch, and also
// before Awake has set obj. Callers therefore treat null as nothing to do.
FingerEvent* Finger::EventOf(FINGER_EVENT type) const {
    auto* o = obj.get();
    if (!o) return nullptr;
    switch (type) {
        case FINGER_EVENT::FingerSingleTap:
            return o->GetComponent<FingerSingleTap>();
        case FINGER_EVENT::FingerLongPress:
            return o->GetComponent<FingerLongPress>();
        case FINGER_EVENT::FingerDirection:
            return o->GetComponent<FingerDirection>();
        case FINGER_EVENT::FingerSlip:
            return o->GetComponent<FingerSlip>();
        case FINGER_EVENT::FingerPress:
            return o->GetComponent<FingerPress>();
        default:
            return nullptr;
    }
}

void Finger::RegisteEvent(FINGER_EVENT type, FingerEventCallBack cb) {
    if (auto* e = EventOf(type)) e->RegisteEvent(std::move(cb));
}

void Finger::UnRegisteEvent(FINGER_EVENT type, const FingerEventCallBack& cb) {
    if (!obj) return;
    // Ends a slip in progress, so that the next one starts from a fresh press. This happens even
    // if other slip listeners remain.
    if (type == FINGER_EVENT::FingerSlip)
        if (auto* slip = EventOf(type)) slip->Reset();
    if (auto* e = EventOf(type)) e->UnRegisteEvent(cb);
}

void Finger::SetActive(bool active) {
    if (auto* o = obj.get()) o->SetActive(active);
}

void Finger::SetActiveEvent(const std::vector<FINGER_EVENT>* typeList) {
    if (!typeList) {
        LoggerHelper::Warning("To set Active event , but type list is null");
        return;
    }
    // Restores the flags of an earlier call before saving new ones. Otherwise a second call would
    // save the restricted set: with tap and press on, restricting to slip and then to long press
    // must still lead back to tap and press.
    SetActiveEventToLastList();
    // Covers each kind below Size. An empty typeList therefore leaves all the gesture components
    // found on the object disabled.
    for (int t = 0; t <= 6; ++t) {
        if (auto* e = EventOf(static_cast<FINGER_EVENT>(t))) {
            mOldEventList[static_cast<FINGER_EVENT>(t)] = e->enabled();
            e->SetEnabled(false);
        }
    }
    for (FINGER_EVENT t : *typeList)
        if (auto* e = EventOf(t)) e->SetEnabled(true);
}

// Clearing the list makes a second call in a row do nothing, so flags changed in between are kept.
void Finger::SetActiveEventToLastList() {
    for (const auto& [type, wasEnabled] : mOldEventList)
        if (auto* e = EventOf(type)) e->SetEnabled(wasEnabled);
    mOldEventList.clear();
}

}  // namespace Zentho
