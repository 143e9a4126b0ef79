// The editor scene: frame order, chunk streaming around the camera, pooled display objects, layer changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "engine/core/SceneObject.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/resources/EditorAssets.h"
#include "engine/resources/ObjectTemplate.h"
#include "mapeditor/core/model/MapEditYiJunModel.h"
#include "mapeditor/core/model/MapEditorBornpointModel.h"
#include "mapeditor/core/unit/UnitTemplateFile.h"
#include "mapeditor/files/ShowMapMgrView.h"
#include "mapeditor/scene/EditorPlaceholderAssets.h"
#include "mapeditor/scene/MapEditorAreaShowCtrl.h"
#include "mapeditor/scene/MapEditorArtObjModel.h"
#include "mapeditor/scene/MapEditorCtrl.h"
#include "mapeditor/scene/MapEditorLayerCtrl.h"
#include "mapeditor/scene/MapEditorObjPool.h"
#include "mapeditor/views/YiJunDisplayItems.h"
#include "mapgrid/CommonUtil.h"
#include "tests/mapeditor/EditorSceneSupport.h"
#include "tests/mapeditor/EditorTestSupport.h"

namespace VorlinMapEditor {
namespace {

using Engine::SceneObject;

// Fixture for the scene tests. It drives the editor frame by frame through a player on a fake
// clock, and it puts the process-wide singletons back to a fresh state before each test, because
// art, area, the layer controller, the pool and the model would otherwise carry objects and flags
// from one test into the next.
struct MapScene : testing::DataRoot {
    Engine::FakeClock clock;
    std::unique_ptr<Engine::Player> player;
    MapEditorCtrl* ctrl = nullptr;
    MapEditorArtObjModel& art = MapEditorArtObjModel::Instance();
    MapEditorAreaShowCtrl& area = MapEditorAreaShowCtrl::Instanc();

    // The singletons are cleared before the root gets its MapEditorCtrl, so the first frame works
    // on fresh controllers and an empty pool. The placeholder assets are registered before that
    // frame too, since templates are loaded from EditorAssets by path.
    void SetUp() override {
        DataRoot::SetUp();
        player = std::make_unique<Engine::Player>(clock);
        RegisterEditorPlaceholderAssets();
        MapEditorObjPool::DisposeClass();
        MapEditorLayerCtrl::Instance() = MapEditorLayerCtrl();
        // area is a reference to the singleton, so this assignment resets the shared instance in
        // place and the reference stays valid.
        area = MapEditorAreaShowCtrl();
        MapEditorModel::CleanModel();
        MapEditYiJunModel::Instance().Reset();
        SceneObject* root = SceneObject::Create("MapEditor");
        ctrl = root->AddComponent<MapEditorCtrl>();
        auto child = [&](const char* name) {
            SceneObject* o = SceneObject::Create(name);
            o->transform()->SetParent(root->transform(), false);
            return o;
        };
        // Walks a list of pointers to members, so one loop fills twenty fields of the controller.
        // The objects all share the name "part"; tests must reach them through fields such as
        // art.resRoot, never by name.
        for (auto field : {&MapEditorCtrl::roadRoot,         &MapEditorCtrl::riverRoot,
                           &MapEditorCtrl::hillOrigRoot,     &MapEditorCtrl::hillRoot,
                           &MapEditorCtrl::resRoot,          &MapEditorCtrl::bornPointGridRoot,
                           &MapEditorCtrl::bornPointRoot,    &MapEditorCtrl::secBornPointGridRoot,
                           &MapEditorCtrl::secBornPointRoot, &MapEditorCtrl::uiPool,
                           &MapEditorCtrl::buildingGridRoot, &MapEditorCtrl::buildingRoot,
                           &MapEditorCtrl::dockGridRoot,     &MapEditorCtrl::dockRoot,
                           &MapEditorCtrl::landMaskRoot,     &MapEditorCtrl::decorateRoot,
                           &MapEditorCtrl::yijunRoot,        &MapEditorCtrl::yijunGridRoot,
                           &MapEditorCtrl::areaMapImg,       &MapEditorCtrl::resMapImg})
            ctrl->*field = child("part");
        // Until this frame has run the parts are set on ctrl only, while the test bodies read them
        // through art. The frame also touches the dirty counter and the layer flags, so a test
        // that counts frames has to reset those first.
        player->Step(0.02);  // Start hands the objects over
    }
    // Takes things down in the reverse order of SetUp: the scene goes while the player still
    // exists, then the player, then the assets, and the base fixture last.
    void TearDown() override {
        testing::ClearEditorScene();
        player.reset();
        Engine::EditorAssets::Clear();
        DataRoot::TearDown();
    }

