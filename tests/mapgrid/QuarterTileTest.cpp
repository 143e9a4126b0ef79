// Quarter codes, land-splat painting, layer-texture addressing, the quad mesh and the picture set-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/core/SceneObject.h"
#include "engine/loop/Player.h"
#include "engine/platform/Application.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "mapgrid/CommonUtil.h"

namespace VorlinMapEditor {
namespace {

// The third quarter weighs 8, the fourth 4 and the first two together 3, so four ones add up to
// 15. A 2 in the first place gives the full 15 by itself.
TEST(QuarterTile, PieceCodeWeights) {
    struct Case {
        RiverGridCreateData d;
        int code;
    } cases[] = {
        {{0, 0, 1, 0}, 8}, {{0, 0, 0, 1}, 4}, {{1, 1, 1, 1}, 15}, {{2, 0, 0, 0}, 15}, {{1, 1, 0, 0}, 3}};
    for (const auto& c : cases) EXPECT_EQ(c.d.GetSpType(), c.code);
}

// The result is the total followed by the four quarter codes: 15 = 8 + 4 + 1 + 2 for a river cell
// with no river neighbour. With all six neighbours each quarter is a full 15 and the total 60. A
// cell without river gets a piece only where two adjoining neighbours both have one: flags 0 and 5
// are adjoining too, as the ring closes.
TEST(QuarterTile, RiverCodes) {
    using R = std::array<int, 5>;
    std::vector<bool> none(6, false), all(6, true);
    EXPECT_EQ(CommonUtil::GetRiverType(true, none), (R{15, 8, 4, 1, 2}));
    EXPECT_EQ(CommonUtil::GetRiverType(true, all), (R{60, 15, 15, 15, 15}));
    EXPECT_EQ(CommonUtil::GetRiverType(false, {false, true, true, false, false, false}), (R{0, 0, 0, 0, 0}));
    EXPECT_EQ(CommonUtil::GetRiverType(false, {true, false, false, false, false, true}), (R{1, 1, 0, 0, 0}));
    EXPECT_EQ(CommonUtil::GetRiverType(false, {false, false, false, true, true, false}), (R{4, 0, 0, 0, 4}));
    // River flags must number six and road flags ten; a list of another length gives no result
    // instead of being read past its end.
    EXPECT_FALSE(CommonUtil::GetRiverType(true, std::vector<bool>(5, true)));
    EXPECT_FALSE(CommonUtil::GetRoadType(true, std::vector<bool>(9, true)));
    // Road variant: a plain cell loses its piece when the second-ring cell above continues the road.
    std::vector<bool> road(10, false);
    road[0] = road[5] = true;
    EXPECT_EQ((*CommonUtil::GetRoadType(false, road))[1], 1);
    road[6] = true;
    EXPECT_EQ((*CommonUtil::GetRoadType(false, road))[1], 0);
}

TEST(LandSplat, PaintingALayer) {
    Engine::Color c = CommonUtil::GetChangeColor({0.2f, 0.5f, 0.3f, 1}, 1, 0.3f);
    EXPECT_FLOAT_EQ(c.r, 0.5f);
    EXPECT_FLOAT_EQ(c.g, 0.3125f);
    EXPECT_FLOAT_EQ(c.b, 0.1875f);
    EXPECT_FLOAT_EQ(c.a, 1);
    // A layer already at 1 stays there, and nothing is taken from layers that hold nothing.
    Engine::Color full = CommonUtil::GetChangeColor({0, 1, 0, 1}, 2, 0.4f);
    EXPECT_EQ(full, (Engine::Color{0, 1, 0, 1}));
    Engine::Color grow = CommonUtil::GetChangeColor({0.9f, 0, 0, 1}, 1, 0.5f);
    EXPECT_FLOAT_EQ(grow.r, 1);
    // The fourth layer has no channel of its own: its weight is 1 - alpha. Painting 0.5 of it
    // lowers alpha to 0.5 and halves the red and green weights.
    Engine::Color fourth = CommonUtil::GetChangeColor({0.5f, 0.5f, 0, 1}, 4, 0.5f);
    EXPECT_FLOAT_EQ(fourth.a, 0.5f);
    EXPECT_FLOAT_EQ(fourth.r, 0.25f);
    // Layers are numbered from 1 when painting but from 0 here. The weights are 0.3, 0.3, 0.3 and
    // 0.1, and the first of equals wins; with all channels at zero the fourth layer has weight 1
    // and gives 3.
    EXPECT_EQ(CommonUtil::GetLandTypeByColor({0.3f, 0.3f, 0.3f, 0.9f}), 0);
    EXPECT_EQ(CommonUtil::GetLandTypeByColor({0, 0, 0, 0}), 3);
}

// Cell (-4, -4) is the first of the margin grid, so x shifts by 4; texture rows count from the
// bottom, so its row is 10 - 1 - 0 = 9. The last argument says whether to apply the change to the
// texture at once.
TEST(LayerTexture, CellAddressingWithMargin) {
    auto tex = Engine::Texture::Create(12, 10);
    Engine::Color red{1, 0, 0, 1};
    CommonUtil::SetColToTex(tex.get(), -4, -4, red, false);
    EXPECT_EQ(tex->GetPixel32(0, 9), (Engine::Color32{255, 0, 0, 255}));
    // Column -5 + 4 = -1 is off the texture, so nothing is written and no apply happens, although
    // one was asked for.
    CommonUtil::SetColToTex(tex.get(), -5, 0, red, true);
    EXPECT_EQ(tex->applyCount(), 0);
    CommonUtil::SetColToTexToRealPos(tex.get(), 2, 0, red, true);
    EXPECT_EQ(tex->applyCount(), 1);
    EXPECT_EQ(CommonUtil::GetColFromTex(tex.get(), 2, 0), red);
    EXPECT_EQ(CommonUtil::GetColFromLandPos(tex.get(), -4, -4), red);
    // Reading outside the texture, or without one, gives transparent black, which a caller cannot
    // tell from a stored pixel of that colour.
    EXPECT_EQ(CommonUtil::GetColFromTex(tex.get(), 12, 0), (Engine::Color{0, 0, 0, 0}));
    EXPECT_EQ(CommonUtil::GetColFromTex(nullptr, 0, 0), (Engine::Color{0, 0, 0, 0}));
}

TEST(QuadMesh, CornersUvsAndTriangles) {
    // Points go round the quad from the lower left by the upper left. Both triangles share the
    // diagonal from 0 to 2, so another order of points would fold the quad or turn it to face the
    // other way.
    auto mesh = CommonUtil::CreateMeshByPoints({{{0, 0, 0}, {0, 2, 0}, {3, 2, 0}, {3, 0, 0}}});
    EXPECT_EQ(mesh->triangles, (std::vector<int>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(mesh->uv[1], (Engine::Vec2{0, 1}));
    EXPECT_EQ(mesh->bounds().max, (Engine::Vec3{3, 2, 0}));
}

// The picture set-up: the quad always, a fresh transparent material only with a texture, the tiling only
// when it is not (1, 1), on whichever material the object then shows.
TEST(QuadMesh, PictureSetUp) {
    Engine::FakeClock clock;
    Engine::Player player(clock);
    auto quad = CommonUtil::CreateMeshByPoints({{{0, 0, 0}, {0, 2, 0}, {3, 2, 0}, {3, 0, 0}}});
    auto pic = Engine::Texture::Create(4, 4);
    struct Case {
        const char* name;
        bool hasMaterial;
        bool withTex;
        float tx, ty;
        // Compared with the scene's own material, which is null for the bare object, so any
        // material shown there counts as new.
        bool newMaterial;    // the renderer shows a material made here
        Engine::Vec2 scale;  // the shown material's tiling
        bool hasRenderer;
    } cases[] = {
        {"bare object, texture", false, true, 1, 1, true, {1, 1}, true},
        {"scene material, no texture, grid tiling", true, false, 504, 504, false, {504, 504}, true},
        {"scene material replaced by the texture's", true, true, 1, 1, true, {1, 1}, true},
        {"scene material kept untouched", true, false, 1, 1, false, {1, 1}, true},
        {"one axis tiled", true, false, 1, 2, false, {1, 2}, true},
        {"no renderer, no texture: nothing to tile", false, false, 100, 1, false, {1, 1}, false},
    };
    for (const auto& c : cases) {
        Engine::SceneObject* go = Engine::SceneObject::Create(c.name);
        std::shared_ptr<Engine::Material> scene;
        if (c.hasMaterial) {
            // The scene's material may be shared with other objects, so the writes it records
            // matter: tiling goes to it only when no texture brings a new material.
            scene = Engine::Material::Create("Scene/Land");
            go->AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(scene);
        }
        CommonUtil::InitImgObject(go, quad, c.withTex ? pic : nullptr, c.tx, c.ty);
        auto* filter = go->GetComponent<Engine::MeshFilter>();
        ASSERT_NE(filter, nullptr) << c.name;
        EXPECT_EQ(filter->sharedMesh, quad) << c.name;
        // Asking for the base class finds the MeshRenderer too, whether the test or InitImgObject
        // added it. Without a texture none is added, though the mesh filter is.
        auto* r = go->GetComponent<Engine::Renderer>();
        ASSERT_EQ(r != nullptr, c.hasRenderer) << c.name;
        if (!r) continue;
        auto shown = r->sharedMaterial();
        ASSERT_NE(shown, nullptr) << c.name;
        EXPECT_EQ(shown != scene, c.newMaterial) << c.name;
        if (c.newMaterial) {
            EXPECT_EQ(shown->shaderName(), "Unlit/Transparent") << c.name;
            EXPECT_EQ(shown->mainTexture(), pic) << c.name;
        }
        EXPECT_EQ(shown->mainTextureScale(), c.scale) << c.name;
        // Tiling a kept material takes one write for both axes; a (1, 1) tiling or a replaced
        // material leaves it with none.
        if (scene) {
            bool tiled = c.tx != 1 || c.ty != 1;
            EXPECT_EQ(scene->writes().size(), tiled && !c.newMaterial ? 1u : 0u) << c.name;
        }
    }
    CommonUtil::InitImgObject(nullptr, quad, pic, 2, 2);  // no object: nothing happens
}

TEST(PictureLoaders, NamesWrapAndMissingFiles) {
    // The process id keeps test runs side by side out of each other's folder.
    auto dir = std::filesystem::temp_directory_path() / ("grid_pictures_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Res/rawtexture/lands");
    std::filesystem::create_directories(dir / "MapEditor/EditorResources/cursor/sub");
    // The same PNG bytes go into both files, one of them named .jpg. It still loads with width 3,
    // so the extension finds the file but does not decide how it is decoded.
    auto png = Engine::Texture::Create(3, 2)->EncodeToPNG();
    for (auto p :
         {dir / "Res/rawtexture/lands/land1.jpg", dir / "MapEditor/EditorResources/cursor/sub/c.png"})
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // Both loaders start from this path: the UI one looks under Res, the editor one under
    // MapEditor/EditorResources.
    Engine::Application::SetDataPath(dir.string());
    auto land = CommonUtil::LoadUIResTexture("rawtexture/lands/land1", "jpg");
    ASSERT_TRUE(land);
    EXPECT_EQ(land->name(), "land1");
    EXPECT_EQ(land->width(), 3);
    EXPECT_EQ(land->wrapMode, Engine::Texture::WrapMode::Repeat);
    EXPECT_FALSE(CommonUtil::LoadUIResTexture("rawtexture/lands/land9", "jpg"));
    // The editor loader takes a folder, not a file, and goes into subfolders: c.png lies in
    // cursor/sub. A folder with no file of the wanted extension gives no list at all.
    auto cursors = CommonUtil::LoadEditorTexture("cursor", "png");
    ASSERT_TRUE(cursors);
    EXPECT_EQ((*cursors)[0]->name(), "c");
    EXPECT_FALSE(CommonUtil::LoadEditorTexture("cursor", "jpg"));
    auto sprite = CommonUtil::LoadUIResSprite("rawtexture/lands/land1", "jpg");
    EXPECT_EQ(sprite->pivot(), (Engine::Vec2{0.5f, 0.5f}));
    EXPECT_EQ(sprite->rect().width, 3);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace VorlinMapEditor
