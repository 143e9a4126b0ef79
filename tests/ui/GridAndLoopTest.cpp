#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/platform/Log.h"
#include "engine/ui/ScrollRect.h"
#include "tests/ui/UiListTestSupport.h"
#include "ui/GridAndLoop.h"

namespace {

using Engine::RectTransform;

class GridAndLoopTest : public ui_test::ListTest {
  protected:
    // A scroll view of `view` size whose content is the grid, holding `pool` 100 × 100 items.
    GridAndLoop* Build(Engine::Vec2 view, int pool, int constraint, GridAndLoop::ArrangeType type,
                       float x = 100) {
        auto* sv = Box("Scroll", x, 100, view.x, view.y);
        auto* scroll = sv->sceneObject()->AddComponent<Engine::ScrollRect>();
        scroll->movementType = Engine::ScrollRect::MovementType::Clamped;
        scroll->inertia = false;
        auto* grid = RectTransform::Of(Engine::CreateUIObject("Grid", sv, {0, 0}));
        grid->SetAnchorMin({0, 1});
        grid->SetAnchorMax({0, 1});
        grid->SetPivot({0, 1});
        scroll->content = grid;
        for (int i = 0; i < pool; ++i) Engine::CreateUIObject("cell" + std::to_string(i), grid, {100, 100});
        auto* g = grid->sceneObject()->AddComponent<GridAndLoop>();
        g->ConstraintCount = constraint;
        g->arrangeType = type;
        g->onInitializeItem = User::ObjectFiller([this](Engine::SceneObject*, int pi, int real) {
            refills_.push_back({pi, real});
        });
        // The view's pivot is put at its centre by the grid; keep it at screen (x, 100).
        sv->transform()->SetLocalPosition(
            sv->transform()->parent()->InverseTransformPoint({x + view.x / 2, 100 + view.y / 2, 0}));
        scrolls_.push_back(scroll);
        return g;
    }
    float ContentY(GridAndLoop* g) { return g->CurrentRTrans()->anchoredPosition().y; }
    std::vector<std::pair<int, int>> refills_;
    std::vector<Engine::ScrollRect*> scrolls_;
};

TEST_F(GridAndLoopTest, LaysThePoolOutAndSizesTheContentForAllData) {
    GridAndLoop* g = Build({200, 450}, 12, 2, GridAndLoop::ArrangeType::Horizontal);
    g->SetDataNum(100);
    g->RePosition();
    EXPECT_EQ(g->CurrentRTrans()->size(), (Engine::Vec2{200, 5000}));
    EXPECT_EQ(g->reuse_item_count, 12);
    EXPECT_EQ(g->datarows, 50);
    EXPECT_EQ(g->datacols, 2);
    EXPECT_FALSE(scrolls_[0]->horizontal);
    // At the top the first line shown is 0: pool item l shows data index l.
    for (int l = 0; l < 12; ++l) EXPECT_EQ(g->Index2RealIndex(l), l);
    // Scrolled to line 10 (1000 px down), a full layout starts the pool a line above the view, as the
    // widened viewport says: pool item l shows 2 × first + l.
    g->CurrentRTrans()->SetAnchoredPosition({0, 1000});
    refills_.clear();
    g->WarpContentByRange();
    const int first = g->Index2RealIndex(0) / 2;
    EXPECT_EQ(first, 9);
    for (int l = 0; l < 12; ++l) EXPECT_EQ(g->Index2RealIndex(l), 2 * first + l);
    EXPECT_EQ(refills_.size(), 12u);
}

TEST_F(GridAndLoopTest, ADataCountBelowThePoolLeavesTheRestInactive) {
    GridAndLoop* g = Build({200, 450}, 12, 2, GridAndLoop::ArrangeType::Horizontal);
    g->SetDataNum(5);
    g->RePosition();
    EXPECT_EQ(g->reuse_item_count, 5);
    for (int l = 5; l < 12; ++l)
        EXPECT_FALSE(g->mChild[static_cast<std::size_t>(l)]->sceneObject()->activeSelf());
    for (auto& r : refills_) EXPECT_LT(r.second, 5);
}

TEST_F(GridAndLoopTest, SelectionScrollsToItsLineOptionallyCentred) {
    struct Case {
        bool centred;
        float offset;
    };
    // Index 9 with 2 per line is line 4: offset 400; centred, 400 − (450 − 100) / 2.
    for (Case c : {Case{false, 400}, Case{true, 225}}) {
        SCOPED_TRACE(c.centred);
        GridAndLoop* g = Build({200, 450}, 12, 2, GridAndLoop::ArrangeType::Horizontal);
        g->ScrollToCenterOnSelected = c.centred;
        g->SetDataNum(100);
        g->SetSelectIndex(9);
        EXPECT_NEAR(ContentY(g), c.offset, 0.01f);
        EXPECT_NEAR(g->easeValue_, c.offset / (5000 - 450), 1e-6f);
    }
}

TEST_F(GridAndLoopTest, TargetsAreClampedAndTinyMovesAreNotWritten) {
    GridAndLoop* g = Build({200, 450}, 12, 2, GridAndLoop::ArrangeType::Horizontal);
    g->SetDataNum(100);
    g->RePosition();
    g->SetScrollRectPos(1.5f);
    EXPECT_FLOAT_EQ(g->easeValue_, 1);
    EXPECT_NEAR(ContentY(g), 4550, 0.01f);
    g->SetScrollRectPos(0.5f);
    const float y = ContentY(g);
    g->SetScrollRectPos(0.50005f);  // within 0.0001 of the current position
    EXPECT_EQ(ContentY(g), y);
    g->SetScrollRectPos(0.5003f);
    EXPECT_NE(ContentY(g), y);
}

TEST_F(GridAndLoopTest, EasingWaitsAFrameThenStopsWithinTheThreshold) {
    GridAndLoop* g = Build({200, 450}, 12, 2, GridAndLoop::ArrangeType::Horizontal);
    g->EasyAnimation = true;
    g->EasySpeed = 3;
    g->SetDataNum(100);
    g->RePosition();
    g->SetScrollRectPos(1);
    EXPECT_TRUE(g->canEase);
    EXPECT_EQ(ContentY(g), 0);
    Frame();
    EXPECT_EQ(ContentY(g), 0);  // the clock was 0
    int frames = 1;
    while (g->canEase && frames < 600) {
        Frame();
        ++frames;
    }
    EXPECT_FALSE(g->canEase);
    EXPECT_LE(std::fabs(g->ScrollPosition() - 1), 0.005f);
    EXPECT_EQ(g->tempTime, 0);
}

TEST_F(GridAndLoopTest, TwoGridsEasingInOneFrameFinishIndependently) {
    GridAndLoop* near = Build({200, 450}, 12, 2, GridAndLoop::ArrangeType::Horizontal, 0);
    GridAndLoop* far = Build({200, 450}, 12, 2, GridAndLoop::ArrangeType::Horizontal, 500);
    for (GridAndLoop* g : {near, far}) {
        g->EasyAnimation = true;
        g->EasySpeed = 3;
        g->SetDataNum(100);
        g->RePosition();
    }
    near->SetScrollRectPos(0.1f);
    far->SetScrollRectPos(1);
    // Each clock grows by 0.05 a frame; the near grid ends first, and the far one's clock goes on growing.
    float last = far->tempTime;
    int n = 0;
    while (near->canEase && n < 15) {
        Frame();
        ++n;
        EXPECT_GT(far->tempTime, last) << "frame " << n;
        last = far->tempTime;
    }
    EXPECT_FALSE(near->canEase);
    EXPECT_LE(std::fabs(near->ScrollPosition() - 0.1f), 0.005f);
    EXPECT_TRUE(far->canEase);
    int frames = 0;
    while (far->canEase && frames < 600) {
        Frame();
        ++frames;
    }
    EXPECT_LE(std::fabs(far->ScrollPosition() - 1), 0.005f);
}

TEST_F(GridAndLoopTest, ScrollingWrapsItemsAroundAndRefillsThem) {
    GridAndLoop* g = Build({200, 450}, 12, 2, GridAndLoop::ArrangeType::Horizontal);
    g->SetDataNum(100);
    g->RePosition();
    Frame();
    refills_.clear();
    // 150 px down: the top line (data 0, 1) has left the widened view and jumps 600 px down to line 6.
    g->CurrentRTrans()->SetAnchoredPosition({0, 350});
    Frame();
    ASSERT_FALSE(refills_.empty());
    EXPECT_EQ(refills_[0], (std::pair<int, int>{0, 12}));
    EXPECT_EQ(refills_[1], (std::pair<int, int>{1, 13}));
    EXPECT_EQ(g->Index2RealIndex(0), 12);
}

TEST_F(GridAndLoopTest, AnUndersizedPoolIsReported) {
    GridAndLoop* g = Build({200, 450}, 5, 2, GridAndLoop::ArrangeType::Horizontal);
    Engine::LogCapture log;
    g->SetDataNum(100);
    g->RePosition();
    EXPECT_EQ(log.Count(Engine::LogType::Error), 1u);
    EXPECT_TRUE(log.Contains("可复用Item数量不足"));
}

TEST_F(GridAndLoopTest, AConstraintCountOfZeroOrLessLaysOneItemALine) {
    for (int constraint : {0, -3}) {
        SCOPED_TRACE(constraint);
        GridAndLoop* g = Build({200, 450}, 6, constraint, GridAndLoop::ArrangeType::Horizontal);
        g->SetDataNum(10);
        g->RePosition();
        EXPECT_EQ(g->ConstraintCount, 1);
        EXPECT_EQ(g->CurrentRTrans()->size(), (Engine::Vec2{100, 1000}));
        EXPECT_EQ(g->datacols, 1);
        EXPECT_EQ(g->datarows, 10);
        for (int l = 0; l < 6; ++l) {
            const Engine::Vec3 p = g->mChild[static_cast<std::size_t>(l)]->localPosition();
            EXPECT_EQ(p.x, 50) << l;
            EXPECT_EQ(p.y, -50 - 100 * l) << l;
            EXPECT_EQ(g->Index2RealIndex(l), l);
        }
        Engine::Object::Destroy(g->sceneObject()->transform()->parent()->sceneObject());
        Frame();
    }
}

TEST_F(GridAndLoopTest, ANegativePoolIndexIsNoItem) {
    GridAndLoop* g = Build({200, 450}, 12, 2, GridAndLoop::ArrangeType::Horizontal);
    g->SetDataNum(100);
    g->RePosition();
    EXPECT_EQ(g->Index2RealIndex(-1), -1);
    EXPECT_EQ(g->Index2RealIndex(-50), -1);
    EXPECT_EQ(g->Index2RealIndex(0), 0);
    EXPECT_EQ(g->Index2RealIndex(40), 11) << "beyond the pool: its last item";
}

TEST_F(GridAndLoopTest, AShortPoolIsReportedOnEveryAddUntilItIsWhole) {
    GridAndLoop* g = Build({200, 450}, 0, 2, GridAndLoop::ArrangeType::Horizontal);
    g->SetDataNum(100);
    g->RePosition();
    auto* grid = g->CurrentRTrans();
    // A pool of four: two lines of two. Each add before the fourth leaves the pool short.
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        Engine::LogCapture log;
        auto* item = Engine::CreateUIObject("added" + std::to_string(k), grid, {100, 100});
        g->AddItem(item->transform(), 4);
        EXPECT_EQ(log.Contains("可复用Item数量不足"), k < 4);
    }
}

}  // namespace

