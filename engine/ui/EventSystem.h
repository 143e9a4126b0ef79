#pragma once
// Pointer events. The EventSystem reads Input once a frame (its Update), raycasts the UI under the
// pointer and sends enter/exit, down/up/click, drag (begin, drag, end, drop) and scroll events to the
// handler components of the hit objects, walking up the hierarchy to the first object that handles
// each kind. RaycastAll orders hits front to back: higher canvas sorting order first, then later in
// drawing (hierarchy) order. A CanvasGroup with blocksRaycasts off and RectMask2D clipping hide objects
// from raycasts. ExecuteEvents runs one kind on one object and tells whether it was handled.
// Main thread only.

#include <vector>

#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/UIBehaviour.h"

namespace Engine {

struct RaycastResult {
    SceneObject* gameObject = nullptr;
    int sortingOrder = 0;
    int depth = 0;  // drawing order: larger is in front
    float distance = 0;
    Vec2 screenPosition;
    Vec3 worldPosition;  // the hit point in the world (screen-overlay canvases: the screen point)
    int index = 0;
    bool isValid() const { return gameObject != nullptr; }
};

class BaseEventData {
  public:
    virtual ~BaseEventData() = default;
    bool used = false;
    void Use() { used = true; }
    SceneObject* selectedObject = nullptr;
};

class PointerEventData : public BaseEventData {
  public:
    enum class InputButton { Left = 0, Right = 1, Middle = 2 };
    InputButton button = InputButton::Left;
    int pointerId = -1;
    Vec2 position, delta, pressPosition;
    Vec2 scrollDelta;
    WeakRef<SceneObject> pointerEnter, pointerPress, rawPointerPress, pointerDrag, lastPress;
    // The camera of the press; none for screen-overlay canvases.
    WeakRef<Object> pressEventCamera, enterEventCamera;
    RaycastResult pointerCurrentRaycast, pointerPressRaycast;
    std::vector<WeakRef<SceneObject>> hovered;
    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;
    int clickCount = 0;
    float clickTime = 0;
    bool IsPointerMoving() const { return delta.x != 0 || delta.y != 0; }
};

enum class EventKind {
    PointerEnter,
    PointerExit,
    PointerDown,
    PointerUp,
    PointerClick,
    InitializePotentialDrag,
    BeginDrag,
    Drag,
    EndDrag,
    Drop,
    Scroll,
    Select,
    Deselect,
};

class IEventSystemHandler {
  public:
    virtual ~IEventSystemHandler() = default;
};
#define ZENTHO_POINTER_HANDLER(Iface, Method)                 \
    class Iface : public virtual IEventSystemHandler {        \
      public:                                                 \
        virtual void Method(PointerEventData& eventData) = 0; \
    };
ZENTHO_POINTER_HANDLER(IPointerEnterHandler, OnPointerEnter)
ZENTHO_POINTER_HANDLER(IPointerExitHandler, OnPointerExit)
ZENTHO_POINTER_HANDLER(IPointerDownHandler, OnPointerDown)
ZENTHO_POINTER_HANDLER(IPointerUpHandler, OnPointerUp)
ZENTHO_POINTER_HANDLER(IPointerClickHandler, OnPointerClick)
ZENTHO_POINTER_HANDLER(IInitializePotentialDragHandler, OnInitializePotentialDrag)
ZENTHO_POINTER_HANDLER(IBeginDragHandler, OnBeginDrag)
ZENTHO_POINTER_HANDLER(IDragHandler, OnDrag)
ZENTHO_POINTER_HANDLER(IEndDragHandler, OnEndDrag)
ZENTHO_POINTER_HANDLER(IDropHandler, OnDrop)
ZENTHO_POINTER_HANDLER(IScrollHandler, OnScroll)
#undef ZENTHO_POINTER_HANDLER
class ISelectHandler : public virtual IEventSystemHandler {
  public:
    virtual void OnSelect(BaseEventData& eventData) = 0;
};
class IDeselectHandler : public virtual IEventSystemHandler {
  public:
    virtual void OnDeselect(BaseEventData& eventData) = 0;
};

class ExecuteEvents {
  public:
    // Runs `kind` on every active handler component of `target`; true when at least one handled it.
    static bool Execute(SceneObject* target, EventKind kind, BaseEventData& data);
    // Runs `kind` on the first object from `root` upwards that handles it; that object, or null.
    static SceneObject* ExecuteHierarchy(SceneObject* root, EventKind kind, BaseEventData& data);
    // The first object from `root` upwards with an active handler of `kind`, or null.
    static SceneObject* GetEventHandler(SceneObject* root, EventKind kind);
    static bool CanHandle(const SceneObject* obj, EventKind kind);
};

class EventSystem : public UIBehaviour {
  public:
    // The most recently enabled event system, or null.
    static EventSystem* current();

    int pixelDragThreshold = 10;
    bool sendNavigationEvents = true;

    // Every raycast-target graphic under the pointer's position, front to back.
    void RaycastAll(const PointerEventData& pointer, std::vector<RaycastResult>& results) const;
    static std::vector<RaycastResult> RaycastAt(Vec2 screenPosition);
    // Whether the mouse pointer (or the given finger's touch) is over a UI object now.
    bool IsPointerOverGameObject() const;
    bool IsPointerOverGameObject(int fingerId) const;

    SceneObject* currentSelectedGameObject() const { return selected_.get(); }
    void SetSelectedGameObject(SceneObject* obj);

    // The pointer data of the left mouse button, as the last processed frame left it.
    const PointerEventData& pointerData() const { return pointer_; }

    void OnEnable() override;
    void OnDisable() override;
    // Processes this frame's input.
    void Update() override;

  private:
    void ProcessPress(bool pressed, bool released, SceneObject* target);
    void ProcessMove(SceneObject* target);
    void ProcessDrag();
    PointerEventData pointer_;
    WeakRef<SceneObject> selected_;
    bool hadPosition_ = false;
};

}  // namespace Engine
