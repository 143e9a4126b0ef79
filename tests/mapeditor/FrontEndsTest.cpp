// What the window's scene and the command line share: the map projection, the pictures the scene hands
// over at start, brush numbering, the land layer's place, the tabs after a restore, the restore prompt and
// the shipped sample.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/gui/EditorWindow.h"
#include "engine/gui/Gui.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/platform/Screen.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/resources/EditorAssets.h"
#include "mapeditor/core/MapCoreHooks.h"
#include "mapeditor/core/model/AreaData.h"
#include "mapeditor/core/model/MapBuildingData.h"
#include "mapeditor/core/model/MapEditorBornpointModel.h"
#include "mapeditor/core/model/MapEditorResModel.h"
#include "mapeditor/files/ShowMapMgrView.h"
#include "mapeditor/scene/CoreHookWiring.h"
#include "mapeditor/scene/EditorPlaceholderAssets.h"
#include "mapeditor/scene/MapEditorArtObjModel.h"
#include "mapeditor/scene/MapEditorCtrl.h"
#include "mapeditor/scene/MapEditorScene.h"
#include "mapeditor/scene/ShowBrushView.h"
#include "mapeditor/views/PaintTabViews.h"
#include "mapeditor/views/ShowCreateBornPointView.h"
#include "mapeditor/views/ShowDrawAreaView.h"
#include "mapgrid/CommonUtil.h"
#include "tests/mapeditor/EditorSceneSupport.h"
#include "tests/mapeditor/EditorTestSupport.h"

namespace VorlinMapEditor {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string Png(int w, int h, Engine::Color32 c) {
    auto t = Engine::Texture::Create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t->SetPixel32(x, y, c);
    auto bytes = t->EncodeToPNG();
    return {bytes.begin(), bytes.end()};
}

struct FrontEnds : testing::DataRoot {
    Engine::FakeClock clock;
    std::unique_ptr<Engine::Player> player;
    std::function<void()> gui;  // what the GUI pass draws

