// Radar chart, free-cornered raw image and the invisible raycast target.

#include <gtest/gtest.h>

#include "engine/core/Transform.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "tests/runtime/lua/LuaTestSupport.h"
#include "ui/MeshHelpers.h"
#include "ui/lua/UILua.h"

namespace {

using Engine::RectTransform;
using Engine::SceneObject;
using Engine::Vec2;
using Zentho::ui::TFTRadarChart;

class MeshHelpersTest : public lua_test::LuaHostTest {
  protected:
    void SetUp() override {
        LuaHostTest::SetUp();
        Engine::Screen::SetSize(1000, 1000);
        Zentho::ui::RegisterLuaBindings(lua());
        auto* canvasObj = SceneObject::Create("Canvas");
        canvas_ = canvasObj->AddComponent<RectTransform>();
        canvasObj->AddComponent<Engine::Canvas>()->FitToScreen();
    }
    void TearDown() override {
        Engine::Screen::Reset();
        LuaHostTest::TearDown();
    }
    TFTRadarChart* Chart(std::optional<std::vector<float>> values) {
        auto* c = Engine::CreateUIObject("Radar", canvas_, {200, 200})->AddComponent<TFTRadarChart>();
        c->values = std::move(values);
        return c;
    }
    static Vec2 At(const Engine::VertexHelper& vh, int i) {
        Engine::UIVertex v;
        vh.PopulateUIVertex(v, i);
        return {v.position.x, v.position.y};
    }
    static void Near(Vec2 a, Vec2 b, const char* what) {
        EXPECT_NEAR(a.x, b.x, 1e-3) << what;
        EXPECT_NEAR(a.y, b.y, 1e-3) << what;
    }
    RectTransform* canvas_ = nullptr;
};

TEST_F(MeshHelpersTest, RadarChartDrawsAPentagonOrABandWithItsAxisLines) {
    TFTRadarChart* c = Chart(std::vector<float>(5, 1.0f));
    c->angleOffset = 90;
    const auto& vh = c->Rebuild();
    EXPECT_EQ(vh.currentVertCount(), 40) << "five quads and five axis lines";
    Near(At(vh, 0), {0, 100}, "axis 0 at the top");
    Near(At(vh, 1), {0, 0}, "filled from the centre");
    Near(At(vh, 3), {100 * std::cos(162 * 3.14159265f / 180), 100 * std::sin(162 * 3.14159265f / 180)},
         "axis 1");
    // Mesh order: quad 0, quad 1, line 1, …; the last four vertices are the line of axis 0 (vertical).
    Near(At(vh, 36), {0.25f, 0}, "a vertical line is thickened horizontally");
    c->isFill = false;
    c->useStateLine = false;
    const auto& band = c->Rebuild();
    EXPECT_EQ(band.currentVertCount(), 20);
    Near(At(band, 1), {0, 80}, "the inner polygon at 0.8");
}

TEST_F(MeshHelpersTest, RadarChartEdgeCounts) {
    struct Case {
        std::optional<std::vector<float>> values;
        int verts;
    };
    for (const Case& c :
         {Case{std::nullopt, 0}, Case{std::vector<float>{}, 0}, Case{std::vector<float>{1}, 8}}) {
        TFTRadarChart* chart = Chart(c.values);
        EXPECT_EQ(chart->Rebuild().currentVertCount(), c.verts);
        Engine::Object::Destroy(chart->sceneObject());
        Frame(0);
    }
    TFTRadarChart* chart = Chart(std::vector<float>(4, 1.0f));  // axis 0 along +x
    const auto& vh = chart->Rebuild();
    Near(At(vh, vh.currentVertCount() - 4), {0, 0.25f}, "a horizontal line is thickened vertically");
}

TEST_F(MeshHelpersTest, LuaShapesTheChartAndTheFreeCorneredPicture) {
    TFTRadarChart* chart = Chart(std::nullopt);
    auto* pic = Engine::CreateUIObject("Pic", canvas_, {20, 20})->AddComponent<Zentho::ui::CustomRawImage>();
    ZenthoLua::PushEngineObject(lua().L(), chart);
    lua_setglobal(lua().L(), "chart");
    ZenthoLua::PushEngineObject(lua().L(), pic);
    lua_setglobal(lua().L(), "pic");
    manager_->Require("ui.RadarScreen");
    Run("RadarScreen.Fill(chart, pic)");
    const auto& vh = chart->Rebuild();
    EXPECT_EQ(vh.currentVertCount(), 12);
    Near(At(vh, 1), {0, 50}, "inner point at half");
    const auto& quad = pic->Rebuild();
    ASSERT_EQ(quad.currentVertCount(), 4);
    Near(At(quad, 1), {-5, 10}, "top-left corner");
    Engine::UIVertex v;
    quad.PopulateUIVertex(v, 2);
    EXPECT_EQ(v.uv0, (Vec2{1, 1})) << "the texture keeps its corners";
}

TEST_F(MeshHelpersTest, EmptyRaycastDrawsNothingButCatchesPointers) {
    auto* obj = Engine::CreateUIObject("Catcher", canvas_, {1000, 1000});
    auto* g = obj->AddComponent<Zentho::ui::Empty4Raycast>();
    EXPECT_EQ(g->Rebuild().currentVertCount(), 0);
    auto hits = Engine::EventSystem::RaycastAt({500, 500});
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().gameObject, obj);
}

}  // namespace
