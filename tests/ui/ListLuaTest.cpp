// The list widgets filled from a Lua screen script through the real Lua host.

#include <gtest/gtest.h>

#include "engine/core/Transform.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "tests/ui/UiCanvasTestSupport.h"
#include "ui/UIDropdown.h"
#include "ui/UIListVariants.h"
#include "ui/lua/UILua.h"

namespace {

using Engine::RectTransform;

class ListLuaTest : public ui_test::CanvasHostTest {
  protected:
    void SetUp() override {
        CanvasHostTest::SetUp();
        manager_->Require("ui.ListScreen");
    }
    void Global(const char* name, Engine::Object* o) {
        ZenthoLua::PushEngineObject(lua().L(), o);
        lua_setglobal(lua().L(), name);
    }
};

TEST_F(ListLuaTest, ALoopListIsFilledSelectedAndRedrawnFromLua) {
    auto* list = RectTransform::Of(Engine::CreateUIObject("List", canvas_, {300, 450}));
    auto* scroll = list->sceneObject()->AddComponent<Engine::ScrollRect>();
    Engine::CreateUIObject("Renderer", list, {100, 100});
    auto* grid = RectTransform::Of(Engine::CreateUIObject("Grid", list, {300, 1000}));
    grid->SetAnchorMin({0, 1});
    grid->SetAnchorMax({0, 1});
    grid->SetPivot({0, 1});
    grid->SetAnchoredPosition({0, 0});
    scroll->content = grid;
    grid->sceneObject()->AddComponent<GridAndLoop>()->ConstraintCount = 3;
    auto* loop = list->sceneObject()->AddComponent<User::UILoop>();
    Global("loopList", loop);
    Run("ListScreen.FillLoop(loopList)");
    for (int i = 0; i < 3; ++i) Frame(1.0 / 60);
    Run("ListScreen.CheckLoop(loopList)");
    EXPECT_EQ(loop->loop.get()->dataNum(), 30);
    EXPECT_FALSE(loop->OnWillSelectItem);
}

TEST_F(ListLuaTest, CubeDropdownToggleAndSpriteSwitchAnswerFromLua) {
    auto* cube = RectTransform::Of(Engine::CreateUIObject("Cube", canvas_, {300, 300}));
    for (const char* n : {"Item0", "Item1", "Item2"}) Engine::CreateUIObject(n, cube);
    auto* c = cube->sceneObject()->AddComponent<User::UICube>();
    auto* mask = Engine::CreateUIObject("Mask", canvas_, {1000, 1000})->AddComponent<User::PointerClick>();
    auto* drop = Engine::CreateUIObject("Drop", canvas_, {100, 30})->AddComponent<User::UIDropdown>();
    drop->mode = mask;
    drop->list = c;
    drop->Awake();
    auto* toggleObj = Engine::CreateUIObject("Toggle", canvas_, {100, 30});
    auto* toggle = toggleObj->AddComponent<User::UIToggle>();
    auto* icon = Engine::CreateUIObject("Icon", canvas_, {10, 10});
    auto* img = icon->AddComponent<Engine::Image>();
    img->sprite = Engine::Sprite::Create(Engine::Texture::Create(2, 2), {0, 0, 2, 2}, {0.5f, 0.5f});
    auto* sw = icon->AddComponent<User::UISpriteSwitch>();
    sw->sprites = {img->sprite};
    Global("cube", c);
    Global("drop", drop);
    Global("toggle", toggle);
    Global("switch", sw);
    Run("ListScreen.Widgets(cube, drop, toggle, switch)");
    EXPECT_TRUE(mask->sceneObject()->activeSelf());
    EXPECT_EQ(sw->sprites.size(), 2u);
    Frame(1.0 / 60);
    EXPECT_EQ(c->rendererList.size(), 3u);
}

TEST_F(ListLuaTest, TheRemainingBoundMembersWorkFromLua) {
    auto* list = RectTransform::Of(Engine::CreateUIObject("List", canvas_, {300, 450}));
    auto* scroll = list->sceneObject()->AddComponent<Engine::ScrollRect>();
    Engine::CreateUIObject("Renderer", list, {100, 100});
    auto* grid = RectTransform::Of(Engine::CreateUIObject("Grid", list, {300, 1000}));
    grid->SetAnchorMin({0, 1});
    grid->SetAnchorMax({0, 1});
    grid->SetPivot({0, 1});
    grid->SetAnchoredPosition({0, 0});
    scroll->content = grid;
    grid->sceneObject()->AddComponent<GridAndLoop>()->ConstraintCount = 3;
    auto* loop = list->sceneObject()->AddComponent<User::UILoop>();
    loop->DrawList(40);

    auto* gl = RectTransform::Of(Engine::CreateUIObject("GridList", canvas_, {300, 200}));
    gl->sceneObject()->AddComponent<Engine::ScrollRect>();
    Engine::CreateUIObject("Renderer", gl, {100, 100});
    Engine::CreateUIObject("Grid", gl, {300, 200})->AddComponent<Engine::GridLayoutGroup>();
    auto* gridList = gl->sceneObject()->AddComponent<User::UIGrid>();

    auto* cube = RectTransform::Of(Engine::CreateUIObject("Cube", canvas_, {300, 300}));
    for (const char* n : {"Item0", "Item1", "Item2"}) Engine::CreateUIObject(n, cube);
    auto* c = cube->sceneObject()->AddComponent<User::UICube>();
    auto* mask = Engine::CreateUIObject("Mask", canvas_, {1000, 1000})->AddComponent<User::PointerClick>();
    auto* drop = Engine::CreateUIObject("Drop", canvas_, {100, 30})->AddComponent<User::UIDropdown>();
    drop->mode = mask;
    drop->list = c;
    drop->Awake();
    auto* toggle = Engine::CreateUIObject("Toggle", canvas_, {100, 30})->AddComponent<User::UIToggle>();
    auto* on = Engine::CreateUIObject("On", canvas_, {10, 10})->AddComponent<Engine::EmptyRaycast>();
    auto* off = Engine::CreateUIObject("Off", canvas_, {10, 10})->AddComponent<Engine::EmptyRaycast>();
    for (int i = 0; i < 3; ++i) Frame(1.0 / 60);

    Global("loopList", loop);
    Global("gridList", gridList);
    Global("cube", c);
    Global("drop", drop);
    Global("toggle", toggle);
    Global("on", on);
    Global("off", off);
    Run("ListScreen.More(loopList, gridList, cube, drop, toggle, on, off)");
    for (int i = 0; i < 3; ++i) Frame(1.0 / 60);
    Engine::PointerEventData press;
    press.pointerPress = c->GetRenderer(1);
    c->OnPointClick(&press);
    Run("assert(ListScreen.lua[#ListScreen.lua - 1] == 'click1' and ListScreen.lua[#ListScreen.lua] == "
        "'sel1')");
    Run("ListScreen.CheckMore(gridList, drop)");
    EXPECT_TRUE(mask->sceneObject()->activeSelf());
    EXPECT_EQ(drop->count, 2);
}

}  // namespace