// An added pool item lands on its own cell, read along the arrangement: with cells wider than they are
// high, a column taken for a row, or one cell side for the other, puts it elsewhere.
TEST_F(GridAndLoopTest, AddedPoolItemsLandOnTheirCellsWithUnequalSides) {
    const struct {
        GridAndLoop::ArrangeType type;
        int pool, constraint;
    } cases[] = {
        {GridAndLoop::ArrangeType::Horizontal, 9, 3},  // 3 columns a line, lines down
        {GridAndLoop::ArrangeType::Vertical, 8, 2},    // 2 rows a line, lines across
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        GridAndLoop* g = Build({400, 400}, 0, c.constraint, c.type);
        g->cell_x = 120;
        g->cell_y = 40;
        g->SetDataNum(100);
        g->RePosition();
        auto* grid = g->CurrentRTrans();
        const int cols =
            c.type == GridAndLoop::ArrangeType::Horizontal ? c.constraint : c.pool / c.constraint;
        for (int i = 0; i < c.pool; ++i) {
            auto* item = Engine::CreateUIObject("added" + std::to_string(i), grid, {120, 40});
            g->AddItem(item->transform(), i + 1);  // the pool grows by one: the item takes slot i
            const int col = c.type == GridAndLoop::ArrangeType::Horizontal ? i % cols : i / c.constraint;
            const int row = c.type == GridAndLoop::ArrangeType::Horizontal ? i / cols : i % c.constraint;
            const Engine::Vec3 p = item->transform()->localPosition();
            EXPECT_EQ(p.x, 60 + 120 * col) << "item " << i;
            EXPECT_EQ(p.y, -20 - 40 * row) << "item " << i;
        }
        Engine::Object::Destroy(g->sceneObject()->transform()->parent()->sceneObject());
        Frame();
    }
}
