// The map input (zoom, picks, strokes, brush keys), the brush shapes and the painting tabs, headless on
// scripted input and the recording GUI.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "engine/core/SceneObject.h"
#include "engine/gui/Gui.h"
#include "engine/input/Input.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/platform/Log.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/resources/EditorAssets.h"
#include "mapeditor/core/model/MapEditYiJunModel.h"
#include "mapeditor/core/model/MapEditorBornpointModel.h"
#include "mapeditor/core/model/MapEditorResModel.h"
#include "mapeditor/files/ShowMapMgrView.h"
#include "mapeditor/scene/EditorPlaceholderAssets.h"
#include "mapeditor/scene/MapBrushes.h"
#include "mapeditor/scene/MapEditorAreaShowCtrl.h"
#include "mapeditor/scene/MapEditorArtObjModel.h"
#include "mapeditor/scene/MapEditorCommonView.h"
#include "mapeditor/scene/MapEditorCtrl.h"
#include "mapeditor/scene/MapEditorInputCtrl.h"
#include "mapeditor/scene/MapEditorLayerCtrl.h"
#include "mapeditor/scene/MapEditorObjPool.h"
#include "mapeditor/scene/ShowBrushView.h"
#include "mapeditor/views/PaintTabViews.h"
#include "mapeditor/views/PlaceTabViews.h"
#include "mapeditor/views/ShowCreateBornPointView.h"
#include "mapeditor/views/ShowDrawAreaView.h"
#include "mapeditor/views/ShowRandomResView.h"
#include "mapeditor/views/ShowYiJunSettingView.h"
#include "mapgrid/CommonUtil.h"
#include "tests/mapeditor/EditorSceneSupport.h"
#include "tests/mapeditor/EditorTestSupport.h"

namespace VorlinMapEditor {
namespace {

using Engine::Input;
using Engine::InputFrame;
using Engine::KeyCode;
using Engine::SceneObject;
using Engine::Vec2;
using Tab = MapEditorMenuTitleType;

// Runs the map editor headless: a fixture builds a fresh 50 x 50 map, a camera and a player on a
// fake clock, and each test then scripts input or GUI clicks and reads back model cells, textures
// and scene objects. Frame queues one input frame and steps the player once, so a click is a
// pressed frame followed by one without the button. The controllers and views are process-wide
// singletons, so SetUp overwrites many of them and TearDown clears the scene and puts the common
// hooks back. The wide strokes are checked differently: Snapshot records the map, ReferenceStrokes
// computes the wanted result cell by cell, Restore rewinds, and the real strokes must reach the
// same state.
struct MapInput : testing::DataRoot {
    // Declared before the player that is built on it, so member destruction in reverse order ends
    // the player first.
    Engine::FakeClock clock;
    std::unique_ptr<Engine::Player> player;
    MapEditorCtrl* ctrl = nullptr;
    Engine::Camera* cam = nullptr;
    MapEditorInputCtrl& in = MapEditorInputCtrl::Instance();
    static MapEditorModel& M() { return MapEditorModel::Instance(); }
    MapEditorArtObjModel& art = MapEditorArtObjModel::Instance();
    ShowBrushView& brush = ShowBrushView::Instance();
    CommonViewHooks savedHooks;  // the instance's own (the born-point tabs), which the scene replaces

