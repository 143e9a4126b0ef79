/*
 * Checks how anchors, pivot, size delta and anchored position combine into local positions and
 * world corners. The tests build a 400 by 200 parent whose pivot is its lower-left corner at (0,
 * 0), so parent-local and world coordinates agree and expected numbers can be read off directly. A
 * child is then placed by anchors or by edge insets and its geometry is read back, in the resize
 * case both before and after the parent changes.
 */
#include <gtest/gtest.h>

#include "engine/core/Transform.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace {

using Engine::RectTransform;
using Engine::Vec2;

class RectTransformTest : public ui_test::UiTest {};

TEST_F(RectTransformTest, AnchoredPositionIsThePivotsOffsetFromTheAnchorReference) {
    auto* parent = Box("P", 0, 0, 400, 200);
    auto* rt = RectTransform::Of(Engine::CreateUIObject("C", parent, {50, 20}));
    rt->SetAnchorMin({0, 1});
    rt->SetAnchorMax({0, 1});
    rt->SetPivot({0, 1});
    rt->SetAnchoredPosition({10, -5});
    // The parent's pivot is its lower-left corner, so its top-left corner is (0, 200) locally.
    EXPECT_EQ(rt->transform()->localPosition().x, 10);
    EXPECT_EQ(rt->transform()->localPosition().y, 195);
    auto corners = rt->GetWorldCorners();
    EXPECT_EQ(corners[0].x, 10);  // lower-left
    // The pivot is the box's top-left corner, so its 20 of height hangs below 195.
    EXPECT_EQ(corners[0].y, 175);
    EXPECT_EQ(corners[2].x, 60);  // upper-right
    EXPECT_EQ(corners[2].y, 195);
    // Moving the Transform moves the anchored position with it.
    rt->transform()->SetLocalPosition({30, 100, 0});
    // The anchor reference is still (0, 200), so y reads back as 100 - 200 = -100.
    EXPECT_EQ(rt->anchoredPosition(), (Vec2{30, -100}));
}

struct ParentResize : public Engine::UIBehaviour {
    int calls = 0;
    void OnRectTransformDimensionsChange() override { ++calls; }
};

TEST_F(RectTransformTest, StretchedChildrenFollowTheParentAndHearTheChange) {
    auto* parent = Box("P", 0, 0, 400, 200);
    auto* stretch = RectTransform::Of(Engine::CreateUIObject("S", parent, {0, 0}));
    stretch->SetAnchorMin({0, 0});
    stretch->SetAnchorMax({1, 1});
    // Size delta is added to the span between the anchors: 400 - 20 = 380 and 200 - 20 = 180.
    stretch->SetSizeDelta({-20, -20});
    // Added after the stretch is set up, so the counter starts from a settled size.
    auto* heard = stretch->sceneObject()->AddComponent<ParentResize>();
    auto* fixed = RectTransform::Of(Engine::CreateUIObject("F", parent, {10, 10}));
    fixed->SetAnchorMin({1, 1});
    fixed->SetAnchorMax({1, 1});
    fixed->SetAnchoredPosition({-5, -5});
    EXPECT_EQ(stretch->size(), (Vec2{380, 180}));

    // The parent's pivot is at its left edge, so only the right edge moves: the stretched width
    // becomes 600 - 20 and the fixed child's x becomes 600 - 5.
    parent->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 600);
    EXPECT_EQ(stretch->size(), (Vec2{580, 180}));
    EXPECT_EQ(heard->calls, 1);
    EXPECT_EQ(fixed->anchoredPosition(), (Vec2{-5, -5}));  // still 5 from the top-right corner
    EXPECT_EQ(fixed->transform()->localPosition().x, 595);
    parent->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 600);
    EXPECT_EQ(heard->calls, 1);  // no change, no call
}

TEST_F(RectTransformTest, InsetFromTopEdgeAnchorsAtTheTop) {
    auto* parent = Box("P", 0, 0, 400, 200);
    auto* rt = RectTransform::Of(Engine::CreateUIObject("C", parent, {50, 20}));
    rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 30, 40);
    // Each inset call sets one axis, so this one leaves the vertical placement and height from the
    // call above intact.
    rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, 10, 70);
    auto c = rt->GetWorldCorners();
    EXPECT_EQ(c[1].x, 10);   // upper-left x
    EXPECT_EQ(c[1].y, 170);  // 30 below the parent's top (200)
    EXPECT_EQ(rt->size(), (Vec2{70, 40}));
}

}  // namespace
