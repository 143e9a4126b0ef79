/*
 * Lays out child cells in a single row, a single column or a grid. The CalculateLayoutInput
 * methods report minimum and preferred sizes from the child count, the cell size and the spacing.
 * SetLayoutHorizontal then only anchors and sizes the cells, and SetLayoutVertical places them on
 * both axes, so the passes must run in that order. CellsThatFit supplies the number of cells that
 * fit the current rectangle, which decides how the visible block is aligned; children beyond that
 * number are still placed, past the edge.
 */
#include "ui/ScrollLoop.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/ui/RectTransform.h"

namespace Zentho::ui {

namespace {

// Cells of `cell` with `spacing` between them that fit in `space`; the largest int for a non-positive step.
int CellsThatFit(float space, float cell, float spacing) {
    if (cell + spacing <= 0) return INT_MAX;
    // Spacing is added to the space because n cells have only n - 1 gaps. For 320 wide, cells of
    // 100 and spacing 10, 330.001 / 110 gives 3, which fills exactly 320; the 0.001 keeps such an
    // exact fit from rounding down to 2. One cell is reported even when none fits.
    return std::max(1, static_cast<int>(std::floor((space + spacing + 0.001f) / (cell + spacing))));
}

int CeilInt(float v) {
    return static_cast<int>(std::ceil(v));
}

void DriveCells(Engine::LayoutGroup& group, Engine::DrivenRectTransformTracker& tracker,
                const std::vector<Engine::RectTransform*>& children, Engine::Vec2 cell) {
    for (Engine::RectTransform* child : children) {
        tracker.Add(&group, child);
        // Both anchors sit on the same point, so the size delta is the cell's whole size and does
        // not stretch with the parent.
        child->SetAnchorMin({0, 1});
        child->SetAnchorMax({0, 1});
        child->SetSizeDelta(cell);
    }
}

}  // namespace

void ScrollLoopLine::SetLayoutHorizontal() {
    DriveCells(*this, tracker_, rectChildren_, m_CellSize);
}

// Shared by the Clone of both line layouts. A new setting has to be added here, or clones fall
// back to its default.
void ScrollLoopLine::CopyLineTo(ScrollLoopLine& to) const {
    CopyLayoutGroupTo(to);
    to.m_CellSize = m_CellSize;
    to.m_Spacing = m_Spacing;
    to.m_ChildForceExpandWidth = m_ChildForceExpandWidth;
    to.m_ChildForceExpandHeight = m_ChildForceExpandHeight;
    to.m_ChildControlWidth = m_ChildControlWidth;
    to.m_ChildControlHeight = m_ChildControlHeight;
}

// ScrollLoopHorizontal

void ScrollLoopHorizontal::CalculateLayoutInputHorizontal() {
    // The base pass runs before the children are counted.
    LayoutGroup::CalculateLayoutInputHorizontal();
    const float n = static_cast<float>(rectChildren_.size());
    // The minimum is one cell; the preferred width is that of a roughly square arrangement. Ten
    // children give ceil(3.16) = 4 columns, so cells of 100 with spacing 10 ask for 4 * 110 - 10 =
    // 430 plus padding.
    const float pad = static_cast<float>(padding_.horizontal());
    SetLayoutInputForAxis(pad + m_CellSize.x,
                          pad + (m_CellSize.x + m_Spacing) * std::ceil(std::sqrt(n)) - m_Spacing, -1, 0);
}

void ScrollLoopHorizontal::CalculateLayoutInputVertical() {
    const int n = static_cast<int>(rectChildren_.size());
    const int cols = CellsThatFit(rectTransform()->size().x - static_cast<float>(padding_.horizontal()),
                                  m_CellSize.x, m_Spacing);
    // Rounds the row count up in integers: 7 children in 3 columns give (7 + 3 - 1) / 3 = 3 rows.
    // The sum is 64-bit because cols can be INT_MAX, which would overflow an int.
    const float v = static_cast<float>(padding_.vertical()) +
                    m_CellSize.y * static_cast<float>((static_cast<long long>(n) + cols - 1) / cols);
    SetLayoutInputForAxis(v, v, -1, 1);
}

void ScrollLoopHorizontal::SetLayoutVertical() {
    const int n = static_cast<int>(rectChildren_.size());
    // Must stay ahead of the clamp below, whose upper bound n may not be less than its lower bound
    // 1.
    if (n == 0) return;
    const Engine::Vec2 size = rectTransform()->size();
    const int cols = std::clamp(
        CellsThatFit(size.x - static_cast<float>(padding_.horizontal()), m_CellSize.x, m_Spacing), 1, n);
    // Only the columns that fit count towards the alignment. With 5 children, room for 3, cells of
    // 100 and spacing 10, a block of 320 is aligned, and the last child lands at startX + 440,
    // beyond it.
    const float startX =
        GetStartOffset(0, m_CellSize.x * static_cast<float>(cols) + m_Spacing * static_cast<float>(cols - 1));
    const float startY = GetStartOffset(1, size.y);
    const float height = size.y - static_cast<float>(padding_.vertical());
    for (int i = 0; i < n; ++i) {
        Engine::RectTransform* child = rectChildren_[static_cast<std::size_t>(i)];
        SetChildAlongAxis(child, 0, startX + (m_CellSize.x + m_Spacing) * static_cast<float>(i),
                          m_CellSize.x);
        // Replaces the cell height given in SetLayoutHorizontal: each child fills the height left
        // inside the padding.
        SetChildAlongAxis(child, 1, startY, height);
    }
}

std::shared_ptr<Engine::Component> ScrollLoopHorizontal::Clone() const {
    auto c = std::make_shared<ScrollLoopHorizontal>();
    CopyLineTo(*c);
    return c;
}

// ScrollLoopVertical

void ScrollLoopVertical::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    const float w = rectTransform()->size().x + static_cast<float>(padding_.horizontal());
    SetLayoutInputForAxis(w, w, -1, 0);
}

