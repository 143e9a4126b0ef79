// Layer textures: plain and margin addressing, full repaints, brush painting, rebel-camp discs, the land
// splat, land-edge materials and the 16-frame upload.
#include "mapeditor/scene/MapEditorArtObjModel.h"

#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/loop/Player.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/resources/EditorAssets.h"
#include "mapeditor/core/model/MapEditorResModel.h"
#include "mapgrid/CommonUtil.h"
#include "tests/mapeditor/EditorTestSupport.h"

namespace VorlinMapEditor {
namespace {

using Engine::Color32;
using testing::MakeMap;

// Pixel of a cell in a plain layer (rows from the top) and in a margin layer.
Color32 PlainAt(const Engine::Texture& t, int x, int y) {
    // Texture rows count from the bottom and cell rows from the top, so y is flipped: in a layer
    // 10 high, cell y 3 is pixel row 6.
    return t.GetPixel32(x, t.height() - 1 - y);
}
Color32 MarginAt(const Engine::Texture& t, int x, int y) {
    // The margin is 4 cells on every side, which makes a 20 by 10 map 28 by 18 pixels. Cell (-2,
    // 1) is then pixel column 2, row 17 - 5 = 12.
    return t.GetPixel32(x + 4, t.height() - 1 - (y + 4));
}

constexpr Color32 kClear{0, 0, 0, 0};
constexpr Color32 kWhite{255, 255, 255, 255};

// Starts each test with a 20 by 10 map and new layer textures. The map has to come first, because
// the textures take their sizes from it. Both the map model and `art` are shared instances, so a
// test that makes another map must also create the textures again.
struct Layers : ::testing::Test {
    MapEditorModel* m = nullptr;
    MapEditorArtObjModel& art = MapEditorArtObjModel::Instance();
    void SetUp() override {
        m = &MakeMap(20, 10);
        art.CreateAllTex();
    }
};

TEST_F(Layers, SizesAndRepaint) {
    EXPECT_EQ(art.areaMapTex->width(), 20);
    EXPECT_EQ(art.riverMapTex->width(), 28);
    EXPECT_EQ(art.riverMapTex->height(), 18);
    // Point filtering keeps each cell a sharp square; smoothing would blend neighbouring cells'
    // colours.
    EXPECT_EQ(art.riverMapTex->filterMode, Engine::Texture::FilterMode::Point);
    // The area layer finds its colour through two indices, state then county, so both must be
    // registered before cell (2, 3) refers to them.
    auto state = std::make_shared<BigAreaData>();
    state->id = 1;
    m->AddBigArea(state);
    auto county = std::make_shared<SmallAreaData>();
    county->id = 1;
    county->SetColor({0, 0, 1, 1});
    m->AddSmallArea(1, county);
    m->GetGridInfoByXY(2, 3)->bigAreaIndex = 1;
    m->GetGridInfoByXY(2, 3)->smallAreaIndex = 1;
    // This cell lies in the margin, outside the 20 by 10 map, and can be painted because the river
    // layer includes the margin.
    m->GetGridInfoByXY(-2, 1)->isRiver = true;
    m->GetGridInfoByXY(5, 5)->isRes = true;
    m->GetGridInfoByXY(5, 5)->resType = 201;
    m->GetGridInfoByXY(6, 5)->isRes = true;
    m->GetGridInfoByXY(6, 5)->resType = 7;
    m->GetGridInfoByXY(7, 7)->isDock = true;
    m->GetGridInfoByXY(-1, -1)->isBornPoint = true;  // margin: never in a plain layer
    int before = art.yijunMapTex->applyCount();
    art.UpdateAllTexColor();
    // The repaint touches every cell but uploads the texture once, since uploading for each pixel
    // would be far slower.
    EXPECT_EQ(art.yijunMapTex->applyCount(), before + 1);
    EXPECT_EQ(PlainAt(*art.areaMapTex, 2, 3), (Color32{0, 0, 255, 255}));
    EXPECT_EQ(PlainAt(*art.areaMapTex, 0, 0), kWhite);  // no such county
    EXPECT_EQ(MarginAt(*art.riverMapTex, -2, 1), (Color32{122, 199, 237, 255}));
    EXPECT_EQ(PlainAt(*art.resMapTex, 5, 5), (Color32{0, 0, 255, 255}));  // fort: blue after a repaint
    EXPECT_EQ(PlainAt(*art.resMapTex, 6, 5), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(PlainAt(*art.buildMapTex, 7, 7), (Color32{0, 255, 255, 255}));
    // Scans the whole layer, so the margin cell (-1, -1) would also be noticed if it wrapped round
    // to another edge.
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 10; ++y) EXPECT_EQ(PlainAt(*art.bornPointTex, x, y), kClear);
}

TEST_F(Layers, FortIsRedRightAfterMarking) {
    MapEditorResModel& res = MapEditorResModel::Instance();
    res.ResetResConfig();
    // SetResColor depends on the resource table: type 201 is registered here, while the
    // unregistered 999 further down leaves its cell unmarked.
    res.AddResConfig({201, 201, "fort", 3, ""});
    GridEditorInfo* g = m->GetGridInfoByXY(4, 4);
    // One call sets the cell's flag and type and paints its pixel. The same type 201 shows red
    // here and blue after a full repaint.
    art.SetResColor(4, 4, 201, 0, *g);
    EXPECT_TRUE(g->isRes);
    EXPECT_EQ(g->resType, 201);
    EXPECT_EQ(PlainAt(*art.resMapTex, 4, 4), (Color32{255, 0, 0, 255}));
    GridEditorInfo* open = m->GetGridInfoByXY(1, 1);
    // Type 101 sets the open-space flag instead of the resource flag.
    art.SetResColor(1, 1, 101, 0, *open);
    EXPECT_TRUE(open->isOpenSpace);
    EXPECT_FALSE(open->isRes);
    GridEditorInfo* none = m->GetGridInfoByXY(2, 2);
    art.SetResColor(2, 2, 999, 0, *none);
    EXPECT_FALSE(none->isRes);
}

TEST_F(Layers, HillBrushDisc) {
    // The brush reaches row 12, which the fixture's 10 rows cannot hold, so a larger map replaces
    // it and the textures are created again to fit.
    MakeMap(30, 30);
    art.CreateAllTex();
    MapEditorModel& big = MapEditorModel::Instance();
    // Centre (10, 10), bounds 8 to 12 on both axes, radius 1.5. A diagonal neighbour is about 1.41
    // away and falls inside, while a cell two steps off is outside, which leaves a block of 3 by
    // 3, or 9 cells.
    art.SetHillColorByBrush(10, 10, 8, 12, 8, 12, 1.5f, true);
    int hills = 0;
    for (int x = 8; x <= 12; ++x)
        for (int y = 8; y <= 12; ++y) {
            bool in = x >= 9 && x <= 11 && y >= 9 && y <= 11;
            EXPECT_EQ(big.GetGridInfoByXY(x, y)->isHill, in) << x << "," << y;
            hills += big.GetGridInfoByXY(x, y)->isHill;
        }
    EXPECT_EQ(hills, 9);
    EXPECT_TRUE(art.isHillTexDirty);
    EXPECT_TRUE(art.isHillChangeDirty);
}

TEST_F(Layers, YiJunDiscUsesTheViewField) {
    // Camps are addressed by cell index, not by x and y. A radius of 1 on the hexagonal grid marks
    // the centre and its six neighbours, 7 cells in all.
    int index = CommonUtil::GetIndex(5, 5);
    art.AddYiJun(index, 1);
    int marked = 0;
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 10; ++y) marked += m->GetGridInfoByXY(x, y)->isYiJun;
    EXPECT_EQ(marked, 7);
    EXPECT_TRUE(m->GetGridInfoByXY(4, 5)->isYiJun);  // odd column 5: (-1, 0) and (-1, 1)
    EXPECT_TRUE(m->GetGridInfoByXY(4, 6)->isYiJun);
    EXPECT_FALSE(m->GetGridInfoByXY(4, 4)->isYiJun);
    // Removing with the same index and radius clears both the cell flag and the pixel.
    art.RemoveYiJun(index, 1);
    EXPECT_FALSE(m->GetGridInfoByXY(5, 5)->isYiJun);
    EXPECT_EQ(PlainAt(*art.yijunMapTex, 5, 5), kClear);
}

TEST_F(Layers, UploadTimerEverySixteenFrames) {
    int before = art.riverMapTex->applyCount();
    for (int i = 0; i < 10; ++i) art.SetRiverColor(i, 0, true);
    // The counter belongs to the shared model and may stand anywhere in its cycle, so it is zeroed
    // to make the next 16 calls a full cycle. The ten cells painted above then cost a single
    // upload.
    art.curDirtyTime = 0;
    for (int frame = 1; frame <= 15; ++frame) art.CheckTexsDirty();
    EXPECT_EQ(art.riverMapTex->applyCount(), before);
    art.CheckTexsDirty();  // the 16th frame
    EXPECT_EQ(art.riverMapTex->applyCount(), before + 1);
    EXPECT_FALSE(art.isRiverTexDirty);
    EXPECT_EQ(art.curDirtyTime, 0);
    for (int frame = 1; frame <= 16; ++frame) art.CheckTexsDirty();
    EXPECT_EQ(art.riverMapTex->applyCount(), before + 1);  // nothing dirty, nothing uploaded
}

TEST_F(Layers, LandSplatAndMaterials) {
    // The materials made per mask id are kept by the model: start from a model that has made none.
    art = MapEditorArtObjModel();
    art.CreateAllTex();
    Engine::FakeClock clock;
    Engine::Player player(clock);
    // The land image shows its scene material; the decoration image has no renderer yet.
    art.landMapImg = Engine::SceneObject::Create("landMapImg");
    auto landMat = Engine::Material::Create("Scene/Land");
    art.landMapImg->AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(landMat);
    art.landMapDecorateImg = Engine::SceneObject::Create("landMapDecorateImg");
    art.CreateEmptyLandTex();
    EXPECT_EQ(art.landMapTex->width(), 28);
    EXPECT_EQ(art.GetLandTexColor(0, 0), (Engine::Color{1, 0, 0, 1}));
    // Compared through landMat itself: the texture must be set on the shared material, not on a
    // copy made for the renderer.
    EXPECT_EQ(landMat->mainTexture(), art.landMapTex);
    // An image without a renderer is passed over, and none is added to it.
    EXPECT_EQ(art.landMapDecorateImg->GetComponent<Engine::Renderer>(), nullptr);
    art.landMapImg = art.landMapDecorateImg = nullptr;
    art.SetLandTexColor(0, 0, {0, 1, 0, 1});
    // Land coordinates start at the texture's own top left corner, without the margin offset of
    // MarginAt. That is why (-1, 0) below is outside and reads as transparent black.
    EXPECT_EQ(art.landMapTex->GetPixel32(0, art.landMapTex->height() - 1), (Color32{0, 255, 0, 255}));
    EXPECT_EQ(art.GetLandTexColor(-1, 0), (Engine::Color{0, 0, 0, 0}));
    auto png = art.GetLandTexBytes();
    ASSERT_GT(png.size(), 8u);
    // A PNG file starts with a non-text byte followed by the letters PNG, so the P is at index 1.
    EXPECT_EQ(png[1], 'P');

    Engine::EditorAssets::Clear();
    EXPECT_EQ(art.GetLandMaskMatById(1), nullptr);  // no template material: nothing made
    Engine::EditorAssets::Register("Assets/Res/mat/landMask.mat",
                                   Engine::Material::Create("Unlit/Transparent"));
    struct Case {
        int id;
        Engine::Color c;
    } cases[] = {
        {1, {1, 0, 0, 1}}, {2, {0, 1, 0, 1}}, {3, {0, 0, 1, 1}}, {0, {0, 0, 0, 0}}, {4, {0, 0, 0, 0}}};
    // Ids 1, 2 and 3 give red, green and blue; the ids on either side, 0 and 4, give a fully
    // transparent colour instead of null.
    for (const auto& c : cases) EXPECT_EQ(art.GetLandMaskMatById(c.id)->color(), c.c) << c.id;
    // The same pointer both times: a material is made once per id and then reused.
    EXPECT_EQ(art.GetLandMaskMatById(2), art.GetLandMaskMatById(2));
    // The registered template and the materials made from it would otherwise carry over into later
    // tests.
    Engine::EditorAssets::Clear();
    art = MapEditorArtObjModel();
}

}  // namespace
}  // namespace VorlinMapEditor