    // Goes through the view's text fields as the editor does, with the same number for both sides,
    // so the maps are square. A failed ASSERT leaves only this helper; the calling test is marked
    // as failed but carries on with its next line.
    void NewMap(int size) {
        auto& v = ShowMapMgrView::Instance();
        v.widthStr = v.heightStr = std::to_string(size);
        ASSERT_TRUE(v.CreateMapFun());
    }
    // Only moves the camera position. Chunks are built or dropped when the player next steps, so a
    // test must step before it looks at the result.
    void LookAt(int x, int y) { area.camPos2 = CommonUtil::GetTranslatePosByXY(x, y); }
    // Reads the streamed chunks from the scene itself: a shown chunk has a container under resRoot
    // named after its index. A set is used because the order of the children depends on the order
    // of building.
    std::set<std::string> Shown() {
        std::set<std::string> out;
        for (auto* t : art.resRoot->transform()->children()) out.insert(t->sceneObject()->name());
        return out;
    }
    // Takes chunk coordinates, not cell coordinates: cell (25, 25) lies in chunk (2, 2). GetIndex
    // serves both kinds of coordinates.
    static std::string ChunkName(int cx, int cy) {
        return "res_" + std::to_string(CommonUtil::GetIndex(cx, cy));
    }
    // The nine chunks around a centre. For centre (0, 0) this includes chunks with coordinate -1,
    // which hold the margin cells.
    std::set<std::string> Window(int cx, int cy) {
        std::set<std::string> out;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) out.insert(ChunkName(cx + dx, cy + dy));
        return out;
    }
    // Adds up how many instances the three templates have produced so far. Only the difference
    // between two calls matters: no change means that objects came from the pools. A template that
    // does not load adds nothing, so a caller should also check that the sum is above zero.
    int Made() {
        int n = 0;
        for (const char* p :
             {"Assets/Res/prefab/res/res1.prefab", "Assets/MapEditor/EditorResources/mapRiverItem.prefab",
              "Assets/Res/prefab/waterMask/river_1.prefab"})
            if (auto t = Engine::EditorAssets::Load<Engine::ObjectTemplate>(p)) n += t->made();
        return n;
    }
};

// Records the state of the area layer from the two input hooks to find where the layer step falls
// within a frame. It is still pending in the first hook and applied in the second, so layers are
// processed between them.
TEST_F(MapScene, FrameStepsRunInOrderWithNoMap) {
    std::vector<std::string> steps;
    auto& layers = MapEditorLayerCtrl::Instance();
    // The frame run in SetUp has already used this controller, so a fresh one makes the area layer
    // pending again; the counter below is zeroed for the same reason, so that one step gives
    // exactly 1.
    layers = MapEditorLayerCtrl();
    art.curDirtyTime = 0;
    MapEditorCtrl::inputHooks.checkRoleInput = [&] {
        steps.push_back(layers.lastIsShowAreaLayer ? "input:area-pending" : "input");
    };
    MapEditorCtrl::inputHooks.checkCancelInput = [&] {
        steps.push_back(layers.lastIsShowAreaLayer ? "cancel:area-pending" : "cancel:area-applied");
    };
    player->Step(0.02);
    EXPECT_EQ(steps, (std::vector<std::string>{"input:area-pending", "cancel:area-applied"}));
    EXPECT_EQ(art.curDirtyTime, 1);
    EXPECT_FALSE(MapEditorModel::Instance().mapAreas);  // nothing streamed without a map
    // One layer change a frame: the area layer went first, the rebel-camp layer follows in the next frame.
    EXPECT_FALSE(layers.lastIsShowYiJunLayer);
    EXPECT_FALSE(art.areaMapImg->activeSelf());
    player->Step(0.02);
    EXPECT_TRUE(layers.lastIsShowYiJunLayer);
    // Three changes are requested at once and need three frames. The checks below pin the order:
    // grid first, then resources, while the cloud flag still holds its old value after the second
    // frame.
    layers.isShowResLayer = layers.isShowGridLayer = false;
    layers.isShowCloudLayer = false;
    player->Step(0.02);
    EXPECT_FALSE(layers.lastIsShowGridLayer);
    EXPECT_TRUE(layers.lastIsShowResLayer);
    player->Step(0.02);
    EXPECT_FALSE(layers.lastIsShowResLayer);
    EXPECT_FALSE(art.resRoot->activeSelf());
    EXPECT_TRUE(layers.lastIsShowCloudLayer);
    // The whole-map view shows the resource picture and hides the objects; the detail view the reverse.
    layers.isShowResLayer = true;
    layers.isShowLargeMap = true;
    // Called directly instead of through a frame, so the outcome of the two flags can be read
    // straight away.
    layers.CheckAllLayer();
    EXPECT_TRUE(art.resMapImg->activeSelf());
    EXPECT_FALSE(art.resRoot->activeSelf());
}

// Checks the geometry, material and tiling that map creation gives to the pictures, first for a
// 150 map and then for a 100 map. The picture objects must be in place before NewMap, because
// creation is what lays the meshes and materials on them.
TEST_F(MapScene, CreatingAMapLaysEveryPictureOnItsQuadWithItsTextureAndTiling) {
    auto make = [&](const char* name) { return SceneObject::Create(name); };
    // Replaces the fields with bare objects that have neither mesh nor renderer. What they carry
    // after NewMap was therefore put there by map creation, except for the components added just
    // below.
    for (auto* f : {&art.landMapImg,   &art.landMapDecorateImg, &art.realMapImg,   &art.gridLineImg,
                    &art.areaMapImg,   &art.riverMapImg,        &art.roadMapImg,   &art.hillMapImg,
                    &art.bornPointImg, &art.secBornPointImg,    &art.resMapImg,    &art.buildMapImg,
                    &art.yijunMapImg,  &art.cloudMapImg1,       &art.cloudMapImg2, &art.cloudMapImg3,
                    &art.cloudMapImg4, &art.waterMapImg,        &art.brushItem,    &art.otherBrushItem})
        *f = make("img");
    // The land pictures and the grid lines come with materials of their own; the brush with a mesh holder.
    auto landMat = Engine::Material::Create("land");
    auto gridMat = Engine::Material::Create("grid");
    art.landMapImg->AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(landMat);
    art.gridLineImg->AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(gridMat);
    art.brushItem->AddComponent<Engine::MeshFilter>();
    auto cloudMat = Engine::Material::Create("cloud");
    art.cloudMapImg1->AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(cloudMat);

    NewMap(150);
    auto T = [](int x, int y) { return CommonUtil::GetTranslatePosByXY2(x, y); };
    float tw = CommonUtil::targetWidth, th = CommonUtil::targetHeight;
    using Quad = std::array<Engine::Vec3, 4>;
    // Builds the expected diamond in the order left, top, right, bottom. The four corner cells
    // give the positions, and each is pushed outwards by half a cell so that the outline encloses
    // the whole cell. The camera limits further down rely on this order: index 0 and 2 give the x
    // range, 3 and 1 the y range.
    auto outline = [&](int x0, int y0, int x1, int y1) {
        return Quad{T(x0, y1) - Engine::Vec3{tw / 2, 0, 0}, T(x0, y0) + Engine::Vec3{0, th / 2, 0},
                    T(x1, y0) + Engine::Vec3{tw / 2, 0, 0}, T(x1, y1) - Engine::Vec3{0, th / 2, 0}};
    };
    // The map quad spans cells 0 to 149. The full quad adds a margin of 4 cells on each side, -4
    // to 153, which makes 158 cells across.
    Quad map = outline(0, 0, 149, 149), full = outline(-4, -4, 153, 153);
    auto meshOf = [](SceneObject* o) {
        auto* f = o->GetComponent<Engine::MeshFilter>();
        return f ? f->sharedMesh : nullptr;
    };
    auto matOf = [](SceneObject* o) {
        auto* r = o->GetComponent<Engine::Renderer>();
        return r ? r->sharedMaterial() : nullptr;
    };
    // Compares x and y only; z is left out. The corner order matters as well, since vertex i is
    // held against corner i.
    auto expectQuad = [&](SceneObject* o, const Quad& q, const char* what) {
        auto mesh = meshOf(o);
        ASSERT_TRUE(mesh) << what;
        ASSERT_EQ(mesh->vertices.size(), 4u) << what;
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(mesh->vertices[i].x, q[i].x, 1e-3) << what << " corner " << i;
            EXPECT_NEAR(mesh->vertices[i].y, q[i].y, 1e-3) << what << " corner " << i;
        }
    };
    // One row per picture. A row sets either tex or kept, and that decides which material check
    // runs. quad is a reference, so the two quads must outlive the table.
    struct Case {
        const char* what;
        SceneObject* obj;
        const Quad& quad;
        std::shared_ptr<Engine::Texture> tex;  // null: the picture keeps the material it had
        std::shared_ptr<Engine::Material> kept;
        Engine::Vec2 tiling;
    };
    // The table has to be built after NewMap, because it copies the layer textures that exist at
    // this moment. The grid tiling is half the full width: 158 / 2 = 79.
    const Case cases[] = {
        {"land", art.landMapImg, full, nullptr, landMat, {1, 1}},
        {"grid", art.gridLineImg, full, nullptr, gridMat, {79, 79}},
        {"area", art.areaMapImg, map, art.areaMapTex, nullptr, {1, 1}},
        {"river", art.riverMapImg, full, art.riverMapTex, nullptr, {1, 1}},
        {"road", art.roadMapImg, full, art.roadMapTex, nullptr, {1, 1}},
        {"hill", art.hillMapImg, full, art.hillMapTex, nullptr, {1, 1}},
        {"born", art.bornPointImg, map, art.bornPointTex, nullptr, {1, 1}},
        {"spare born", art.secBornPointImg, map, art.secBornPointTex, nullptr, {1, 1}},
        {"res", art.resMapImg, map, art.resMapTex, nullptr, {1, 1}},
        {"build", art.buildMapImg, map, art.buildMapTex, nullptr, {1, 1}},
        {"camps", art.yijunMapImg, map, art.yijunMapTex, nullptr, {1, 1}},
    };
    for (const Case& c : cases) {
        expectQuad(c.obj, c.quad, c.what);
        auto mat = matOf(c.obj);
        ASSERT_TRUE(mat) << c.what;
        // A picture that came with a material must still hold that same object, not an equal copy.
        // The others must have received a transparent material that shows their own layer texture.
        if (c.kept) {
            EXPECT_EQ(mat, c.kept) << c.what;
        } else {
            EXPECT_EQ(mat->shaderName(), "Unlit/Transparent") << c.what;
            EXPECT_EQ(mat->mainTexture(), c.tex) << c.what;
        }
        EXPECT_EQ(mat->mainTextureScale().x, c.tiling.x) << c.what;
        EXPECT_EQ(mat->mainTextureScale().y, c.tiling.y) << c.what;
    }
    // These two are kept out of the table because only their outline is checked, while the table
    // also demands a material.
    expectQuad(art.landMapDecorateImg, full, "decoration");
    expectQuad(art.realMapImg, map, "real");
    EXPECT_EQ(meshOf(art.landMapImg), meshOf(art.landMapDecorateImg));  // one mesh per quad
    // The clouds cover the margin strips; their tiling is W / 10 across.
    expectQuad(art.cloudMapImg1, Quad{T(-8, -8), T(2, -8), T(2, 157), T(-8, 157)}, "cloud 1");
    // Each strip is 10 cells deep and runs from -8 to 157, which is 8 cells past the map at both
    // ends. Its corners are plain cell positions without the half-cell push of the quads above.
    expectQuad(art.cloudMapImg4, Quad{T(-8, 157), T(-8, 147), T(157, 147), T(157, 157)}, "cloud 4");
    // 150 / 10 = 15 along the strip. The material was attached before the map was created and is
    // only retiled, so the local pointer still sees the change.
    EXPECT_EQ(cloudMat->mainTextureScale().x, 15);
    EXPECT_EQ(cloudMat->mainTextureScale().y, 1);
    EXPECT_FALSE(matOf(art.cloudMapImg2));  // no texture and no material: nothing to tile
    // The brush quad goes only to a cursor that has a mesh holder.
    expectQuad(art.brushItem,
               Quad{T(0, 1) + Engine::Vec3{0, th / 2, 0}, T(0, 0) + Engine::Vec3{0, th / 2, 0},
                    T(1, 0) + Engine::Vec3{0, th / 2, 0}, T(1, 1) + Engine::Vec3{0, th / 2, 0}},
               "brush");
    EXPECT_FALSE(art.otherBrushItem->GetComponent<Engine::MeshFilter>());
    // The camera stops at the map quad; the water sits under the full quad.
    auto& v = ShowMapMgrView::Instance();
    EXPECT_FLOAT_EQ(v.minCamPosX, map[0].x);
    EXPECT_FLOAT_EQ(v.maxCamPosX, map[2].x);
    EXPECT_FLOAT_EQ(v.minCamPosY, map[3].y);
    EXPECT_FLOAT_EQ(v.maxCamPosY, map[1].y);
    // R is the x of the right corner and B the y of the bottom corner of the full quad. The
    // water's centre lies halfway down to B and 5 units further, and both scales get 10 on top so
    // that the plane reaches past the map.
    float R = full[2].x, B = full[3].y;
    Engine::Vec3 s = art.waterMapImg->transform()->localScale(),
                 p = art.waterMapImg->transform()->localPosition();
    EXPECT_NEAR(s.x, R / 5 + 10, 1e-3);
    EXPECT_NEAR(s.z, std::abs(B / 10) + 10, 1e-3);
    EXPECT_NEAR(p.y, -5 - std::abs(B / 2), 1e-3);
    EXPECT_EQ(p.z, 1);

