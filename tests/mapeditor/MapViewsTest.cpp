// The file tab's controls, the decoration tab's regeneration and the unit picture model.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/SceneObject.h"
#include "engine/gui/Gui.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/render/Texture.h"
#include "engine/resources/EditorAssets.h"
#include "mapeditor/core/model/AreaData.h"
#include "mapeditor/core/model/LandDecorateItemData.h"
#include "mapeditor/core/model/MapEditYiJunModel.h"
#include "mapeditor/core/model/MapEditorResModel.h"
#include "mapeditor/files/ShowMapMgrView.h"
#include "mapeditor/scene/EditorPlaceholderAssets.h"
#include "mapeditor/scene/MapEditorArtObjModel.h"
#include "mapeditor/scene/MapEditorObjPool.h"
#include "mapeditor/unit/UnitEditorModel.h"
#include "mapeditor/views/ShowDrawAreaView.h"
#include "mapeditor/views/ShowLandDecorateView.h"
#include "mapeditor/views/ShowYiJunSettingView.h"
#include "mapgrid/CommonUtil.h"
#include "tests/mapeditor/EditorTestSupport.h"

namespace VorlinMapEditor {
namespace {

using Engine::RecordingGui;
namespace fs = std::filesystem;

struct Views : testing::DataRoot {
    Engine::FakeClock clock;
    std::unique_ptr<Engine::Player> player;
    void SetUp() override {
        DataRoot::SetUp();
        player = std::make_unique<Engine::Player>(clock);
        RecordingGui::Reset();
        RegisterEditorPlaceholderAssets();
        MapEditorObjPool::DisposeClass();
        MapEditorArtObjModel::Instance().decorateRoot = Engine::SceneObject::Create("decorate");
    }
    void TearDown() override {
        MapEditorArtObjModel::Instance().decorateRoot = nullptr;
        MapEditorModel::CleanModel();
        MapEditorObjPool::DisposeClass();
        RecordingGui::Reset();
        player.reset();
        Engine::EditorAssets::Clear();
        DataRoot::TearDown();
    }
    bool HasButton(const std::string& label) {
        for (const auto& c : RecordingGui::LastPass())
            if (c.label == label && c.kind == Engine::GuiCall::Kind::Button) return true;
        return false;
    }
};

TEST_F(Views, FileTabCreatesSavesListsAndLoads) {
    auto& view = ShowMapMgrView::Instance();
    view.isShowLoad = false;
    view.hasMapData = false;  // no open map whose changes 生成 would ask about
    player->AddPhaseHook(Engine::Player::Phase::Gui, [&] { view.ShowUI(); });
    RecordingGui::QueueFieldText("50");
    RecordingGui::QueueFieldText("100");
    RecordingGui::QueueClick("生成");
    player->Step(0.02);
    EXPECT_EQ(MapEditorModel::Instance().maxWidth(), 50);
    EXPECT_EQ(MapEditorModel::Instance().maxHeight(), 100);
    EXPECT_EQ(MapEditorModel::Instance().titleIndex, 3);
    EXPECT_TRUE(view.hasMapData);
    MapEditorModel::Instance().mapName = "ui";
    RecordingGui::QueueClick("保存");
    player->Step(0.02);
    EXPECT_TRUE(fs::exists(root / "MapEditor/MapsConfig/client/ui/ui.bytes"));
    EXPECT_TRUE(HasButton("修改"));  // the configuration-set row shows once a map exists
    RecordingGui::QueueClick("读取");
    player->Step(0.02);
    player->Step(0.02);
    EXPECT_TRUE(HasButton("ui"));
    RecordingGui::QueueClick("读取");  // a second press hides the list
    player->Step(0.02);
    player->Step(0.02);
    EXPECT_FALSE(HasButton("ui"));
    RecordingGui::QueueClick("读取");
    player->Step(0.02);
    MapEditorModel::Instance().titleIndex = 0;
    RecordingGui::QueueClick("ui");
    player->Step(0.02);
    EXPECT_EQ(MapEditorModel::Instance().mapName, "ui");
    EXPECT_EQ(MapEditorModel::Instance().titleIndex, 3);
    EXPECT_FALSE(view.isShowLoad);
}

// The load list shows every saved map in rows that fit the panel, scrolling once they are many; the last
// one opens as the first does.
TEST_F(Views, TheLoadListWrapsAndScrolls) {
    auto& view = ShowMapMgrView::Instance();
    view.hasMapData = false;
    view.isShowLoad = true;
    for (int i = 0; i < 20; ++i) Write("MapEditor/MapsConfig/client/m" + std::to_string(i) + "/x.txt", "");
    MapEditorResModel::Instance().CheckCanLoadFiles();
    player->AddPhaseHook(Engine::Player::Phase::Gui, [&] { view.ShowLoadFile(); });
    player->Step(0.02);
    int inRow = 0, widest = 0, buttons = 0, scrolls = 0;
    for (const auto& c : RecordingGui::LastPass()) {
        if (c.kind == Engine::GuiCall::Kind::BeginRow) inRow = 0;
        if (c.kind == Engine::GuiCall::Kind::BeginScroll) ++scrolls;
        if (c.kind == Engine::GuiCall::Kind::Button) {
            ++buttons;
            widest = std::max(widest, ++inRow);
        }
    }
    EXPECT_EQ(buttons, 20);
    EXPECT_LE(widest * 85, 600);  // 80-pixel buttons within the 600-pixel panel
    EXPECT_EQ(scrolls, 1);
    RecordingGui::QueueClick("m19");
    player->Step(0.02);
    EXPECT_FALSE(view.isShowLoad);  // pressed: the map is read (or refused) and the list closes
}

// Boxes and swatches laid out in the tabs' rows take their place there with a size of their own: a box
// of no size would be drawn at the window's corner, or not at all.
TEST_F(Views, LaidOutBoxesAndSwatchesHaveASize) {
    MapEditorModel& m = testing::MakeMap(50, 50);
    auto& area = ShowDrawAreaView::Instance();
    area = ShowDrawAreaView();
    auto& camps = ShowYiJunSettingView::Instance();
    camps = ShowYiJunSettingView();
    auto state = std::make_shared<BigAreaData>();
    state->id = 1;
    state->name = "州一";
    auto county = std::make_shared<SmallAreaData>();
    county->bigAreaId = 1;
    county->id = 1;
    county->name = "郡一";
    auto camp = MapEditYiJunModel::Instance().AddOneNewYiJunData(CommonUtil::GetIndex(10, 10));
    ASSERT_TRUE(camp);
    MapEditYiJunModel::Instance().SortIdList();
    struct Case {
        const char* what;
        std::function<void()> set;
        std::function<void()> draw;
        Engine::GuiCall::Kind kind;
    } cases[] = {
        {"no state", [&] { area.curBigAreaData.reset(); }, [&] { area.ShowUI(); },
         Engine::GuiCall::Kind::Box},
        {"a state without counties",
         [&] {
             m.SetBigAreas({{1, state}});
             area.curBigAreaData = state;
         },
         [&] { area.ShowUI(); }, Engine::GuiCall::Kind::Box},
        {"the chosen county's colour",
         [&] {
             state->AddSmallArea(county);
             area.curBigAreaData = state;
             area.curSmallAreaData = county;
         },
         [&] { area.ShowUI(); }, Engine::GuiCall::Kind::DrawTexture},
        {"the colour legend",
         [&] {
             area.ResetAreaShow();
             area.isShowAllAreas = true;
         },
         [&] { area.ShowAllAreaDesc(); }, Engine::GuiCall::Kind::DrawTexture},
        {"the chosen camp",
         [&] {
             camp->AddNewBuilding(CommonUtil::GetIndex(11, 10), 9, 1);
             camps.selectYiJunData = camp;
             camps.selectedBuildingData = (*camp->buildings)[0];
             camps.isShowSubPanel = true;
             camps.subPanelType = 2;
         },
         [&] { camps.ShowUI(); }, Engine::GuiCall::Kind::Box},
    };
    std::function<void()> draw;
    player->AddPhaseHook(Engine::Player::Phase::Gui, [&] {
        if (draw) draw();
    });
    for (const auto& c : cases) {
        c.set();
        draw = c.draw;
        player->Step(0.02);
        int seen = 0;
        for (const auto& call : RecordingGui::LastPass()) {
            if (call.kind != Engine::GuiCall::Kind::Box && call.kind != Engine::GuiCall::Kind::DrawTexture)
                continue;
            seen += call.kind == c.kind;
            EXPECT_TRUE(call.rect.width > 0 && call.rect.height > 0) << c.what << " " << call.label;
        }
        EXPECT_GT(seen, 0) << c.what;
    }
    draw = nullptr;
    area = ShowDrawAreaView();
    camps = ShowYiJunSettingView();
    MapEditYiJunModel::Instance().Reset();
}

TEST_F(Views, DecorationRegenerationKeepsTheLayersLandTypeAndIsRepeatable) {
    Write("Res/MapConfig/unit/decorate/decorate.txt",
          R"({"data":[{"id":1,"folder":"t","name":"t1","path":"decorate/t1"}]})");
    MapEditorArtObjModel::Instance().LoadDecorateList();
    // Layer 0 (land type 1) puts one tree at the origin of every 10 x 10 area; layer 1 has none.
    Write("ToolConfig/LandDecorateConfig.txt",
          R"({"layers":{0:{"layerId":0,"width":10,"height":10,"tilingX":116,"tilingY":58,"itemDataList":)"
          R"([{"decorateId":1,"posX":0,"posY":0,"angle":0,"scale":1,"mirror":1}]},)"
          R"(1:{"layerId":1,"width":10,"height":10,"tilingX":116,"tilingY":58,"itemDataList":[]}}})");
    MapEditorModel& m = testing::MakeMap(100, 100);
    CommonUtil::BuildProjection();
    // The tree of area (1, 0) lands on a cell of land type 2.
    Engine::Vec3 origin = CommonUtil::GetTranslatePosByXY2(10, 0);
    GridPoint under = CommonUtil::GetPointByPos({origin.x, origin.y}, false);
    m.GetGridInfoByXY(under.x, under.y)->landType = 2;
    auto& tab = ShowLandDecorateView::Instance();
    tab.ReCreateLandDecorate();
    ASSERT_TRUE(m.GetDecorateList());
    EXPECT_EQ(m.GetDecorateList()->size(), 99u);  // 10 x 10 areas, one on the wrong land type
    tab.ReCreateLandDecorate();
    EXPECT_EQ(m.GetDecorateList()->size(), 99u);
    EXPECT_EQ(MapEditorArtObjModel::Instance().decorateRoot->transform()->children().size(), 99u);
    // A map smaller than the area gets nothing.
    testing::MakeMap(8, 8);
    tab.ReCreateLandDecorate();
    EXPECT_TRUE(MapEditorModel::Instance().GetDecorateList()->empty());
    tab.RemoveAllDecorate();
    EXPECT_TRUE(MapEditorModel::Instance().GetDecorateList().has_value());
}

// Regeneration places decorations only where the client export takes them: never in the margins nor in
// the part of the map beyond its whole 100-cell blocks, so the map can still be exported after it.
TEST_F(Views, RegeneratedDecorationsCanBeExported) {
    Write("Res/MapConfig/unit/decorate/decorate.txt",
          R"({"data":[{"id":1,"folder":"t","name":"t1","path":"decorate/t1"}]})");
    MapEditorArtObjModel::Instance().LoadDecorateList();
    auto& view = ShowMapMgrView::Instance();
    view.widthStr = "150";
    view.heightStr = "100";
    ASSERT_TRUE(view.CreateMapFun());
    CommonUtil::BuildProjection();
    // Each 10 x 10 area gets a tree one row above its origin: the top row of areas puts it in the margin.
    Engine::Vec3 a = CommonUtil::GetTranslatePosByXY2(0, 0), b = CommonUtil::GetTranslatePosByXY2(0, -1);
    char layers[512];
    std::snprintf(
        layers, sizeof layers,
        R"({"layers":{0:{"layerId":0,"width":10,"height":10,"tilingX":116,"tilingY":58,)"
        R"("itemDataList":[{"decorateId":1,"posX":%.9g,"posY":%.9g,"angle":0,"scale":1,"mirror":1}]}}})",
        b.x - a.x, b.y - a.y);
    Write("ToolConfig/LandDecorateConfig.txt", layers);
    ShowLandDecorateView::Instance().ReCreateLandDecorate();
    const auto& list = MapEditorModel::Instance().GetDecorateList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 90u);  // 10 x 9 areas of the whole block; the top row and x >= 100 get none
    EXPECT_TRUE(view.ExportClientFile("deco")) << view.lastError;
}

TEST_F(Views, UnitPicturesAreCachedAndReloadedInPlace) {
    auto& u = UnitEditorModel::Instance();
    u.buildSpriteDict.reset();
    auto tex1 = Engine::Texture::Create(2, 2);
    auto tex2 = Engine::Texture::Create(2, 2);
    Engine::EditorAssets::Register("Assets/res/rawtexture/building/a.png", tex1);
    Engine::EditorAssets::Register("Assets/res/rawtexture/building/b.png", tex1);
    auto first = u.GetBuildSprite("a");
    ASSERT_TRUE(first);
    u.GetBuildSprite("b");
    Engine::EditorAssets::Register("Assets/res/rawtexture/building/a.png", tex2);
    EXPECT_EQ(u.GetBuildSprite("a"), first);  // cached
    u.ReloadBuildSprite("a");
    ASSERT_EQ(u.buildSpriteDict->size(), 2u);
    EXPECT_EQ((*u.buildSpriteDict)[0].first, "a");
    EXPECT_EQ((*u.buildSpriteDict)[0].second->tex, tex2);
    EXPECT_EQ(u.GetBuildSprite("missing"), nullptr);
    EXPECT_EQ(u.buildSpriteDict->size(), 2u);
    EXPECT_EQ(UnitEditorModel::GetBuildingByName("bad/name"), nullptr);
    EXPECT_NE(UnitEditorModel::GetHillByName("h1"), nullptr);
}

}  // namespace
}  // namespace VorlinMapEditor
