// UI utilities, sorting orders and background adaptation.

#include <gtest/gtest.h>

#include "engine/core/Transform.h"
#include "engine/platform/Screen.h"
#include "engine/render/Animation.h"
#include "engine/render/Physics.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "foundation/LocalConfig.h"
#include "tests/runtime/lua/LuaTestSupport.h"
#include "ui/UIUtilities.h"
#include "ui/lua/UILua.h"

namespace {

using Engine::SceneObject;
using Engine::Vec2;
using Zentho::util::UGUICSUtil;

// Puts a UIRoot with a canvas and a 1920 x 1080 scaler on top of the Lua host. The tests change
// the screen size and gameLife, which are static and outlive a test, so TearDown resets both
// before the host goes down.
class UIUtilitiesTest : public lua_test::LuaHostTest {
  protected:
    void SetUp() override {
        LuaHostTest::SetUp();
        // Needs the Lua state that the base SetUp has prepared, so it has to follow that call.
        Zentho::ui::RegisterLuaBindings(lua());
        root_ = SceneObject::Create("UIRoot");
        rootRt_ = root_->AddComponent<Engine::RectTransform>();
        canvas_ = root_->AddComponent<Engine::Canvas>();
        scaler_ = root_->AddComponent<Engine::CanvasScaler>();
        scaler_->referenceResolution = {1920, 1080};
    }
    void TearDown() override {
        Engine::Screen::Reset();
        Zentho::Sys::LocalConfig::gameLife = 0;
        LuaHostTest::TearDown();
    }
    SceneObject* root_ = nullptr;
    Engine::RectTransform* rootRt_ = nullptr;
    Engine::Canvas* canvas_ = nullptr;
    Engine::CanvasScaler* scaler_ = nullptr;
};

// Only a screen strictly wider than 16:9 gets 1: 2400 / 1080 is about 2.22 against 1.78. 1920 x
// 1440 is narrower at 1.33 and gets 0, and so do the two sizes that equal the reference ratio.
TEST_F(UIUtilitiesTest, MatchFollowsTheScreenAgainstTheReferenceRatio) {
    struct Case {
        int w, h;
        float match;
    };
    for (const Case& c :
         {Case{2400, 1080, 1}, Case{1920, 1440, 0}, Case{1920, 1080, 0}, Case{3840, 2160, 0}}) {
        Engine::Screen::SetSize(c.w, c.h);
        // 0.5 is neither of the two results, so a call that left the scaler untouched would fail
        // in each row.
        scaler_->matchWidthOrHeight = 0.5f;
        UGUICSUtil::SetCanvasWidthHeightMatch();
        EXPECT_EQ(scaler_->matchWidthOrHeight, c.match) << c.w << "x" << c.h;
    }
}

// Without useOri the background becomes a square as wide as the longer canvas edge and keeps scale
// 1: a canvas of 1920 x 864 gives 1920 x 1920. With useOri the size stays 100 x 100 and the scale
// becomes the larger ratio of canvas to reference: for 3840 x 1080 that is max(3840 / 1920, 1080 /
// 1080) = 2.
TEST_F(UIUtilitiesTest, BackgroundCoversTheCanvasOrScalesFromItsOwnSize) {
    struct Case {
        int w, h;
        float match;
        bool useOri;
        Vec2 size;
        float scale;
    };
    const Case cases[] = {
        {2400, 1080, 0, false, {1920, 1920}, 1},  // scale 1.25: canvas 1920 x 864
        {2400, 1080, 0, true, {100, 100}, 1},     // max(1920 / 1920, 864 / 1080)
        {1080, 2400, 1, false, {1080, 1080}, 1},  // scale 2400 / 1080: canvas 486 x 1080
        {3840, 1080, 1, true, {100, 100}, 2},     // canvas 3840 x 1080 against 1920 x 1080
        {0, 1080, 0, false, {100, 100}, 1},       // no screen width: nothing changes
    };
    for (const Case& c : cases) {
        Engine::Screen::SetSize(c.w, c.h);
        // 0 takes the canvas scale from the screen width and 1 from its height, which decides the
        // canvas size the background has to cover.
        scaler_->matchWidthOrHeight = c.match;
        auto* bg = Engine::CreateUIObject("Bg", rootRt_, {100, 100});
        auto* fit = bg->AddComponent<Zentho::ui::AutoChangeBgSize>();
        fit->isUseOriSize = c.useOri;
        // A frame of zero length lets the component do its fitting with the flag already set and
        // no time passing.
        Frame(0);
        Vec2 size = Engine::RectTransform::Of(bg)->sizeDelta();
        EXPECT_NEAR(size.x, c.size.x, 1e-3) << c.w << " ori " << c.useOri;
        EXPECT_NEAR(size.y, c.size.y, 1e-3) << c.w << " ori " << c.useOri;
        EXPECT_FLOAT_EQ(bg->transform()->localScale().x, c.scale);
        // Each row removes its background before the next one changes the screen, so a single
        // background is present at a time.
        Engine::Object::Destroy(bg);
        Frame(0);
    }
}

TEST_F(UIUtilitiesTest, SortingOrdersSitAboveTheParentCanvas) {
    canvas_->sortingOrder = 10;
    auto* panel = Engine::CreateUIObject("Panel", rootRt_);
    // The panel is inactive while the component is added, so addOrder is already 2 when activation
    // applies it. No frame runs in between: the panel has its own canvas at 10 + 2 = 12 straight
    // after SetActive.
    panel->SetActive(false);
    panel->AddComponent<Zentho::ui::UISortOrderCtrl>()->addOrder = 2;
    panel->SetActive(true);
    auto* own = panel->GetComponent<Engine::Canvas>();
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->overrideSorting);
    EXPECT_EQ(own->sortingOrder, 12);