    void SetUp() override {
        DataRoot::SetUp();
        player = std::make_unique<Engine::Player>(clock);
        player->AddPhaseHook(Engine::Player::Phase::Gui, [this] {
            if (gui) gui();
        });
        RegisterEditorPlaceholderAssets();
        Engine::RecordingGui::Reset();
        MapEditorArtObjModel::Instance().isHillChangeDirty = false;
        MapEditorArtObjModel::Instance().landMapTex.reset();
    }
    void TearDown() override {
        ShowDrawAreaView::Instance() = ShowDrawAreaView();
        testing::ClearEditorScene();
        Engine::RecordingGui::Reset();
        player.reset();
        Engine::EditorAssets::Clear();
        DataRoot::TearDown();
    }
    MapEditorCtrl* StartScene() {
        MapEditorCtrl* c = BuildMapEditorScene();
        // The brush cursor shows its picture through a material of its own.
        c->brushItem->AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(
            Engine::Material::Create("brush"));
        player->Step(0.02);  // Start
        return c;
    }
};

// Decoration positions are world units: both front ends must turn them into cells alike.
TEST_F(FrontEnds, TheCommandLineBuildsTheScenesProjection) {
    CommonUtil::UseProjection({10, 5, 3, 200, 100});  // whatever ran before
    StartScene();
    CommonUtil::BuildProjection();
    const float sceneW = CommonUtil::w, sceneH = CommonUtil::h;
    CommonUtil::UseProjection({10, 5, 3, 200, 100});
    ShowMapMgrView::StartWithoutScene();
    CommonUtil::BuildProjection();
    EXPECT_FLOAT_EQ(CommonUtil::w, sceneW);
    EXPECT_FLOAT_EQ(CommonUtil::h, sceneH);
    EXPECT_FLOAT_EQ(CommonUtil::targetWidth, CommonUtil::kMapProjection.targetWidth);
    EXPECT_FLOAT_EQ(CommonUtil::targetHeight, CommonUtil::kMapProjection.targetHeight);
}

TEST_F(FrontEnds, StartHandsOverThePickerPictureAndBrushZero) {
    Write("MapEditor/EditorResources/brush/a.png", Png(4, 4, {255, 255, 255, 255}));
    MapEditorCtrl* c = StartScene();
    auto& area = ShowDrawAreaView::Instance();
    ASSERT_TRUE(area.pickColorTex);
    EXPECT_EQ(area.pickColorTex, c->pickColorTex);
    auto* brush = c->brushItem->GetComponent<Engine::Renderer>();
    ASSERT_TRUE(MapEditorResModel::Instance().GetBrushById(0));
    EXPECT_EQ(brush->sharedMaterial()->mainTexture(), MapEditorResModel::Instance().GetBrushById(0));
    // Picking: the palette pixel under the pointer becomes the county's colour.
    Engine::Screen::SetSize(1280, 800);
    area.curSmallAreaData = std::make_shared<SmallAreaData>();
    const auto& tex = *area.pickColorTex;
    struct Case {
        float mx, my;
    } cases[] = {{640 - 256 + 1, 400 - 256 + 1}, {640, 400}, {640 + 200, 400 + 100}};
    for (const auto& k : cases) {
        area.PickColor({k.mx, k.my});
        int px = static_cast<int>((k.mx - (640 - 256)) / 512 * tex.width());
        int py = static_cast<int>((k.my - (400 - 256)) / 512 * tex.height());
        Engine::Color want = CommonUtil::GetColFromTex(&tex, px, py);
        Engine::Color got = area.curSmallAreaData->GetColor();
        EXPECT_NEAR(got.r, want.r, 1e-3) << k.mx;
        EXPECT_NEAR(got.g, want.g, 1e-3) << k.mx;
        EXPECT_NEAR(got.b, want.b, 1e-3) << k.mx;
    }
    // The palette is not one colour: two picks apart differ.
    area.PickColor({640 - 250, 400});
    Engine::Color left = area.curSmallAreaData->GetColor();
    area.PickColor({640 + 150, 400});
    Engine::Color right = area.curSmallAreaData->GetColor();
    EXPECT_GT(std::abs(left.r - right.r) + std::abs(left.g - right.g) + std::abs(left.b - right.b), 0.3f);
}

// Brush n is the n-th picture file even when one of them does not decode.
TEST_F(FrontEnds, BrushIdsKeepFileOrder) {
    Write("MapEditor/EditorResources/brush/b0.png", Png(2, 2, {255, 255, 255, 255}));
    Write("MapEditor/EditorResources/brush/b1.png", "not a picture");
    Write("MapEditor/EditorResources/brush/b2.png", Png(3, 3, {255, 255, 255, 255}));
    MapEditorResModel& res = MapEditorResModel::Instance();
    res.LoadBurshes();
    ASSERT_EQ(res.GetBrushCount(), 3);
    ASSERT_TRUE(res.GetBrushById(0));
    EXPECT_EQ(res.GetBrushById(0)->width(), 2);
    EXPECT_FALSE(res.GetBrushById(1));
    ASSERT_TRUE(res.GetBrushById(2));
    EXPECT_EQ(res.GetBrushById(2)->width(), 3);
}

// The land picture spans the margins like the shape layers: drawn from cell (-4, -4), not (0, 0).
TEST_F(FrontEnds, TheLandLayerLiesWhereTheShapeLayersLie) {
    StartScene();
    auto& v = ShowMapMgrView::Instance();
    v.widthStr = v.heightStr = "50";
    ASSERT_TRUE(v.CreateMapFun()) << v.lastError;
    auto& art = MapEditorArtObjModel::Instance();
    ASSERT_TRUE(art.landMapTex && art.riverMapTex);
    ASSERT_EQ(art.landMapTex->width(), art.riverMapTex->width());
    for (auto* img : {art.landMapImg, art.riverMapImg, art.areaMapImg}) img->SetActive(true);
    std::vector<Engine::WorldQuad> quads;
    CollectMapViewQuads(quads);
    const Engine::WorldQuad *land = nullptr, *river = nullptr;
    for (const auto& q : quads) {
        if (q.texture == art.landMapTex.get()) land = &q;
        if (q.texture == art.riverMapTex.get()) river = &q;
    }
    ASSERT_TRUE(land && river);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(land->corners[i].x, river->corners[i].x, 1e-4) << i;
        EXPECT_NEAR(land->corners[i].y, river->corners[i].y, 1e-4) << i;
    }
}

