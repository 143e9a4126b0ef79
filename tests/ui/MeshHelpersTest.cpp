// Mirrored images, radar chart, free-cornered raw image and the invisible raycast target.

#include <gtest/gtest.h>

#include "engine/core/Transform.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "tests/ui/UiCanvasTestSupport.h"
#include "ui/MeshHelpers.h"
#include "ui/lua/UILua.h"

namespace {

using Engine::RectTransform;
using Engine::SceneObject;
using Engine::Vec2;
using Zentho::ui::TFTRadarChart;

// Builds meshes through Rebuild and reads single vertices back, so the tests check geometry
// directly and need no rendered picture.
class MeshHelpersTest : public ui_test::CanvasHostTest {
  protected:
    void SetUp() override { CanvasHostTest::SetUp(); }
    // The chart measures 200 by 200, so a value of 1 reaches 100 from the centre. Passing nullopt
    // leaves the values unset, which is a different case from an empty vector.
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
    // Allows a small error because the chart's points come from sine and cosine.
    static void Near(Vec2 a, Vec2 b, const char* what) {
        EXPECT_NEAR(a.x, b.x, 1e-3) << what;
        EXPECT_NEAR(a.y, b.y, 1e-3) << what;
    }
};

TEST_F(MeshHelpersTest, RadarChartDrawsAPentagonOrABandWithItsAxisLines) {
    TFTRadarChart* c = Chart(std::vector<float>(5, 1.0f));
    c->angleOffset = 90;
    const auto& vh = c->Rebuild();
    // Five quads and five lines of 4 vertices each make 20 + 20 = 40.
    EXPECT_EQ(vh.currentVertCount(), 40) << "five quads and five axis lines";
    Near(At(vh, 0), {0, 100}, "axis 0 at the top");
    Near(At(vh, 1), {0, 0}, "filled from the centre");
    // Five axes lie 72 degrees apart, so with the offset of 90 axis 1 points to 162 degrees.
    Near(At(vh, 3), {100 * std::cos(162 * 3.14159265f / 180), 100 * std::sin(162 * 3.14159265f / 180)},
         "axis 1");
    // Mesh order: quad 0, quad 1, line 1, …; the last four vertices are the line of axis 0 (vertical).
    Near(At(vh, 36), {0.25f, 0}, "a vertical line is thickened horizontally");
    // Without the fill each quad runs between an outer and an inner polygon, and without the state
    // lines only the 5 × 4 = 20 quad vertices remain.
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
    // Unset and empty values both give an empty mesh. One value still gives one quad and one axis
    // line, 4 + 4 = 8 vertices.
    for (const Case& c :
         {Case{std::nullopt, 0}, Case{std::vector<float>{}, 0}, Case{std::vector<float>{1}, 8}}) {
        TFTRadarChart* chart = Chart(c.values);
        EXPECT_EQ(chart->Rebuild().currentVertCount(), c.verts);
        Engine::Object::Destroy(chart->sceneObject());
        Frame(0);
    }
    TFTRadarChart* chart = Chart(std::vector<float>(4, 1.0f));  // axis 0 along +x
    const auto& vh = chart->Rebuild();
    // The line of axis 0 comes last in the mesh, so its first vertex is the fourth from the end.
    // It lies 0.25 off the axis, half the line's width.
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
    // With axis lines each value would add 8 vertices, and 12 is no multiple of 8, so the script
    // has drawn three quads and no lines.
    EXPECT_EQ(vh.currentVertCount(), 12);
    Near(At(vh, 1), {0, 50}, "inner point at half");
    const auto& quad = pic->Rebuild();
    ASSERT_EQ(quad.currentVertCount(), 4);
    // An unshaped picture of 20 by 20 would have this corner at (-10, 10), so the script has moved
    // it 5 to the right.
    Near(At(quad, 1), {-5, 10}, "top-left corner");
    Engine::UIVertex v;
    quad.PopulateUIVertex(v, 2);
    EXPECT_EQ(v.uv0, (Vec2{1, 1})) << "the texture keeps its corners";
}

TEST_F(MeshHelpersTest, EmptyRaycastDrawsNothingButCatchesPointers) {
    auto* obj = Engine::CreateUIObject("Catcher", canvas_, {1000, 1000});
    auto* g = obj->AddComponent<Zentho::ui::Empty4Raycast>();
    EXPECT_EQ(g->Rebuild().currentVertCount(), 0);
    // The graphic has no vertices, yet it must be the first hit, so catching pointers cannot
    // depend on having a mesh.
    auto hits = Engine::EventSystem::RaycastAt({500, 500});
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().gameObject, obj);
}

using Zentho::ui::MirrorType;
using Zentho::ui::UIImageMirror;

