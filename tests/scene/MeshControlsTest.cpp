// Mesh controls and integer points, driven from a Lua script through the real host.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "runtime/lua/LuaValues.h"
#include "scene/IntPoint.h"
#include "scene/MeshControls.h"
#include "scene/lua/SceneLua.h"
#include "tests/runtime/lua/LuaTestSupport.h"
#include "ui/lua/UILua.h"

namespace {

using Engine::Vec2;
using Engine::Vec3;

// Runs mesh controls from Lua and reads the changed vertices, texture coordinates and colours back
// in C++. The fixture registers the bindings, loads a script module, and offers helpers that put a
// mesh on an object and publish a component as a Lua global. A test keeps the shared mesh pointer,
// runs a script against the control, then inspects that same mesh. Two further tests need no Lua:
// one covers the integer point's conversion limits, the other a proxy that passes a mask's
// clipping on to graphics under a nested canvas.
class MeshLuaTest : public lua_test::LuaHostTest {
  protected:
    // The base class is set up first, and both sets of bindings are registered before the script
    // module is loaded.
    void SetUp() override {
        LuaHostTest::SetUp();
        Zentho::ui::RegisterLuaBindings(lua());
        Zentho::scene::RegisterLuaBindings(lua());
        manager_->Require("scene.MeshScreen");
    }
    // lua_setglobal pops the pushed object, so the Lua stack is as deep afterwards as before.
    void Global(const char* name, Engine::Object* o) {
        ZenthoLua::PushEngineObject(lua().L(), o);
        lua_setglobal(lua().L(), name);
    }
    // An object with a mesh filter over `verts`.
    static std::shared_ptr<Engine::Mesh> MeshOn(Engine::SceneObject* o, std::vector<Vec3> verts) {
        // The filter and the caller share this mesh, which is how a test sees what a control did
        // to it.
        auto mesh = Engine::Mesh::Create();
        mesh->vertices = std::move(verts);
        o->AddComponent<Engine::MeshFilter>()->sharedMesh = mesh;
        return mesh;
    }
    // The sliced mesh: columns at xs, rows at ys, vertex 4·column + row.
    static std::vector<Vec3> Grid(const float (&xs)[4], const float (&ys)[4]) {
        std::vector<Vec3> v;
        // The outer loop runs over columns, so vertex 1 lies above vertex 0, vertex 4 starts the
        // next column and vertex 15 is the top right corner.
        for (float x : xs)
            for (float y : ys) v.push_back({x, y, 0});
        return v;
    }
};

TEST_F(MeshLuaTest, ClipQuadIsCutNotStretched) {
    auto* o = Engine::SceneObject::Create("Bar");
    // The corners run bottom left, top left, top right, bottom right, so a cut from the right
    // moves the last two.
    auto mesh = MeshOn(o, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
    Global("clip", o->AddComponent<Zentho::ClipMeshCtrl>());
    Run("MeshScreen.Clip(clip)");
    EXPECT_EQ(mesh->vertices, (std::vector<Vec3>{{0, 0, 0}, {0, 1, 0}, {0.5f, 1, 0}, {0.5f, 0, 0}}));
    // The texture coordinates stop at 0.5 together with the positions. Left at 1, the whole
    // texture would be squeezed into half the width.
    EXPECT_EQ(mesh->uv, (std::vector<Vec2>{{0, 0}, {0, 1}, {0.5f, 1}, {0.5f, 0}}));
    // The bounds must follow the cut as well, or they would still reach to x = 1.
    EXPECT_FLOAT_EQ(mesh->bounds().max.x, 0.5f);
}

TEST_F(MeshLuaTest, SlicedMeshKeepsItsCornersAndAddsTheAuthoredMiddleRow) {
    // The expected top is the requested height plus the authored middle row: 2 + 0.2 = 2.2. The
    // expected right edge is the requested length, but not less than the two end columns: a length
    // of 0.4 gives 0.3 + 0.3 = 0.6.
    struct Case {
        float len, high;
        float right, top;  // the mesh's new right and top edges
    };
    // End columns 0.3 + 0.3, end rows 0.3 + 0.3, middle row 0.2 high.
    const Case cases[] = {
        {2, 2, 2, 2.2f}, {0.4f, 2, 0.6f, 2.2f},  // shorter than both end columns: the middle collapses
    };
    // A new object and mesh are made for each case, so the second does not start from vertices the
    // first has moved.
    for (const auto& c : cases) {
        auto* o = Engine::SceneObject::Create("Frame");
        auto mesh = MeshOn(o, Grid({0, 0.3f, 0.7f, 1.0f}, {0, 0.3f, 0.5f, 0.8f}));
        Global("sliced", o->AddComponent<Zentho::SlicedMeshCtrl>());
        lua_pushnumber(lua().L(), c.len);
        lua_setglobal(lua().L(), "len");
        lua_pushnumber(lua().L(), c.high);
        lua_setglobal(lua().L(), "high");
        Run("MeshScreen.Sliced(sliced, len, high)");
        EXPECT_NEAR(mesh->vertices[15].x, c.right, 1e-5) << c.len;
        EXPECT_NEAR(mesh->vertices[15].y, c.top, 1e-5) << c.len;
        EXPECT_NEAR(mesh->vertices[4].x - mesh->vertices[0].x, 0.3f, 1e-5);  // corners keep their size
        EXPECT_NEAR(mesh->vertices[1].y - mesh->vertices[0].y, 0.3f, 1e-5);
    }
}

TEST_F(MeshLuaTest, VertexColourArrayIsReallocatedOnlyWhenTheCountChanges) {
    auto* o = Engine::SceneObject::Create("Painted");
    auto mesh = MeshOn(o, std::vector<Vec3>(4));
    auto* paint = o->AddComponent<Zentho::game::MeshVertexColorCtrl>();
    Global("paint", paint);
    // Painting twice with four vertices must count as one allocation, so the second call reuses
    // the array.
    Run("MeshScreen.Paint(paint) MeshScreen.Paint(paint)");
    EXPECT_EQ(paint->allocations(), 1);
    // The vertex count grows from 4 to 16 behind the component's back, and the next paint has to
    // notice it.
    mesh->vertices.resize(16);
    Run("MeshScreen.Paint(paint)");
    EXPECT_EQ(paint->allocations(), 2);
    ASSERT_EQ(mesh->colors.size(), 16u);
    // The last colour is checked because it lies beyond the old four entries and shows that the
    // larger array was filled to its end.
    EXPECT_EQ(mesh->colors[15], (Engine::Color{1, 0, 0, 1}));
}

TEST_F(MeshLuaTest, IntPointFromLua) {
    // Lua's assert raises an error when the script returns false or nil.
    EXPECT_NO_THROW(Run("assert(MeshScreen.Points())"));
}

TEST(IntPoint, TruncationsSaturate) {
    using Zentho::game::model::IntPoint;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In C++ a plain cast of a float outside the integer's range is undefined, so such values have
    // to end at the nearest limit.
    EXPECT_EQ(IntPoint::FromVector({3e10f, -3e10f}), IntPoint(INT32_MAX, INT32_MIN));
    // NaN becomes 0, and 1.9 loses its fraction instead of being rounded to 2.
    EXPECT_EQ(IntPoint::FromVector({nan, 1.9f}), IntPoint(0, 1));
    // The product 4000000000 is above INT32_MAX and stops there, while y is scaled as usual to 2.
    EXPECT_EQ(IntPoint(2000000000, 1) * 2.f, IntPoint(INT32_MAX, 2));
    EXPECT_EQ(IntPoint::Lerp({0, 0}, {10, 10}, 2.f), IntPoint(20, 20));  // not clamped
}

TEST(ClipProxyTest, GraphicsUnderANestedCanvasAreClippedLikeTheMasksOwnChildren) {
    Engine::FakeClock clock{0};
    Engine::Player player{clock};
    auto* mask = Engine::CreateUIObject("List", nullptr, {100, 100});  // world -50..50
    auto* rect = mask->AddComponent<Engine::RectMask2D>();
    // Makes a 10 by 10 image under the given parent, placed by world position. At x = 200 it lies
    // wholly outside the mask.
    auto child = [](const char* name, Engine::SceneObject* parent, Engine::Vec3 pos) {
        auto* o = Engine::CreateUIObject(name, Engine::RectTransform::Of(parent), {10, 10});
        o->transform()->SetPosition(pos);
        return o->AddComponent<Engine::Image>();
    };
    auto* directOut = child("DirectOut", mask, {200, 0, 0});
    auto* nested = Engine::CreateUIObject("Nested", Engine::RectTransform::Of(mask), {100, 100});
    nested->AddComponent<Engine::Canvas>();
    auto* plainIn = child("In", nested, {0, 0, 0});
    auto* plainOut = child("Out", nested, {200, 0, 0});

    // This first pass, without a proxy, shows the starting point: the mask culls its direct child
    // but does not reach past the nested canvas.
    rect->PerformClipping();  // the nested canvas keeps its graphics from the mask
    EXPECT_TRUE(directOut->culled());
    EXPECT_FALSE(plainOut->culled());
    EXPECT_FALSE(plainOut->hasClipRect());

    auto* proxy = nested->AddComponent<Zentho::ClipProxy>();
    EXPECT_FALSE(proxy->useLegacyMeshGeneration);
    // Added after the proxy, so the proxy's list cannot be settled at the moment the component is
    // added.
    auto* hidden = child("Hidden", nested, {0, 0, 0});
    hidden->sceneObject()->SetActive(false);  // inactive graphics get the call too
    rect->PerformClipping();
    EXPECT_FALSE(plainIn->culled());
    EXPECT_TRUE(plainOut->culled());
    // The clip rectangle is the mask's own, written as position and size: -50 to 50 on both axes.
    EXPECT_EQ(plainOut->clipRect(), (Engine::Rect{-50, -50, 100, 100}));
    EXPECT_TRUE(hidden->hasClipRect());
    EXPECT_EQ(proxy->_maskableList.size(), 4u);  // itself and the three images
    // The proxy is in the list of maskable graphics, yet it adds no vertices of its own.
    EXPECT_EQ(proxy->Rebuild().currentVertCount(), 0);
}

}  // namespace
