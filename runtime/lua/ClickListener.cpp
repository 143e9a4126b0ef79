/*
 * Turns a pointer's down, up and click calls into callbacks and bus events. Down records the time
 * and starts a countdown that fires onPress; up cancels that countdown and settles ispress, which
 * the click tests before calling onClick. Up must therefore arrive before the click it belongs to.
 * Enter and exit are passed straight on.
 */
#include "engine/loop/Time.h"
#include "runtime/CSEventTool.h"
#include "runtime/TimeCtrl.h"
#include "runtime/lua/LuaBehaviour.h"

namespace uiext {

namespace {
constexpr double kPressSeconds = 1.0;
}

void ClickListener::OnPointerClick(Engine::PointerEventData& eventData) {
    if (eventData.dragging) return;
    CSEventTool::Send("CLICK_UGUI_CHECK", ObjectArray{});
    CSEventTool::Send("CLICK_UGUI_JUST", ObjectArray{sceneObject()});
    if (onClick && ispress) onClick(sceneObject());
    if (onClickEvent) onClickEvent(eventData);
}

void ClickListener::OnPointerDown(Engine::PointerEventData& eventData) {
    if (onDown) onDown(eventData);
    downTime = static_cast<float>(Engine::Time::time());
    auto& clock = Zentho::util::TimeCtrl::Instance();
    // A press that never came up keeps only its latest timer.
    if (TimeID != 0) clock.RemoveTime(TimeID);
    // The clock can fire after this component is gone, so the handler holds a weak reference and
    // tests it first.
    Engine::WeakRef<ClickListener> me(this);
    TimeID = clock.SetCountDown(kPressSeconds, Zentho::util::TimeCtrl::CompleteHandler([me](double) {
                                    ClickListener* self = me.get();
                                    if (self && self->onPress) self->onPress(self->sceneObject());
                                }));
}

void ClickListener::OnPointerUp(Engine::PointerEventData& eventData) {
    if (onUp) onUp(eventData);
    if (TimeID != 0 && Zentho::util::TimeCtrl::HasInstance())
        Zentho::util::TimeCtrl::Instance().RemoveTime(TimeID);
    TimeID = 0;
    upTime = static_cast<float>(Engine::Time::time());
    // A 1.4 s hold gives false only when onPress is set; without onPress a long hold still counts
    // as a click.
    ispress = !(upTime - downTime > kPressSeconds && onPress);
}

void ClickListener::OnPointerEnter(Engine::PointerEventData& eventData) {
    if (onEnter) onEnter(eventData);
}

void ClickListener::OnPointerExit(Engine::PointerEventData& eventData) {
    if (onExit) onExit(eventData);
}

void ClickListener::OnDestroy() {
    if (TimeID != 0 && Zentho::util::TimeCtrl::HasInstance())
        Zentho::util::TimeCtrl::Instance().RemoveTime(TimeID);
    TimeID = 0;
}

}  // namespace uiext
