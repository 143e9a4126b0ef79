/*
 * Turns pointer, selection and mouse events into optional callbacks, and finds which UI object
 * lies under a point. EventListener and EmptyClickClose note presses in flags from their event
 * handlers, and their per-frame Update acts on those flags. MonoClickListener asks the
 * IPointerOverUI singleton before it accepts a press or a release. BtnScaleEffect handles no
 * events itself: its Start hooks a ClickListener and a ScaleTween on the same object, so presses
 * have no effect on it until Start has run.
 */
#include "ui/PointerRelays.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/loop/Time.h"
#include "runtime/CSEventTool.h"

namespace Zentho::ui {

using Engine::BaseEventData;
using Engine::PointerEventData;

// EventListener

EventListener* EventListener::Get(Engine::SceneObject* obj) {
    return obj ? obj->GetOrAddComponent<EventListener>() : nullptr;
}

void EventListener::OnPointerClick(PointerEventData& e) {
    // Other buttons are dropped here, while the down, up and drag relays pass on whatever button
    // caused them.
    if (e.button == PointerEventData::InputButton::Left && onClick) onClick(e);
}
void EventListener::OnBeginDrag(PointerEventData& e) {
    if (onBeginDrag) onBeginDrag(e);
}
void EventListener::OnDrag(PointerEventData& e) {
    if (onDrag) onDrag(e);
}
void EventListener::OnEndDrag(PointerEventData& e) {
    if (onEndDrag) onEndDrag(e);
}
void EventListener::OnDrop(PointerEventData& e) {
    if (onDrop) onDrop(e);
}
void EventListener::OnScroll(PointerEventData& e) {
    if (onScroll) onScroll(e);
}
void EventListener::OnSelect(BaseEventData& e) {
    if (onSelect) onSelect(e);
}
void EventListener::OnDeselect(BaseEventData& e) {
    if (onDeselect) onDeselect(e);
}

void EventListener::OnPointerDown(PointerEventData& e) {
    // The callback runs before the press state is written, so inside onDown the three fields still
    // describe the previous press.
    if (onDown) onDown(e);
    timePressStarted = static_cast<float>(Engine::Time::realtimeSinceStartup());
    isPointerDown = true;
    longPressTriggered = false;
}

void EventListener::OnPointerUp(PointerEventData& e) {
    // onUp goes first, so its handler can still read isPointerDown and longPressTriggered for the
    // press that is ending.
    if (onUp) onUp(e);
    Release();
}

void EventListener::OnPointerEnter(PointerEventData&) {
    if (onEnter) onEnter(sceneObject());
}

void EventListener::OnPointerExit(PointerEventData&) {
    if (onExit) onExit(sceneObject());
    Release();
}

// Ends a press from either a release or an exit. isPointerDown guards the callback, so an up that
// follows an exit does not send onRepeat(false) twice. A press too short for onRepeat(true) still
// sends false, so a handler must accept false on its own.
void EventListener::Release() {
    if (onRepeat && isPointerDown) onRepeat(false);
    isPointerDown = false;
}

void EventListener::Update() {
    if (!isPointerDown || longPressTriggered) return;
    // Real time keeps the long press independent of any game time scale. With the default 0.05, a
    // press at 10.00 s fires in the first Update after 10.05 s.
    if (static_cast<float>(Engine::Time::realtimeSinceStartup()) - timePressStarted > durationThreshold) {
        longPressTriggered = true;
        if (onRepeat) onRepeat(true);
    }
}

// Only the threshold is carried over. The clone starts without callbacks and without a press in
// progress, so its owner must hook it again.
std::shared_ptr<Engine::Component> EventListener::Clone() const {
    auto c = std::make_shared<EventListener>();
    c->durationThreshold = durationThreshold;
    return c;
}

// IPointerOverUI

IPointerOverUI& IPointerOverUI::instance() {
    static IPointerOverUI one;
    return one;
}

bool IPointerOverUI::IsPointerOverUIObject(const Engine::Canvas* canvas, Engine::Vec2 screenPosition) const {
    if (!canvas) return false;
    const Engine::Transform* root = canvas->transform();
    // Each hit is followed up its parent chain until the canvas root turns up. The walk starts at
    // the hit itself, so a hit on the canvas object counts too.
    for (const auto& hit : Engine::EventSystem::RaycastAt(screenPosition))
        for (const Engine::Transform* t = hit.gameObject->transform(); t; t = t->parent())
            if (t == root) return true;
    return false;
}

bool IPointerOverUI::IsPointerOverUIObject() const {
    return Engine::EventSystem::current() &&
           !Engine::EventSystem::RaycastAt(Engine::Input::mousePosition()).empty();
}

Engine::SceneObject* IPointerOverUI::IsPointerOverUIObject(float x, float y) const {
    if (!Engine::EventSystem::current()) return nullptr;
    auto hits = Engine::EventSystem::RaycastAt({x, y});
    // Taking the first hit as the front object relies on RaycastAt returning its hits front to
    // back.
    return hits.empty() ? nullptr : hits.front().gameObject;
}

void IPointerOverUI::CheckClickUI(float x, float y) const {
    if (Engine::SceneObject* hit = IsPointerOverUIObject(x, y))
        CSEventTool::SendMain("CLICK_UGUI_JUST", ObjectArray{hit});
}

// MonoClickListener

bool MonoClickListener::CanClick() {
    Engine::Vec2 m = Engine::Input::mousePosition();
    return IPointerOverUI::instance().IsPointerOverUIObject(m.x, m.y) == nullptr;
}

void MonoClickListener::OnMouseDown() {
    if (CanClick()) isClick = true;
}

void MonoClickListener::OnMouseUp() {
    // The UI test is repeated on release, so a press that began on the bare object is no click if
    // UI covers the pointer by then.
    if (CanClick() && isClick && onClick) onClick(sceneObject());
}

void MonoClickListener::OnMouseExit() {
    // Leaving the object cancels the press; coming back with the button still held does not
    // restore it.
    isClick = false;
}

// EmptyClickClose

void EmptyClickClose::OnPointerDown(PointerEventData& e) {
    // Marks the press as one that landed on this panel's UI, which makes Update leave the panel
    // open.
    IsPointerDown = true;
    // The press object is only recorded once the down has been handled, so the hit of the press stands in
    // for it while the down runs.
    Engine::SceneObject* press = e.pointerPress.get();
    if (!press) press = e.pointerPressRaycast.gameObject;
    if (auto* es = Engine::EventSystem::current()) es->SetSelectedGameObject(press);
}

void EmptyClickClose::OnPointerUp(PointerEventData& e) {
    // During a drag the flag outlives the up and the exit, so dragging out of the panel does not
    // close it. OnDrop then clears it whatever the drag state.
    if (!e.dragging) IsPointerDown = false;
}

void EmptyClickClose::OnPointerExit(PointerEventData& e) {
    if (!e.dragging) IsPointerDown = false;
}

void EmptyClickClose::OnDrop(PointerEventData&) {
    IsPointerDown = false;
}

// Closes the panel while a touch or the left button is held, unless the press was noted by
// OnPointerDown or the selected object sits below the panel. The search starts at the selection's
// parent, so selecting the panel itself does not count as inside; no selection counts as outside.
void EmptyClickClose::Update() {
    if (Engine::Input::touchCount() == 0 && !Engine::Input::GetMouseButton(0)) return;
    if (IsPointerDown) return;
    Engine::SceneObject* selected = nullptr;
    if (auto* es = Engine::EventSystem::current()) selected = es->currentSelectedGameObject();
    const Engine::Transform* panel = transform();
    const Engine::Transform* t = selected ? selected->transform()->parent() : nullptr;
    while (t && t != panel) t = t->parent();
    if (t == panel && t) return;
    if (DisableOnClose) {
        // OnClosePanel replaces the plain deactivation, so a handler set there has to hide the
        // panel itself.
        if (OnClosePanel)
            OnClosePanel();
        else
            sceneObject()->SetActive(false);
    }
    if (OnClose) OnClose->Invoke();
}

// OnClose and OnClosePanel are not copied: the clone gets a fresh event of its own and shares no
// listeners with the source.
std::shared_ptr<Engine::Component> EmptyClickClose::Clone() const {
    auto c = std::make_shared<EmptyClickClose>();
    c->DisableOnClose = DisableOnClose;
    return c;
}

// BtnScaleEffect

bool BtnScaleEffect::Blocked() const {
    // An object without a Button, or whose Button is gone, is not blocked.
    Engine::Button* b = _btn.get();
    return b && !b->interactable;
}

void BtnScaleEffect::ToLast() {
    if (isSetLast) transform()->SetAsLastSibling();
}

void BtnScaleEffect::Start() {
    _btn = Engine::WeakRef<Engine::Button>(sceneObject()->GetComponent<Engine::Button>());
    // The resting scale has to be read before any tween runs, because OnTweenFinished restores
    // exactly this value. At the default ScaleEase of 1.1, a scale of 1 grows to 1.1.
    _currentScale = transform()->localScale();
    _targetScale = _currentScale * ScaleEase;
    auto* l = sceneObject()->GetOrAddComponent<uiext::ClickListener>();
    listener = Engine::WeakRef<uiext::ClickListener>(l);
    auto* tween = sceneObject()->AddComponent<Engine::ScaleTween>();
    tween->duration = Duration;
    tween->from = _currentScale;
    tween->to = _targetScale;
    // The tween stays off until a press plays it; otherwise the button could grow as soon as it
    // appears.
    tween->SetEnabled(false);
    tweenScale = Engine::WeakRef<Engine::ScaleTween>(tween);
    using D = uiext::ClickListener::EventDelegate;
    l->onDown = D(this, &BtnScaleEffect::OnDown);
    l->onUp = D(this, &BtnScaleEffect::OnUp);
    l->onEnter = D(this, &BtnScaleEffect::OnEnter);
    l->onExit = D(this, &BtnScaleEffect::OnExit);
}

void BtnScaleEffect::OnDown(PointerEventData&) {
    if (Blocked()) return;
    isMouseDown = true;
    if (!isMouseEnter) return;
    ToLast();
    if (auto* t = tweenScale.get()) t->PlayForward();
}

// A release inside the button lets the growth run to its end and leaves the return to
// OnTweenFinished. The HasOnFinished test keeps quick repeated clicks from registering that
// callback more than once.
void BtnScaleEffect::OnUp(PointerEventData&) {
    if (Blocked()) return;
    isMouseDown = false;
    if (!isMouseEnter) return;
    auto* t = tweenScale.get();
    if (!t) return;
    Engine::ScaleTween::Finished done(this, &BtnScaleEffect::OnTweenFinished);
    if (!t->HasOnFinished(done)) t->AddOnFinished(done, true);
    ToLast();
    t->PlayForward();
}

void BtnScaleEffect::OnTweenFinished() {
    auto* t = tweenScale.get();
    if (!t) return;
    // The callback is removed before the tween is touched again, so it belongs to one release
    // only. The scale is written last, so the button ends at its resting size whatever the reset
    // leaves behind.
    t->RemoveOnFinished(Engine::ScaleTween::Finished(this, &BtnScaleEffect::OnTweenFinished));
    t->PlayReverse();
    t->SetEnabled(false);
    t->ResetToBeginning();
    transform()->SetLocalScale(_currentScale);
}

void BtnScaleEffect::OnEnter(PointerEventData&) {
    if (Blocked()) return;
    isMouseEnter = true;
    // Coming back with the press still held grows the button again, after OnExit had shrunk it.
    if (!isMouseDown) return;
    ToLast();
    if (auto* t = tweenScale.get()) t->PlayForward();
}

void BtnScaleEffect::OnExit(PointerEventData&) {
    if (Blocked()) return;
    isMouseEnter = false;
    if (!isMouseDown) return;
    if (auto* t = tweenScale.get()) t->PlayReverse();
}

std::shared_ptr<Engine::Component> BtnScaleEffect::Clone() const {
    auto c = std::make_shared<BtnScaleEffect>();
    c->Duration = Duration;
    c->ScaleEase = ScaleEase;
    c->isSetLast = isSetLast;
    return c;
}

}  // namespace Zentho::ui
