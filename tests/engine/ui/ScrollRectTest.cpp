#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace {

using Engine::RectTransform;
using Engine::ScrollRect;
using Engine::Vec2;

class ScrollRectTest : public ui_test::UiTest {
  protected:
    // A 200 × 300 viewport at screen (100, 100) holding a 200 × 1000 content hung from its top.
    void Build(ScrollRect::MovementType type) {
        view_ = Box("View", 100, 100, 200, 300);
        view_->sceneObject()->AddComponent<Engine::EmptyRaycast>();
        content_ = RectTransform::Of(Engine::CreateUIObject("Content", view_, {200, 1000}));
        content_->SetAnchorMin({0, 1});
        content_->SetAnchorMax({0, 1});
        content_->SetPivot({0, 1});
        content_->SetAnchoredPosition({0, 0});
        scroll_ = view_->sceneObject()->AddComponent<ScrollRect>();
        scroll_->content = content_;
        scroll_->viewport = view_;
        scroll_->horizontal = false;
        scroll_->movementType = type;
        scroll_->inertia = false;
        scroll_->onValueChanged.AddListener([this](Vec2 v) { changes_.push_back(v); });
    }
    RectTransform* view_ = nullptr;
    RectTransform* content_ = nullptr;
    ScrollRect* scroll_ = nullptr;
    std::vector<Vec2> changes_;
};

TEST_F(ScrollRectTest, NormalisedPositionMapsTheContentEdgesToTheViewEdges) {
    Build(ScrollRect::MovementType::Clamped);
    struct Case {
        float contentY;  // anchored y: how far the content is pushed up
        float normalised;
    };
    for (Case c : {Case{0, 1}, Case{700, 0}, Case{350, 0.5f}, Case{175, 0.75f}}) {
        SCOPED_TRACE(c.contentY);
        content_->SetAnchoredPosition({0, c.contentY});
        EXPECT_FLOAT_EQ(scroll_->verticalNormalizedPosition(), c.normalised);
        content_->SetAnchoredPosition({0, 0});
        scroll_->SetVerticalNormalizedPosition(c.normalised);
        EXPECT_FLOAT_EQ(content_->anchoredPosition().y, c.contentY);
    }
    // A content no taller than the view reads 0 at its place and ignores writes.
    content_->SetSizeDelta({200, 100});
    content_->SetAnchoredPosition({0, 0});
    EXPECT_EQ(scroll_->verticalNormalizedPosition(), 0);
    scroll_->SetVerticalNormalizedPosition(0.5f);
    EXPECT_EQ(content_->anchoredPosition().y, 0);
}

TEST_F(ScrollRectTest, EachMovementTypeTreatsADragPastTheEndItsOwnWay) {
    struct Case {
        ScrollRect::MovementType type;
        float duringDrag;  // content y right after dragging 400 px down, past the top
        float settled;     // content y after the release has settled
    };
    const Case cases[] = {
        {ScrollRect::MovementType::Unrestricted, -300, -300},  // the first 100 px step crosses the threshold
        {ScrollRect::MovementType::Clamped, 0, 0},
        {ScrollRect::MovementType::Elastic, -1, 0},  // somewhere between, then pulled back
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        TearDown();
        SetUp();
        changes_.clear();
        Build(c.type);
        Engine::Input::Drag({200, 300}, {200, -100}, 4);
        Frames(5);
        float during = content_->anchoredPosition().y;
        if (c.type == ScrollRect::MovementType::Elastic) {
            EXPECT_LT(during, 0);
            EXPECT_GT(during, -400);
        } else {
            EXPECT_FLOAT_EQ(during, c.duringDrag);
        }
        Frames(120);
        EXPECT_NEAR(content_->anchoredPosition().y, c.settled, 0.5f);
    }
}

TEST_F(ScrollRectTest, DraggingUpScrollsTowardsTheEndAndRaisesValueChangedInLateUpdate) {
    Build(ScrollRect::MovementType::Clamped);
    Frame();
    changes_.clear();
    // 350 px up in steps of 70; the drag starts past the threshold, at the first step, so 280 count.
    Engine::Input::Drag({200, 200}, {200, 550}, 5);
    Frames(7);
    EXPECT_FLOAT_EQ(content_->anchoredPosition().y, 280);
    ASSERT_FALSE(changes_.empty());
    EXPECT_FLOAT_EQ(changes_.back().y, 0.6f);
    std::size_t n = changes_.size();
    Frames(3);
    EXPECT_EQ(changes_.size(), n);  // nothing moved, nothing raised
}

TEST_F(ScrollRectTest, InertiaCarriesOnAfterTheReleaseAndStopMovementEndsIt) {
    Build(ScrollRect::MovementType::Unrestricted);
    scroll_->inertia = true;
    Engine::Input::Drag({200, 200}, {200, 300}, 5);
    Frames(6);
    float released = content_->anchoredPosition().y;
    Frame();
    EXPECT_GT(content_->anchoredPosition().y, released);
    EXPECT_GT(scroll_->velocity().y, 0);
    scroll_->StopMovement();
    float stopped = content_->anchoredPosition().y;
    Frame();
    EXPECT_EQ(content_->anchoredPosition().y, stopped);
}

}  // namespace
