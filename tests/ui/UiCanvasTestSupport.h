// The widget tests' fixture: the real Lua host with the widget bindings and a screen-overlay canvas filling a
// 1000 x 1000 screen.
#pragma once

#include "engine/core/Transform.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "tests/runtime/lua/LuaTestSupport.h"
#include "ui/lua/UILua.h"

namespace ui_test {

class CanvasHostTest : public lua_test::LuaHostTest {
  protected:
    void SetUp() override {
        LuaHostTest::SetUp();
        Engine::Screen::SetSize(1000, 1000);
        Zentho::ui::RegisterLuaBindings(lua());
        auto* canvasObj = Engine::SceneObject::Create("Canvas");
        canvas_ = canvasObj->AddComponent<Engine::RectTransform>();
        canvasObj->AddComponent<Engine::Canvas>()->FitToScreen();
    }
    void TearDown() override {
        Engine::Screen::Reset();
        LuaHostTest::TearDown();
    }
    Engine::RectTransform* canvas_ = nullptr;
};

}  // namespace ui_test