    // A second map gets new layer textures; the pictures show those, not the old ones.
    auto oldArea = art.areaMapTex;
    // oldArea still holds the first texture, so the new one cannot reuse its address and the
    // inequality below really means a different texture.
    NewMap(100);
    EXPECT_NE(art.areaMapTex, oldArea);
    EXPECT_EQ(matOf(art.areaMapImg)->mainTexture(), art.areaMapTex);
    // The margin counts here too: 100 + 4 + 4 = 108 cells, and half of that is 54.
    EXPECT_EQ(gridMat->mainTextureScale().x, 54);
    EXPECT_EQ(MapEditorModel::Instance().realWidth, 108);
    expectQuad(art.resMapImg, outline(0, 0, 99, 99), "res after the second map");
}

// Follows one step of the window to the right: the column left behind goes at once, the shared
// chunks stay, and the new column arrives over several frames.
TEST_F(MapScene, AWindowMoveDisposesThreeChunksAndBuildsThree) {
    NewMap(100);
    LookAt(25, 25);
    // The first frame builds the centre and one neighbour, and each later frame one more at most,
    // so 8 frames give 2 + 7 = 9 chunks, the full window.
    player->StepFrames(8, 0.02);
    EXPECT_EQ(Shown(), Window(2, 2));
    LookAt(27, 28);  // inside the same chunk: nothing changes
    auto before = MapEditorModel::Instance().mapAreas->at(CommonUtil::GetIndex(2, 2)).get();
    player->Step(0.02);
    EXPECT_EQ(MapEditorModel::Instance().mapAreas->at(CommonUtil::GetIndex(2, 2)).get(), before);
    // Moves the centre from chunk (2, 2) to (3, 2). Column 1 leaves the window, columns 2 and 3
    // are in both, and column 4 is new.
    LookAt(35, 25);
    player->Step(0.02);
    std::set<std::string> shown = Shown();
    for (int dy = -1; dy <= 1; ++dy) EXPECT_FALSE(shown.contains(ChunkName(1, 2 + dy)));
    EXPECT_TRUE(shown.contains(ChunkName(3, 2)));
    EXPECT_EQ(shown.size(), 6u);  // six kept (the centre among them); the queued (2,1) used up the frame
    player->StepFrames(8, 0.02);
    EXPECT_EQ(Shown(), Window(3, 2));
    // Disposed chunks must leave the model's map as well as the scene, or it would hold 12 entries
    // by now.
    EXPECT_EQ(MapEditorModel::Instance().mapAreas->size(), 9u);
}