TEST_F(FrontEnds, TabsHoldingModelRecordsStartOverAfterARestore) {
    auto& area = ShowDrawAreaView::Instance();
    auto picker = Engine::Texture::Create(2, 2);
    area.pickColorTex = picker;
    auto big = std::make_shared<BigAreaData>();
    big->name = "north";
    area.curBigAreaData = big;
    area.bigAreaDatas = {big};
    area.curBigAreaName = "north";
    area.curSmallAreaData = std::make_shared<SmallAreaData>();
    area.smallAreaList = {area.curSmallAreaData};
    ShowMapMgrView::ResetToEmptyModel();
    EXPECT_FALSE(area.curBigAreaData);
    EXPECT_TRUE(area.bigAreaDatas.empty());
    EXPECT_TRUE(area.curBigAreaName.empty());
    EXPECT_FALSE(area.curSmallAreaData);
    EXPECT_TRUE(area.smallAreaList.empty());
    EXPECT_EQ(area.pickColorTex, picker);  // the scene's picture stays
}

// The window's 恢复 over a live save set asks first; the summary is shown either way.
TEST_F(FrontEnds, TheWindowAsksBeforeARestoreOverwritesASet) {
    auto& v = ShowMapMgrView::Instance();
    v.widthStr = v.heightStr = "50";
    ASSERT_TRUE(v.CreateMapFun());
    ASSERT_TRUE(v.ExportClientFile("w")) << v.lastError;
    fs::path set = root / "MapEditor/MapsConfig/client/w/w.bytes";
    auto stamp = fs::last_write_time(set);
    fs::last_write_time(set, stamp - std::chrono::hours(1));
    stamp = fs::last_write_time(set);
    v.AskRebuild("w");
    auto asked = Engine::RecordingGui::PendingConfirms();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("w"), std::string::npos);
    EXPECT_EQ(fs::last_write_time(set), stamp);  // nothing written before the answer
    Engine::RecordingGui::AnswerConfirm(false);
    EXPECT_EQ(fs::last_write_time(set), stamp);
    EXPECT_TRUE(Engine::RecordingGui::PendingConfirms().empty());
    v.AskRebuild("w");
    Engine::RecordingGui::AnswerConfirm(true);
    EXPECT_NE(fs::last_write_time(set), stamp);
    auto shown = Engine::RecordingGui::PendingConfirms();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("恢复成功", 0), 0u) << shown[0];
    Engine::RecordingGui::AnswerConfirm(true);
    // A kept part that does not read fails the restore, and the summary says so (not the export's success).
    std::string camps = root / "MapEditor/MapsConfig/client/w/w_yijun.txt";
    Write("MapEditor/MapsConfig/client/w/w_yijun.txt", "{broken");
    v.AskRebuild("w");
    Engine::RecordingGui::AnswerConfirm(true);
    shown = Engine::RecordingGui::PendingConfirms();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("恢复失败", 0), 0u) << shown[0];
    EXPECT_NE(shown[0].find("w_yijun.txt"), std::string::npos) << shown[0];
    EXPECT_EQ(Slurp(camps), "{broken");
    Engine::RecordingGui::AnswerConfirm(true);
    // Without a set there is nothing to lose: no question, only the summary.
    fs::remove_all(root / "MapEditor/MapsConfig/client/w");
    v.AskRebuild("w");
    shown = Engine::RecordingGui::PendingConfirms();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("恢复成功", 0), 0u) << shown[0];
}