void ScrollLoopVertical::CalculateLayoutInputVertical() {
    const float n = static_cast<float>(rectChildren_.size());
    const float pad = static_cast<float>(padding_.vertical());
    // Same square-root estimate as the horizontal layout, applied to the height: the minimum is
    // one cell, and 10 children prefer 4 rows.
    SetLayoutInputForAxis(pad + m_CellSize.y,
                          pad + (m_CellSize.y + m_Spacing) * std::ceil(std::sqrt(n)) - m_Spacing, -1, 1);
}

// The column counterpart of the horizontal layout: the rows that fit set the vertical alignment,
// every child then goes one step further down by its index, and its width is stretched to the
// space inside the padding. The early return again protects the clamp from an upper bound of 0.
void ScrollLoopVertical::SetLayoutVertical() {
    const int n = static_cast<int>(rectChildren_.size());
    if (n == 0) return;
    const Engine::Vec2 size = rectTransform()->size();
    const int rows = std::clamp(
        CellsThatFit(size.y - static_cast<float>(padding_.vertical()), m_CellSize.y, m_Spacing), 1, n);
    const float startX = GetStartOffset(0, size.x);
    const float startY =
        GetStartOffset(1, m_CellSize.y * static_cast<float>(rows) + m_Spacing * static_cast<float>(rows - 1));
    const float width = size.x - static_cast<float>(padding_.horizontal());
    for (int i = 0; i < n; ++i) {
        Engine::RectTransform* child = rectChildren_[static_cast<std::size_t>(i)];
        SetChildAlongAxis(child, 0, startX, width);
        SetChildAlongAxis(child, 1, startY + (m_CellSize.y + m_Spacing) * static_cast<float>(i),
                          m_CellSize.y);
    }
}

std::shared_ptr<Engine::Component> ScrollLoopVertical::Clone() const {
    auto c = std::make_shared<ScrollLoopVertical>();
    CopyLineTo(*c);
    return c;
}

// ScrollLoopMultiple

void ScrollLoopMultiple::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    const int n = static_cast<int>(rectChildren_.size());
    int minCols = 0, prefCols = 0;
    if (m_Constraint == Constraint::FixedColumnCount) {
        minCols = prefCols = m_ConstraintCount;
    } else if (m_Constraint == Constraint::FixedRowCount) {
        // m_ConstraintCount must be at least 1, as it is the divisor. Ten children in 3 rows give
        // 3.332, so 4 columns; nine give 2.999, so 3. Subtracting 0.001 stops float error from
        // adding a column to an exact division.
        minCols = prefCols = CeilInt(static_cast<float>(n) / static_cast<float>(m_ConstraintCount) - 0.001f);
    } else {
        minCols = 1;
        // Without a constraint the grid can shrink to one column but prefers a near square, such
        // as 4 columns for 10 children.
        prefCols = CeilInt(std::sqrt(static_cast<float>(n)));
    }
    const float pad = static_cast<float>(padding_.horizontal());
    const float step = m_CellSize.x + m_Spacing.x;
    // Each column brings one spacing along, and the last has no neighbour, so one is taken off: 3
    // steps of 110 less 10 make 320.
    SetLayoutInputForAxis(pad + step * static_cast<float>(minCols) - m_Spacing.x,
                          pad + step * static_cast<float>(prefCols) - m_Spacing.x, -1, 0);
}

void ScrollLoopMultiple::CalculateLayoutInputVertical() {
    const int n = static_cast<int>(rectChildren_.size());
    int rows = 0;
    if (m_Constraint == Constraint::FixedRowCount) {
        rows = m_ConstraintCount;
    } else if (m_Constraint == Constraint::FixedColumnCount) {
        rows = CeilInt(static_cast<float>(n) / static_cast<float>(m_ConstraintCount) - 0.001f);
    } else {
        // The row count depends on the current width, so the width must be settled before this
        // runs. Ten children with 3 fitting columns need 4 rows.
        const int fit = CellsThatFit(rectTransform()->size().x - static_cast<float>(padding_.horizontal()),
                                     m_CellSize.x, m_Spacing.x);
        rows = CeilInt(static_cast<float>(n) / static_cast<float>(fit));
    }
    const float v = static_cast<float>(padding_.vertical()) +
                    (m_CellSize.y + m_Spacing.y) * static_cast<float>(rows) - m_Spacing.y;
    SetLayoutInputForAxis(v, v, -1, 1);
}

