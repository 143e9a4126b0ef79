#pragma once
// The scroll view: moves its content rectangle inside a viewport by drags, the wheel and inertia.
//
// Normalised position, per axis, maps the content's bounds to the viewport's bounds (both in viewport
// space): 0 means the content's start edge (left, bottom) lies on the viewport's start edge, 1 means its
// end edge (right, top) lies on the viewport's end edge:
//     normalised = (view.min - content.min) / (content.size - view.size)
// A content smaller than the viewport counts as viewport-sized, widened around its pivot; on such an
// axis the value is 0 or 1 and writing it changes nothing. Writing it moves
// the content's anchored position by the difference. So the top of a vertical list is 1 and its bottom 0.
//
// Movement types: Unrestricted (no bounds), Elastic (pulled back over `elasticity` seconds, a rubber
// band while dragging), Clamped (never past the bounds). onValueChanged(normalised) is raised in
// LateUpdate when the content's position or the bounds changed since the last raise. The drag handlers are
// virtual so that variants can ignore a drag in progress. Main thread only.

#include "engine/core/Math.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace Engine {

class ScrollRect : public UIBehaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
  public:
    enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

    WeakRef<RectTransform> content;
    WeakRef<RectTransform> viewport;  // the own rectangle when none
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float scrollSensitivity = 1;
    WeakRef<Scrollbar> horizontalScrollbar;
    WeakRef<Scrollbar> verticalScrollbar;
    UIEvent<Vec2> onValueChanged;

    RectTransform* viewRect() const;
    Vec2 velocity() const { return velocity_; }
    void SetVelocity(Vec2 v) { velocity_ = v; }
    void StopMovement() { velocity_ = {0, 0}; }
    bool dragging() const { return dragging_; }

    Vec2 normalizedPosition() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }
    void SetNormalizedPosition(Vec2 v) {
        SetNormalizedPosition(v.x, 0);
        SetNormalizedPosition(v.y, 1);
    }
    float horizontalNormalizedPosition() const { return NormalizedPosition(0); }
    float verticalNormalizedPosition() const { return NormalizedPosition(1); }
    void SetHorizontalNormalizedPosition(float v) { SetNormalizedPosition(v, 0); }
    void SetVerticalNormalizedPosition(float v) { SetNormalizedPosition(v, 1); }
    // Content and viewport bounds in viewport space, as of now.
    Rect contentBounds() const;
    Rect viewBounds() const;

    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnEndDrag(PointerEventData& eventData) override;
    void OnScroll(PointerEventData& eventData) override;

    void OnDisable() override;
    void LateUpdate() override;
    std::shared_ptr<Component> Clone() const override;

  protected:
    // Moves the content to `position`, on the enabled axes only.
    virtual void SetContentAnchoredPosition(Vec2 position);
    void CopyScrollRectTo(ScrollRect& to) const;

  private:
    Rect AdjustedContentBounds() const;
    float NormalizedPosition(int axis) const;
    void SetNormalizedPosition(float value, int axis);
    // How far the content must move (by `delta` more) to be back inside the bounds.
    Vec2 CalculateOffset(Vec2 delta) const;
    void UpdatePrevData();
    void UpdateScrollbars();
    Vec2 LocalCursor(Vec2 screen) const;

    Vec2 velocity_{0, 0};
    bool dragging_ = false;
    Vec2 pointerStartLocalCursor_{0, 0};
    Vec2 contentStartPosition_{0, 0};
    Vec2 prevPosition_{0, 0};
    Rect prevContentBounds_{}, prevViewBounds_{};
    bool hasPrev_ = false;
};

// Mathf.SmoothDamp: a critically damped approach to `target` over about `smoothTime`.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime);

}  // namespace Engine
