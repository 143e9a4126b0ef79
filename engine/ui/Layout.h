#pragma once
// Auto layout. Layout elements report minimum, preferred and flexible sizes; layout groups place their
// child rectangles. A rebuild of a layout root runs four passes: the size inputs of every element,
// horizontal then vertical (children before parents), then the horizontal and the vertical placement
// (parents before children). Groups mark themselves dirty when a setting changes; the dirty roots are
// rebuilt once a frame after LateUpdate (CanvasUpdateRegistry), or at once with ForceRebuildLayoutImmediate.
// Main thread only.

#include <climits>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIBehaviour.h"

namespace Engine {

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
};

enum class TextAnchor {
    UpperLeft = 0,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class ILayoutElement {
  public:
    virtual ~ILayoutElement() = default;
    virtual void CalculateLayoutInputHorizontal() = 0;
    virtual void CalculateLayoutInputVertical() = 0;
    virtual float minWidth() const = 0;
    virtual float preferredWidth() const = 0;
    virtual float flexibleWidth() const = 0;
    virtual float minHeight() const = 0;
    virtual float preferredHeight() const = 0;
    virtual float flexibleHeight() const = 0;
    virtual int layoutPriority() const { return 0; }
};

class ILayoutController {
  public:
    virtual ~ILayoutController() = default;
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
};
// A controller of its children (as opposed to one that sizes its own rectangle).
class ILayoutGroup : public ILayoutController {};
class ILayoutIgnorer {
  public:
    virtual ~ILayoutIgnorer() = default;
    virtual bool ignoreLayout() const = 0;
};

// Records which rectangles a group drives, so callers can see that their values are overwritten.
class DrivenRectTransformTracker {
  public:
    void Add(const Object* driver, RectTransform* rt) { entries_.push_back({driver, rt}); }
    void Clear() { entries_.clear(); }
    bool Drives(const RectTransform* rt) const {
        for (auto& e : entries_)
            if (e.second == rt) return true;
        return false;
    }
    std::size_t size() const { return entries_.size(); }

  private:
    std::vector<std::pair<const Object*, RectTransform*>> entries_;
};

class LayoutElement : public UIBehaviour, public ILayoutElement, public ILayoutIgnorer {
  public:
    bool m_IgnoreLayout = false;
    float m_MinWidth = -1, m_MinHeight = -1, m_PreferredWidth = -1, m_PreferredHeight = -1;
    float m_FlexibleWidth = -1, m_FlexibleHeight = -1;
    int m_LayoutPriority = 1;

    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float minWidth() const override { return m_MinWidth; }
    float preferredWidth() const override { return m_PreferredWidth; }
    float flexibleWidth() const override { return m_FlexibleWidth; }
    float minHeight() const override { return m_MinHeight; }
    float preferredHeight() const override { return m_PreferredHeight; }
    float flexibleHeight() const override { return m_FlexibleHeight; }
    int layoutPriority() const override { return m_LayoutPriority; }
    bool ignoreLayout() const override { return m_IgnoreLayout; }
    std::shared_ptr<Component> Clone() const override;
};

class LayoutGroup : public UIBehaviour, public ILayoutElement, public ILayoutGroup {
  public:
    RectOffset padding() const { return padding_; }
    void SetPadding(RectOffset p) {
        padding_ = p;
        SetDirty();
    }
    TextAnchor childAlignment() const { return childAlignment_; }
    void SetChildAlignment(TextAnchor a) { SetProperty(childAlignment_, a); }
    const std::vector<RectTransform*>& rectChildren() const { return rectChildren_; }

    // The base horizontal input collects the active child rectangles that do not ignore layout.
    void CalculateLayoutInputHorizontal() override;
    float minWidth() const override { return totalMin_[0]; }
    float preferredWidth() const override { return totalPreferred_[0]; }
    float flexibleWidth() const override { return totalFlexible_[0]; }
    float minHeight() const override { return totalMin_[1]; }
    float preferredHeight() const override { return totalPreferred_[1]; }
    float flexibleHeight() const override { return totalFlexible_[1]; }

    void OnEnable() override { SetDirty(); }
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;
    const DrivenRectTransformTracker& tracker() const { return tracker_; }
    // Marks the layout of this group's root for the next rebuild.
    void SetDirty();

  protected:
    float GetTotalMinSize(int axis) const { return totalMin_[axis]; }
    float GetTotalPreferredSize(int axis) const { return totalPreferred_[axis]; }
    float GetTotalFlexibleSize(int axis) const { return totalFlexible_[axis]; }
    void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis);
    // Where a block of `requiredSpaceWithoutPadding` starts on the axis, by padding and child alignment.
    float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
    float GetAlignmentOnAxis(int axis) const;
    // Places a child on one axis at `pos` from the top or left edge, keeping / setting its size.
    void SetChildAlongAxis(RectTransform* rect, int axis, float pos);
    void SetChildAlongAxis(RectTransform* rect, int axis, float pos, float size);
    template <class T>
    void SetProperty(T& field, T value) {
        if (field == value) return;
        field = value;
        SetDirty();
    }
    void CopyLayoutGroupTo(LayoutGroup& to) const {
        to.padding_ = padding_;
        to.childAlignment_ = childAlignment_;
    }

