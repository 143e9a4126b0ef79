#pragma once
// A pointer-event relay on a UI element: the click (primary button only) and drag handlers that a script
// sets are called with the pointer event; an unset handler ignores its event. Main thread.

#include <functional>
#include <memory>

#include "engine/core/Component.h"
#include "engine/ui/EventSystem.h"

namespace Zentho::ui {

class EventListener : public Engine::Component,
                      public Engine::IPointerClickHandler,
                      public Engine::IDragHandler {
  public:
    using EventDelegate = std::function<void(Engine::PointerEventData&)>;
    EventDelegate onClick;
    EventDelegate onDrag;

    static EventListener* Get(Engine::SceneObject* obj);
    void OnPointerClick(Engine::PointerEventData& eventData) override {
        if (onClick && eventData.button == Engine::PointerEventData::InputButton::Left) onClick(eventData);
    }
    void OnDrag(Engine::PointerEventData& eventData) override {
        if (onDrag) onDrag(eventData);
    }
    std::shared_ptr<Engine::Component> Clone() const override { return std::make_shared<EventListener>(); }
};

}  // namespace Zentho::ui
