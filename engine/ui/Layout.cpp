/*
 * Measures and places UI rectangles. Changes queue a layout root through MarkLayoutForRebuild, and
 * PerformUpdate later drains that queue and rebuilds the roots that still exist. A rebuild first
 * measures both axes from the leaves up, then places both axes from the root down. The groups rely
 * on that order: the horizontal measuring step collects rectChildren_, which the later steps
 * reuse, and the totals kept by SetLayoutInputForAxis decide how space is shared when children are
 * placed. LayoutUtility settles which of an object's competing layout elements supplies a size.
 */
#include "engine/ui/Layout.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/platform/Log.h"

namespace Engine {

namespace {

float Axis2(Vec2 v, int axis) {
    return axis == 0 ? v.x : v.y;
}

// One enabled component that asks to be ignored is enough; a disabled one has no say.
bool Ignored(const SceneObject* o) {
    for (auto& c : o->components()) {
        auto* ig = dynamic_cast<ILayoutIgnorer*>(c.get());
        auto* b = dynamic_cast<UIBehaviour*>(c.get());
        if (ig && b && b->isActiveAndEnabled() && ig->ignoreLayout()) return true;
    }
    return false;
}

// Lists the components that implement I, in component order. They must also be active
// UIBehaviours, so a component that has the interface but is no UIBehaviour is left out.
template <class I>
std::vector<I*> ActiveOf(const SceneObject* o) {
    std::vector<I*> out;
    for (auto& c : o->components()) {
        if (c->destroyed()) continue;
        auto* i = dynamic_cast<I*>(c.get());
        auto* b = dynamic_cast<UIBehaviour*>(c.get());
        if (i && b && b->isActiveAndEnabled()) out.push_back(i);
    }
    return out;
}

// The highest-priority non-negative value of one property among the object's layout elements.
template <class Get>
float LayoutProperty(const RectTransform* rect, Get get, float fallback) {
    if (!rect) return fallback;
    float best = fallback;
    int bestPriority = INT_MIN;
    for (ILayoutElement* e : ActiveOf<ILayoutElement>(rect->sceneObject())) {
        if (auto* ig = dynamic_cast<ILayoutIgnorer*>(e); ig && ig->ignoreLayout()) continue;
        float v = get(e);
        // A negative value means "not set", so it neither wins nor blocks a lower priority that
        // does give a size.
        if (v < 0) continue;
        int p = e->layoutPriority();
        if (p > bestPriority) {
            best = v;
            // Priority beats size, and size only breaks ties: 50 and 80 at priority 1 with 200 at
            // priority 0 give 80.
            bestPriority = p;
        } else if (p == bestPriority && v > best) {
            best = v;
        }
    }
    return best;
}

}  // namespace

std::shared_ptr<Component> LayoutElement::Clone() const {
    auto c = std::make_shared<LayoutElement>();
    c->m_IgnoreLayout = m_IgnoreLayout;
    c->m_MinWidth = m_MinWidth;
    c->m_MinHeight = m_MinHeight;
    c->m_PreferredWidth = m_PreferredWidth;
    c->m_PreferredHeight = m_PreferredHeight;
    c->m_FlexibleWidth = m_FlexibleWidth;
    c->m_FlexibleHeight = m_FlexibleHeight;
    c->m_LayoutPriority = m_LayoutPriority;
    return c;
}

// ---- LayoutGroup

void LayoutGroup::CalculateLayoutInputHorizontal() {
    // The list is rebuilt here and then reused by the vertical measuring and both placing steps,
    // so this must run before them. Inactive and ignored children take no space because they never
    // enter it.
    rectChildren_.clear();
    for (Transform* t : transform()->children()) {
        SceneObject* o = t->sceneObject();
        RectTransform* rt = RectTransform::Of(o);
        if (!rt || !o->activeInHierarchy() || Ignored(o)) continue;
        rectChildren_.push_back(rt);
    }
    // Drops the records of the last layout; placing adds a child again when it sets its rectangle.
    tracker_.Clear();
}

void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis) {
    totalMin_[axis] = totalMin;
    totalPreferred_[axis] = totalPreferred;
    totalFlexible_[axis] = totalFlexible;
}

