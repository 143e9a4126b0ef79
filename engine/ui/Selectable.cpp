/*
 * Gates the widgets' reactions to input and keeps their values. The setters of Toggle, Slider and
 * Scrollbar skip an unchanged value and store a new one before they notify, so a listener reads
 * the new value and setting it again from there ends at once. Clones carry settings and state but
 * no listeners.
 */
#include "engine/ui/Selectable.h"

#include <cmath>

#include "engine/ui/Canvas.h"

namespace Engine {

bool Selectable::IsInteractable() const {
    return interactable && CanvasGroup::InteractionAllowed(sceneObject());
}

void Selectable::OnPointerDown(PointerEventData& eventData) {
    if (eventData.button != PointerEventData::InputButton::Left || !IsInteractable()) return;
    if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(sceneObject());
}

void Toggle::SetIsOn(bool on, bool notify) {
    if (isOn_ == on) return;
    isOn_ = on;
    if (Graphic* g = graphicOn.get()) g->color.a = on ? 1.0f : 0.0f;
    if (notify) onValueChanged.Invoke(on);
}

void Toggle::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button != PointerEventData::InputButton::Left || !IsInteractable() || !isActiveAndEnabled())
        return;
    SetIsOn(!isOn_);
}

std::shared_ptr<Component> Toggle::Clone() const {
    auto c = std::make_shared<Toggle>();
    CopySelectableTo(*c);
    c->graphicOn = graphicOn;
    c->isOn_ = isOn_;
    return c;
}

void Slider::SetRange(float min, float max) {
    min_ = min;
    max_ = max;
    // Fits the old value into the new range and notifies listeners if that changes it.
    SetValue(value_);
}

void Slider::SetValue(float v, bool notify) {
    // std::clamp needs its bounds in order, so a reversed range such as 10 to 0 is sorted first.
    float lo = std::min(min_, max_), hi = std::max(min_, max_);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    if (v == value_) return;
    value_ = v;
    if (notify) onValueChanged.Invoke(v);
}

std::shared_ptr<Component> Slider::Clone() const {
    auto c = std::make_shared<Slider>();
    CopySelectableTo(*c);
    c->min_ = min_;
    c->max_ = max_;
    c->value_ = value_;
    c->wholeNumbers = wholeNumbers;
    return c;
}

void Scrollbar::SetValue(float v, bool notify) {
    v = std::clamp(v, 0.0f, 1.0f);
    // Five steps leave four gaps: 0.3 * 4 rounds to 1, so 0.25 is stored.
    if (numberOfSteps > 1) v = std::round(v * (numberOfSteps - 1)) / (numberOfSteps - 1);
    if (v == value_) return;
    value_ = v;
    if (notify) onValueChanged.Invoke(v);
}

std::shared_ptr<Component> Scrollbar::Clone() const {
    auto c = std::make_shared<Scrollbar>();
    CopySelectableTo(*c);
    c->value_ = value_;
    c->size = size;
    c->numberOfSteps = numberOfSteps;
    return c;
}

}  // namespace Engine