    void SetUp() override {
        DataRoot::SetUp();
        // Taken before the scene is built, because the scene puts its own hooks into this
        // singleton. TearDown writes this copy back, so a later test finds the instance's original
        // ones.
        savedHooks = MapEditorCommonView::Instance().hooks;
        // Fixes the pixel space for the whole fixture: Over and the literal positions such as
        // (900, 100) only make sense on a 1200 x 800 screen.
        Engine::Screen::SetSize(1200, 800);
        Input::Reset();
        Engine::RecordingGui::Reset();
        player = std::make_unique<Engine::Player>(clock);
        RegisterEditorPlaceholderAssets();
        MapEditorObjPool::DisposeClass();
        MapEditorLayerCtrl::Instance() = MapEditorLayerCtrl();
        MapEditorAreaShowCtrl::Instanc() = MapEditorAreaShowCtrl();
        MapEditorModel::CleanModel();
        // The reset covers model, pool, layer and view singletons alike, since a brush size or a
        // draw flag left by one test would change what the next one paints. The building, dock,
        // resource and camp views are not in this list; tests that rely on a clean one of those
        // assign it themselves.
        MapEditYiJunModel::Instance().Reset();
        in = MapEditorInputCtrl();
        brush = ShowBrushView();
        ShowDrawAreaView::Instance() = ShowDrawAreaView();
        ShowDrawLandView::Instance() = ShowDrawLandView();
        ShowDrawRiverView::Instance() = ShowDrawRiverView();
        ShowDrawRoadView::Instance() = ShowDrawRoadView();
        ShowDrawHillView::Instance() = ShowDrawHillView();
        MapEditorCommonView::Instance().isShowMenu = true;
        SceneObject* root = SceneObject::Create("MapEditor");
        ctrl = root->AddComponent<MapEditorCtrl>();
        SceneObject* camObj = SceneObject::Create("camera");
        cam = camObj->AddComponent<Engine::Camera>();
        cam->orthographic = true;  // the editor scene's camera
        cam->orthographicSize = 6;
        camObj->transform()->SetPosition({0, 0, -100});
        // Assigned before the first Step, so the controller already has its camera when the player
        // first runs it.
        ctrl->cam = cam;
        for (auto field :
             {&MapEditorCtrl::roadRoot, &MapEditorCtrl::riverRoot, &MapEditorCtrl::hillOrigRoot,
              &MapEditorCtrl::hillRoot, &MapEditorCtrl::resRoot, &MapEditorCtrl::uiPool,
              &MapEditorCtrl::landMaskRoot, &MapEditorCtrl::selectRoot, &MapEditorCtrl::areaMapImg,
              &MapEditorCtrl::brushItem, &MapEditorCtrl::otherBrushItem})
            ctrl->*field = SceneObject::Create("part");
        // One step with the component and its roots in place, before the map is created on top of
        // them.
        player->Step(0.02);
        auto& v = ShowMapMgrView::Instance();
        // The size goes in as text, the way the view's fields hold it. The playable cells are then
        // 0 to 49, with margin cells stored around them: the tests read records at -1 and 53 but
        // get a coordinate error at 54.
        v.widthStr = v.heightStr = "50";
        // A fatal failure here keeps the test body from running, so tests can rely on a created
        // map.
        ASSERT_TRUE(v.CreateMapFun());
    }
    void TearDown() override {
        // The scene goes first, while the player and the registered assets still exist; both are
        // dropped further down.
        testing::ClearEditorScene();
        M().hooks = {};
        // Undoes the replacement made by the scene, whose hooks should not outlast it.
        MapEditorCommonView::Instance().hooks = savedHooks;
        in = MapEditorInputCtrl();
        Input::Reset();
        Engine::RecordingGui::Reset();
        player.reset();
        Engine::EditorAssets::Clear();
        DataRoot::TearDown();
    }
    // The screen pixel over cell (x, y) with the camera centred on cell (10, 10).
    Vec2 Over(int x, int y) {
        Engine::Vec3 s = cam->WorldToScreenPoint(CommonUtil::GetTranslatePosByXY(x, y));
        return {s.x, s.y};
    }
    // The buttons, wheel and keys hold for this one frame only. Holding a button takes repeated
    // calls with it set, and letting go takes a further call without it. The input must be queued
    // before the Step that reads it.
    void Frame(Vec2 pos, bool left = false, bool right = false, float wheel = 0,
               std::vector<KeyCode> keys = {}) {
        InputFrame f;
        f.mousePosition = pos;
        f.buttons[0] = left;
        f.buttons[1] = right;
        f.wheel = wheel;
        f.keys = std::move(keys);
        Input::Queue(f);
        player->Step(0.02);
    }
    // Puts the camera on cell (10, 10) at half-height 6, the view that Over expects. The file tab
    // is chosen so that a click picks a cell instead of painting. MoveToXY also fills the typed
    // coordinates, which is why the click test finds "10" in moveToXStr before it clicks.
    void Centre() {
        M().titleIndex = Tab::FILE;
        in.MoveToXY(10, 10);
        in.curScale = 6;
        in.UpdateScale();
    }
    // Wipes the state and county ids from the whole stored range, margins included, so that a
    // following AreaCells counts just one stroke. Coordinates without a record are skipped, not
    // created.
    void MakeMapCells() {
        for (int x = M().mapMinX; x < M().mapMaxX; ++x)
            for (int y = M().mapMinY; y < M().mapMaxY; ++y)
                if (auto* g = M().GetGridInfoByXY(x, y)) g->bigAreaIndex = g->smallAreaIndex = 0;
    }
    // Counts over the stored range, margins included, so paint that spills past the 50 x 50
    // playable cells shows up in the result.
    int AreaCells(int county) {
        int n = 0;
        for (int x = M().mapMinX; x < M().mapMaxX; ++x)
            for (int y = M().mapMinY; y < M().mapMaxY; ++y)
                if (auto* g = M().GetGridInfoByXY(x, y); g && g->smallAreaIndex == county) ++n;
        return n;
    }
    // Registers a new state and then a county below it; the state has to exist first because
    // AddSmallArea looks it up by its id. The returned pointer is the object the model was given,
    // so a test can hand it to the area view as the chosen county.
    std::shared_ptr<SmallAreaData> County(int big, int id, Engine::Color c) {
        auto b = std::make_shared<BigAreaData>();
        b->id = big;
        b->name = "州" + std::to_string(big);
        M().AddBigArea(b);
        auto s = std::make_shared<SmallAreaData>();
        s->id = id;
        s->name = "县" + std::to_string(id);
        M().AddSmallArea(big, s);
        s->SetColor(c);
        return s;
    }
};

// One wheel notch scales by a tenth: 6 becomes 6.6 outwards and 5.4 inwards. The stops are 1500
// and 4.
TEST_F(MapInput, WheelStepsClampAndSwitchTheOverviewOnce) {
    Frame({900, 100}, false, false, -1);
    EXPECT_FLOAT_EQ(in.curScale, 6.6f);
    EXPECT_FLOAT_EQ(cam->orthographicSize, 6.6f);
    in.curScale = 6;
    Frame({900, 100}, false, false, 1);
    EXPECT_FLOAT_EQ(in.curScale, 5.4f);
    // Climbs to the upper limit without stepping frames. From 5.4 it takes about 60 factors of 1.1
    // to reach 1500, so 120 surely get there, and the next real notch has to stay on the limit.
    for (int i = 0; i < 120; ++i) in.curScale = std::min(in.curScale * 1.1f, in.maxCamDis);
    Frame({900, 100}, false, false, -1);
    EXPECT_FLOAT_EQ(in.curScale, 1500);
    // From 1500 about 57 factors of 0.9 fall below 4, so 200 notches leave no doubt that the lower
    // stop holds.
    for (int i = 0; i < 200; ++i) Frame({900, 100}, false, false, 1);
    EXPECT_FLOAT_EQ(in.curScale, 4);

    // Into the overview and back: the layer display switches, the chunks come back as 15 x 15.
    auto& layers = MapEditorLayerCtrl::Instance();
    // A chunk size other than 15 makes the switch visible: entering the overview must leave the 10
    // alone, and coming back must set 15. The border lies between the two scales used, as 10
    // already counts as detail view and 11 as overview.
    M().areaSize = 10;
    in.curScale = 11;
    in.UpdateScale();
    EXPECT_TRUE(layers.isShowLargeMap);
    EXPECT_EQ(M().areaSize, 10);
    M().displayAreas = std::vector<std::int32_t>{};
    // The 7 is a marker. A rebuild of the chunks resets curShowArea to -1, so reading it
    // afterwards tells whether the rebuild ran.
    M().curShowArea = 7;
    in.curScale = 10;
    in.UpdateScale();
    EXPECT_FALSE(layers.isShowLargeMap);
    EXPECT_EQ(M().areaSize, 15);
    EXPECT_EQ(M().curShowArea, -1);
    // Already 15 in the detail view: no rebuild.
    M().curShowArea = 7;
    in.UpdateScale();
    EXPECT_EQ(M().curShowArea, 7);
}

// Press and release are compared by position: 3 pixels apart counts as a drag and leaves the typed
// cell at 10, 2 pixels apart is still a click and picks (12, 11). The pick fills both fields and
// the clipboard.
TEST_F(MapInput, AClickPicksOnlyWithinTwoPixelsAndNotOverThePanel) {
    Centre();
    ASSERT_EQ(in.moveToXStr, "10");
    Vec2 p = Over(12, 11);
    Frame(p, true);
    Frame({p.x + 3, p.y});
    EXPECT_EQ(in.moveToXStr, "10");
    Frame(p, true);
    Frame({p.x + 2, p.y});
    EXPECT_EQ(in.moveToXStr, "12");
    EXPECT_EQ(in.moveToYStr, "11");
    EXPECT_EQ(Engine::DeviceInfo::clipboard(), "12,11");
    // A press over the menu panel ends the frame's input: no pick on release either.
    in.moveToXStr = "0";
    Frame({100, 790}, true);
    Frame({100, 790});
    EXPECT_EQ(in.moveToXStr, "0");
}

// The brush adds its strength once per cell and stroke. Held frames over the same spot must not
// add more; releasing and pressing again starts a new stroke that may.
TEST_F(MapInput, AStrokePaintsEachCellOnceAndANewPressPaintsAgain) {
    // A fully opaque brush picture.
    auto pic = Engine::Texture::Create(4, 4);
    pic->SetPixels32(std::vector<Engine::Color32>(16, Engine::Color32{255, 255, 255, 255}));
    // Writing an empty file through the fixture first makes sure the folder exists, since an
    // ofstream creates files but no directories. The real picture then overwrites it.
    Write("MapEditor/EditorResources/brush/b.png", "");
    {
        auto png = pic->EncodeToPNG();
        // The stream is a temporary that closes at the end of this statement, so the bytes are on
        // disk before the brushes are loaded.
        std::ofstream(root / "MapEditor/EditorResources/brush/b.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    MapEditorResModel::Instance().LoadBurshes();
    ASSERT_EQ(MapEditorResModel::Instance().GetBrushCount(), 1);
    Centre();
    M().titleIndex = Tab::LAND;
    ShowDrawLandView::Instance().selectLandIndex = 2;
    ShowDrawLandView::Instance().edgeType = 2;
    brush.brushAlpha = 0.25f;
    Vec2 p = Over(12, 11);
    Frame(p, true);
    // The painted cell is derived from the controller's own pointer position, not from (12, 11),
    // so the check looks where the stroke really went.
    GridPoint l = CommonUtil::GetPointByPosLand(in.GetUIPos());
    // The land texture also covers the margin, which shifts cell (x, y) to pixel (x + 4, y + 4).
    // Land index 2 is kept in the green channel, so green shows the strength of this brush.
    Engine::Color once = art.GetLandTexColor(l.x + 4, l.y + 4);
    EXPECT_NEAR(once.g, 0.25f, 0.01f);
    Frame(p, true);
    Frame(p, true);
    EXPECT_NEAR(art.GetLandTexColor(l.x + 4, l.y + 4).g, once.g, 1e-6);
    EXPECT_EQ(M().GetGridInfoByXY(l.x, l.y)->landType, 2);
    Frame(p);
    Frame(p, true);
    // The second stroke adds up: 0.25 + 0.25 = 0.5. Ordinary alpha blending would give 0.4375,
    // which the tolerance of 0.01 rules out.
    EXPECT_NEAR(art.GetLandTexColor(l.x + 4, l.y + 4).g, 0.5f, 0.01f);
}

// A cell belongs to the brush when its distance from the centre is at most half the size. Size 1
// reaches 0.5 and takes the centre alone, size 2 reaches 1 and adds the four direct neighbours,
// size 3 reaches 1.5 and adds the four diagonals at about 1.41, giving 1, 5 and 9 cells.
TEST_F(MapInput, BrushCirclesAndTheAreaBrushStaysInTheStoredCells) {
    auto county = County(1, 3, {1, 0, 0, 1});
    auto& area = ShowDrawAreaView::Instance();
    area.curSmallAreaData = county;
    struct Case {
        float size;
        int x, y;
        int cells;
    } cases[] = {{1, 10, 10, 1}, {2, 10, 10, 5}, {3, 10, 10, 9}};
    for (const Case& c : cases) {
        // Cleared for each case, since otherwise the larger circles would count the cells of the
        // smaller ones too.
        MakeMapCells();
        brush.brushSize = c.size;
        in.DrawArea(c.x, c.y);
        EXPECT_EQ(AreaCells(3), c.cells) << c.size;
    }
    // Size 500 at the edge: every stored cell right and below of the origin, no left or top margin cell.
    MakeMapCells();
    brush.brushSize = 500;
    in.DrawArea(49, 49);
    // Cells 0 to 53 on both axes: the radius of 250 covers the whole map, the area brush stops at
    // 0 on the low side, and the high side runs on through the margin.
    EXPECT_EQ(AreaCells(3), 54 * 54);
    EXPECT_EQ(M().GetGridInfoByXY(-1, 5)->smallAreaIndex, 0);
    EXPECT_EQ(M().GetGridInfoByXY(53, 53)->smallAreaIndex, 3);
    EXPECT_TRUE(art.isAreaTexDirty);
    // Erase mode clears ids.
    area.isCancelArea = true;
    brush.brushSize = 1;
    in.DrawArea(5, 5);
    EXPECT_EQ(M().GetGridInfoByXY(5, 5)->bigAreaIndex, 0);
    EXPECT_EQ(M().GetGridInfoByXY(5, 5)->smallAreaIndex, 0);
}

// The two wide strokes against a cell-by-cell reference of their rules, on a random map with missing
// cells: every cell's ids, river flag and quarter codes, every pixel of the area and river layers, and
// the river objects of the shown chunks.
struct StrokeState {
    struct Cell {
        // The present flag keeps a missing record apart from an existing one whose fields are all
        // zero.
        bool present = false, isRiver = false, isDrawRiver = false;
        std::array<std::int32_t, 4> types{};
        std::int32_t big = 0, small = 0;
        friend bool operator==(const Cell&, const Cell&) = default;
    };
    std::vector<Cell> cells;
    std::vector<Engine::Color32> area, river;
    friend bool operator==(const StrokeState&, const StrokeState&) = default;
};

// Where two states first differ, for the failure message.
std::string FirstDifference(const StrokeState& a, const StrokeState& b) {
    const MapEditorModel& m = MapEditorModel::Instance();
    const int w = m.mapMaxX - m.mapMinX;
    for (std::size_t k = 0; k < a.cells.size(); ++k)
        if (!(a.cells[k] == b.cells[k]))
            return "cell " + std::to_string(static_cast<int>(k) % w + m.mapMinX) + "," +
                   std::to_string(static_cast<int>(k) / w + m.mapMinY);
    for (std::size_t k = 0; k < a.area.size(); ++k)
        if (!(a.area[k] == b.area[k])) return "area pixel " + std::to_string(k);
    for (std::size_t k = 0; k < a.river.size(); ++k)
        if (!(a.river[k] == b.river[k])) return "river pixel " + std::to_string(k);
    return "none";
}

StrokeState Snapshot() {
    MapEditorModel& m = MapEditorModel::Instance();
    auto& art = MapEditorArtObjModel::Instance();
    StrokeState s;
    for (int y = m.mapMinY; y < m.mapMaxY; ++y)
        for (int x = m.mapMinX; x < m.mapMaxX; ++x) {
            StrokeState::Cell c;
            if (auto* g = m.GetGridInfoByXY(x, y))
                c = {true, g->isRiver, g->isDrawRiver, g->riverTypes(), g->bigAreaIndex, g->smallAreaIndex};
            // Pushed for missing records too, so the position in the vector still follows from x
            // and y. Restore depends on the same order.
            s.cells.push_back(c);
        }
    s.area = art.areaMapTex->pixels();
    s.river = art.riverMapTex->pixels();
    return s;
}

// Rewinds the records and both textures to a snapshot. It neither adds nor removes records, and it
// leaves the river scene objects alone. A failed ASSERT in here ends only this function, not the
// calling test.
void Restore(const StrokeState& s) {
    MapEditorModel& m = MapEditorModel::Instance();
    auto& art = MapEditorArtObjModel::Instance();
    std::size_t k = 0;
    for (int y = m.mapMinY; y < m.mapMaxY; ++y)
        for (int x = m.mapMinX; x < m.mapMaxX; ++x, ++k)
            if (auto* g = m.GetGridInfoByXY(x, y)) {
                const auto& c = s.cells[k];
                g->isRiver = c.isRiver;
                g->isDrawRiver = c.isDrawRiver;
                g->StoreRiverTypes(c.types);
                g->bigAreaIndex = c.big;
                g->smallAreaIndex = c.small;
            }
    ASSERT_TRUE(art.areaMapTex->SetPixels32(s.area));
    ASSERT_TRUE(art.riverMapTex->SetPixels32(s.river));
}

// The area stroke, then the river stroke, written out from their rules one cell at a time.
void ReferenceStrokes(float size, int x, int y, bool river, SmallAreaData* county) {
    MapEditorModel& m = MapEditorModel::Instance();
    auto& art = MapEditorArtObjModel::Instance();
    const float r = size / 2;
    auto in = [&](int i, int j, float rr) {
        float dx = static_cast<float>(i - x), dy = static_cast<float>(j - y);
        return dx * dx + dy * dy <= rr * rr;
    };
    // Rounding inwards gives the whole cells within the radius. Size 7 at x = 13 has radius 3.5,
    // so 9.5 rounds up to 10 and 16.5 down to 16. The box only limits the loops; the circle test
    // decides.
    const int x0 = static_cast<int>(std::ceil(x - r)), x1 = static_cast<int>(std::floor(x + r));
    const int y0 = static_cast<int>(std::ceil(y - r)), y1 = static_cast<int>(std::floor(y + r));
    Engine::Color col = county ? county->GetColor() : MapEditorArtObjModel::colorClear;
    // The area stroke stops at 0 on the low side even where margin cells are stored, while the
    // river stroke below starts at mapMinX and mapMinY. This difference is part of the rules.
    for (int i = std::max({x0, m.mapMinX, 0}); i <= std::min(x1, m.mapMaxX - 1); ++i)
        for (int j = std::max({y0, m.mapMinY, 0}); j <= std::min(y1, m.mapMaxY - 1); ++j) {
            if (!in(i, j, r)) continue;
            if (auto* g = m.GetGridInfoByXY(i, j)) {
                g->bigAreaIndex = county ? county->bigAreaId : 0;
                g->smallAreaIndex = county ? county->id : 0;
            }
            // The colour goes in even when the cell has no record, so a gap in the map still gets
            // a pixel. The same holds for the river layer.
            CommonUtil::SetColToTexToRealPos(art.areaMapTex.get(), i, j, col, false);
        }
    const int sx0 = std::max(x0, m.mapMinX), sx1 = std::min(x1, m.mapMaxX - 1);
    const int sy0 = std::max(y0, m.mapMinY), sy1 = std::min(y1, m.mapMaxY - 1);
    for (int i = sx0; i <= sx1; ++i)
        for (int j = sy0; j <= sy1; ++j) {
            if (!in(i, j, r)) continue;
            if (auto* g = m.GetGridInfoByXY(i, j)) g->isRiver = river;
            CommonUtil::SetColToTex(
                art.riverMapTex.get(), i, j,
                river ? MapEditorArtObjModel::colorRiver : MapEditorArtObjModel::colorClear, false);
        }
    // A second pass, because a cell's quarter codes depend on the river flags of its six
    // neighbours and those must be final first. It reaches one cell further than the paint, as the
    // banks of unpainted neighbours change too.
    for (int i = sx0 - 1; i <= sx1 + 1; ++i)
        for (int j = sy0 - 1; j <= sy1 + 1; ++j) {
            auto* g = m.GetGridInfoByXY(i, j);
            if (!in(i, j, r + 1) || !g) continue;
            // In this hex layout the side neighbours sit in different rows for even and odd
            // columns, hence one offset table for each parity.
            const auto& table = CommonUtil::IsEven(i) ? CommonUtil::besideList1 : CommonUtil::besideList2;
            std::vector<bool> flags(6);
            int count = 0;
            for (int k = 0; k < 6; ++k) {
                auto* n = m.GetGridInfoByXY(i + table[k].x, j + table[k].y);
                // A missing neighbour counts as being like the cell itself, so a river that runs
                // to the edge of the map gets no bank there. It does not raise the count, though,
                // which takes only real river neighbours.
                flags[k] = n ? n->isRiver : g->isRiver;
                count += n && n->isRiver;
            }
            auto codes = CommonUtil::GetRiverType(g->isRiver, flags);
            // A land cell beside a river can be drawn as well, since it carries part of the bank.
            // The first code only says whether there is something to draw; the other four belong
            // to the quarters. Cells that are not drawn store four zeros.
            g->isDrawRiver = (count > 0 || g->isRiver) && codes && (*codes)[0] > 0;
            g->StoreRiverTypes(g->isDrawRiver ? std::array<std::int32_t, 4>{(*codes)[1], (*codes)[2],
                                                                            (*codes)[3], (*codes)[4]}
                                              : std::array<std::int32_t, 4>{});
        }
}

// Every shown cell's river object matches its record.
void ExpectRiverObjectsFollowTheRecords() {
    MapEditorModel& m = MapEditorModel::Instance();
    int shown = 0;
    for (int y = m.mapMinY; y < m.mapMaxY; ++y)
        for (int x = m.mapMinX; x < m.mapMaxX; ++x) {
            auto* g = m.GetGridInfoByXY(x, y);
            MapAreaGridData* d = g ? m.GetAreaGridDataByXY(x, y) : nullptr;
            if (!d) continue;
            ++shown;
            ASSERT_EQ(d->riverGrid != nullptr, g->isDrawRiver) << x << "," << y;
            if (!d->riverGrid) continue;
            ASSERT_TRUE(d->riverGrid->riverItems) << x << "," << y;
            for (int q = 0; q < 4; ++q) {
                SceneObject* o = (*d->riverGrid->riverItems)[q];
                ASSERT_NE(o, nullptr) << x << "," << y;
                EXPECT_EQ(o->name(), "river" + std::to_string(g->riverTypes()[q])) << x << "," << y;
            }
        }
    // Without this the check would pass on a map with no chunk shown, having compared nothing.
    EXPECT_GT(shown, 0);
}

TEST_F(MapInput, WideAreaAndRiverStrokesMatchACellByCellReference) {
    auto county = County(2, 5, {0.2f, 0.45f, 0.7f, 1});
    // A fixed seed: the standard defines the output of mt19937, so each run gets the same map and
    // a failing cell can be found again.
    std::mt19937 rng(26);
    auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };
    M().InitGridDict();
    for (int y = M().mapMinY; y < M().mapMaxY; ++y)
        for (int x = M().mapMinX; x < M().mapMaxX; ++x) {
            // Leaves out about 7 cells in 100, which brings the rules for missing neighbours and
            // missing records into play inside the map, not just at its rim.
            if (!chance(93)) continue;
            GridEditorInfo* g = M().EmplaceGridInfo(x, y);
            ASSERT_NE(g, nullptr);
            g->isRiver = chance(45);
            g->bigAreaIndex = static_cast<int>(rng() % 3);
            g->smallAreaIndex = static_cast<int>(rng() % 7);
        }
    // The loop wrote raw flags and ids, so the quarter codes and the textures have to be derived
    // from them before the first snapshot.
    M().RePrintAllRiver();
    art.UpdateAllTexColor();
    Centre();
    // A couple of shown chunks (each shown cell's river object costs the scene's tear-down).
    player->StepFrames(3, 0.02);
    ASSERT_TRUE(M().mapAreas && !M().mapAreas->empty());
    for (int y = M().mapMinY; y < M().mapMaxY; ++y)
        for (int x = M().mapMinX; x < M().mapMaxX; ++x) M().UpdateOneGridRiver(x, y);
    // Proves that objects and records agree before the first stroke; a mismatch found later then
    // belongs to a stroke.
    ExpectRiverObjectsFollowTheRecords();

    auto& area = ShowDrawAreaView::Instance();
    auto& river = ShowDrawRiverView::Instance();
    area.curSmallAreaData = county;
    struct Case {
        float size;
        int x, y;
        bool river, cancel;
    } cases[] = {{1, 10, 10, true, false},   {2, 11, 10, false, false}, {3, 0, 0, true, true},
                 {7, 13, 9, false, false},   {15, 8, 12, true, false},  {24, 25, 25, true, false},
                 {61, -3, 20, false, false}, {18, 57, -6, true, false}, {500, 52, 49, true, false},
                 {500, 10, 10, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "size " << c.size << " at " << c.x << "," << c.y);
        StrokeState before = Snapshot();
        ReferenceStrokes(c.size, c.x, c.y, c.river, c.cancel ? nullptr : county.get());
        StrokeState want = Snapshot();
        // Both runs must start from the same map. The reference never touched the river objects,
        // so after the records are rewound the two agree again.
        Restore(before);
        brush.brushSize = c.size;
        river.isRiver = c.river;
        area.isCancelArea = c.cancel;
        in.DrawArea(c.x, c.y);
        in.DrawRiver(c.x, c.y);
        StrokeState got = Snapshot();
        ASSERT_TRUE(got == want) << FirstDifference(got, want);
        ExpectRiverObjectsFollowTheRecords();
    }
}

TEST_F(MapInput, RightReleaseResetsTheActiveTabsTool) {
    auto& land = ShowDrawLandView::Instance();
    auto& area = ShowDrawAreaView::Instance();
    auto& hill = ShowDrawHillView::Instance();
    auto& river = ShowDrawRiverView::Instance();
    auto& road = ShowDrawRoadView::Instance();
    // Starts false and is flipped by the hook, so it reads true only after an odd number of calls.
    // The hook refers to this local; TearDown replaces the controller that holds it.
    bool drawBuilding = false;
    in.tabHooks.toggleDrawBuilding = [&] { drawBuilding = !drawBuilding; };
    // Land and area start from a state other than the expected one, so the check cannot pass
    // without the reset having happened.
    land.selectLandIndex = 3;
    area.isDrawArea = true;
    struct Case {
        int tab;
        std::function<bool()> changed;
    } cases[] = {
        {Tab::LAND, [&] { return land.selectLandIndex == 0; }}, {Tab::AREA, [&] { return !area.isDrawArea; }},
        {Tab::BUILDING, [&] { return drawBuilding; }},          {Tab::HILL, [&] { return !hill.isHill; }},
        {Tab::RIVER, [&] { return !river.isRiver; }},           {Tab::ROAD, [&] { return road.isRoad; }},
    };
    for (const Case& c : cases) {
        M().titleIndex = c.tab;
        // The press and then a frame without it make one right click, at a point clear of the menu
        // panel.
        Frame({900, 100}, false, true);
        Frame({900, 100});
        EXPECT_TRUE(c.changed()) << c.tab;
    }
    // With the colour pop-up open the area tab closes it first, lifts the block at the frame's end and
    // keeps painting on.
    M().titleIndex = Tab::AREA;
    area.isDrawArea = true;
    area.isShowPickColor = true;
    // Sets up what an open pop-up looks like: typing blocked and the menu hidden. The right click
    // has to undo both while isDrawArea stays on, whereas without the pop-up the same click
    // switched drawing off.
    in.isInputting = true;
    MapEditorCommonView::Instance().isShowMenu = false;
    Frame({900, 100}, false, true);
    Frame({900, 100});
    EXPECT_FALSE(area.isShowPickColor);
    EXPECT_TRUE(area.isDrawArea);
    EXPECT_FALSE(in.isInputting);
    EXPECT_TRUE(MapEditorCommonView::Instance().isShowMenu);
}

TEST_F(MapInput, BrushKeysFollowTheTabAndAlphaKeysClamp) {
    M().titleIndex = Tab::RIVER;
    for (int i = 0; i < 10; ++i) Frame({900, 100}, false, false, 0, {KeyCode::RightBracket});
    EXPECT_FLOAT_EQ(brush.brushSizeCur, 11);
    M().titleIndex = Tab::ROAD;
    // The road tab does not take the size keys, so the size stays at the 11 reached on the river
    // tab.
    Frame({900, 100}, false, false, 0, {KeyCode::RightBracket});
    EXPECT_FLOAT_EQ(brush.brushSizeCur, 11);
    // "=" lowers the alpha, "-" raises it; both clamp.
    for (int i = 0; i < 15; ++i) Frame({900, 100}, false, false, 0, {KeyCode::Equals});
    EXPECT_FLOAT_EQ(brush.brushAlpha, 0.1f);
    for (int i = 0; i < 15; ++i) Frame({900, 100}, false, false, 0, {KeyCode::Minus});
    EXPECT_FLOAT_EQ(brush.brushAlpha, 1);
    // The slider value is floored for painting and scales the cursors unrounded.
    Engine::RecordingGui::QueueSlider(7.6f);
    player->AddPhaseHook(Engine::Player::Phase::Gui, [&] { brush.ShowBrush(false); });
    player->Step(0.02);
    EXPECT_FLOAT_EQ(brush.brushSize, 7);
    EXPECT_FLOAT_EQ(art.brushItem->transform()->localScale().x, 7.6f);
}

TEST_F(MapInput, SpaceJumpsToTheTypedCellAtCloseZoomUnlessTyping) {
    in.moveToXStr = "5";
    in.moveToYStr = "7";
    // While a text field has the focus a space belongs to the text, so neither the camera nor the
    // zoom may react.
    in.isInputting = true;
    Frame({900, 100}, false, false, 0, {KeyCode::Space});
    Frame({900, 100});
    EXPECT_FLOAT_EQ(in.curScale, 6);
    in.isInputting = false;
    Frame({900, 100}, false, false, 0, {KeyCode::Space});
    Frame({900, 100});
    // The jump goes closer than the wheel can: 1 lies below the wheel's lower stop of 4.
    EXPECT_FLOAT_EQ(in.curScale, 1);
    Engine::Vec3 c = CommonUtil::GetTranslatePosByXY(5, 7);
    EXPECT_FLOAT_EQ(cam->sceneObject()->transform()->position().x, c.x);
    // A field that is no integer: no jump, the zoom still changes.
    in.moveToXStr = "x";
    in.curScale = 6;
    Frame({900, 100}, false, false, 0, {KeyCode::Space});
    Frame({900, 100});
    EXPECT_FLOAT_EQ(in.curScale, 1);
    // The parsed value is still the 5 of the earlier jump, so the failed parse did not overwrite
    // it with 0.
    EXPECT_EQ(in.moveToXVal, 5);
}

// The table runs through all 16 combinations of four neighbours. The codes are no bit mask: "down"
// alone is 1 and "up" alone is 2, so they have to be looked up here rather than computed.
TEST_F(MapInput, RoadCodesFromTheFourNeighbours) {
    using F = std::array<bool, 4>;  // up, down, left, right
    struct Case {
        F flags;
        int code;
    } cases[] = {{{0, 0, 0, 0}, 0},  {{0, 1, 0, 0}, 1},  {{1, 0, 0, 0}, 2},  {{0, 0, 0, 1}, 3},
                 {{0, 0, 1, 0}, 4},  {{1, 1, 0, 0}, 5},  {{0, 0, 1, 1}, 6},  {{1, 0, 1, 0}, 7},
                 {{1, 0, 0, 1}, 8},  {{0, 1, 1, 0}, 9},  {{0, 1, 0, 1}, 10}, {{1, 0, 1, 1}, 11},
                 {{0, 1, 1, 1}, 12}, {{1, 1, 1, 0}, 13}, {{1, 1, 0, 1}, 14}, {{1, 1, 1, 1}, 15}};
    for (const Case& c : cases) EXPECT_EQ(ShowDrawRoadView::GetRoadDirType(c.flags), c.code);

    // A vertical road of three cells at an odd column; the same pen again changes nothing.
    ShowDrawRoadView::Instance().isRoad = true;
    // Greater y is "down" here. Cell (3, 4) has its neighbour below and gets 1, the middle one has
    // both and gets 5, and (3, 6) has one above and gets 2.
    for (int y = 4; y <= 6; ++y) in.DrawRoad(3, y);
    EXPECT_EQ(M().GetGridInfoByXY(3, 4)->roadData()->roadDirId, 1);
    EXPECT_EQ(M().GetGridInfoByXY(3, 5)->roadData()->roadDirId, 5);
    EXPECT_EQ(M().GetGridInfoByXY(3, 6)->roadData()->roadDirId, 2);
    // A value no rule yields. If painting over an existing road derived its neighbours again, the
    // 99 would be replaced.
    M().GetGridInfoByXY(3, 4)->Cold().roadData->roadDirId = 99;
    in.DrawRoad(3, 5);
    EXPECT_EQ(M().GetGridInfoByXY(3, 4)->roadData()->roadDirId, 99);
    // Removing the middle: no piece there, the ends re-derived.
    ShowDrawRoadView::Instance().isRoad = false;
    in.DrawRoad(3, 5);
    EXPECT_FALSE(M().GetGridInfoByXY(3, 5)->roadData());
    // The end pieces keep their road but lose their only neighbour, which is code 0. That the 99
    // is gone shows that removing does derive the neighbours again.
    EXPECT_EQ(M().GetGridInfoByXY(3, 4)->roadData()->roadDirId, 0);
    EXPECT_EQ(M().GetGridInfoByXY(3, 6)->roadData()->roadDirId, 0);
}

TEST_F(MapInput, LandEdgesMarkWhereThePaintedLayerMeetsAnother) {
    // Layer 2 on column 10 only: its cells and their neighbours are edges, far cells are not.
    for (int y = 0; y < 50; ++y) art.SetLandTexColor(10 + 4, y + 4, {0, 1, 0, 1});
    EXPECT_EQ(in.GetGridEdgeType(10, 3), 2);
    EXPECT_EQ(in.GetGridEdgeType(11, 3), 1);
    EXPECT_EQ(in.CheckIsEdge(10, 3, 2), 2);
    EXPECT_EQ(in.CheckIsEdge(11, 3, 2), 2);
    EXPECT_EQ(in.CheckIsEdge(13, 3, 2), 0);
    // Edge mode writes the index into the circle; index 0 clears.
    M().titleIndex = Tab::LAND;
    ShowDrawLandView::Instance().isDrawEdge = true;
    ShowDrawLandView::Instance().selectLandIndex = 3;
    brush.brushSize = 2;
    in.DrawLandMask(5, 5);
    // Size 2 has radius 1: (5, 4) lies exactly on the circle and is taken, (6, 6) is about 1.41
    // away and stays 0.
    EXPECT_EQ(M().GetGridInfoByXY(5, 4)->landMaskId, 3);
    EXPECT_EQ(M().GetGridInfoByXY(6, 6)->landMaskId, 0);
    ShowDrawLandView::Instance().selectLandIndex = 0;
    in.DrawLandMask(5, 5);
    EXPECT_EQ(M().GetGridInfoByXY(5, 4)->landMaskId, 0);
}

// Of 2500 playable cells one goes to state 5, one to state 21 and one is blocked by a hill, which
// leaves 2497 usable cells for state 6. State 21 is named as an isolated cell but has no line in
// the count.
TEST_F(MapInput, AreaReportsNameIsolatedCellsAndCountUsableOnes) {
    for (int x = 0; x < 50; ++x)
        for (int y = 0; y < 50; ++y) M().GetGridInfoByXY(x, y)->bigAreaIndex = 6;
    M().GetGridInfoByXY(2, 5)->bigAreaIndex = 5;
    M().GetGridInfoByXY(0, 0)->bigAreaIndex = 21;
    M().GetGridInfoByXY(3, 3)->isHill = true;
    auto& area = ShowDrawAreaView::Instance();
    EXPECT_EQ(area.PrintIsErrorArea(), (std::vector<std::string>{"落单坐标：0,0", "落单坐标：2,5"}));
    EXPECT_EQ(area.PrintAreaGridCount(), "州id：5 可用格子数:1\n州id：6 可用格子数:2497\n");
    // Neighbour sets by column parity.
    std::set<std::pair<int, int>> even, odd;
    // Even columns have their side neighbours in rows y - 1 and y, odd columns in y and y + 1.
    // Sets are compared because the order of the offsets is not part of the check.
    for (GridPoint d : area.GetBesidePoints1()) even.insert({2 + d.x, 5 + d.y});
    for (GridPoint d : area.GetBesidePoints2()) odd.insert({3 + d.x, 5 + d.y});
    EXPECT_EQ(even, (std::set<std::pair<int, int>>{{2, 4}, {3, 4}, {3, 5}, {2, 6}, {1, 5}, {1, 4}}));
    EXPECT_EQ(odd, (std::set<std::pair<int, int>>{{3, 4}, {4, 5}, {4, 6}, {3, 6}, {2, 6}, {2, 5}}));
}

TEST_F(MapInput, AreaTabAddsStatesAndCountiesThroughItsPopups) {
    auto& area = ShowDrawAreaView::Instance();
    M().titleIndex = Tab::AREA;
    // The tab and its pop-ups are drawn in the Gui phase of each later step. A queued click waits
    // for the control with that caption, so it has to be queued before the step.
    player->AddPhaseHook(Engine::Player::Phase::Gui, [&] {
        area.ShowUI();
        area.ShowAddWindow();
    });
    Engine::RecordingGui::QueueClick("+大区域");
    player->Step(0.02);
    EXPECT_TRUE(area.isShowAddBigArea);
    EXPECT_TRUE(in.isInputting);
    EXPECT_FALSE(MapEditorCommonView::Instance().isShowMenu);
    Engine::RecordingGui::QueueClick("确认");
    player->Step(0.02);
    // The input block is checked after a second step, since the first one is spent on handling the
    // click.
    player->Step(0.02);
    EXPECT_FALSE(in.isInputting);
    ASSERT_TRUE(area.curBigAreaData);
    EXPECT_EQ(area.curBigAreaData->id, 1);
    Engine::RecordingGui::QueueClick("+小区域");
    player->Step(0.02);
    ASSERT_TRUE(area.tempSmallAreaData);
    // The pop-up edits a temporary county; it becomes the chosen one only through the confirm
    // button. That button reads "确定", while the one for states reads "确认".
    area.tempSmallAreaData->name = "县一";
    Engine::RecordingGui::QueueClick("确定");
    player->Step(0.02);
    ASSERT_TRUE(area.curSmallAreaData);
    EXPECT_EQ(*area.curSmallAreaData->name, "县一");
    // A new county never coloured paints with all channels 0.
    Engine::RecordingGui::QueueClick("开始绘制");
    player->Step(0.02);
    EXPECT_TRUE(area.isDrawArea);
    EXPECT_TRUE(MapEditorLayerCtrl::Instance().isShowAreaLayer);
    // Deleting the chosen state chooses the lowest remaining one.
    auto b = std::make_shared<BigAreaData>();
    b->id = 4;
    b->name = "四";
    M().AddBigArea(b);
    // State 1 is the chosen one and state 4 the only other, so the choice has to move to 4 instead
    // of staying on the removed one.
    Engine::RecordingGui::QueueClick("删除");
    player->Step(0.02);
    ASSERT_TRUE(area.curBigAreaData);
    EXPECT_EQ(area.curBigAreaData->id, 4);
}

// Two templates, one of two cells and one of a single cell, both for land type 1. On the column of
// three hill cells the big one goes first and takes (2, 2) and (2, 3), and the small one fills (2,
// 4). Placing small ones first would use three of them.
TEST_F(MapInput, HillRefitLargestFirstSkipsTopLeftMarginAnchorsAndMissingLandTypes) {
    Write("Res/MapConfig/unit/hill/big.txt",
          R"({"size":2,"landType":1,"width":1,"height":2,"center":{"x":0,"y":0},"name":"big","unitType":3,)"
          R"("idName":"big","imgName":"big","selectPoints":[{"x":0,"y":0},{"x":0,"y":1}],)"
          R"("selectPointsOnMap":[{"x":0,"y":0},{"x":0,"y":1}],"minX":0,"minY":0})");
    Write("Res/MapConfig/unit/hill/small.txt",
          R"({"size":1,"landType":1,"width":1,"height":1,"center":{"x":0,"y":0},"name":"small","unitType":3,)"
          R"("idName":"small","imgName":"small","selectPoints":[{"x":0,"y":0}],)"
          R"("selectPointsOnMap":[{"x":0,"y":0}],"minX":0,"minY":0})");
    MapEditorResModel::Instance().LoadAllHillInfo();
    ASSERT_EQ(MapEditorResModel::Instance().GetHillCreateList().size(), 2u);
    for (auto [x, y] : std::vector<std::pair<int, int>>{{2, 2}, {2, 3}, {2, 4}, {-1, 8}, {51, 8}, {6, 6}})
        M().GetGridInfoByXY(x, y)->isHill = true;
    // Gives the left margin cell a land type that the templates fit, so it stays empty because of
    // its position and not for lack of a template.
    M().GetGridInfoByXY(-1, 8)->landType = 1;
    M().GetGridInfoByXY(6, 6)->landType = 2;
    auto& hill = ShowDrawHillView::Instance();
    // With the flag down an unforced refit has nothing to do, which the next check relies on; the
    // forced call ignores the flag.
    art.isHillChangeDirty = false;
    hill.CheckAllHill(false);
    EXPECT_EQ(M().GetGridInfoByXY(2, 2)->hillResName(), "");  // unforced and nothing changed
    hill.CheckAllHill(true);
    EXPECT_EQ(M().GetGridInfoByXY(2, 2)->hillResName(), "big");
    // Only the anchor cell carries the template name. Other covered cells are just marked as
    // taken, so the pair is an empty name with hasSetHill set.
    EXPECT_TRUE(M().GetGridInfoByXY(2, 3)->hasSetHill);
    EXPECT_EQ(M().GetGridInfoByXY(2, 3)->hillResName(), "");
    EXPECT_EQ(M().GetGridInfoByXY(2, 4)->hillResName(), "small");
    EXPECT_EQ(M().GetGridInfoByXY(-1, 8)->hillResName(), "");
    EXPECT_EQ(M().GetGridInfoByXY(51, 8)->hillResName(), "small");
    EXPECT_FALSE(M().GetGridInfoByXY(6, 6)->hasSetHill);
    // A stroke marks the refit as due again.
    M().titleIndex = Tab::HILL;
    brush.brushSize = 1;
    in.DrawHill(8, 8);
    EXPECT_TRUE(M().GetGridInfoByXY(8, 8)->isHill);
    EXPECT_TRUE(art.isHillChangeDirty);
}

// Builds a building file whose name, idName and imgName are all the given id. The cell list goes
// in twice, for the picture and for the map, and the centre in even column 0 is what the parity
// shift is measured from.
std::string BuildingJson(const std::string& id, const std::string& points) {
    return R"({"offsetX":0,"offsetY":0,"scaleX":1,"scaleY":1,"configId":"1","width":3,"height":1,)"
           R"("center":{"x":0,"y":0},"name":")" +
           id + R"(","unitType":1,"idName":")" + id + R"(","imgName":")" + id + R"(","selectPoints":)" +
           points + R"(,"selectPointsOnMap":)" + points + R"(,"minX":0,"minY":0})";
}

TEST_F(MapInput, BuildingsLayAcrossParityRefuseInOrderAndTakeLandVariants) {
    const std::string row = R"([{"x":0,"y":0},{"x":1,"y":0},{"x":2,"y":0}])";
    Write("Res/MapConfig/unit/building/a.txt", BuildingJson("tower", row));
    Write("Res/MapConfig/unit/building/b.txt", BuildingJson("tower_l2", row));
    Write("Res/MapConfig/unit/building/c.txt", BuildingJson("wall_l3", row));
    Write("Res/MapConfig/unit/building/d.txt", BuildingJson("wall_l2", R"([{"x":0,"y":0}])"));
    auto& res = MapEditorResModel::Instance();
    res.RefreshCanDrawBuildingList();
    ASSERT_EQ(res.GetCanDrawBuildingCount(), 4);
    auto& view = ShowDrawBuildingView::Instance();
    auto tower = res.GetDrawBuildingDataByConfigId("tower");
    using G = std::vector<GridPoint>;
    EXPECT_EQ(view.GetBuildingPlacementGrids(*tower, 4, 7), (G{{4, 7}, {5, 7}, {6, 7}}));
    // From an odd anchor the even column beside it sits one row lower in numbers, so the middle
    // cell becomes (6, 8) while the cell two columns on is back in row 7.
    EXPECT_EQ(view.GetBuildingPlacementGrids(*tower, 5, 7), (G{{5, 7}, {6, 8}, {7, 7}}));

    // Variants: X on land type 2 is X_l2; X_l3 on land type 2 is X_l2; land type 1 keeps either.
    EXPECT_EQ(view.SwitchToCorrespondingData(tower, 2), res.GetDrawBuildingDataByConfigId("tower_l2"));
    EXPECT_EQ(view.SwitchToCorrespondingData(res.GetDrawBuildingDataByConfigId("wall_l3"), 2),
              res.GetDrawBuildingDataByConfigId("wall_l2"));
    // An empty result means there is nothing to switch to, so the caller keeps the building it
    // has.
    EXPECT_FALSE(view.SwitchToCorrespondingData(tower, 1));
    EXPECT_FALSE(view.SwitchToCorrespondingData(tower, 3));  // no tower_l3 loaded

    M().GetGridInfoByXY(10, 10)->landType = 2;
    view.curDrawBuildingData = tower;
    view.DrawBuilding(10, 10);
    ASSERT_TRUE(M().GetGridInfoByXY(10, 10)->building());
    EXPECT_EQ(M().GetGridInfoByXY(10, 10)->building()->idName, "tower_l2");
    // The placed record has configId "0" although the template file says "1".
    EXPECT_EQ(M().GetGridInfoByXY(10, 10)->building()->configId, "0");
    EXPECT_TRUE(M().GetGridInfoByXY(12, 10)->isBuilding);
    // Refusals name the first failing cell in footprint order; the map is unchanged.
    M().GetGridInfoByXY(21, 5)->isDock = true;
    struct Case {
        int x, y;
        std::string message;
    } cases[] = {{8, 10, "设置的地方不能有其他建筑"},
                 {20, 5, "设置的地方不能有其他建筑"},
                 {48, 5, "不能设置在有效格子以外"},
                 {54, 5, "坐标错误：54,5"}};
    for (const Case& c : cases) {
        // Cleared each time, so a message left by the previous case cannot satisfy the check.
        MapEditorCommonView::Instance().errorCode.clear();
        view.DrawBuilding(c.x, c.y);
        EXPECT_EQ(MapEditorCommonView::Instance().errorCode, c.message) << c.x;
    }
    EXPECT_EQ(M().buildingList->size(), 1u);
    // A river or hill under the footprint is fine.
    M().GetGridInfoByXY(31, 5)->isRiver = true;
    M().GetGridInfoByXY(32, 5)->isHill = true;
    view.DrawBuilding(30, 5);
    EXPECT_EQ(M().buildingList->size(), 2u);

    // The land-type refresh reaches every building, shown or not; a variant with another footprint is
    // refused with a line naming the building.
    auto wall = res.GetDrawBuildingDataByConfigId("wall_l3");
    view.curDrawBuildingData = wall;
    // The building is laid on land type 1, where wall_l3 is kept. Changing the ground to 2
    // afterwards asks for wall_l2, which covers one cell instead of three, so the refresh must
    // keep the old building and log it.
    M().GetGridInfoByXY(40, 20)->landType = 1;
    view.DrawBuilding(40, 20);
    M().GetGridInfoByXY(30, 5)->landType = 2;
    M().GetGridInfoByXY(40, 20)->landType = 2;
    // Has to be alive before the refresh, as it only collects lines written while it exists.
    Engine::LogCapture capture;
    view.RedrawAllBuilding();
    EXPECT_EQ(M().GetGridInfoByXY(30, 5)->building()->idName, "tower_l2");
    EXPECT_EQ(M().GetGridInfoByXY(40, 20)->building()->idName, "wall_l3");
    EXPECT_TRUE(capture.Contains("wall_l3(40,20)"));
}

// The dock stands on two piers at offsets 0 and 2 with water at offset 1. The cases show the order
// of the refusals: river or hill under a pier, then another building there, then a middle cell
// that is not river.
TEST_F(MapInput, DocksCheckPiersThenRiverCellsAndMayShareRiver) {
    auto dock = std::make_shared<DockInfoData>();
    dock->name = "dock";
    dock->idName = "dock";
    dock->center = GridPoint{0, 0};
    dock->selectPointsOnMap = std::vector<GridPoint>{{0, 0}, {2, 0}};
    dock->riverPointsOnMap = std::vector<GridPoint>{{1, 0}};
    auto& view = ShowDrawDockView::Instance();
    view.curDrawDockData = dock;
    M().GetGridInfoByXY(11, 10)->isRiver = true;
    M().GetGridInfoByXY(11, 11)->isRiver = true;
    struct Case {
        std::function<void()> prepare;
        int x, y;
        std::string message;
    } cases[] = {
        {[] {}, 20, 10, "码头经过的地方只能是河流"},
        {[&] {
             // The middle cell (31, 10) is a proper river, so only the pier at (30, 10) can fail.
             // It is river and building at once, and the river message has to win.
             M().GetGridInfoByXY(30, 10)->isRiver = M().GetGridInfoByXY(31, 10)->isRiver = true;
             M().GetGridInfoByXY(30, 10)->isBuilding = true;
         },
         30, 10, "左右码头所在格子不能有河流或者山脉"},
        {[&] {
             // The pier at (36, 10) is taken and the middle cell (35, 10) is no river either, so
             // both checks would fail. The pier message is expected because piers come first.
             M().GetGridInfoByXY(36, 10)->isBuilding = true;
             M().GetGridInfoByXY(35, 11)->isRiver = true;
         },
         34, 10, "左右码头所在格子不能有其他建筑"},
        {[] {}, 54, 10, "坐标错误：54,10"},
    };
    for (const Case& c : cases) {
        c.prepare();
        MapEditorCommonView::Instance().errorCode.clear();
        view.DrawDock(c.x, c.y);
        EXPECT_EQ(MapEditorCommonView::Instance().errorCode, c.message) << c.x;
    }
    // The list is still unset after four refusals, so not even an empty one was created along the
    // way.
    EXPECT_FALSE(M().dockList);
    // Even and odd anchors: the river cell at offset 1 shifts by a row.
    view.DrawDock(10, 10);
    ASSERT_TRUE(M().dockList);
    EXPECT_EQ(*M().dockList->back()->river, (std::vector<GridPoint>{{11, 10}}));
    // Only the pier flags are lifted. The river cell (11, 10) already lies under the first dock,
    // and the second one may still use it.
    M().GetGridInfoByXY(12, 10)->isDock = false;  // free the pier for a second dock over the same river
    M().GetGridInfoByXY(10, 10)->isDock = false;
    view.DrawDock(10, 10);
    EXPECT_EQ(M().dockList->size(), 2u);
    M().GetGridInfoByXY(12, 13)->isRiver = true;
    view.DrawDock(11, 12);
    // The odd anchor (11, 12) puts the middle cell at (12, 13), one row further than the plain
    // offset.
    EXPECT_EQ(*M().dockList->back()->river, (std::vector<GridPoint>{{12, 13}}));
    EXPECT_TRUE(M().GetGridInfoByXY(11, 12)->isDock);
    // The cell points at the very object held in the list and not at a copy.
    EXPECT_EQ(M().GetGridInfoByXY(11, 12)->dock(), M().dockList->back().get());
}

TEST_F(MapInput, BatchResourcesCheckInOrderClampToCandidatesAndWriteTheReportUnderTheDataPath) {
    const char* src = std::getenv("ZENTHO_SOURCE_DIR");
    // Must come before the path is built, since a path cannot be made from a null pointer.
    ASSERT_TRUE(src);
    std::filesystem::copy(std::filesystem::path(src) / "package/mapeditor/MapEditor", root / "MapEditor",
                          std::filesystem::copy_options::recursive);
    MapEditorResModel::Instance().ReadResConfigs("");
    auto& view = ShowRandomResView::Instance();
    view = ShowRandomResView();
    struct Case {
        std::string states, level, count, message;
    } cases[] = {
        {"", "", "", "输入州列表有误"},    {"1", "", "", "输入资源id有误"},
        {"1", "1", "", "输入数量有误"},    {"1,x", "1", "1", "输入州列表有误"},
        {",", "1", "1", "输入州列表有误"}, {"1", "0", "1", "输入资源id有误"},
        {"1", "7", "1", "输入资源id有误"}, {"1", "1", "0", "输入数量有误"},
        {"1", "1", "-2", "输入数量有误"},
    };
    for (const Case& c : cases) {
        Engine::LogCapture capture;
        EXPECT_FALSE(view.BatchAddResFun(c.states, c.level, c.count));
        EXPECT_TRUE(capture.Contains(c.message)) << c.states << "|" << c.level << "|" << c.count;
    }
    // State 2 has three free cells, one of them taken by a hill.
    for (auto [x, y] : std::vector<std::pair<int, int>>{{3, 3}, {4, 4}, {5, 5}, {6, 6}})
        M().GetGridInfoByXY(x, y)->bigAreaIndex = 2;
    M().GetGridInfoByXY(6, 6)->isHill = true;
    {
        Engine::LogCapture capture;
        // Empty entries in the list are skipped and state 9 has no cells, so ten requested
        // resources shrink to the three free cells of state 2.
        auto report = view.BatchAddResFun("2,,9", "1", "10");
        ASSERT_TRUE(report);
        EXPECT_EQ(view.batchAddResInfoList->size(), 3u);
        EXPECT_TRUE(capture.Contains("州2空地不足"));
        std::ifstream f(root / "MapEditor/batchAddResLog.csv");
        std::string text((std::istreambuf_iterator<char>(f)), {});
        EXPECT_EQ(text, *report);
        // Searching backwards from position 0 can match only at the very start, so this tests that
        // the report begins with the total.
        EXPECT_EQ(text.rfind("总共生成资源点：3\n", 0), 0u);
        for (const auto& d : *view.batchAddResInfoList) {
            EXPECT_TRUE(d.resId == 1 || d.resId == 2 || d.resId == 201);
            EXPECT_TRUE(M().GetGridInfoByXY(d.x, d.y)->isRes);
            EXPECT_NE(text.find(d.GetContent() + "\n"), std::string::npos);
        }
        EXPECT_FALSE(M().GetGridInfoByXY(6, 6)->isRes);
    }
    // Nothing left: no file is written.
    std::filesystem::remove(root / "MapEditor/batchAddResLog.csv");
    EXPECT_FALSE(view.BatchAddResFun("2", "1", "1"));
    EXPECT_FALSE(std::filesystem::exists(root / "MapEditor/batchAddResLog.csv"));
    // The report name is a file name under the data path.
    for (const char* bad : {"../x.csv", "a/b.csv", "D:/batchAddResLog.csv", "..", "a\\b"}) {
        // The names try a parent folder, a subfolder, a drive, a bare parent entry and a
        // backslash. Each must be refused with a visible message, and the result list ends up
        // empty.
        view.batchAddLogPath = bad;
        MapEditorCommonView::Instance().errorCode.clear();
        EXPECT_FALSE(view.BatchAddResFun("0", "1", "1")) << bad;
        EXPECT_NE(MapEditorCommonView::Instance().errorCode, "") << bad;
    }
    EXPECT_EQ(view.batchAddResInfoList->size(), 0u);
}

TEST_F(MapInput, ResourcePicksAndSingleCellEdits) {
    auto& view = ShowRandomResView::Instance();
    view = ShowRandomResView();
    M().GetGridInfoByXY(4, 4)->isHill = true;
    // A refused pick leaves the selection at -1, its value for nothing selected, for the hill cell
    // and for coordinates outside the map alike.
    view.SelectResGrid(4, 4);
    EXPECT_EQ(view.selectResGridX, -1);
    view.SelectResGrid(200, 200);  // no cell record
    EXPECT_EQ(view.selectResGridX, -1);
    view.SelectResGrid(5, 5);
    EXPECT_EQ(view.curGridResType, "101");
    view.curGridResType = "x1";
    EXPECT_FALSE(view.ChangeGridResType());
    EXPECT_EQ(MapEditorCommonView::Instance().errorCode, "输入的资源类型不合法");
    view.curGridResType = "7";
    EXPECT_TRUE(view.ChangeGridResType());
    EXPECT_TRUE(M().GetGridInfoByXY(5, 5)->isRes);
    view.SelectResGrid(5, 5);
    // Picking the cell again reads the stored type back, where the first pick of the plain cell
    // offered "101".
    EXPECT_EQ(view.curGridResType, "7");
    // "删除资源" leaves every plain cell at -1.
    view.HideRandomResFun();
    EXPECT_FALSE(M().GetGridInfoByXY(5, 5)->isRes);
    EXPECT_EQ(M().GetGridInfoByXY(5, 5)->resType, -1);
    // Playable cells get -1 while the margin cell keeps 0, so the clearing loop stays inside the
    // playable map.
    EXPECT_EQ(M().GetGridInfoByXY(-2, 5)->resType, 0);  // margins untouched
}

// Needs ids on the whole map because born points are created by state and county; the list "1:1"
// names county 1 of state 1. With a spacing of 7 a point falls on (21, 21), one cell from the
// later camp at (20, 20).
TEST_F(MapInput, RebelCampsAskBeforeCreatingAndRegenerateBornPoints) {
    for (int x = M().mapMinX; x < M().mapMaxX; ++x)
        for (int y = M().mapMinY; y < M().mapMaxY; ++y) {
            M().GetGridInfoByXY(x, y)->bigAreaIndex = 1;
            M().GetGridInfoByXY(x, y)->smallAreaIndex = 1;
        }
    auto& bornView = ShowCreateBornPointView::Instance();
    bornView.canCreateBornPointAreaListStr = "1:1";
    bornView.bornPointSpaceXStr = bornView.bornPointSpaceYStr = "7";
    bornView.ShowBornPoint();
    ASSERT_TRUE(M().GetGridInfoByXY(21, 21)->isBornPoint);
    auto& view = ShowYiJunSettingView::Instance();
    view = ShowYiJunSettingView();
    M().titleIndex = Tab::YIJUN;
    player->AddPhaseHook(Engine::Player::Phase::Gui, [&] { view.ShowUI(); });
    // One click is a queued caption and a step in which the hook draws the tab. Confirm boxes stay
    // pending until AnswerConfirm, so a click alone changes nothing that needs an answer.
    auto click = [&](const char* caption) {
        Engine::RecordingGui::QueueClick(caption);
        player->Step(0.02);
    };
    in.SelectGrid(20, 20);
    click("新增异军据点");
    ASSERT_EQ(Engine::RecordingGui::PendingConfirms(),
              (std::vector<std::string>{"是否在坐标(20,20)创建新异军据点?"}));
    Engine::RecordingGui::AnswerConfirm(false);
    // Answering no must leave no camp behind; the same click is then repeated and answered with
    // yes.
    EXPECT_FALSE(view.selectYiJunData);
    click("新增异军据点");
    Engine::RecordingGui::AnswerConfirm(true);
    ASSERT_TRUE(view.selectYiJunData);
    EXPECT_FALSE(M().GetGridInfoByXY(21, 21)->isBornPoint);  // within 10 columns and rows of the camp
    // A second camp on the same cell is refused by the model's message.
    click("新增异军据点");
    // The yes here leads to the refusal, which appears as a new pending box and needs an answer of
    // its own before the test goes on.
    Engine::RecordingGui::AnswerConfirm(true);
    EXPECT_EQ(Engine::RecordingGui::PendingConfirms(),
              (std::vector<std::string>{"该点已有据点，不能创建新据点"}));
    Engine::RecordingGui::AnswerConfirm(true);

    // Stay points: a bad direction is refused, the last good direction and level carry to the next point.
    click("编辑");  // buildings panel
    EXPECT_EQ(view.subPanelType, 2);
    view.TryShowSubPanel(3);
    in.moveToXStr = "22";
    in.moveToYStr = "20";
    view.OnCreateNewStayPoint();
    ASSERT_TRUE(view.selectedStayPointData);
    struct Dir {
        const char* text;
        int expected;
    } dirs[] = {{"0", 1}, {"7", 1}, {"6", 6}, {"4", 4}};
    // Directions 1 to 6 are valid. "0" and "7" leave the starting value 1 in place, and the last
    // good one, 4, is what the next new point takes over.
    for (const Dir& d : dirs) {
        view.staypointDirStr = d.text;
        click("修改");
        EXPECT_EQ(view.selectedStayPointData->dir, d.expected) << d.text;
    }
    EXPECT_EQ(Engine::RecordingGui::PendingConfirms(),
              (std::vector<std::string>{"输入方向有误", "输入方向有误"}));
    // Empties the two error boxes collected in the loop; AnswerConfirm returns false once nothing
    // is pending.
    while (Engine::RecordingGui::AnswerConfirm(true)) {
    }
    in.moveToXStr = "23";
    view.OnCreateNewStayPoint();
    EXPECT_EQ(view.selectedStayPointData->dir, 4);
    in.moveToXStr = "23";
    view.OnCreateNewStayPoint();  // same cell: refused
    EXPECT_EQ(Engine::RecordingGui::PendingConfirms(),
              (std::vector<std::string>{"该坐标已有其他单位,不能重复创建"}));
    Engine::RecordingGui::AnswerConfirm(true);

    // The fort check visits every element, a patrol line twice over the same fort cell lists it twice.
    view.TryShowSubPanel(4);
    view.OnCreatePatrolData();
    ASSERT_TRUE(view.selectedPatrolData);
    in.moveToXStr = "25";
    in.moveToYStr = "25";
    view.OnCreatePatrolPoint();
    view.OnCreatePatrolPoint();
    M().GetGridInfoByXY(25, 25)->resType = 201;
    M().GetGridInfoByXY(20, 20)->resType = 201;
    view.CheckYiJunGrid();
    // The camp's own cell comes first, then the patrol points, with the double one listed twice.
    // The stay points at (22, 20) and (23, 20) are on other ground and do not appear.
    EXPECT_EQ(view.yijunErrorPointList, (std::vector<GridPoint>{{20, 20}, {25, 25}, {25, 25}}));
    EXPECT_EQ(view.subPanelType, 5);
    // A second check with the panel open closes it, so the call works as a toggle.
    view.CheckYiJunGrid();
    EXPECT_FALSE(view.isShowSubPanel);

    // Deleting the camp brings the born point back.
    click("删除异军据点");
    EXPECT_FALSE(view.selectYiJunData);
    // The born point returns without another call to ShowBornPoint, so deleting the camp has to
    // trigger the regeneration itself.
    EXPECT_TRUE(M().GetGridInfoByXY(21, 21)->isBornPoint);
    view.CheckYiJunGrid();
    EXPECT_FALSE(view.isShowSubPanel);  // no camp: no panel toggled
}

// The footprint markers depend on the column parity of the template's centre. The marker keeps its
// name gridline_1_0 in both runs, but with an odd centre its height is that of cell (1, -1)
// instead of (1, 0).
TEST_F(MapInput, FootprintCursorsMarkTheTemplateAndSnapToCells) {
    Centre();
    auto& view = ShowDrawBuildingView::Instance();
    view = ShowDrawBuildingView();
    auto t = std::make_shared<BuildingInfoData>();
    t->name = t->idName = "t";
    t->selectPointsOnMap = std::vector<GridPoint>{{0, 0}, {1, 0}};
    auto markerY = [&](int centerX) {
        t->center = GridPoint{centerX, 0};
        view.curDrawBuildingData = t;
        brush.UpdateDrawBuildingBrush();
        EXPECT_TRUE(brush.buildingBrushItem.alive());
        Engine::Transform* m = brush.buildingBrushItem->gridRoot->transform()->Find("gridline_1_0");
        EXPECT_TRUE(m);
        // The fallback of 0 lets the test carry on after a failed lookup instead of reading
        // through a null pointer.
        return m ? m->localPosition().y : 0.0f;
    };
    float even = markerY(0), odd = markerY(1);
    EXPECT_FLOAT_EQ(even, CommonUtil::GetTranslatePosByXY(1, 0).y);
    EXPECT_FLOAT_EQ(odd, CommonUtil::GetTranslatePosByXY(1, -1).y);
    // Two updates with two cells each still leave two markers, so the old ones are removed before
    // new ones are made.
    EXPECT_EQ(brush.buildingBrushItem->gridRoot->transform()->childCount(), 2);
    // On the building tab while placing, the cursor follows the cell under the pointer.
    M().titleIndex = Tab::BUILDING;
    view.isDrawBuilding = true;
    Frame(Over(12, 11));
    EXPECT_TRUE(brush.buildingBrushItem->sceneObject()->activeSelf());
    Engine::Vec3 at = brush.buildingBrushItem->sceneObject()->transform()->position();
    EXPECT_FLOAT_EQ(at.x, CommonUtil::GetTranslatePosByXY(12, 11).x);
    // A scene change destroys the cursor: hiding it is harmless and the next frame makes a new one.
    Engine::Object::DestroyImmediate(brush.buildingBrushItem->sceneObject());
    brush.HideBrush();
    Frame(Over(12, 11));
    ASSERT_TRUE(brush.buildingBrushItem.alive());
    EXPECT_TRUE(brush.buildingBrushItem->sceneObject()->activeSelf());
    // Without a cursor template the dock tab shows nothing and nothing fails.
    Engine::EditorAssets::Clear();
    M().titleIndex = Tab::DOCK;
    ShowDrawDockView::Instance().isDrawDock = true;
    Frame(Over(12, 11));
    EXPECT_FALSE(brush.dockBrushItem.alive());
    // SetUp does not renew the dock view, so the flag is put back here to keep it from reaching
    // other tests.
    ShowDrawDockView::Instance().isDrawDock = false;
}

}  // namespace
}  // namespace VorlinMapEditor