// Moves away while most of the first window is still queued. The windows around (2, 2) and (6, 6)
// share no chunk, so a neighbour left in the queue would show up as a surplus name in the exact
// comparison at the end.
TEST_F(MapScene, AFastPanDropsTheQueuedNeighbours) {
    NewMap(100);
    LookAt(25, 25);
    player->Step(0.02);
    EXPECT_EQ(Shown().size(), 2u);  // the centre and the first neighbour
    LookAt(65, 65);
    player->Step(0.02);
    player->StepFrames(10, 0.02);
    EXPECT_EQ(Shown(), Window(6, 6));
}

// Margin cells have negative coordinates and belong to chunk -1. That needs a division that rounds
// down: plain C++ division gives -4 / 10 = 0 and would put them in chunk 0.
TEST_F(MapScene, ChunkMinusOneHoldsTheMarginAndChunksBeyondTheLimitAreNeverBuilt) {
    NewMap(100);
    auto& m = MapEditorModel::Instance();
    // The first two cells are in the corner chunk (-1, -1), one of them the outermost cell of the
    // margin; (0, 0) is just across the border in chunk 0.
    for (auto [x, y] : {std::pair{-2, -3}, std::pair{-4, -4}, std::pair{0, 0}}) {
        m.GetGridInfoByXY(x, y)->isRes = true;
        m.GetGridInfoByXY(x, y)->resType = 1;
    }
    LookAt(0, 0);
    player->StepFrames(9, 0.02);
    EXPECT_EQ(Shown(), Window(0, 0));
    MapAreaObj* corner = m.mapAreas->at(CommonUtil::GetIndex(-1, -1)).get();
    ASSERT_TRUE(corner->grids);
    EXPECT_EQ(corner->grids->size(), 16u);  // cells -4 .. -1 in both directions
    EXPECT_TRUE(corner->GetResGrid(CommonUtil::GetIndex(-2, -3)));
    EXPECT_TRUE(corner->GetResGrid(CommonUtil::GetIndex(-4, -4)));
    // Asks for chunks outside the limits directly, past the upper one in x and below -1 in y. Both
    // calls must return without adding an entry, so the count stays at the nine of the window.
    area.UpdateOneArea(m.maxAreaWidth + 1, 0);
    area.UpdateOneArea(0, -2);
    EXPECT_EQ(m.mapAreas->size(), 9u);
}

