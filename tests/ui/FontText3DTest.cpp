// World-space text meshes: anchors, rebuilding only on change, the model's font-rebuild pass, and the
// Lua members through the real host.

#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "tests/runtime/lua/LuaTestSupport.h"
#include "ui/FontText3D.h"
#include "ui/lua/UILua.h"

namespace {

using Engine::SceneObject;
using Zentho::ui::FontText3D;
using Zentho::ui::FontText3DModel;

// Builds labels in the scene and counts their mesh rebuilds through onUpdateBounds, so a test can
// tell a setter that rebuilds at once from a field write that waits for a frame or is not noticed.
class FontText3DTest : public lua_test::LuaHostTest {
  protected:
    void SetUp() override {
        LuaHostTest::SetUp();
        // The bindings need the Lua host that the base set-up has just made.
        Zentho::ui::RegisterLuaBindings(lua());
        font_ = std::make_shared<Engine::Font>("Main");
    }
    // Fields are written directly, not through the setters, so callers run Frame() before they
    // read the mesh. Font size, colour and boldness keep their defaults, which later checks depend
    // on.
    FontText3D* Text(const std::string& s, int anchor = 3) {
        auto* t = SceneObject::Create("Label")->AddComponent<FontText3D>();
        t->font = font_;
        t->material = Engine::Material::Create("Text/3D");
        t->_text = s;
        t->anchor = anchor;
        // Each rebuild reports its bounds, which makes this callback a rebuild counter. Tests that
        // need separate counts replace it.
        t->onUpdateBounds = [this](Engine::Bounds) { ++builds_; };
        return t;
    }
    // Dereferences the filter and its mesh unchecked, so it may be called only once the label has
    // them, in practice after the first Frame().
    static Engine::Mesh& MeshOf(FontText3D* t) {
        return *t->sceneObject()->GetComponent<Engine::MeshFilter>()->sharedMesh;
    }
    std::shared_ptr<Engine::Font> font_;
    int builds_ = 0;
};

TEST_F(FontText3DTest, AnchorsPlaceTheFirstQuad) {
    // Fake metrics at size 16: an ASCII glyph advances 8, spans x 0..8 and y -3..12 font pixels.
    const float w = 0.16f, h = 0.16f;
    // Anchors 0 to 8 form a 3 × 3 grid: anchor % 3 picks the x shift and anchor / 3 the y shift.
    // At 0.01 units a font pixel, anchor 4 shifts by (-0.08, -0.08), putting the first corner at
    // (-0.08, 0.04). Values outside the grid, 9 and -1, shift nothing.
    struct Case {
        int anchor;
        float ox, oy;
    } cases[] = {{0, 0, -h},          {1, -w / 2, -h}, {2, -w, -h}, {3, 0, -h / 2},
                 {4, -w / 2, -h / 2}, {5, -w, -h / 2}, {6, 0, 0},   {7, -w / 2, 0},
                 {8, -w, 0},          {9, 0, 0},       {-1, 0, 0}};
    for (const Case& c : cases) {
        FontText3D* t = Text("ab", c.anchor);
        Frame();
        const auto& m = MeshOf(t);
        ASSERT_EQ(m.vertices.size(), 8u) << c.anchor;
        EXPECT_NEAR(m.vertices[0].x, c.ox, 1e-6) << "top left x, anchor " << c.anchor;
        EXPECT_NEAR(m.vertices[0].y, c.oy + 0.12f, 1e-6) << "top left y, anchor " << c.anchor;
        // Vertices come four to a glyph, so 6 is corner 2 of the second quad: x is two advances of
        // 8 pixels, y is 3 pixels below the baseline.
        EXPECT_NEAR(m.vertices[6].x, c.ox + 0.16f, 1e-6) << "second quad's bottom right";
        EXPECT_NEAR(m.vertices[6].y, c.oy - 0.03f, 1e-6);
    }
}

TEST_F(FontText3DTest, MeshLayoutAndEmptyText) {
    FontText3D* t = Text("ab");
    Frame();
    const auto& m = MeshOf(t);
    // Each quad is split along the diagonal from corner 0 to corner 2, and the second glyph
    // repeats the pattern with 4 added.
    EXPECT_EQ(m.triangles, (std::vector<int>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    ASSERT_EQ(m.uv.size(), 8u);
    EXPECT_EQ(m.uv[0], (Engine::Vec2{0, 1}));
    EXPECT_EQ(m.uv[2], (Engine::Vec2{1, 0}));
    ASSERT_EQ(m.colors.size(), 8u);
    auto* r = t->sceneObject()->GetComponent<Engine::MeshRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->sharedMaterial(), t->material);
    ASSERT_FALSE(font_->requests().empty());
    EXPECT_EQ(font_->requests().back().characters, "ab");
    EXPECT_EQ(font_->requests().back().size, 16);

    // The setter rebuilds at once, with no frame in between. An empty text must also reset the
    // bounds, or the old extent would remain on an empty mesh.
    t->SetText("");
    EXPECT_TRUE(MeshOf(t).vertices.empty());
    EXPECT_EQ(MeshOf(t).bounds().size(), (Engine::Vec3{}));
    EXPECT_EQ(MeshOf(t).bounds().center(), (Engine::Vec3{}));
}

TEST_F(FontText3DTest, RebuildsOnlyOnChange) {
    FontText3D* t = Text("ab");
    Frame();
    // The number of builds during start-up is left open, so the checks below count from here.
    const int started = builds_;
    EXPECT_GE(started, 1);
    t->SetText("ab");
    t->SetFontSize(16);
    t->SetFontColor({1, 1, 1, 1});
    EXPECT_EQ(builds_, started) << "the same values again";
    // Plain field writes are not noticed during play; they wait for the next rebuild that
    // something else causes.
    t->anchor = 4;
    t->isBold = true;
    Frame();
    EXPECT_EQ(builds_, started) << "anchor and bold wait during play";
    t->SetFontSize(20);
    EXPECT_EQ(builds_, started + 1);
    // The rebuild caused by the size change also picks up the boldness written earlier.
    EXPECT_EQ(font_->requests().back().style, Engine::FontStyle::Bold);
    // With this flag set, a frame compares the fields with the values of the last check and
    // rebuilds on a difference. It stays set, so the second frame finds nothing new, while the
    // later anchor change is noticed without a setter.
    t->isForceUpdate = true;
    Frame();
    EXPECT_EQ(builds_, started + 2) << "forced: differs from the last recorded values";
    Frame();
    EXPECT_EQ(builds_, started + 2);
    t->anchor = 5;
    Frame();
    EXPECT_EQ(builds_, started + 3);
}

TEST_F(FontText3DTest, FontRebuildReachesOnlyTextsOfThatFont) {
    FontText3D* a = Text("a");
    FontText3D* b = Text("b");
    auto other = std::make_shared<Engine::Font>("Other");
    b->font = other;
    FontText3D* none = Text("c");
    // A label without a font must get through both rebuild passes without being used as a match.
    none->font = nullptr;
    Frame();
    auto& model = FontText3DModel::Instance();
    auto texts = model.texts();
    // Counts this label alone, since the model is shared by the whole process and may list others.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), a), 1);
    EXPECT_TRUE(model.isAddRebuild);
    int aBuilds = 0, bBuilds = 0;
    a->onUpdateBounds = [&](Engine::Bounds) { ++aBuilds; };
    b->onUpdateBounds = [&](Engine::Bounds) { ++bBuilds; };
    font_->RaiseTextureRebuilt();
    EXPECT_EQ(aBuilds, 1);
    EXPECT_EQ(bBuilds, 0);
    model.RebuildAll();
    EXPECT_EQ(aBuilds, 2);
    EXPECT_EQ(bBuilds, 1);
    // Immediate destruction takes the label off the model's list without a frame. The list was
    // copied above, so it has to be fetched again.
    Engine::Object::DestroyImmediate(a->sceneObject());
    texts = model.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), a), 0);
}