// The shipped sample: its dock's river cell is a river cell, and its decorations lie in block 0 of the
// map projection.
TEST_F(FrontEnds, TheSampleDockAndDecorationsFitTheirRules) {
    const char* src = std::getenv("ZENTHO_SOURCE_DIR");
    ASSERT_TRUE(src);
    fs::copy(fs::path(src) / "package/mapeditor", root, fs::copy_options::recursive);
    fs::remove(root / "make_sample.py");
    ShowMapMgrView::StartWithoutScene();
    auto& v = ShowMapMgrView::Instance();
    ASSERT_TRUE(v.LoadMap("sample")) << v.lastError;
    MapEditorModel& m = MapEditorModel::Instance();
    ASSERT_TRUE(m.dockDict && !m.dockDict->empty());
    for (const auto& [k, d] : *m.dockDict) {
        ASSERT_TRUE(d->river && !d->river->empty());
        for (GridPoint p : *d->river) EXPECT_TRUE(m.GetGridInfoByXY(p.x, p.y)->isRiver) << p.x << "," << p.y;
        for (GridPoint p : *d->area) EXPECT_FALSE(m.GetGridInfoByXY(p.x, p.y)->isRiver) << p.x << "," << p.y;
    }
    ASSERT_TRUE(v.ExportClientFile("sample")) << v.lastError;
    EXPECT_TRUE(fs::exists(root / "Res/MapConfig/map/sample/sample_decorate_0.bytes"));
    // A restore lays the dock's cells from its template's rule: the river cell must still be river.
    fs::remove_all(root / "MapEditor/MapsConfig/client/sample");
    ASSERT_TRUE(v.RebuildData("sample")) << v.lastError;
    MapEditorModel& r = MapEditorModel::Instance();  // the restore made a new model
    ASSERT_TRUE(r.dockDict && r.dockDict->size() == 1u);
    for (const auto& [k, d] : *r.dockDict) {
        ASSERT_TRUE(d->river && !d->river->empty());
        for (GridPoint p : *d->river) EXPECT_TRUE(r.GetGridInfoByXY(p.x, p.y)->isRiver) << p.x << "," << p.y;
    }
    // The brush picture and the land tiles ship with it.
    MapEditorResModel::Instance().LoadBurshes();
    EXPECT_GE(MapEditorResModel::Instance().GetBrushCount(), 1);
    EXPECT_TRUE(MapEditorResModel::Instance().GetBrushById(0));
    for (int n = 1; n <= 4; ++n)
        EXPECT_TRUE(fs::exists(root / ("Res/rawtexture/lands/land" + std::to_string(n) + ".jpg"))) << n;
}

// The land tab: the chosen layer and brush are 50 x 50 boxes in the row, not boxes at the window's corner;
// without a brush picture the tab says so.
TEST_F(FrontEnds, TheLandTabBoxesItsChoicesAndSaysWhenThereIsNoBrush) {
    MapEditorResModel& res = MapEditorResModel::Instance();
    auto& land = ShowDrawLandView::Instance();
    land = ShowDrawLandView();
    auto pass = [&] {
        gui = [&] { land.ShowUI(); };
        player->Step(0.02);
        gui = nullptr;
        return Engine::RecordingGui::LastPass();
    };
    auto said = [](const std::vector<Engine::GuiCall>& calls) {
        for (const auto& c : calls)
            if (c.kind == Engine::GuiCall::Kind::Label && c.label.find("没有笔刷图片") != std::string::npos)
                return true;
        return false;
    };
    res.LoadLandTexs(nullptr, nullptr, nullptr, nullptr);  // the four layer slots, pictures or not
    res.LoadBurshes();
    ASSERT_EQ(res.GetBrushCount(), 0);
    EXPECT_TRUE(said(pass()));
    Write("MapEditor/EditorResources/brush/a.png", Png(4, 4, {255, 255, 255, 255}));
    res.LoadBurshes();
    auto calls = pass();
    EXPECT_FALSE(said(calls));
    int boxes = 0;
    for (const auto& c : calls)
        if (c.kind == Engine::GuiCall::Kind::Box) {
            ++boxes;
            EXPECT_EQ(c.rect.width, 50) << c.label;
            EXPECT_EQ(c.rect.height, 50) << c.label;
            EXPECT_TRUE(c.label == "笔刷0" || c.label.rfind("地形", 0) == 0) << c.label;
        }
    EXPECT_EQ(boxes, 2);  // layer 0 and brush 0 chosen
}

