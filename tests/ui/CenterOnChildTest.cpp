// Centre-on-child snapping of a 600-wide carousel of four 200-wide cards spaced 20.

#include <gtest/gtest.h>

#include "engine/core/Transform.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "tests/ui/UiCanvasTestSupport.h"
#include "ui/CenterOnChild.h"
#include "ui/lua/UILua.h"

namespace {

using Engine::RectTransform;
using Engine::SceneObject;
using Zentho::ui::CenterOnChild;
using Zentho::ui::NewCenterOnChild;

// Builds a carousel, lets Snap attach the component under test, and then plays a drag and the
// glide after it by hand, without going through the input system.
class CenterOnChildTest : public ui_test::CanvasHostTest {
  protected:
    void SetUp() override { CanvasHostTest::SetUp(); }
    // The scroll view's object, its content holding four cards.
    SceneObject* Carousel(const char* name) {
        auto* view = Engine::CreateUIObject(name, canvas_, {600, 300});
        auto* content =
            RectTransform::Of(Engine::CreateUIObject("Content", RectTransform::Of(view), {880, 300}));
        auto* grid = content->sceneObject()->AddComponent<Engine::GridLayoutGroup>();
        grid->SetCellSize({200, 300});
        grid->SetSpacing({20, 0});
        for (const char* card : {"Card0", "Card1", "Card2", "Card3"}) Engine::CreateUIObject(card, content);
        view->AddComponent<Engine::ScrollRect>()->content = content;
        content_ = content;
        return view;
    }
    CenterOnChild* Snap() {
        auto* snap = Carousel("Heroes")->AddComponent<CenterOnChild>();
        // The glide alone moves the content here (the scroll view's elastic pull is its own business).
        snap->_scrollView->SetEnabled(false);
        // Carousel overwrites content_ on each call, so a test that builds a second one still
        // needs this pointer to reach the first one's content.
        snapContent_ = content_;
        snap->onCenter = [this](SceneObject* o, int i) {
            told_.push_back(o->name() + ":" + std::to_string(i));
        };
        return snap;
    }
    void Glide() {
        // 120 frames of 0.05 add up to 6, long enough for the glide to come to rest.
        for (int i = 0; i < 120; ++i) Frame(0.05);
    }
    // A finger moving from `from` to `to` (x only) and the content left at `x` when it lifts.
    void Drag(CenterOnChild* snap, float from, float to, float x) {
        Engine::PointerEventData e;
        e.position = {from, 0};
        snap->OnDrag(e);
        e.position = {to, 0};
        snap->OnDrag(e);
        // Nothing else moves the content while the scroll view is disabled. It has to be in place
        // before OnEndDrag, which chooses the card to settle on.
        content_->SetAnchoredPosition({x, 0});
        snap->OnEndDrag(e);
    }
    RectTransform* content_ = nullptr;
    RectTransform* snapContent_ = nullptr;
    std::vector<std::string> told_;
};

TEST_F(CenterOnChildTest, PositionsCentreEachCard) {
    CenterOnChild* snap = Snap();
    // The first card is centred at (600 - 200) / 2 = 200, and each further card lies one width
    // plus one gap, 220, to the left: -20, -240, -460.
    EXPECT_EQ(snap->_childrenPos, (std::vector<float>{200, -20, -240, -460}));
    EXPECT_EQ(snap->cellSize, (Engine::Vec2{200, 300}));
    auto* fresh = Carousel("Fresh")->AddComponent<NewCenterOnChild>();
    fresh->Initialize();
    fresh->Initialize();
    EXPECT_EQ(fresh->childrenPos, (std::vector<float>{200, -20, -240, -460})) << "replaced, not appended";
    fresh->direction = NewCenterOnChild::EScrollDirection::Vertial;
    fresh->Initialize();
    // Vertically a card is as tall as the view, so the first position is (300 - 300) / 2 = 0. The
    // steps are 300 with no vertical gap, and they grow upwards.
    EXPECT_EQ(fresh->childrenPos, (std::vector<float>{0, 300, 600, 900}));
}

TEST_F(CenterOnChildTest, AShortDragStepsOnAndAShorterOneSnapsBack) {
    struct Case {
        float restX;
        int restIndex;
        float from, to, releaseX;
        float target;
        int index;
    };
    // In each row the finger and the content travel the same distance, and the ratio is that
    // distance over the 200-wide card. 40 / 200 = 0.2 is enough to step on, 30 / 200 = 0.15 is
    // not. Leftward travel raises the index, rightward travel lowers it, and both ends hold.
    const Case cases[] = {
        {200, 0, 500, 450, 150, -20, 1},     // 50 left: ratio 0.25, on to card 1
        {200, 0, 500, 470, 170, 200, 0},     // 30 left: ratio 0.15, back to card 0
        {200, 0, 400, 450, 250, 200, 0},     // a rightward step from card 0 stays there
        {-460, 3, 500, 450, -510, -460, 3},  // a leftward step from the last card stays there
        {-20, 1, 400, 440, 20, 200, 0},      // across 0: moved 40, ratio 0.2
    };
    for (const Case& c : cases) {
        CenterOnChild* snap = Snap();
        // Puts the component at rest on the case's card directly, so that a row does not depend on
        // where the previous one ended.
        snap->afterGrid_x = c.restX;
        snap->nowChildIndex = c.restIndex;
        told_.clear();
        Drag(snap, c.from, c.to, c.releaseX);
        EXPECT_FLOAT_EQ(snap->_targetPos, c.target) << c.releaseX;
        EXPECT_EQ(snap->nowChildIndex, c.index) << c.releaseX;
        // One release reports its card once, even when the card has not changed.
        ASSERT_EQ(told_.size(), 1u);
        EXPECT_EQ(told_[0], "Card" + std::to_string(c.index) + ":" + std::to_string(c.index));
        Glide();
        EXPECT_NEAR(content_->anchoredPosition().x, c.target, 0.05);
        EXPECT_FALSE(snap->_centering);
        Engine::Object::Destroy(snap->sceneObject());
        // Lets a frame pass after the destroy before the next case builds another carousel with
        // the same name.
        Frame(0);
    }
}

TEST_F(CenterOnChildTest, LuaSetsTheCallbacksAndJumps) {
    CenterOnChild* snap = Snap();
    // Removes the recorder set by Snap, leaving the callback for the Lua script to fill.
    snap->onCenter = {};
    auto* fresh = Carousel("Fresh")->AddComponent<NewCenterOnChild>();
    fresh->scrollView->SetEnabled(false);
    manager_->Require("ui.Carousel");
    ZenthoLua::PushEngineObject(lua().L(), snap);
    lua_setglobal(lua().L(), "snap");
    ZenthoLua::PushEngineObject(lua().L(), fresh);
    lua_setglobal(lua().L(), "fresh");
    Run("Carousel.Wire(snap, fresh)");
    EXPECT_EQ(fresh->childrenPos.size(), 4u);
    // -20 is the position that centres the second card, and it is already set when Wire returns,
    // before a frame has run.
    EXPECT_FLOAT_EQ(fresh->container->localPosition().x, -20);
    Glide();
    EXPECT_NEAR(snapContent_->anchoredPosition().x, -460, 0.05) << "SetPosByIndex(9) is the last card";
    EXPECT_NEAR(fresh->container->localPosition().x, 0, 0.01) << "the glide overrides ScrollTargetPos";
}

}  // namespace