// The lookups answer for shown chunks only. They must give false or null before anything has
// streamed, for chunks outside the window, and again after all chunks are removed.
TEST_F(MapScene, ChunkLookupsFollowTheShownWindow) {
    NewMap(100);
    auto& m = MapEditorModel::Instance();
    EXPECT_FALSE(m.CheckAreaHasDisplay(CommonUtil::GetIndex(2, 2)));
    EXPECT_EQ(m.GetCurAreaObj(), nullptr);
    LookAt(25, 25);
    player->StepFrames(9, 0.02);
    // A borrowed pointer: the model's map owns the chunk, so it may be used only until
    // RemoveAllAreas below.
    MapAreaObj* centre = m.mapAreas->at(CommonUtil::GetIndex(2, 2)).get();
    EXPECT_TRUE(m.CheckAreaHasDisplay(CommonUtil::GetIndex(2, 2)));
    EXPECT_FALSE(m.CheckAreaHasDisplay(CommonUtil::GetIndex(6, 6)));
    EXPECT_EQ(m.GetAreaObjByIndex(CommonUtil::GetIndex(2, 2)), centre);
    EXPECT_EQ(m.GetAreaObjByIndex(CommonUtil::GetIndex(6, 6)), nullptr);
    EXPECT_EQ(m.GetCurAreaObj(), centre);
    EXPECT_EQ(m.GetLandByXY(25, 25), nullptr);  // no land object on the cell
    auto* land = SceneObject::Create("land")->AddComponent<GridObjBase>();
    centre->GetGridData(CommonUtil::GetIndex(25, 25))->landGrid = land;
    EXPECT_EQ(m.GetLandByXY(25, 25), land);
    EXPECT_EQ(m.GetLandByXY(65, 65), nullptr);  // its chunk is not shown
    // The land object was made by hand and did not come from a pool, so it is taken out of the
    // cell before the chunks are disposed.
    centre->GetGridData(CommonUtil::GetIndex(25, 25))->landGrid = nullptr;
    area.RemoveAllAreas();
    EXPECT_FALSE(m.CheckAreaHasDisplay(CommonUtil::GetIndex(2, 2)));
    EXPECT_EQ(m.GetCurAreaObj(), nullptr);
}