// Save, export and restore show their outcome on screen.
TEST_F(FrontEnds, TheFileTabShowsEachOutcome) {
    auto& v = ShowMapMgrView::Instance();
    v.isShowLoad = false;
    v.widthStr = v.heightStr = "50";
    ASSERT_TRUE(v.CreateMapFun());
    MapEditorModel::Instance().mapName = "o";
    gui = [&] { v.ShowUI(); };
    for (const char* button : {"保存", "导出客户端", "导出服务端"}) {
        Engine::RecordingGui::QueueClick(button);
        player->Step(0.02);
        auto shown = Engine::RecordingGui::PendingConfirms();
        ASSERT_EQ(shown.size(), 1u) << button;
        EXPECT_NE(shown[0].find("成功"), std::string::npos) << shown[0];
        Engine::RecordingGui::AnswerConfirm(true);
    }
    gui = nullptr;
}

// Reading another map, creating one, restoring one and closing the window drop the open map: with changes
// it has not saved they ask first, and "no" keeps the map as it is.
TEST_F(FrontEnds, TheFileTabAsksBeforeItDropsUnsavedWork) {
    auto& v = ShowMapMgrView::Instance();
    ShowMapMgrView::StartWithoutScene();
    v.widthStr = v.heightStr = "50";
    ASSERT_TRUE(v.CreateMapFun());
    MapEditorModel::Instance().mapName = "o";
    ASSERT_TRUE(v.ExportClientFile("o")) << v.lastError;
    gui = [&] { v.ShowUI(); };
    bool closed = false;
    struct Case {
        const char* what;
        std::function<void()> act;  // one frame of the action, or the close request
        std::function<bool()> done;
    } cases[] = {
        {"读取",
         [&] {
             v.isShowLoad = true;
             MapEditorResModel::Instance().CheckCanLoadFiles();
             Engine::RecordingGui::QueueClick("o");
             player->Step(0.02);
         },
         [&] { return MapEditorModel::Instance().GetGridInfoByXY(3, 3)->landType != 3; }},
        {"生成",
         [&] {
             Engine::RecordingGui::QueueClick("生成");
             player->Step(0.02);
         },
         [&] { return MapEditorModel::Instance().GetGridInfoByXY(3, 3)->landType != 3; }},
        {"恢复",
         [&] {
             v.rebuildName = "o";
             Engine::RecordingGui::QueueClick("恢复");
             player->Step(0.02);
         },
         [&] { return MapEditorModel::Instance().GetGridInfoByXY(3, 3)->landType != 3; }},
        {"关闭", [&] { closed = v.AskBeforeDiscard("关闭", [&] { closed = true; }) || closed; },
         [&] { return closed; }},
    };
    for (const auto& c : cases) {
        // Unchanged since its save: the action runs at once.
        ASSERT_TRUE(v.LoadMap("o")) << v.lastError;
        v.MarkSaved();
        EXPECT_FALSE(v.HasUnsavedChanges()) << c.what;
        MapEditorModel::Instance().GetGridInfoByXY(3, 3)->landType = 3;
        MapEditorArtObjModel::Instance().SetLandTexColor(3 + 4, 3 + 4, {0, 0, 1, 1});
        EXPECT_TRUE(v.HasUnsavedChanges()) << c.what;
        closed = false;
        c.act();
        auto asked = Engine::RecordingGui::PendingConfirms();
        ASSERT_EQ(asked.size(), 1u) << c.what;
        EXPECT_NE(asked[0].find("未保存"), std::string::npos) << asked[0];
        EXPECT_FALSE(c.done()) << c.what;
        Engine::RecordingGui::AnswerConfirm(false);
        EXPECT_FALSE(c.done()) << c.what;
        EXPECT_EQ(MapEditorModel::Instance().GetGridInfoByXY(3, 3)->landType, 3) << c.what;
        c.act();
        ASSERT_EQ(Engine::RecordingGui::PendingConfirms().size(), 1u) << c.what;
        // The restore's own question over a live set and its summary may follow.
        while (!Engine::RecordingGui::PendingConfirms().empty()) Engine::RecordingGui::AnswerConfirm(true);
        EXPECT_TRUE(c.done()) << c.what;
    }
    // Saved again: nothing to ask.
    MapEditorModel::Instance().GetGridInfoByXY(3, 3)->landType = 3;
    ASSERT_TRUE(v.SaveClientFile("o"));
    EXPECT_FALSE(v.HasUnsavedChanges());
    gui = nullptr;
}