    auto* lone = SceneObject::Create("Lone");
    lone->AddComponent<Zentho::ui::UISortOrderCtrl>()->addOrder = 2;
    EXPECT_EQ(lone->GetComponent<Engine::Canvas>(), nullptr) << "no parent, nothing changes";

    auto* fx = Engine::CreateUIObject("Fx", rootRt_);
    auto* a = fx->AddComponent<Engine::MeshRenderer>();
    auto* child = Engine::CreateUIObject("Hidden", Engine::RectTransform::Of(fx));
    auto* b = child->AddComponent<Engine::MeshRenderer>();
    child->SetActive(false);
    // The depth counts from the parent canvas, 10 + 3 = 13, and also reaches the renderer on the
    // inactive child.
    fx->AddComponent<Zentho::ui::UIEffectDepthCtrl>()->RefreshDepth(3);
    EXPECT_EQ(a->sortingOrder, 13);
    EXPECT_EQ(b->sortingOrder, 13);
}

TEST_F(UIUtilitiesTest, TerrainHeightAndReparenting) {
    auto* ground = SceneObject::Create("Ground");
    // Layer 13 is what makes the ground count as terrain. The wall keeps its default layer, so its
    // plane at 50 is passed over although it lies higher than 12.
    ground->SetLayer(13);
    ground->transform()->SetPosition({0, 12, 0});
    ground->AddComponent<Engine::PlaneCollider>();
    auto* wall = SceneObject::Create("Wall");  // not terrain: ignored
    wall->transform()->SetPosition({0, 50, 0});
    wall->AddComponent<Engine::PlaneCollider>();
    EXPECT_FLOAT_EQ(UGUICSUtil::GetTerrainHeight(3, 4), 12);
    // The search starts at height 1000 and reaches 1500 down, to -500. A plane at -600 is out of
    // reach, and the result falls back to 0.
    ground->transform()->SetPosition({0, -600, 0});
    EXPECT_FLOAT_EQ(UGUICSUtil::GetTerrainHeight(3, 4), 0) << "beyond 1500 below 1000";

    auto* parent = SceneObject::Create("Parent");
    parent->SetLayer(5);
    auto* obj = SceneObject::Create("Obj");
    obj->transform()->SetLocalScale({2, 2, 2});
    // With 4 the call leaves the object without a parent; with 2 the same call attaches it, resets
    // its local scale from 2 to 1 and gives it the parent's layer 5.
    Zentho::Sys::LocalConfig::gameLife = 4;
    UGUICSUtil::SetParentTranform(parent, obj);
    EXPECT_EQ(obj->transform()->parent(), nullptr) << "nothing while restarting";
    Zentho::Sys::LocalConfig::gameLife = 2;
    UGUICSUtil::SetParentTranform(parent, obj);
    EXPECT_EQ(obj->transform()->parent(), parent->transform());
    EXPECT_EQ(obj->transform()->localScale(), (Engine::Vec3{1, 1, 1}));
    EXPECT_EQ(obj->layer(), 5);

    auto* anim = obj->AddComponent<Engine::Animator>();
    anim->AddState("Idle");
    EXPECT_TRUE(UGUICSUtil::CheckHasAnimatorState(anim, "Idle"));
    EXPECT_FALSE(UGUICSUtil::CheckHasAnimatorState(anim, "Run"));
    // An empty name gets the same answer as an unknown state.
    EXPECT_FALSE(UGUICSUtil::CheckHasAnimatorState(anim, ""));
}

TEST_F(UIUtilitiesTest, LuaUsesTheBoundStatics) {
    Engine::Screen::SetSize(2400, 1080);
    auto* camObj = SceneObject::Create("Main Camera");
    camObj->AddComponent<Engine::Camera>()->orthographic = true;
    camObj->transform()->SetPosition({0, 0, -10});
    auto* ground = SceneObject::Create("Ground");
    ground->SetLayer(13);
    ground->transform()->SetPosition({0, 12, 0});
    ground->AddComponent<Engine::BoxCollider>()->size = {10, 1, 10};
    // Replaces the position set above: a box 1 unit high centred at 11.5 has its top face at 12.
    ground->transform()->SetPosition({0, 11.5f, 0});
    auto* obj = Engine::CreateUIObject("Obj", rootRt_);
    int destroyed = 0;
    CSEventTool::Add("DESTROY_UI_ROOT", CSEventTool::EventBack([&](const ObjectArray& a) {
                         EXPECT_TRUE(a.empty());
                         ++destroyed;
                     }));
    // The script has to be loaded first, because the chunk run below uses its UtilScreen table.
    manager_->Require("ui.UtilScreen");
    ZenthoLua::PushEngineObject(lua().L(), obj);
    lua_setglobal(lua().L(), "obj");
    ZenthoLua::PushEngineObject(lua().L(), root_);
    lua_setglobal(lua().L(), "root");
    Run("UtilScreen.Check(obj, root)");
    // The script's check raised the event once, without arguments.
    EXPECT_EQ(destroyed, 1);
    Frame(0);
    // The fixture's pointers to the root and its components must not be used from here on;
    // TearDown touches none of them.
    EXPECT_EQ(SceneObject::Find("UIRoot"), nullptr);
    UGUICSUtil::ClearCommonRoot();
    EXPECT_EQ(destroyed, 2) << "raised without a root too";
    EXPECT_FALSE(UGUICSUtil::isPlayingOrWillChangePlaymode);
    // The flag is static and false by now, so it goes back to true for the tests that follow.
    UGUICSUtil::isPlayingOrWillChangePlaymode = true;
}

}  // namespace
