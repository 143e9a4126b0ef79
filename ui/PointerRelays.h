#pragma once
// Pointer relays for Lua screens: EventListener (every pointer, drag, scroll and selection event plus a
// long press), MonoClickListener (mouse clicks on a 3D object's collider unless UI covers it),
// EmptyClickClose (closes a panel on a press outside its children), BtnScaleEffect (a button's press-and-
// grow) and IPointerOverUI (which UI object lies under a screen point). The click relay with the 1 s press
// is uiext::ClickListener (runtime/lua), shared with the Lua host. Main thread only.

#include <functional>

#include "engine/core/Callback.h"
#include "engine/render/MouseEvents.h"
#include "engine/render/ScaleTween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"
#include "runtime/lua/LuaBehaviour.h"

namespace Zentho::ui {

class EventListener : public Engine::UIBehaviour,
                      public Engine::IPointerClickHandler,
                      public Engine::IBeginDragHandler,
                      public Engine::IDragHandler,
                      public Engine::IEndDragHandler,
                      public Engine::IPointerDownHandler,
                      public Engine::IPointerUpHandler,
                      public Engine::IPointerEnterHandler,
                      public Engine::IPointerExitHandler,
                      public Engine::IDropHandler,
                      public Engine::IScrollHandler,
                      public Engine::ISelectHandler,
                      public Engine::IDeselectHandler {
  public:
    using VoidDelegate = Engine::Callback<void(Engine::SceneObject*)>;
    using EventDelegate = Engine::Callback<void(Engine::PointerEventData&)>;
    using BaseEventDelegate = Engine::Callback<void(Engine::BaseEventData&)>;
    using RepeatDelegate = Engine::Callback<void(bool)>;

    EventDelegate onClick;
    VoidDelegate onEnter;
    VoidDelegate onExit;
    EventDelegate onDown;
    EventDelegate onUp;
    EventDelegate onDrag;
    EventDelegate onBeginDrag;
    EventDelegate onEndDrag;
    RepeatDelegate onRepeat;
    EventDelegate onDrop;
    EventDelegate onScroll;
    BaseEventDelegate onSelect;
    BaseEventDelegate onDeselect;
    float durationThreshold = 0.05f;
    bool isPointerDown = false;
    bool longPressTriggered = false;
    float timePressStarted = 0;

    // The object's listener, added when missing.
    static EventListener* Get(Engine::SceneObject* obj);

    void OnPointerClick(Engine::PointerEventData& e) override;
    void OnBeginDrag(Engine::PointerEventData& e) override;
    void OnDrag(Engine::PointerEventData& e) override;
    void OnEndDrag(Engine::PointerEventData& e) override;
    void OnPointerDown(Engine::PointerEventData& e) override;
    void OnPointerUp(Engine::PointerEventData& e) override;
    void OnPointerEnter(Engine::PointerEventData& e) override;
    void OnPointerExit(Engine::PointerEventData& e) override;
    void OnDrop(Engine::PointerEventData& e) override;
    void OnScroll(Engine::PointerEventData& e) override;
    void OnSelect(Engine::BaseEventData& e) override;
    void OnDeselect(Engine::BaseEventData& e) override;
    // The long press: fires once per press, after `durationThreshold` of real time.
    void Update() override;
    std::shared_ptr<Engine::Component> Clone() const override;

  private:
    void Release();
};

// Which UI object lies under a screen point. Called by the touch bridge and MonoClickListener.
class IPointerOverUI {
  public:
    static IPointerOverUI& instance();
    // Anything of that canvas (its own graphics and those below it) under the point.
    bool IsPointerOverUIObject(const Engine::Canvas* canvas, Engine::Vec2 screenPosition) const;
    // Anything under the mouse, through the current event system (false without one).
    bool IsPointerOverUIObject() const;
    // The front object under (x, y); null without a current event system or a hit.
    Engine::SceneObject* IsPointerOverUIObject(float x, float y) const;
    // Queues "CLICK_UGUI_JUST" with the front object under (x, y) for the bus's next pump.
    void CheckClickUI(float x, float y) const;
};

class MonoClickListener : public Engine::Component, public Engine::IMouseHandler {
  public:
    Engine::Callback<void(Engine::SceneObject*)> onClick;
    bool isClick = false;

    void OnMouseDown() override;
    void OnMouseUp() override;
    void OnMouseExit() override;
    std::shared_ptr<Engine::Component> Clone() const override {
        return std::make_shared<MonoClickListener>();
    }

  private:
    static bool CanClick();
};

class EmptyClickClose : public Engine::UIBehaviour,
                        public Engine::IDropHandler,
                        public Engine::IPointerDownHandler,
                        public Engine::IPointerUpHandler,
                        public Engine::IPointerExitHandler {
  public:
    bool DisableOnClose = true;
    bool IsPointerDown = false;
    std::shared_ptr<Engine::UIEvent<>> OnClose = std::make_shared<Engine::UIEvent<>>();
    Engine::Callback<void()> OnClosePanel;

    void OnDrop(Engine::PointerEventData& e) override;
    void OnPointerDown(Engine::PointerEventData& e) override;
    void OnPointerUp(Engine::PointerEventData& e) override;
    void OnPointerExit(Engine::PointerEventData& e) override;
    void Update() override;
    std::shared_ptr<Engine::Component> Clone() const override;
};

class BtnScaleEffect : public Engine::Component {
  public:
    float Duration = 0.15f;
    float ScaleEase = 1.1f;
    Engine::Vec3 _currentScale{1, 1, 1};
    Engine::Vec3 _targetScale{1, 1, 1};
    Engine::WeakRef<uiext::ClickListener> listener;
    Engine::WeakRef<Engine::ScaleTween> tweenScale;
    bool isMouseEnter = false;
    bool isMouseDown = false;
    bool isSetLast = false;
    Engine::WeakRef<Engine::Button> _btn;

    void Start() override;
    void OnDown(Engine::PointerEventData& e);
    void OnUp(Engine::PointerEventData& e);
    void OnEnter(Engine::PointerEventData& e);
    void OnExit(Engine::PointerEventData& e);
    std::shared_ptr<Engine::Component> Clone() const override;

  private:
    bool Blocked() const;
    void ToLast();
    void OnTweenFinished();
};

}  // namespace Zentho::ui