// Before any map is open the file tab says how to open a saved one (the sample); an open map hides it.
TEST_F(FrontEnds, TheFileTabSaysHowToOpenASavedMapWhenNoneIsOpen) {
    auto& v = ShowMapMgrView::Instance();
    ShowMapMgrView::StartWithoutScene();
    v.isShowLoad = false;
    auto hinted = [&] {
        gui = [&] { v.ShowUI(); };
        player->Step(0.02);
        gui = nullptr;
        for (const auto& c : Engine::RecordingGui::LastPass())
            if (c.kind == Engine::GuiCall::Kind::Label && c.label.find("读取") != std::string::npos &&
                c.label.find("sample") != std::string::npos)
                return true;
        return false;
    };
    v.hasMapData = false;
    EXPECT_TRUE(hinted());
    v.widthStr = v.heightStr = "50";
    ASSERT_TRUE(v.CreateMapFun());
    EXPECT_FALSE(hinted());
}

// 删除 names what goes and asks; 保存 and 导出客户端 under another saved map's name ask, as 生成 does; the
// open map's own name asks nothing. "No" leaves every file as it was.
TEST_F(FrontEnds, TheFileTabAsksBeforeItDeletesOrOverwritesASavedMap) {
    auto& v = ShowMapMgrView::Instance();
    ShowMapMgrView::StartWithoutScene();
    v.isShowLoad = false;
    v.widthStr = v.heightStr = "50";
    const fs::path other = root / "MapEditor/MapsConfig/client/other/other.bytes";
    ASSERT_TRUE(v.CreateMapFun());
    MapEditorModel::Instance().GetGridInfoByXY(3, 3)->landType = 3;
    ASSERT_TRUE(v.ExportClientFile("other")) << v.lastError;
    ASSERT_TRUE(v.ExportServiceData("other")) << v.lastError;
    const std::string saved = Slurp(other);
    gui = [&] { v.ShowUI(); };
    auto click = [&](const char* button, const char* name) {
        MapEditorModel::Instance().mapName = name;
        Engine::RecordingGui::QueueClick(button);
        player->Step(0.02);
        return Engine::RecordingGui::PendingConfirms();
    };
    struct Case {
        const char* button;
        std::vector<std::string> named;  // in the question
    } cases[] = {
        {"保存", {"other", "覆盖"}},
        {"导出客户端", {"other", "覆盖"}},
        {"删除",
         {"other", "MapEditor/MapsConfig/client/other", "Res/MapConfig/map/other",
          "Res/rawtexture/maps/other_land.png", "MapEditor/MapsConfig/server/other"}},
    };
    for (const auto& c : cases) {
        // A new map (not the one saved as "other").
        ASSERT_TRUE(v.CreateMapFun());
        auto asked = click(c.button, "other");
        ASSERT_EQ(asked.size(), 1u) << c.button;
        for (const std::string& n : c.named) EXPECT_NE(asked[0].find(n), std::string::npos) << asked[0];
        Engine::RecordingGui::AnswerConfirm(false);
        EXPECT_TRUE(Engine::RecordingGui::PendingConfirms().empty()) << c.button;
        EXPECT_EQ(Slurp(other), saved) << c.button;
        EXPECT_TRUE(fs::exists(root / "MapEditor/MapsConfig/server/other")) << c.button;
    }
    // The open map's own set: a save asks nothing.
    ASSERT_TRUE(v.LoadMap("other")) << v.lastError;
    auto shown = click("保存", "other");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("保存成功", 0), 0u) << shown[0];
    Engine::RecordingGui::AnswerConfirm(true);
    // A name without a set: nothing to ask.
    shown = click("保存", "fresh");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("保存成功", 0), 0u) << shown[0];
    Engine::RecordingGui::AnswerConfirm(true);
    // 删除 on yes removes it all; the open map is unsaved work again, so closing now asks.
    ASSERT_TRUE(v.LoadMap("other")) << v.lastError;
    v.MarkSaved();
    click("删除", "other");
    Engine::RecordingGui::AnswerConfirm(true);
    shown = Engine::RecordingGui::PendingConfirms();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("删除成功", 0), 0u) << shown[0];
    Engine::RecordingGui::AnswerConfirm(true);
    EXPECT_FALSE(fs::exists(root / "MapEditor/MapsConfig/client/other"));
    EXPECT_FALSE(fs::exists(root / "MapEditor/MapsConfig/server/other"));
    EXPECT_FALSE(fs::exists(root / "Res/MapConfig/map/other"));
    EXPECT_TRUE(v.HasUnsavedChanges());
    bool closed = false;
    EXPECT_FALSE(v.AskBeforeDiscard("关闭", [&] { closed = true; }));
    EXPECT_FALSE(closed);
    Engine::RecordingGui::AnswerConfirm(false);
    // Saving it again under its old name asks nothing: no set of that name is left to lose.
    shown = click("保存", "other");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("保存成功", 0), 0u) << shown[0];
    Engine::RecordingGui::AnswerConfirm(true);
    gui = nullptr;
}