float LayoutGroup::GetAlignmentOnAxis(int axis) const {
    // The alignment is read as a three by three grid, column from the remainder and row from the
    // quotient. Value 5 gives 1 across (right) and 0.5 down (middle).
    int a = static_cast<int>(childAlignment_);
    return axis == 0 ? (a % 3) * 0.5f : (a / 3) * 0.5f;
}

// Returns where the content starts, measured from the left or top edge. With 200 available,
// content of 100, padding of 10 on both sides and alignment 0.5, the surplus is 80 and the start
// is 10 + 40 = 50. When the content is too large the surplus is negative, and any alignment other
// than 0 pulls the start back towards or past the edge.
float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
    float required = requiredSpaceWithoutPadding + (axis == 0 ? padding_.horizontal() : padding_.vertical());
    float available = Axis2(rectTransform()->size(), axis);
    float surplus = available - required;
    return (axis == 0 ? padding_.left : padding_.top) + surplus * GetAlignmentOnAxis(axis);
}

// Moves the child without resizing it, by passing its present sizeDelta as the size.
void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int axis, float pos) {
    if (!rect) return;
    SetChildAlongAxis(rect, axis, pos, Axis2(rect->sizeDelta(), axis));
}

void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int axis, float pos, float size) {
    if (!rect) return;
    tracker_.Add(this, rect);
    // Positions count from the left edge or downwards from the top edge, so a larger vertical
    // position is lower on the screen.
    rect->SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos,
                                        size);
}