// Each part edits the cell's record first and then asks for an update of that one cell. The
// display objects hang on the holder, which exists only while the chunk is shown; the record g
// exists regardless.
TEST_F(MapScene, OneCellRiverLandEdgeAndCampDisplayFollowTheRecord) {
    NewMap(100);
    auto& m = MapEditorModel::Instance();
    LookAt(25, 25);
    player->StepFrames(9, 0.02);
    MapAreaObj* centre = m.GetAreaObjByXY(25, 25);
    ASSERT_NE(centre, nullptr);
    MapAreaGridData* holder = centre->GetGridData(CommonUtil::GetIndex(25, 25));
    ASSERT_NE(holder, nullptr);
    GridEditorInfo& g = *m.GetGridInfoByXY(25, 25);

    g.SetRiverTypes(std::array<std::int32_t, 4>{1, 0, 0, 0});
    m.UpdateOneGridRiver(25, 25);
    GridObjRiver* river = holder->riverGrid;
    ASSERT_NE(river, nullptr);
    EXPECT_EQ(river->sceneObject()->transform()->parent(), centre->riverRoot->transform());
    EXPECT_EQ(river->sceneObject()->transform()->localPosition(), CommonUtil::GetTranslatePosByXY(25, 25));
    EXPECT_EQ(river->index, CommonUtil::GetIndex(25, 25));
    ASSERT_TRUE(river->riverItems && (*river->riverItems)[0]);
    EXPECT_EQ((*river->riverItems)[0]->name(), "river1");
    // A new code on a cell that already shows a river keeps the cell object and changes only the
    // piece in its slot.
    g.SetRiverTypes(std::array<std::int32_t, 4>{5, 0, 0, 0});
    m.UpdateOneGridRiver(25, 25);
    EXPECT_EQ(holder->riverGrid, river);  // re-coded in place
    EXPECT_EQ((*river->riverItems)[0]->name(), "river5");
    // Without river types the cell gives its object back. It is parked and not destroyed, which is
    // why the river pointer can still be read below.
    g.SetRiverTypes(std::nullopt);
    m.UpdateOneGridRiver(25, 25);
    EXPECT_EQ(holder->riverGrid, nullptr);
    EXPECT_EQ(river->sceneObject()->transform()->parent(), m.uiPool->transform());  // back in the pool

    // A cell whose chunk is not shown: nothing is taken from the pool.
    auto riverItem = Engine::EditorAssets::Load<Engine::ObjectTemplate>(
        "Assets/MapEditor/EditorResources/mapRiverItem.prefab");
    ASSERT_NE(riverItem, nullptr);
    int made = riverItem->made();
    // The record can be changed anywhere on the map, but there is no holder to show it here. The
    // update must then do nothing, and it must not create the chunk as a side effect.
    m.GetGridInfoByXY(65, 65)->SetRiverTypes(std::array<std::int32_t, 4>{1, 1, 1, 1});
    m.UpdateOneGridRiver(65, 65);
    m.UpdateOneGridRiver(65, 25);
    EXPECT_EQ(riverItem->made(), made);
    EXPECT_EQ(m.GetAreaObjByXY(65, 65), nullptr);

    g.landMaskId = 2;
    g.SetLandMaskTypes(std::array<std::int32_t, 4>{0, 3, 0, 0});
    m.UpdateOneGridLandMask(25, 25);
    ASSERT_NE(holder->landMaskGrid, nullptr);
    EXPECT_EQ(holder->landMaskGrid->sceneObject()->transform()->parent(), centre->landMaskRoot->transform());
    g.SetLandMaskTypes(std::nullopt);
    m.UpdateOneGridLandMask(25, 25);
    EXPECT_EQ(holder->landMaskGrid, nullptr);

    auto& camps = MapEditYiJunModel::Instance();
    // Unlike the river and the land edge, the camp calls refresh the cell's display themselves, so
    // no update call follows.
    ASSERT_TRUE(camps.AddOneNewYiJunData(CommonUtil::GetIndex(25, 25)));
    EXPECT_NE(holder->yijunItem, nullptr);  // the new camp shows at once
    camps.DelOneYiJunData(CommonUtil::GetIndex(25, 25));
    EXPECT_EQ(holder->yijunItem, nullptr);
    ASSERT_TRUE(camps.AddOneNewYiJunData(CommonUtil::GetIndex(65, 65)));  // not shown: no display
    EXPECT_EQ(m.GetAreaGridDataByXY(65, 65), nullptr);
}