// Adds pictures with a mirror effect. Most tests read the triangle stream, where a quad takes 6
// vertices instead of 4 and the original's vertices come before those of its copy.
class ImageMirrorTest : public MeshHelpersTest {
  protected:
    // An image of the given size with its pivot in the centre, at 1 pixel per unit.
    Engine::Image* Picture(Vec2 size, Engine::Image::Type type, MirrorType mirror) {
        auto* obj = Engine::CreateUIObject("Pic", canvas_, size);
        auto* img = obj->AddComponent<Engine::Image>();
        img->type = type;
        // One pixel per unit makes sprite sizes and borders equal to rect units, so the expected
        // numbers can be read straight from the sprites.
        img->pixelsPerUnit = 1;
        obj->AddComponent<UIImageMirror>()->SetMirrorType(mirror);
        return img;
    }
    static UIImageMirror* MirrorOf(Engine::Image* img) {
        return img->sceneObject()->GetComponent<UIImageMirror>();
    }
    static std::vector<Engine::UIVertex> Stream(const Engine::VertexHelper& vh) {
        std::vector<Engine::UIVertex> s;
        vh.GetUIVertexStream(s);
        return s;
    }
    // Gives the smallest and largest x of n vertices starting at from. It reads s[from] first, so
    // the range must not be empty.
    static std::pair<float, float> XRange(const std::vector<Engine::UIVertex>& s, std::size_t from,
                                          std::size_t n) {
        float lo = s[from].position.x, hi = lo;
        for (std::size_t i = from; i < from + n; ++i) {
            lo = std::min(lo, s[i].position.x);
            hi = std::max(hi, s[i].position.x);
        }
        return {lo, hi};
    }
    static Engine::UIVertex V(float x, float y, float u = 0, float v = 0) {
        Engine::UIVertex vert;
        vert.position = {x, y, 0};
        vert.uv0 = {u, v};
        return vert;
    }
};

TEST_F(ImageMirrorTest, SimpleImagesSqueezeAndMirror) {
    // The rect runs from -100 to 100. Horizontal squeezes the picture into -100 to 0 and copies it
    // to 0 to 100, while the rotating type swaps the halves. Quarter mirrors along both axes and
    // so has four times the 6 vertices.
    struct Case {
        MirrorType type;
        std::size_t verts;
        std::pair<float, float> first, copy;
    } cases[] = {
        {MirrorType::Horizontal, 12, {-100, 0}, {0, 100}},
        {MirrorType::HorizontalAndRotate, 12, {0, 100}, {-100, 0}},
        {MirrorType::Vertical, 12, {-100, 100}, {-100, 100}},
        {MirrorType::Quarter, 24, {-100, 0}, {0, 100}},
    };
    for (const Case& c : cases) {
        auto s = Stream(Picture({200, 100}, Engine::Image::Type::Simple, c.type)->Rebuild());
        ASSERT_EQ(s.size(), c.verts);
        EXPECT_EQ(XRange(s, 0, 6), c.first) << static_cast<int>(c.type);
        EXPECT_EQ(XRange(s, 6, 6), c.copy) << static_cast<int>(c.type);
    }
    // Vertical: the squeezed half is the lower one and its copy the upper one.
    auto s = Stream(Picture({200, 100}, Engine::Image::Type::Simple, MirrorType::Vertical)->Rebuild());
    // Both vertical halves span the full width, so only y can tell them apart.
    for (std::size_t i = 0; i < 6; ++i) EXPECT_LE(s[i].position.y, 0.f);
    for (std::size_t i = 6; i < 12; ++i) EXPECT_GE(s[i].position.y, 0.f);
}

TEST_F(ImageMirrorTest, FilledImagesAndInactiveEffectsLeaveTheMesh) {
    Engine::Image* filled = Picture({200, 100}, Engine::Image::Type::Filled, MirrorType::Quarter);
    auto s = Stream(filled->Rebuild());
    ASSERT_EQ(s.size(), 6u);
    EXPECT_EQ(XRange(s, 0, 6), (std::pair{-100.f, 100.f}));
    Engine::Image* off = Picture({200, 100}, Engine::Image::Type::Simple, MirrorType::Quarter);
    // A disabled effect must leave the single quad of 4 vertices as it was.
    MirrorOf(off)->SetEnabled(false);
    EXPECT_EQ(off->Rebuild().currentVertCount(), 4);
}