void ScrollLoopMultiple::SetLayoutHorizontal() {
    DriveCells(*this, tracker_, rectChildren_, m_CellSize);
}

// Finds how many columns and rows are available, limits them to what the children can fill, aligns
// that block, and then places each child by its index. Cells have one fixed size here, unlike the
// line layouts, which stretch them across the line.
void ScrollLoopMultiple::SetLayoutVertical() {
    const int n = static_cast<int>(rectChildren_.size());
    if (n == 0) return;
    const Engine::Vec2 size = rectTransform()->size();
    int x = 1, y = 1;
    if (m_Constraint == Constraint::FixedColumnCount) {
        x = m_ConstraintCount;
        y = CeilInt(static_cast<float>(n) / static_cast<float>(m_ConstraintCount) - 0.001f);
    } else if (m_Constraint == Constraint::FixedRowCount) {
        y = m_ConstraintCount;
        x = CeilInt(static_cast<float>(n) / static_cast<float>(m_ConstraintCount) - 0.001f);
    } else {
        x = CellsThatFit(size.x - static_cast<float>(padding_.horizontal()), m_CellSize.x, m_Spacing.x);
        y = CellsThatFit(size.y - static_cast<float>(padding_.vertical()), m_CellSize.y, m_Spacing.y);
    }
    int actualX = 1, actualY = 1, perLine = 1;
    if (m_StartAxis == Axis::上下) {
        actualX = std::clamp(x, 1, n);
        // The inner max keeps the upper bound from dropping below 1. For 10 children with x = 3
        // and y = 2, 4 rows are needed but only 2 count for alignment; rows 2 and 3 are placed
        // beyond the block.
        actualY = std::clamp(y, 1, std::max(1, CeilInt(static_cast<float>(n) / static_cast<float>(x))));
        perLine = actualX;
    } else {
        actualY = std::clamp(y, 1, n);
        actualX = std::clamp(x, 1, std::max(1, CeilInt(static_cast<float>(n) / static_cast<float>(y))));
        perLine = actualY;
    }
    const float startX = GetStartOffset(
        0, m_CellSize.x * static_cast<float>(actualX) + m_Spacing.x * static_cast<float>(actualX - 1));
    const float startY = GetStartOffset(
        1, m_CellSize.y * static_cast<float>(actualY) + m_Spacing.y * static_cast<float>(actualY - 1));
    // The corner's number holds both directions: odd values mirror the columns, and 2 or 3 mirror
    // the rows, so 3 mirrors both.
    const bool mirrorX = static_cast<int>(m_StartCorner) % 2 == 1;
    const bool mirrorY = static_cast<int>(m_StartCorner) / 2 == 1;
    for (int i = 0; i < n; ++i) {
        // With 3 per line, child 5 gets column 2 and row 1 under Axis::上下, and column 1 and row 2
        // otherwise.
        int col = m_StartAxis == Axis::上下 ? i % perLine : i / perLine;
        int row = m_StartAxis == Axis::上下 ? i / perLine : i % perLine;
        if (mirrorX) col = actualX - 1 - col;
        // With actualY = 3, row 0 becomes 2 and row 3 becomes -1, so children past the block run
        // out on the opposite side.
        if (mirrorY) row = actualY - 1 - row;
        Engine::RectTransform* child = rectChildren_[static_cast<std::size_t>(i)];
        SetChildAlongAxis(child, 0, startX + (m_CellSize.x + m_Spacing.x) * static_cast<float>(col),
                          m_CellSize.x);
        SetChildAlongAxis(child, 1, startY + (m_CellSize.y + m_Spacing.y) * static_cast<float>(row),
                          m_CellSize.y);
    }
}

// The settings are copied one by one here, not through CopyLineTo, because this grid keeps its own
// fields, with a spacing for each axis. A new setting must be added to this list as well.
std::shared_ptr<Engine::Component> ScrollLoopMultiple::Clone() const {
    auto c = std::make_shared<ScrollLoopMultiple>();
    CopyLayoutGroupTo(*c);
    c->m_StartAxis = m_StartAxis;
    c->m_ChildAlignment = m_ChildAlignment;
    c->m_StartCorner = m_StartCorner;
    c->m_CellSize = m_CellSize;
    c->m_Spacing = m_Spacing;
    c->m_Constraint = m_Constraint;
    c->m_ConstraintCount = m_ConstraintCount;
    return c;
}

}  // namespace Zentho::ui