    RectOffset padding_;
    TextAnchor childAlignment_ = TextAnchor::UpperLeft;
    std::vector<RectTransform*> rectChildren_;
    DrivenRectTransformTracker tracker_;

  private:
    float totalMin_[2] = {0, 0};
    float totalPreferred_[2] = {0, 0};
    float totalFlexible_[2] = {0, 0};
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
  public:
    float spacing() const { return spacing_; }
    void SetSpacing(float v) { SetProperty(spacing_, v); }
    bool childForceExpandWidth = true;
    bool childForceExpandHeight = true;
    bool childControlWidth = true;
    bool childControlHeight = true;
    bool reverseArrangement = false;

  protected:
    // Size inputs along `axis` for children laid out in a column (isVertical) or a row.
    void CalcAlongAxis(int axis, bool isVertical);
    // Places the children along `axis` for a column (isVertical) or a row.
    void SetChildrenAlongAxis(int axis, bool isVertical);
    void CopyHVTo(HorizontalOrVerticalLayoutGroup& to) const;
    float spacing_ = 0;

  private:
    void GetChildSizes(RectTransform* child, int axis, bool controlSize, bool forceExpand, float& min,
                       float& preferred, float& flexible) const;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  public:
    void CalculateLayoutInputHorizontal() override {
        LayoutGroup::CalculateLayoutInputHorizontal();
        CalcAlongAxis(0, false);
    }
    void CalculateLayoutInputVertical() override { CalcAlongAxis(1, false); }
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, false); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, false); }
    std::shared_ptr<Component> Clone() const override;
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  public:
    void CalculateLayoutInputHorizontal() override {
        LayoutGroup::CalculateLayoutInputHorizontal();
        CalcAlongAxis(0, true);
    }
    void CalculateLayoutInputVertical() override { CalcAlongAxis(1, true); }
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, true); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, true); }
    std::shared_ptr<Component> Clone() const override;
};

class GridLayoutGroup : public LayoutGroup {
  public:
    enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

    Corner startCorner() const { return startCorner_; }
    void SetStartCorner(Corner c) { SetProperty(startCorner_, c); }
    Axis startAxis() const { return startAxis_; }
    void SetStartAxis(Axis a) { SetProperty(startAxis_, a); }
    Vec2 cellSize() const { return cellSize_; }
    void SetCellSize(Vec2 v) { SetProperty(cellSize_, v); }
    Vec2 spacing() const { return spacing_; }
    void SetSpacing(Vec2 v) { SetProperty(spacing_, v); }
    Constraint constraint() const { return constraint_; }
    void SetConstraint(Constraint c) { SetProperty(constraint_, c); }
    int constraintCount() const { return constraintCount_; }
    void SetConstraintCount(int n) { SetProperty(constraintCount_, n < 1 ? 1 : n); }

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override { SetCellsAlongAxis(0); }
    void SetLayoutVertical() override { SetCellsAlongAxis(1); }
    std::shared_ptr<Component> Clone() const override;

  private:
    void SetCellsAlongAxis(int axis);
    Corner startCorner_ = Corner::UpperLeft;
    Axis startAxis_ = Axis::Horizontal;
    Vec2 cellSize_{100, 100};
    Vec2 spacing_{0, 0};
    Constraint constraint_ = Constraint::Flexible;
    int constraintCount_ = 2;
};

// A controller of its own rectangle's size.
class ILayoutSelfController : public ILayoutController {};

// Sizes its own rectangle to the minimum or preferred size its layout elements report (a content that
// grows with its items).
class ContentSizeFitter : public UIBehaviour, public ILayoutSelfController {
  public:
    enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;
    void SetLayoutHorizontal() override { Fit(0); }
    void SetLayoutVertical() override { Fit(1); }
    void OnEnable() override { SetDirty(); }
    void SetDirty();
    std::shared_ptr<Component> Clone() const override;

  private:
    void Fit(int axis);
};

// Sizes of a rectangle as its layout elements report them (the highest priority wins, then the largest).
class LayoutUtility {
  public:
    static float GetMinSize(const RectTransform* rect, int axis);
    static float GetPreferredSize(const RectTransform* rect, int axis);
    static float GetFlexibleSize(const RectTransform* rect, int axis);
    static float GetMinWidth(const RectTransform* r) { return GetMinSize(r, 0); }
    static float GetMinHeight(const RectTransform* r) { return GetMinSize(r, 1); }
    static float GetPreferredWidth(const RectTransform* r) { return GetPreferredSize(r, 0); }
    static float GetPreferredHeight(const RectTransform* r) { return GetPreferredSize(r, 1); }
};

class LayoutRebuilder {
  public:
    // Runs the four passes on `root` and everything below it now.
    static void ForceRebuildLayoutImmediate(RectTransform* root);
    // Queues the layout root above `rect` for the next canvas update.
    static void MarkLayoutForRebuild(RectTransform* rect);
};

// The once-a-frame canvas update: rebuilds the queued layouts. The Player runs it after LateUpdate.
class CanvasUpdateRegistry {
  public:
    static void PerformUpdate();
    static std::size_t pendingCount();
    static void Clear();
};

}  // namespace Engine