// Covers the registry of city markers, which is keyed by cell and does not exist until the first
// marker is added. Lookup and removal must both cope with that.
TEST_F(MapScene, CityMarkersByCellIndex) {
    NewMap(100);
    auto& m = MapEditorModel::Instance();
    EXPECT_EQ(m.GetCity(3, 4), nullptr);  // no registry yet
    m.RemoveCity(3, 4);
    auto city = [](int x, int y) {
        auto* c = SceneObject::Create("city")->AddComponent<GridObjCity>();
        c->SetXY(x, y);
        return c;
    };
    GridObjCity* a = city(3, 4);
    m.AddCity(a);
    EXPECT_EQ(m.GetCity(3, 4), a);
    // Swapped coordinates must not find the marker, so the key has to keep x and y apart.
    EXPECT_EQ(m.GetCity(4, 3), nullptr);
    GridObjCity* b = city(3, 4);
    m.AddCity(b);  // the same cell: replaced
    EXPECT_EQ(m.GetCity(3, 4), b);
    EXPECT_EQ(m.cityGrids->size(), 1u);
    m.RemoveCity(3, 4);
    EXPECT_EQ(m.GetCity(3, 4), nullptr);
    GridObjCity* margin = city(-4, -4);
    m.AddCity(margin);
    EXPECT_EQ(m.GetCity(-4, -4), margin);
    Engine::Object::DestroyImmediate(margin->sceneObject());
    EXPECT_EQ(m.GetCity(-4, -4), nullptr);  // a destroyed marker reads as none
    GridObjCity loose;                      // not on a scene object: cannot be held, so it is not taken
    loose.SetXY(5, 5);
    m.AddCity(&loose);
    m.AddCity(nullptr);
    EXPECT_EQ(m.GetCity(5, 5), nullptr);
    // The instance is fetched again after the clean instead of going through m, and its registry
    // must be gone too.
    MapEditorModel::CleanModel();
    EXPECT_FALSE(MapEditorModel::Instance().cityGrids);
}

// The pools work first in, first out: b is released before a, so b is handed out first. The
// release calls take no id, so the key comes from the object's name, and "res201" goes back under
// 201.
TEST_F(MapScene, PoolsHandOutTheOldestReleaseAndKeyByName) {
    auto& pool = MapEditorObjPool::Instance();
    SceneObject* a = pool.GetResGrid(201);
    SceneObject* b = pool.GetResGrid(201);
    ASSERT_TRUE(a && b);
    // The names have to be set before the release, since they decide which list the objects are
    // parked in.
    a->SetName("res201");
    b->SetName("res201");
    pool.RecoverResGrid(b);
    pool.RecoverResGrid(a);
    EXPECT_EQ(pool.resGridPool.at(201).size(), 2u);
    EXPECT_EQ(pool.GetResGrid(201), b);
    EXPECT_EQ(pool.GetResGrid(201), a);
    SceneObject* piece = pool.GetRiverSubObj(12);
    EXPECT_EQ(piece->name(), "river12");
    pool.RecoverRiverSubObj(piece);
    EXPECT_EQ(pool.riverSubObjDict.at(12).size(), 1u);
    EXPECT_EQ(piece->transform()->parent(), art.uiPool->transform());
    // The base pool is one list for every name.
    SceneObject* base = MapEditorObjPool::GetYiJunBase("b");
    // Released as "b" and then requested as "a": the same object comes back, because this pool
    // does not look at the name.
    MapEditorObjPool::RecoverYiJunBase(base);
    EXPECT_EQ(MapEditorObjPool::GetYiJunBase("a"), base);
    // A river cell object swaps its four pieces through the keyed pool.
    GridObjRiver* river = pool.GetRiverGrid();
    river->SetRiverType({1, 2, 3, 4});
    // The second call pushes out all four pieces of the first, and each lands in the list of its
    // own id, so the lists 1 to 4 hold one piece each.
    river->SetRiverType({5, 5, 5, 5});
    for (int id : {1, 2, 3, 4}) EXPECT_EQ(pool.riverSubObjDict.at(id).size(), 1u) << id;
    EXPECT_EQ((*river->riverItems)[0]->transform()->parent(), river->subImgRoot[0]->transform());
    // Unknown templates give nothing.
    EXPECT_EQ(pool.GetRoadObjById(-1), nullptr);
}