TEST_F(ImageMirrorTest, SlicedBordersShrinkAndCollapsedTrianglesGo) {
    Engine::Image* img = Picture({100, 100}, Engine::Image::Type::Sliced, MirrorType::Horizontal);
    // Borders of 60 on a 100-wide rect shrink to 50 each.
    img->sprite = Engine::Sprite::Create(Engine::Texture::Create(128, 128), {0, 0, 128, 128}, {0.5f, 0.5f}, 1,
                                         {60, 0, 60, 0});
    Engine::VertexHelper vh;
    const Engine::UIVertex t1[] = {V(-50, -50), V(-50, 50), V(40, 50)};
    const Engine::UIVertex t2[] = {V(0, -50), V(50, -50), V(0, 50)};  // collapses: x 50 moves onto 0
    const Engine::UIVertex t3[] = {V(-50, -50), V(40, 50), V(40, -50)};
    std::vector<Engine::UIVertex> in;
    for (const auto* t : {t1, t2, t3}) in.insert(in.end(), t, t + 3);
    vh.AddUIVertexTriangleStream(in);
    MirrorOf(img)->ModifyMesh(vh);
    auto s = Stream(vh);
    ASSERT_EQ(s.size(), 12u) << "two triangles kept, then mirrored";
    EXPECT_EQ(s[2].position.x, 40) << "inside the scaled border: unchanged (unscaled it would move to 0)";
    // A collapsed triangle is replaced by the last one and the stream gets shorter, so the order
    // of triangles is not kept. Here t3 moves into the place of t2.
    EXPECT_EQ(s[3].position, t3[0].position) << "the last triangle took the collapsed one's place";
    EXPECT_EQ(s[5].position, t3[2].position);
    // The copy mirrors x around the centre at 0: the first vertex at -50 becomes 50, and the third
    // at 40 becomes -40.
    EXPECT_EQ(s[6].position.x, 50);
    EXPECT_EQ(s[8].position.x, -40);

    img->sprite = Engine::Sprite::Create(Engine::Texture::Create(8, 8), {0, 0, 8, 8}, {0.5f, 0.5f}, 1);
    EXPECT_EQ(Stream(img->Rebuild()).size(), 12u) << "no borders: drawn as simple";
    EXPECT_EQ(XRange(Stream(img->Rebuild()), 0, 6), (std::pair{-50.f, 0.f}));
}

TEST_F(ImageMirrorTest, TiledImagesFlipEveryOtherTile) {
    Engine::Image* img = Picture({128, 32}, Engine::Image::Type::Tiled, MirrorType::Horizontal);
    // Moves the rect to 0 to 128, which matches the handmade tiles starting at 0, 32, 64 and 96.
    RectTransform::Of(img->sceneObject())->SetPivot({0, 0});
    img->sprite = Engine::Sprite::Create(Engine::Texture::Create(32, 32), {0, 0, 32, 32}, {0.5f, 0.5f}, 1);
    // Builds four separate quads with the full texture on each. ModifyMesh changes the mesh in
    // place, so both mirror types need a fresh one.
    auto tiles = [] {
        Engine::VertexHelper vh;
        for (int i = 0; i < 4; ++i) {
            const float x = 32.f * static_cast<float>(i);
            const Engine::UIVertex q[4] = {V(x, 0, 0, 0), V(x, 32, 0, 1), V(x + 32, 32, 1, 1),
                                           V(x + 32, 0, 1, 0)};
            vh.AddUIVertexQuad(q);
        }
        return vh;
    };
    for (MirrorType t : {MirrorType::Horizontal, MirrorType::HorizontalAndRotate}) {
        MirrorOf(img)->SetMirrorType(t);
        Engine::VertexHelper vh = tiles();
        MirrorOf(img)->ModifyMesh(vh);
        auto s = Stream(vh);
        ASSERT_EQ(s.size(), 24u) << "no vertices added";
        const bool flips = t == MirrorType::Horizontal;
        for (int tile = 0; tile < 4; ++tile) {
            // Each tile takes 6 stream vertices and its first one is the bottom left, built with u
            // = 0. A flip swaps the sides, so u is 1 there for the second and fourth tile.
            const float u = s[static_cast<std::size_t>(tile) * 6].uv0.x;  // the tile's left edge
            const bool flipped = u == 1;
            EXPECT_EQ(flipped, flips && tile % 2 == 1) << "tile " << tile + 1;
        }
    }
}

TEST_F(ImageMirrorTest, NativeSizeDoublesTheMirroredAxes) {
    Engine::Image* img = Picture({10, 10}, Engine::Image::Type::Simple, MirrorType::Quarter);
    auto* rt = RectTransform::Of(img->sceneObject());
    // Spreads the anchors apart on purpose. sizeDelta equals the real size only when both anchors
    // coincide, so SetNativeSize has to bring them together.
    rt->SetAnchorMax({1, 1});
    img->sprite = Engine::Sprite::Create(Engine::Texture::Create(64, 32), {0, 0, 64, 32}, {0.5f, 0.5f}, 1);
    // Clears the dirty flag, so finding it set afterwards is the work of SetNativeSize.
    img->Rebuild();
    MirrorOf(img)->SetNativeSize();
    // Quarter mirrors both axes, so the sprite's 64 by 32 becomes 128 by 64.
    EXPECT_EQ(rt->sizeDelta(), (Vec2{128, 64}));
    EXPECT_EQ(rt->anchorMax(), rt->anchorMin());
    EXPECT_TRUE(img->verticesDirty());
    EXPECT_EQ(MirrorOf(img)->rectTransform(), rt);
    // Clears the flag again, so the next checks show that only a real change of type asks for a
    // new mesh.
    img->Rebuild();
    MirrorOf(img)->SetMirrorType(MirrorType::Quarter);
    EXPECT_FALSE(img->verticesDirty()) << "the same type again";
    MirrorOf(img)->SetMirrorType(MirrorType::Vertical);
    EXPECT_TRUE(img->verticesDirty());
    MirrorOf(img)->SetNativeSize();
    // Vertical doubles the height alone: 64 stays and 32 becomes 64.
    EXPECT_EQ(rt->sizeDelta(), (Vec2{64, 64}));
}

}  // namespace