TEST_F(FontText3DTest, LuaSetsTheTextAndHearsItsBounds) {
    FontText3D* t = Text("x");
    // Clears the counting callback so that the script's own handler is the one that hears the
    // bounds.
    t->onUpdateBounds = nullptr;
    Frame();
    ZenthoLua::PushEngineObject(lua().L(), t);
    lua_setglobal(lua().L(), "label");
    ZenthoBind::PushShared(lua().L(), font_);
    lua_setglobal(lua().L(), "font");
    manager_->Require("ui.WorldLabel");
    Run("WorldLabel.Show(label, font)");
    EXPECT_EQ(t->_text, "ab");
    EXPECT_EQ(t->anchor, 4);
    // Anchor 4 shifts by half the width: 0.16 / 2 = 0.08 to the left.
    EXPECT_NEAR(MeshOf(t).vertices[0].x, -0.08f, 1e-6) << "centred by the forced rebuild";
    EXPECT_NEAR(Number("labelWidth"), 0.16, 1e-6);
    Run("WorldLabel.Recolour(label, font)");
    EXPECT_FLOAT_EQ(MeshOf(t).colors[0].g, 0.f);
    EXPECT_EQ(Number("labelBuilds"), 3);
    EXPECT_EQ(t->_fontSize, 20);
    EXPECT_TRUE(t->isBold);
}

}  // namespace
