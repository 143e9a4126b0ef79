// The looping layout groups placed by the toolkit's layout passes.

#include <gtest/gtest.h>

#include <climits>

#include "engine/core/Transform.h"
#include "tests/engine/ui/UiTestSupport.h"
#include "ui/ScrollLoop.h"

namespace {

using Engine::RectTransform;
using Engine::Vec2;
using Zentho::ui::ScrollLoopHorizontal;
using Zentho::ui::ScrollLoopMultiple;
using Zentho::ui::ScrollLoopVertical;

// Places children with the looping row, column and grid layouts and checks their edges against
// positions worked out by hand. Each test builds a group under the canvas, adds one layout
// component, sets cells, spacing or constraint, and then forces a layout pass, since the children
// are only compared after it. Edges are measured from the group's upper left corner with y
// downwards, so expected values read like rows and columns.
class ScrollLoopTest : public ui_test::UiTest {
  protected:
    RectTransform* Group(Vec2 size, int children) {
        auto* g = RectTransform::Of(Engine::CreateUIObject("Group", canvasRt_, size));
        // The 7 x 7 start size matches no expected result, so a size checked later must have come
        // from the layout.
        for (int i = 0; i < children; ++i) Engine::CreateUIObject("C" + std::to_string(i), g, {7, 7});
        return g;
    }
    // The child's left and top edges inside the group (x right, y down).
    static Vec2 TopLeft(RectTransform* g, int i) {
        auto* c = RectTransform::Of(g->transform()->Child(i)->sceneObject());
        // The anchored position is that of the pivot, so the pivot's share of the size is taken
        // off. A 100 x 80 child with a centred pivot at (55, -40) has its left edge at 55 - 50 = 5
        // and its top at -(-40 + 40) = 0.
        Vec2 p = c->anchoredPosition(), s = c->sizeDelta(), pv = c->pivot();
        return {p.x - s.x * pv.x, -(p.y + s.y * (1 - pv.y))};
    }
};

TEST_F(ScrollLoopTest, OneRowRunsPastTheGroupFromTheAlignedStart) {
    RectTransform* g = Group({330, 80}, 5);
    auto* row = g->sceneObject()->AddComponent<ScrollLoopHorizontal>();
    row->SetCellSize({100, 50});
    row->SetSpacing(10);
    row->SetChildAlignment(Engine::TextAnchor::UpperCenter);
    Engine::LayoutRebuilder::ForceRebuildLayoutImmediate(g);
    // Three cells fit: the block is 320 wide, so it starts (330 - 320) / 2 in.
    for (int i = 0; i < 5; ++i) {
        // Child 3 starts at 335, beyond the group's 330: the row carries on past the edge instead
        // of wrapping.
        EXPECT_FLOAT_EQ(TopLeft(g, i).x, 5 + 110.0f * static_cast<float>(i)) << i;
        EXPECT_FLOAT_EQ(TopLeft(g, i).y, 0) << i;
    }
    auto* c0 = RectTransform::Of(g->transform()->Child(0)->sceneObject());
    // The cell height of 50 is overridden here, although the preferred height below is still
    // counted in cells of 50.
    EXPECT_EQ(c0->sizeDelta(), (Vec2{100, 80})) << "the row's height is the group's";
    EXPECT_EQ(c0->anchorMin(), (Vec2{0, 1}));
    EXPECT_FLOAT_EQ(row->minWidth(), 100);
    EXPECT_FLOAT_EQ(row->preferredWidth(), 110 * 3 - 10);  // ceil(sqrt(5)) cells
    EXPECT_FLOAT_EQ(row->preferredHeight(), 50 * 2);       // ceil(5 / 3) rows of cells
}

TEST_F(ScrollLoopTest, OneColumnStacksDown) {
    RectTransform* g = Group({120, 200}, 3);
    auto* col = g->sceneObject()->AddComponent<ScrollLoopVertical>();
    col->SetCellSize({100, 40});
    col->SetSpacing(5);
    Engine::LayoutRebuilder::ForceRebuildLayoutImmediate(g);
    // The third child starts at 90 and ends at 130.
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(TopLeft(g, i).y, 45.0f * static_cast<float>(i)) << i;
    auto* c2 = RectTransform::Of(g->transform()->Child(2)->sceneObject());
    EXPECT_FLOAT_EQ(c2->sizeDelta().x, 120) << "the column's width is the group's";
    // Two cells are counted, from the square root of 3 rounded up, which gives 85.
    EXPECT_FLOAT_EQ(col->preferredHeight(), 45 * 2 - 5);
}

TEST_F(ScrollLoopTest, ThreeColumnsOfSevenFromEitherUpperCorner) {
    struct Case {
        ScrollLoopMultiple::Corner corner;
        std::vector<Vec2> cells;  // column, row of each child
    };
    // Seven children in three columns leave one in the last row; it sits in column 0 or column 2,
    // on the side of the start corner.
    const Case cases[] = {
        {ScrollLoopMultiple::Corner::UpperLeft, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}}},
        {ScrollLoopMultiple::Corner::UpperRight, {{2, 0}, {1, 0}, {0, 0}, {2, 1}, {1, 1}, {0, 1}, {2, 2}}},
    };
    for (const Case& c : cases) {
        RectTransform* g = Group({300, 300}, 7);
        auto* grid = g->sceneObject()->AddComponent<ScrollLoopMultiple>();
        grid->SetConstraint(ScrollLoopMultiple::Constraint::FixedColumnCount);
        grid->SetConstraintCount(3);
        grid->SetStartCorner(c.corner);
        Engine::LayoutRebuilder::ForceRebuildLayoutImmediate(g);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(TopLeft(g, i), c.cells[static_cast<std::size_t>(i)] * 100.0f) << i;
        // Seven children need three rows of the default 100 high cells.
        EXPECT_FLOAT_EQ(grid->preferredHeight(), 300);
        Engine::Object::Destroy(g->sceneObject());
        Frame();
    }
}

TEST_F(ScrollLoopTest, CountsAndZeroCells) {
    RectTransform* g = Group({250, 100}, 4);
    auto* grid = g->sceneObject()->AddComponent<ScrollLoopMultiple>();
    grid->SetConstraintCount(0);
    // A count of zero is raised to 1, so the grid never divides its children into no columns.
    EXPECT_EQ(grid->constraintCount(), 1);
    grid->SetCellSize({0, 0});  // every cell fits: the placement clamps to the children
    Engine::LayoutRebuilder::ForceRebuildLayoutImmediate(g);
    // With cells and spacing of zero, every column and row offset is zero too, so all four
    // children share the corner.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(TopLeft(g, i), (Vec2{0, 0})) << i;
    RectTransform* r = Group({250, 100}, 4);
    auto* row = r->sceneObject()->AddComponent<ScrollLoopHorizontal>();
    Engine::LayoutRebuilder::ForceRebuildLayoutImmediate(r);
    // No cell size was set on this row, and it asks for no height of its own.
    EXPECT_FLOAT_EQ(row->preferredHeight(), 0);
}

}  // namespace