void LayoutGroup::SetDirty() {
    if (RectTransform* rt = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

void LayoutGroup::OnDisable() {
    tracker_.Clear();
    // Marks without an active check, unlike the dimension hook below, because the group is being
    // switched off at this point.
    SetDirty();
}

void LayoutGroup::OnRectTransformDimensionsChange() {
    if (isActiveAndEnabled()) SetDirty();
}

// ---- HorizontalOrVerticalLayoutGroup

void HorizontalOrVerticalLayoutGroup::CopyHVTo(HorizontalOrVerticalLayoutGroup& to) const {
    CopyLayoutGroupTo(to);
    to.spacing_ = spacing_;
    to.childForceExpandWidth = childForceExpandWidth;
    to.childForceExpandHeight = childForceExpandHeight;
    to.childControlWidth = childControlWidth;
    to.childControlHeight = childControlHeight;
    to.reverseArrangement = reverseArrangement;
}

// Gives the three sizes the layout works with for one child. A child whose size is not controlled
// reports its present sizeDelta as both minimum and preferred, so it can't be squeezed below that.
void HorizontalOrVerticalLayoutGroup::GetChildSizes(RectTransform* child, int axis, bool controlSize,
                                                    bool forceExpand, float& min, float& preferred,
                                                    float& flexible) const {
    if (!controlSize) {
        min = Axis2(child->sizeDelta(), axis);
        preferred = min;
        flexible = 0;
    } else {
        min = LayoutUtility::GetMinSize(child, axis);
        preferred = LayoutUtility::GetPreferredSize(child, axis);
        flexible = LayoutUtility::GetFlexibleSize(child, axis);
    }
    // Forced expansion gives each child at least one share of the spare space, even one that
    // reports no flexible size; larger shares are kept.
    if (forceExpand) flexible = std::max(flexible, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
    const float combinedPadding = static_cast<float>(axis == 0 ? padding_.horizontal() : padding_.vertical());
    const bool controlSize = axis == 0 ? childControlWidth : childControlHeight;
    const bool forceExpand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    float totalMin = combinedPadding, totalPreferred = combinedPadding, totalFlexible = 0;
    // True when the axis runs across the arrangement: the width of a column or the height of a
    // row. Across, the largest child decides the totals; along, the children add up.
    const bool alongOtherAxis = isVertical ^ (axis == 1);
    for (RectTransform* child : rectChildren_) {
        float min, preferred, flexible;
        GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
        if (alongOtherAxis) {
            totalMin = std::max(min + combinedPadding, totalMin);
            totalPreferred = std::max(preferred + combinedPadding, totalPreferred);
            totalFlexible = std::max(flexible, totalFlexible);
        } else {
            totalMin += min + spacing_;
            totalPreferred += preferred + spacing_;
            totalFlexible += flexible;
        }
    }
    // The loop adds a gap after each child, including the last, so one is taken off. Three
    // children of 50 with spacing 10 and padding 20 give 20 + 180 - 10 = 190. An empty group added
    // no gap.
    if (!alongOtherAxis && !rectChildren_.empty()) {
        totalMin -= spacing_;
        totalPreferred -= spacing_;
    }
    // Keeps the preferred total from falling below the minimum, so the interpolation when placing
    // never divides by a negative range.
    totalPreferred = std::max(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
    const float size = Axis2(rectTransform()->size(), axis);
    const bool controlSize = axis == 0 ? childControlWidth : childControlHeight;
    const bool forceExpand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    const float alignment = GetAlignmentOnAxis(axis);
    const bool alongOtherAxis = isVertical ^ (axis == 1);
    const int n = static_cast<int>(rectChildren_.size());
    // Reversal only changes the order in which children are visited; positions still grow from the
    // left or top.
    auto childAt = [&](int i) {
        return rectChildren_[static_cast<std::size_t>(reverseArrangement ? n - 1 - i : i)];
    };
    if (alongOtherAxis) {
        const float inner = size - (axis == 0 ? padding_.horizontal() : padding_.vertical());
        for (int i = 0; i < n; ++i) {
            RectTransform* child = childAt(i);
            float min, preferred, flexible;
            GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
            // A child with a flexible share fills the inner space, others stop at their preferred
            // size. With 100 inside, minimum 20 and preferred 60, the result is 60, or 100 when
            // flexible.
            float required = std::clamp(inner, min, flexible > 0 ? size : preferred);
            float start = GetStartOffset(axis, required);
            if (controlSize) {
                SetChildAlongAxis(child, axis, start, required);
            } else {
                // An uncontrolled child keeps its size, so the alignment places it within the room
                // it was given.
                float offsetInCell = (required - Axis2(child->sizeDelta(), axis)) * alignment;
                SetChildAlongAxis(child, axis, start + offsetInCell);
            }
        }
        return;
    }
    float pos = static_cast<float>(axis == 0 ? padding_.left : padding_.top);
    float itemFlexibleMultiplier = 0;
    // Spare space beyond the preferred total is used in one of two ways: with no flexible children
    // the whole block is shifted by the alignment, otherwise it is split by flexible share. A
    // surplus of 90 over shares 1 and 2 gives 30 and 60.
    const float surplus = size - GetTotalPreferredSize(axis);
    if (surplus > 0) {
        // The stored total includes the padding and GetStartOffset adds it again, so it is taken
        // out here.
        if (GetTotalFlexibleSize(axis) == 0)
            pos = GetStartOffset(axis, GetTotalPreferredSize(axis) -
                                           (axis == 0 ? padding_.horizontal() : padding_.vertical()));
        else if (GetTotalFlexibleSize(axis) > 0)
            itemFlexibleMultiplier = surplus / GetTotalFlexibleSize(axis);
    }
    // Says how far children grow from minimum to preferred. Two children of minimum 50 and
    // preferred 100 with spacing 10 total 110 and 210. In a width of 160 the factor is 0.5, so
    // each gets 75, and 75 + 10 + 75 fills it. The test above the division avoids dividing by zero
    // when both totals are equal.
    float minMaxLerp = 0;
    if (GetTotalMinSize(axis) != GetTotalPreferredSize(axis))
        minMaxLerp =
            std::clamp((size - GetTotalMinSize(axis)) / (GetTotalPreferredSize(axis) - GetTotalMinSize(axis)),
                       0.0f, 1.0f);
    for (int i = 0; i < n; ++i) {
        RectTransform* child = childAt(i);
        float min, preferred, flexible;
        GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
        float childSize = min + (preferred - min) * minMaxLerp + flexible * itemFlexibleMultiplier;
        if (controlSize) {
            SetChildAlongAxis(child, axis, pos, childSize);
        } else {
            float offsetInCell = (childSize - Axis2(child->sizeDelta(), axis)) * alignment;
            SetChildAlongAxis(child, axis, pos + offsetInCell);
        }
        // Advances by the room given to the child, not by its own size, so an uncontrolled child
        // in a wider slot does not pull the next one closer.
        pos += childSize + spacing_;
    }
}

std::shared_ptr<Component> HorizontalLayoutGroup::Clone() const {
    auto c = std::make_shared<HorizontalLayoutGroup>();
    CopyHVTo(*c);
    return c;
}

std::shared_ptr<Component> VerticalLayoutGroup::Clone() const {
    auto c = std::make_shared<VerticalLayoutGroup>();
    CopyHVTo(*c);
    return c;
}

// ---- GridLayoutGroup

namespace {
int CeilInt(float v) {
    return static_cast<int>(std::ceil(v));
}
// Cells of `cell` + `spacing` that fit in `space`; the largest int when a cell takes no room.
int CellsThatFit(float space, float cell, float spacing) {
    if (cell + spacing <= 0) return INT_MAX;
    // The last cell needs no gap after it, so one spacing is added to the space: 320 with cells of
    // 100 and gaps of 10 gives 330 / 110 = 3. The small extra keeps an exact fit from rounding
    // down to 2, and at least one cell is always reported.
    return std::max(1, static_cast<int>(std::floor((space + spacing + 0.001f) / (cell + spacing))));
}
}  // namespace

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    const int n = static_cast<int>(rectChildren_.size());
    int minColumns, preferredColumns;
    if (constraint_ == Constraint::FixedColumnCount) {
        minColumns = preferredColumns = constraintCount_;
    } else if (constraint_ == Constraint::FixedRowCount) {
        // The small subtraction keeps an exact quotient from rounding up. Seven children in 3 rows
        // need 3 columns, and six need 2.
        minColumns = preferredColumns = CeilInt(n / static_cast<float>(constraintCount_) - 0.001f);
    } else {
        minColumns = 1;
        // Without a constraint the grid prefers to be about square: 10 children ask for 4 columns.
        preferredColumns = CeilInt(std::sqrt(static_cast<float>(n)));
    }
    // The last column has no gap after it, so one spacing is taken off. The flexible value of -1
    // is negative, which LayoutProperty treats as not set.
    SetLayoutInputForAxis(padding_.horizontal() + (cellSize_.x + spacing_.x) * minColumns - spacing_.x,
                          padding_.horizontal() + (cellSize_.x + spacing_.x) * preferredColumns - spacing_.x,
                          -1, 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
    const int n = static_cast<int>(rectChildren_.size());
    int minRows;
    if (constraint_ == Constraint::FixedColumnCount) {
        minRows = CeilInt(n / static_cast<float>(constraintCount_) - 0.001f);
    } else if (constraint_ == Constraint::FixedRowCount) {
        minRows = constraintCount_;
    } else {
        int fit = CellsThatFit(rectTransform()->size().x - padding_.horizontal(), cellSize_.x, spacing_.x);
        // When a cell takes no room the fit is the largest int, and any children at all then round
        // up to a single row.
        minRows = CeilInt(n / static_cast<float>(fit));
    }
    float space = padding_.vertical() + (cellSize_.y + spacing_.y) * minRows - spacing_.y;
    SetLayoutInputForAxis(space, space, -1, 1);
}

void GridLayoutGroup::SetCellsAlongAxis(int axis) {
    const int n = static_cast<int>(rectChildren_.size());
    if (axis == 0) {
        // The horizontal step only fixes anchors and size. Both positions wait for the vertical
        // step, because the cell counts can depend on width and height together. With both anchors
        // on the top left corner, sizeDelta is the cell's real size.
        for (RectTransform* child : rectChildren_) {
            tracker_.Add(this, child);
            child->SetAnchorMin({0, 1});
            child->SetAnchorMax({0, 1});
            child->SetSizeDelta(cellSize_);
        }
        return;
    }
    // An empty grid must leave here, since the clamps below use the child count as their upper
    // bound and need it to be at least 1.
    if (n == 0) return;
    Vec2 size = rectTransform()->size();
    int cellCountX = 1, cellCountY = 1;
    if (constraint_ == Constraint::FixedColumnCount) {
        cellCountX = constraintCount_;
        // Integer division rounded up: 7 children in 3 columns give 2 full rows and one more for
        // the remainder, so 3.
        if (n > cellCountX) cellCountY = n / cellCountX + (n % cellCountX > 0 ? 1 : 0);
    } else if (constraint_ == Constraint::FixedRowCount) {
        cellCountY = constraintCount_;
        if (n > cellCountY) cellCountX = n / cellCountY + (n % cellCountY > 0 ? 1 : 0);
    } else {
        cellCountX = CellsThatFit(size.x - padding_.horizontal(), cellSize_.x, spacing_.x);
        cellCountY = CellsThatFit(size.y - padding_.vertical(), cellSize_.y, spacing_.y);
    }
    // Splits the corner into two flips: the remainder mirrors the columns and the quotient the
    // rows, so value 3 mirrors both.
    const int cornerX = static_cast<int>(startCorner_) % 2;
    const int cornerY = static_cast<int>(startCorner_) / 2;
    int cellsPerMainAxis, actualX, actualY;
    if (startAxis_ == Axis::Horizontal) {
        cellsPerMainAxis = cellCountX;
        // Limits the counts to cells really in use, so alignment centres the occupied block and
        // not empty columns. Two children in a grid with room for 5 columns give 2.
        actualX = std::clamp(cellCountX, 1, n);
        actualY = std::clamp(cellCountY, 1, CeilInt(n / static_cast<float>(cellsPerMainAxis)));
    } else {
        cellsPerMainAxis = cellCountY;
        actualY = std::clamp(cellCountY, 1, n);
        actualX = std::clamp(cellCountX, 1, CeilInt(n / static_cast<float>(cellsPerMainAxis)));
    }
    Vec2 required{actualX * cellSize_.x + (actualX - 1) * spacing_.x,
                  actualY * cellSize_.y + (actualY - 1) * spacing_.y};
    Vec2 start{GetStartOffset(0, required.x), GetStartOffset(1, required.y)};
    for (int i = 0; i < n; ++i) {
        int posX, posY;
        // The main axis fills first. With 3 cells per row, child 5 lands in column 2, row 1.
        if (startAxis_ == Axis::Horizontal) {
            posX = i % cellsPerMainAxis;
            posY = i / cellsPerMainAxis;
        } else {
            posX = i / cellsPerMainAxis;
            posY = i % cellsPerMainAxis;
        }
        // Mirrors within the occupied columns, so with 3 of them column 2 becomes column 0.
        if (cornerX == 1) posX = actualX - 1 - posX;
        if (cornerY == 1) posY = actualY - 1 - posY;
        RectTransform* child = rectChildren_[static_cast<std::size_t>(i)];
        SetChildAlongAxis(child, 0, start.x + (cellSize_.x + spacing_.x) * posX, cellSize_.x);
        SetChildAlongAxis(child, 1, start.y + (cellSize_.y + spacing_.y) * posY, cellSize_.y);
    }
}

std::shared_ptr<Component> GridLayoutGroup::Clone() const {
    auto c = std::make_shared<GridLayoutGroup>();
    CopyLayoutGroupTo(*c);
    c->startCorner_ = startCorner_;
    c->startAxis_ = startAxis_;
    c->cellSize_ = cellSize_;
    c->spacing_ = spacing_;
    c->constraint_ = constraint_;
    c->constraintCount_ = constraintCount_;
    return c;
}

// ---- ContentSizeFitter

void ContentSizeFitter::SetDirty() {
    if (RectTransform* rt = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

// Resizes the object to the size its own layout elements report, so the measuring pass for this
// axis must have run first. An unconstrained axis is left as it is.
void ContentSizeFitter::Fit(int axis) {
    RectTransform* rt = rectTransform();
    FitMode mode = axis == 0 ? horizontalFit : verticalFit;
    if (!rt || mode == FitMode::Unconstrained) return;
    float size = mode == FitMode::MinSize ? LayoutUtility::GetMinSize(rt, axis)
                                          : LayoutUtility::GetPreferredSize(rt, axis);
    rt->SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical,
                                  size);
}

std::shared_ptr<Component> ContentSizeFitter::Clone() const {
    auto c = std::make_shared<ContentSizeFitter>();
    c->horizontalFit = horizontalFit;
    c->verticalFit = verticalFit;
    return c;
}

// ---- LayoutUtility

float LayoutUtility::GetMinSize(const RectTransform* rect, int axis) {
    return axis == 0 ? LayoutProperty(
                           rect, [](ILayoutElement* e) { return e->minWidth(); }, 0)
                     : LayoutProperty(
                           rect, [](ILayoutElement* e) { return e->minHeight(); }, 0);
}

// Takes the larger of minimum and preferred, as the two may come from different components. The
// clamp for children without a flexible share in SetChildrenAlongAxis depends on preferred never
// being below minimum.
float LayoutUtility::GetPreferredSize(const RectTransform* rect, int axis) {
    if (axis == 0)
        return std::max(LayoutProperty(
                            rect, [](ILayoutElement* e) { return e->minWidth(); }, 0),
                        LayoutProperty(
                            rect, [](ILayoutElement* e) { return e->preferredWidth(); }, 0));
    return std::max(LayoutProperty(
                        rect, [](ILayoutElement* e) { return e->minHeight(); }, 0),
                    LayoutProperty(
                        rect, [](ILayoutElement* e) { return e->preferredHeight(); }, 0));
}

float LayoutUtility::GetFlexibleSize(const RectTransform* rect, int axis) {
    return axis == 0 ? LayoutProperty(
                           rect, [](ILayoutElement* e) { return e->flexibleWidth(); }, 0)
                     : LayoutProperty(
                           rect, [](ILayoutElement* e) { return e->flexibleHeight(); }, 0);
}

// ---- LayoutRebuilder

namespace {

bool HasLayoutElements(const SceneObject* o) {
    return !ActiveOf<ILayoutElement>(o).empty() || !ActiveOf<ILayoutGroup>(o).empty();
}

// Children first, so a group's inputs see its children's final sizes.
void Calculate(RectTransform* rect, int axis) {
    SceneObject* o = rect->sceneObject();
    if (!o->activeInHierarchy()) return;
    auto elements = ActiveOf<ILayoutElement>(o);
    // The descent stops at an object with no layout element or group, so layouts below a plain
    // object are not measured from here.
    if (!elements.empty() || HasLayoutElements(o)) {
        auto ch = rect->transform()->children();
        // Walks a copy, so the loop keeps its own list while layout code runs on the children.
        std::vector<Transform*> kids(ch.begin(), ch.end());
        for (Transform* t : kids)
            if (RectTransform* child = RectTransform::Of(t->sceneObject())) Calculate(child, axis);
    }
    for (ILayoutElement* e : elements)
        axis == 0 ? e->CalculateLayoutInputHorizontal() : e->CalculateLayoutInputVertical();
}

// Parents first, so children are placed inside their final parent rectangles.
void Control(RectTransform* rect, int axis) {
    SceneObject* o = rect->sceneObject();
    if (!o->activeInHierarchy()) return;
    auto controllers = ActiveOf<ILayoutController>(o);
    // Placing goes no deeper than an object without controllers; a layout below it needs its own
    // root.
    if (controllers.empty()) return;
    // Controllers that are not groups go first, since they may resize this object, and the groups
    // then place children inside the settled rectangle.
    for (ILayoutController* c : controllers)
        if (!dynamic_cast<ILayoutGroup*>(c)) axis == 0 ? c->SetLayoutHorizontal() : c->SetLayoutVertical();
    for (ILayoutController* c : controllers)
        if (dynamic_cast<ILayoutGroup*>(c)) axis == 0 ? c->SetLayoutHorizontal() : c->SetLayoutVertical();
    auto ch = rect->transform()->children();
    std::vector<Transform*> kids(ch.begin(), ch.end());
    for (Transform* t : kids)
        if (RectTransform* child = RectTransform::Of(t->sceneObject())) Control(child, axis);
}

// The queue holds weak references, so waiting for a rebuild does not keep a destroyed rectangle
// alive.
std::vector<WeakRef<RectTransform>>& Pending() {
    static std::vector<WeakRef<RectTransform>> pending;
    return pending;
}

// Set during a rebuild so that MarkLayoutForRebuild ignores the changes the layout itself makes.
bool g_rebuilding = false;

}  // namespace

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* root) {
    if (!root) return;
    // Remembers whether this call set the flag, so a nested rebuild does not switch marking back
    // on in the middle of the outer one.
    bool outer = !g_rebuilding;
    g_rebuilding = true;
    // Both axes are measured before either is placed, and each placing pass reads the totals of
    // its own axis.
    Calculate(root, 0);
    Calculate(root, 1);
    Control(root, 0);
    Control(root, 1);
    if (outer) g_rebuilding = false;
}

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect) {
    if (!rect || g_rebuilding) return;
    RectTransform* root = rect;
    // Climbs while the parent has an active layout group, because a child's size can move its
    // siblings and resize the groups above. For a text in a row inside a column, the column is
    // queued. The first parent without a group ends the climb.
    for (RectTransform* p = rect->parentRect(); p; p = p->parentRect()) {
        if (ActiveOf<ILayoutGroup>(p->sceneObject()).empty()) break;
        root = p;
    }
    auto& pending = Pending();
    // A root already waiting is not queued again, so many changes under it in one frame cost one
    // rebuild.
    for (auto& w : pending)
        if (w.get() == root) return;
    pending.emplace_back(root);
}

void CanvasUpdateRegistry::PerformUpdate() {
    // Takes the list out before the loop, so a root queued meanwhile goes into the emptied list
    // for a later update and can't disturb the iteration.
    auto pending = std::move(Pending());
    Pending().clear();
    for (auto& w : pending) {
        RectTransform* rt = w.get();
        // The rectangle may have been destroyed since it was queued.
        if (!rt) continue;
        // One root's failing layout is logged; the other roots are still laid out this frame.
        try {
            LayoutRebuilder::ForceRebuildLayoutImmediate(rt);
        } catch (const std::exception& e) {
            Log::Exception(std::string("Layout of ") + rt->sceneObject()->name() + " failed: " + e.what());
        }
    }
}

std::size_t CanvasUpdateRegistry::pendingCount() {
    return Pending().size();
}

void CanvasUpdateRegistry::Clear() {
    Pending().clear();
}

}  // namespace Engine