// Puts one of every kind of content into chunk (0, 0), builds that chunk, removes it, and compares
// the number of parked objects with the number taken out. An object that is lost or destroyed on
// the way changes the count.
TEST_F(MapScene, DisposeGivesEveryObjectBackAndDestroysAllContainers) {
    NewMap(100);
    BuildingInfoData b;
    b.idName = "b1";
    b.imgName = "b1";
    ASSERT_TRUE(SaveBuildingTemplate(b));
    auto& m = MapEditorModel::Instance();
    auto cell = [&](int x, int y) -> GridEditorInfo& { return *m.GetGridInfoByXY(x, y); };
    cell(1, 1).isRes = true;
    cell(1, 1).resType = 1;
    cell(2, 1).isHill = true;
    cell(2, 1).StoreHillResName("h1");
    cell(3, 1).isDrawRiver = true;
    cell(3, 1).StoreRiverTypes({1, 1, 1, 1});
    cell(4, 1).isRoad = true;
    cell(4, 1).StoreRoadData(RoadResData{});
    cell(5, 1).isDrawLandMask = true;
    // The cell stores only the raw pointer. The local shared pointers for the building and the
    // dock, and the born point on the stack, therefore live until the chunk has been removed.
    auto building = m.AddBuilding(6, 1, {{6, 1}}, std::make_shared<BuildingInfoData>(b), "3");
    cell(6, 1).isBuilding = true;
    cell(6, 1).StoreBuilding(building.get());
    auto dock = m.AddDock(7, 2, {{7, 2}}, {}, std::make_shared<DockInfoData>(), "4");
    cell(7, 2).isDock = true;
    cell(7, 2).StoreDock(dock.get());
    BornPointData bp;
    cell(8, 2).isBornPoint = true;
    cell(8, 2).StoreBornPointData(&bp);
    cell(8, 3).isSecBornPoint = true;
    cell(8, 3).StoreSecBornPointData(&bp);
    auto camp = MapEditYiJunModel::Instance().AddOneNewYiJunData(CommonUtil::GetIndex(5, 5));
    camp->radius = 1;
    // Of these three buildings only two get a display object, one in jiantaList and one in
    // jumaList, so the camp adds 5 objects to the sum below and not 6.
    camp->AddNewBuilding(CommonUtil::GetIndex(5, 6), 9, 1);
    camp->AddNewBuilding(CommonUtil::GetIndex(6, 6), 10, 1);
    camp->AddNewBuilding(CommonUtil::GetIndex(4, 6), 5, 1);
    camp->AddNewStayPoint(CommonUtil::GetIndex(5, 4))->dir = 3;
    camp->AddNewPatrolLine()->AddNewPoint(CommonUtil::GetIndex(4, 4));
    area.CreateOneArea(0, 0);
    MapAreaObj* chunk = m.mapAreas->at(0).get();
    MapAreaGridData* g = chunk->GetGridData(CommonUtil::GetIndex(5, 5));
    ASSERT_TRUE(g && g->yijunItem && g->yijunGridItem);
    EXPECT_EQ(g->yijunItem->jiantaList.size(), 1u);
    EXPECT_EQ(g->yijunItem->jumaList.size(), 1u);
    EXPECT_EQ(g->yijunGridItem->subGrids->size(), 7u);
    EXPECT_EQ(g->yijunItem->staypointList[0]->tag(), "3");
    MapAreaGridData* hill = chunk->GetGridData(CommonUtil::GetIndex(2, 1));
    EXPECT_TRUE(hill->hillGrid && hill->hillOrigGrid);
    EXPECT_TRUE(chunk->GetGridData(CommonUtil::GetIndex(6, 1))->buildingItemGrid->buildingGo);
    // The list is copied before the removal because the chunk pointer is no longer valid
    // afterwards.
    std::vector<SceneObject*> containers = chunk->Containers();
    // Resource, hill picture and marker, river, road and its piece, land edge, two per building, dock, born
    // point and spare born point, the camp's base, tower, barricade, stay point and patrol marker, 7 range
    // cells.
    std::size_t taken = 1 + 2 + 1 + 2 + 1 + 2 + 2 + 2 + 2 + 5 + 7;
    // The expected sum is 27: 15 for the single cells, 5 for the camp and 7 for its range cells.
    area.RemoveOneArea(0);
    EXPECT_FALSE(m.mapAreas->contains(0));
    std::vector<SceneObject*> all = SceneObject::All();
    // The containers are compared by address only and never dereferenced, since they should be
    // gone by now.
    for (SceneObject* c : containers) EXPECT_EQ(std::count(all.begin(), all.end(), c), 0);
    // Quarter pieces stay with their cell objects; every pooled object is parked.
    EXPECT_EQ(MapEditorObjPool::Instance().ParkedCount(), taken);
    // The pooled objects must be moved out from under the containers before those are destroyed,
    // otherwise they would be destroyed along with them.
    for (auto* t : art.uiPool->transform()->children()) EXPECT_FALSE(t->sceneObject()->destroyed());
    EXPECT_TRUE(art.yijunRoot->transform()->children().empty());
}

// Pans back and forth between two windows that share two of their three columns. Once the pools
// are warm, the three chunks released by a move must supply everything the three new ones need.
TEST_F(MapScene, AWarmPanCreatesNothing) {
    NewMap(100);
    auto& m = MapEditorModel::Instance();
    // The window around (45, 45) shows cells 30 to 59 and the one around (55, 45) shows x from 40
    // to 69. With every second x filled, each chunk holds 10 * 5 = 50 cells, so each move gives
    // back exactly as much as it takes.
    for (int y = 30; y < 60; ++y)  // every cell the pans below show
        for (int x = 30; x < 70; x += 2) {
            auto* g = m.GetGridInfoByXY(x, y);
            g->isRes = true;
            g->resType = 1;
            g->isDrawRiver = true;
            g->StoreRiverTypes({1, 1, 1, 1});
        }
    auto pan = [&](int x) {
        LookAt(x, 45);
        player->StepFrames(9, 0.02);
    };
    pan(45);
    pan(55);
    pan(45);
    // The three pans above fill the pools in both directions; from here on the counter must stand
    // still.
    int made = Made();
    EXPECT_GT(made, 0);
    for (int x : {55, 45, 55}) pan(x);
    EXPECT_EQ(Made(), made);
    // Proves that the camera really moved: an unchanged counter would mean nothing if the window
    // had stayed where it was.
    EXPECT_EQ(Shown(), Window(5, 4));
}

}  // namespace
}  // namespace VorlinMapEditor