// A new map saved by the command line (the core alone) and by the window (生成, then 保存) writes the same
// save settings, born-point area texts included.
TEST_F(FrontEnds, BothFrontEndsWriteTheSameSaveSettingsForANewMap) {
    const MapCoreHooks before = CoreHooks();
    auto settings = [&](const char* name, bool window) {
        if (window) {
            InstallCoreHooks();
            ShowCreateBornPointView::Instance() = ShowCreateBornPointView();
            ShowCreateSecBornPointView::Instance() = ShowCreateSecBornPointView();
        } else {
            CoreHooks() = MapCoreHooks{};
        }
        auto& v = ShowMapMgrView::Instance();
        v.widthStr = v.heightStr = "50";
        EXPECT_TRUE(v.CreateMapFun());
        EXPECT_TRUE(v.SaveClientFile(name)) << v.lastError;
        return Slurp(root / "MapEditor/MapsConfig/client" / name / (std::string(name) + "_save.txt"));
    };
    const std::string cli = settings("s", false), window = settings("s", true);
    EXPECT_EQ(cli, window);
    EXPECT_NE(window.find(BornPointGenerator::kDefaultSpareAreaText), std::string::npos) << window;
    CoreHooks() = before;
}

// Every save takes the land types of the map proper from the land picture, with or without the window.
TEST_F(FrontEnds, BothFrontEndsSaveTheSameSetForOneMap) {
    auto save = [&](const char* name) {
        auto& v = ShowMapMgrView::Instance();
        v.widthStr = v.heightStr = "50";
        EXPECT_TRUE(v.CreateMapFun());
        auto& art = MapEditorArtObjModel::Instance();
        art.SetLandTexColor(3 + 4, 3 + 4, {0, 0, 1, 1});  // blue: land type 3
        MapEditorModel::Instance().GetGridInfoByXY(3, 3)->landType = 2;
        MapEditorModel::Instance().GetGridInfoByXY(4, 3)->landType = 2;  // red in the picture: 1
        EXPECT_TRUE(v.SaveClientFile(name)) << v.lastError;
        EXPECT_EQ(MapEditorModel::Instance().GetGridInfoByXY(3, 3)->landType, 3) << name;
        EXPECT_EQ(MapEditorModel::Instance().GetGridInfoByXY(4, 3)->landType, 1) << name;
        std::ifstream in(root / "MapEditor/MapsConfig/client" / name / (std::string(name) + ".bytes"),
                         std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    ShowMapMgrView::StartWithoutScene();
    std::string commandLine = save("c");
    StartScene();
    std::string window = save("w");
    ASSERT_FALSE(commandLine.empty());
    EXPECT_EQ(commandLine, window);
}

}  // namespace
}  // namespace VorlinMapEditor
