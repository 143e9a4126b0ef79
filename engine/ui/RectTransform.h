#pragma once
// The UI rectangle of a scene object, beside its Transform: anchors in the parent's rectangle, a pivot,
// a size delta and the anchored position (the pivot's offset from the anchors' reference point). The
// Transform's local position is kept equal to what these values give, so code that moves the Transform
// and code that moves the anchored position agree. A size change is told to every UIBehaviour of the
// object and carried to child rectangles that stretch with it. Main thread only.

#include <array>

#include "engine/core/Math.h"
#include "engine/ui/UIBehaviour.h"

namespace Engine {

class RectTransform final : public Component {
  public:
    enum class Axis { Horizontal = 0, Vertical = 1 };

    // The rectangle of `obj`, or null.
    static RectTransform* Of(const SceneObject* obj);
    static RectTransform* Of(const Component* c);

    Vec2 anchorMin() const { return anchorMin_; }
    Vec2 anchorMax() const { return anchorMax_; }
    Vec2 pivot() const { return pivot_; }
    Vec2 sizeDelta() const { return sizeDelta_; }
    void SetAnchorMin(Vec2 v);
    void SetAnchorMax(Vec2 v);
    void SetPivot(Vec2 v);
    void SetSizeDelta(Vec2 v);
    Vec2 anchoredPosition() const;
    void SetAnchoredPosition(Vec2 p);

    // The rectangle in local space: x, y the lower-left corner relative to the pivot.
    Rect rect() const;
    Vec2 size() const { return {rect().width, rect().height}; }
    // Sets the size on one axis, keeping the anchors (the size delta absorbs the difference).
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    enum class Edge { Left = 0, Right = 1, Top = 2, Bottom = 3 };
    // Anchors the rectangle to one edge of the parent at `inset` from it, with `size` along that axis.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
    // Corners in local / world space: lower-left, upper-left, upper-right, lower-right.
    std::array<Vec3, 4> GetLocalCorners() const;
    std::array<Vec3, 4> GetWorldCorners() const;
    // Whether a world point (z ignored) lies inside the rectangle.
    bool ContainsWorldPoint(Vec3 world) const;

    RectTransform* parentRect() const;

    std::shared_ptr<Component> Clone() const override;

  private:
    Vec2 ReferencePoint(Vec2 parentSize, Vec2 parentMin) const;
    void ParentBounds(Vec2& size, Vec2& min) const;
    // Runs `change`, keeping the anchored positions of this rectangle and of its children.
    template <class F>
    void Change(F&& change);

  public:
    // Tells every UIBehaviour of the object that the size changed.
    void NotifySizeChanged();

  private:
    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 sizeDelta_{100, 100};
};

// A new scene object with a RectTransform under `parent` (local placement zero).
SceneObject* CreateUIObject(std::string name, RectTransform* parent = nullptr, Vec2 size = {100, 100});

}  // namespace Engine
