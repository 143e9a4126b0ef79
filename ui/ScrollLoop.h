#pragma once
// Layout groups of fixed-size cells for scroll views' contents: ScrollLoopHorizontal puts every child in
// one row, ScrollLoopVertical in one column, ScrollLoopMultiple fills a grid from a start corner along a
// start axis with an optional fixed column or row count. The toolkit's layout passes call them (size
// inputs horizontal then vertical, then placement horizontal then vertical). Main thread only.

#include "engine/ui/Layout.h"

namespace Zentho::ui {

// Shared fields of the one-row and one-column groups.
class ScrollLoopLine : public Engine::LayoutGroup {
  public:
    Engine::Vec2 cellSize() const { return m_CellSize; }
    void SetCellSize(Engine::Vec2 v) { SetProperty(m_CellSize, v); }
    float spacing() const { return m_Spacing; }
    void SetSpacing(float v) { SetProperty(m_Spacing, v); }
    bool childForceExpandWidth() const { return m_ChildForceExpandWidth; }
    void SetChildForceExpandWidth(bool v) { SetProperty(m_ChildForceExpandWidth, v); }
    bool childForceExpandHeight() const { return m_ChildForceExpandHeight; }
    void SetChildForceExpandHeight(bool v) { SetProperty(m_ChildForceExpandHeight, v); }
    bool childControlWidth() const { return m_ChildControlWidth; }
    void SetChildControlWidth(bool v) { SetProperty(m_ChildControlWidth, v); }
    bool childControlHeight() const { return m_ChildControlHeight; }
    void SetChildControlHeight(bool v) { SetProperty(m_ChildControlHeight, v); }
    // Anchors every child to the top-left corner with the cell size.
    void SetLayoutHorizontal() override;

  protected:
    void CopyLineTo(ScrollLoopLine& to) const;
    Engine::Vec2 m_CellSize{0, 0};
    float m_Spacing = 0;
    bool m_ChildForceExpandWidth = false;
    bool m_ChildForceExpandHeight = false;
    bool m_ChildControlWidth = false;
    bool m_ChildControlHeight = false;
};

class ScrollLoopHorizontal : public ScrollLoopLine {
  public:
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutVertical() override;
    std::shared_ptr<Engine::Component> Clone() const override;
};

class ScrollLoopVertical : public ScrollLoopLine {
  public:
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutVertical() override;
    std::shared_ptr<Engine::Component> Clone() const override;
};

class ScrollLoopMultiple : public Engine::LayoutGroup {
  public:
    // 上下 fills rows first, 左右 columns first.
    enum class Axis { 上下 = 0, 左右 = 1 };
    enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

    Axis startAxis() const { return m_StartAxis; }
    void SetStartAxis(Axis a) { SetProperty(m_StartAxis, a); }
    Engine::Vec2 cellSize() const { return m_CellSize; }
    void SetCellSize(Engine::Vec2 v) { SetProperty(m_CellSize, v); }
    Engine::Vec2 spacing() const { return m_Spacing; }
    void SetSpacing(Engine::Vec2 v) { SetProperty(m_Spacing, v); }
    int constraintCount() const { return m_ConstraintCount; }
    void SetConstraintCount(int n) { SetProperty(m_ConstraintCount, n < 1 ? 1 : n); }
    Corner startCorner() const { return m_StartCorner; }
    void SetStartCorner(Corner c) { SetProperty(m_StartCorner, c); }
    Constraint constraint() const { return m_Constraint; }
    void SetConstraint(Constraint c) { SetProperty(m_Constraint, c); }

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
    std::shared_ptr<Engine::Component> Clone() const override;

  private:
    Axis m_StartAxis = Axis::上下;
    Engine::TextAnchor m_ChildAlignment = Engine::TextAnchor::UpperLeft;
    Corner m_StartCorner = Corner::UpperLeft;
    Engine::Vec2 m_CellSize{100, 100};
    Engine::Vec2 m_Spacing{0, 0};
    Constraint m_Constraint = Constraint::Flexible;
    int m_ConstraintCount = 2;
};

}  // namespace Zentho::ui
