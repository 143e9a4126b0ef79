// The unit-template editor on the recording GUI with scripted input and a fake clock: new templates and
// their defaults, marking cells by click, resizing, the wheel and click thresholds, saving and reading back,
// the land-type variant check, the load list filter, the value bars and the grid layer.
#include "mapeditor/unit/UnitEditorCtrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "EditorTestSupport.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/gui/Gui.h"
#include "engine/input/Input.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/resources/EditorAssets.h"
#include "foundation/FileManager.h"
#include "mapeditor/core/unit/UnitTemplateFile.h"
#include "mapeditor/scene/EditorPlaceholderAssets.h"
#include "mapeditor/scene/MapEditorCommonView.h"
#include "mapgrid/CommonUtil.h"

namespace VorlinMapEditor {
namespace {

using Engine::RecordingGui;
using Engine::SceneObject;

// Runs the editor component under a Player on a fake clock, with the mouse scripted and GUI calls
// recorded. SetUp builds by hand the objects the component refers to and runs one frame, so each
// test starts with the grid already made. A test then either queues clicks, text or mouse frames
// for the next Step, or sets fields and calls the component directly, and reads the result from
// the markers, the camera, the recorded pass or the saved file. Input, the recording GUI and the
// error text are shared by the whole process, so their state must be reset between tests.
struct UnitEditor : testing::DataRoot {
    Engine::FakeClock clock;
    std::unique_ptr<Engine::Player> player;
    UnitEditorCtrl* ctrl = nullptr;
    Engine::Camera* cam = nullptr;

    void SetUp() override {
        DataRoot::SetUp();
        player = std::make_unique<Engine::Player>(clock);
        // ScreenOf turns cells into pixels through the camera, which depends on the screen size,
        // so the size is fixed before the first frame.
        Engine::Screen::SetSize(1280, 720);
        Engine::Input::Reset();
        RecordingGui::Reset();
        // The error text sits in a singleton that outlives a test; a message left by an earlier
        // one could satisfy or break a check here.
        MapEditorCommonView::Instance().errorCode.clear();
        SceneObject* root = SceneObject::Create("UnitEditor");
        ctrl = root->AddComponent<UnitEditorCtrl>();
        ctrl->targetHeight = 1.6f;  // cells about one world unit, as the tool's scene lays them out
        ctrl->gridRoot = SceneObject::Create("gridRoot");
        SceneObject* marker = SceneObject::Create("marker");
        // The markers are copies of this object; being inactive, it does not show up as an extra
        // cell itself.
        marker->SetActive(false);
        auto* r = marker->AddComponent<Engine::Renderer>();
        r->SetSharedMaterial(Engine::Material::Create("Unlit/Color"));
        marker->AddComponent<UnitGridLine>();
        ctrl->gridUnitTemplate = marker;
        SceneObject* camObj = SceneObject::Create("cam");
        cam = camObj->AddComponent<Engine::Camera>();
        cam->orthographic = true;
        ctrl->cam = cam;
        ctrl->buildRoot = SceneObject::Create("buildRoot");
        ctrl->dockRoot = SceneObject::Create("dockRoot");
        ctrl->hillRoot = SceneObject::Create("hillRoot");
        // This frame makes the first grid. ScreenOf and Marked need gridParent and the markers, so
        // they work only after it.
        Step();
    }
    void TearDown() override {
        // The player goes first, while the input, GUI and assets it runs with are still in place;
        // the base fixture is torn down last, in the reverse order of SetUp.
        player.reset();
        Engine::Input::Reset();
        RecordingGui::Reset();
        // One test registers placeholder assets; dropping them here keeps the others from finding
        // them.
        Engine::EditorAssets::Clear();
        DataRoot::TearDown();
    }
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) player->Step(0.02);
    }
    // Makes a template without going through the create window. The Step between choosing the tab
    // and filling the fields lets the tab switch happen first, because a switch drops the current
    // template and must not come after CreateFun.
    void Create(int tab, const std::string& w, const std::string& h, const std::string& id,
                const std::string& name = "N") {
        ctrl->titleIndex = tab;
        Step();
        ctrl->widthStr = w;
        ctrl->heightStr = h;
        ctrl->createIdName = id;
        ctrl->createName = name;
        ctrl->CreateFun();
    }
    // Goes from cell to grid-local position, to world, to pixels. It uses the current grid and
    // camera transforms, so a point has to be taken again after either has moved.
    Engine::Vec2 ScreenOf(int x, int y) {
        Engine::Vec3 world =
            ctrl->gridParent->transform()->TransformPoint(CommonUtil::GetTranslatePosByXY(x, y));
        Engine::Vec3 s = cam->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    // Queues two mouse frames, the left button held at the first point and released at the second,
    // then steps once for each. The distance between the points lets a test tell a click from a
    // drag.
    void Click(Engine::Vec2 down, Engine::Vec2 up) {
        Engine::InputFrame a;
        a.mousePosition = down;
        a.buttons[0] = true;
        Engine::InputFrame b;
        b.mousePosition = up;
        Engine::Input::Queue(a);
        Engine::Input::Queue(b);
        Step(2);
    }
    // Collects the cells for which the given marker predicate holds. x is the outer loop, so a 2 x
    // 2 grid gives (0,0), (0,1), (1,0), (1,1); the expected lists must be written in that order.
    std::vector<GridPoint> Marked(bool (UnitGridLine::*flag)() const) {
        std::vector<GridPoint> out;
        for (int x = 0; x < ctrl->width; ++x)
            for (int y = 0; y < ctrl->height; ++y)
                if ((ctrl->GetGridLine(x, y)->*flag)()) out.push_back({x, y});
        return out;
    }
    std::string Read(const std::string& path) { return Tools::FileManager::ReadFileText(path, true); }
};

TEST_F(UnitEditor, FirstFrameShowsEmptyBuildingTabWithOneCell) {
    EXPECT_EQ(ctrl->lastIndex, 0);
    EXPECT_EQ(ctrl->gridLines.size(), 1u);
    // The size fields already read 5 while the grid is one cell: they are input for creating or
    // resizing, not the size of the present grid.
    EXPECT_EQ(ctrl->widthStr, "5");
    // SetUp does not place the camera, so this distance comes from the editor itself.
    EXPECT_FLOAT_EQ(cam->transform()->position().z, -30);
    EXPECT_TRUE(ctrl->buildRoot->activeSelf());
    // Both roots are created the same way in SetUp, so the difference comes from the selected tab.
    EXPECT_FALSE(ctrl->dockRoot->activeSelf());
}

TEST_F(UnitEditor, NewTemplatesHaveTheirDefaults) {
    // Through the create window: 3 x 3 building.
    RecordingGui::QueueClick("新建");
    // The texts go to the fields in drawing order: width, height, id, name. They and both clicks
    // are queued before a single Step, so the window opens and is confirmed within that one call.
    for (const char* t : {"3", "3", "b1", "B"}) RecordingGui::QueueFieldText(t);
    RecordingGui::QueueClick("确定");
    Step();
    ASSERT_TRUE(ctrl->curBuildingData);
    EXPECT_TRUE(ctrl->isShowMenu);
    // A new building has its centre in the corner cell and all 3 x 3 cells in its footprint,
    // unlike the hill and dock below, whose centre is in the middle.
    EXPECT_EQ(Marked(&UnitGridLine::isCenter), (std::vector<GridPoint>{{0, 0}}));
    EXPECT_EQ(Marked(&UnitGridLine::isSelected).size(), 9u);
    EXPECT_EQ(ctrl->GetGridLine(0, 0)->Colour().b, 0.5f);  // centre and footprint
    // Each marker shows its own colour, though all are copies of one template with one material.
    auto shown = [&](int x, int y) {
        Engine::Renderer* r = ctrl->GetGridLine(x, y)->img;
        return r && !r->materials.empty() ? r->materials[0]->color() : Engine::Color{};
    };
    // The centre lying on the footprint shows yellowish, a plain footprint cell green.
    EXPECT_EQ(shown(0, 0), (Engine::Color{1, 1, 0.5f, 1}));
    EXPECT_EQ(shown(1, 1), (Engine::Color{0, 1, 0, 1}));
    // The template's material must stay white: tinting the shared material instead of a marker's
    // own would recolour all the cells at once.
    EXPECT_EQ(ctrl->gridUnitTemplate->GetComponent<Engine::Renderer>()->sharedMaterial()->color(),
              (Engine::Color{1, 1, 1, 1}));
    ctrl->SaveBuilding(1, false);
    std::string text = Read(CommonUtil::GetBuildingConfigPath("b1"));
    // Map points are offsets from the centre. With the centre at (0,0) they equal the cells
    // themselves, listed with y running fastest.
    EXPECT_NE(text.find(R"("selectPointsOnMap":[{"x":0,"y":0},{"x":0,"y":1},{"x":0,"y":2},{"x":1,"y":0},)"),
              std::string::npos)
        << text;
    auto back = ReadBuildingJson(text);
    ASSERT_TRUE(back);
    // Comparing the written text of both covers every field that goes into the file, without
    // listing them here.
    EXPECT_EQ(WriteBuildingJson(*back), WriteBuildingJson(*ctrl->curBuildingData));

    Create(UnitTitleType::HILL, "5", "4", "h1");
    // A hill also starts with every cell selected, 5 x 4 = 20, and its centre at half of each
    // side: 5/2 = 2, 4/2 = 2.
    EXPECT_EQ(Marked(&UnitGridLine::isSelected).size(), 20u);
    EXPECT_EQ(Marked(&UnitGridLine::isCenter), (std::vector<GridPoint>{{2, 2}}));
    EXPECT_EQ(ctrl->curSelectGridType, 1);
    ctrl->SaveHill();
    auto hill = ReadHillJson(Read(CommonUtil::GetHillConfigPath("h1")));
    ASSERT_TRUE(hill);
    // The size stored in the file is the number of footprint cells.
    EXPECT_EQ(hill->size, 20);

    Create(UnitTitleType::DOCK, "4", "3", "d1");
    // Whole-number halves again: 4/2 = 2 and 3/2 = 1. A dock starts with neither footprint nor
    // river, so both must be marked by hand.
    EXPECT_EQ(Marked(&UnitGridLine::isCenter), (std::vector<GridPoint>{{2, 1}}));
    EXPECT_TRUE(Marked(&UnitGridLine::isSelected).empty());
    EXPECT_TRUE(Marked(&UnitGridLine::IsRiver).empty());
    EXPECT_FALSE(ctrl->curBuildingData);  // switching tabs dropped it
}

TEST_F(UnitEditor, ClicksMarkRiverAndFootprintOnADock) {
    Create(UnitTitleType::DOCK, "4", "3", "d1");
    ctrl->isShowMenu = false;  // the panel covers the top-left corner
    ctrl->selectDockGridType = UnitSelectGridType::RIVER;
    Click(ScreenOf(3, 2), ScreenOf(3, 2));
    Click(ScreenOf(0, 0), ScreenOf(0, 0));
    ctrl->selectDockGridType = UnitSelectGridType::SELECTED;
    Click(ScreenOf(0, 0), ScreenOf(0, 0));  // footprint set after river counts as footprint
    ctrl->selectDockGridType = UnitSelectGridType::NULL_;
    Click(ScreenOf(3, 2), ScreenOf(3, 2));  // clearing leaves the river flag
    // Blue is the river still showing after the cell was cleared; the other cell shows green
    // although it was marked as river first.
    EXPECT_EQ(ctrl->GetGridLine(3, 2)->Colour().b, 1.f);
    EXPECT_EQ(ctrl->GetGridLine(0, 0)->Colour().g, 1.f);
    ctrl->SaveDock();
    auto d = ReadDockJson(Read(CommonUtil::GetDockConfigPath("d1")));
    ASSERT_TRUE(d);
    // A cell is saved in one list only: (0,0) carries both marks and goes to the footprint, so the
    // river keeps just (3,2).
    EXPECT_EQ(*d->selectPoints, (std::vector<GridPoint>{{0, 0}}));
    EXPECT_EQ(*d->riverPoints, (std::vector<GridPoint>{{3, 2}}));

    // A release 3 pixels away marks nothing; 2 pixels still counts.
    ctrl->selectDockGridType = UnitSelectGridType::SELECTED;
    Engine::Vec2 p = ScreenOf(1, 1);
    Click(p, {p.x + 3, p.y});
    EXPECT_FALSE(ctrl->GetGridLine(1, 1)->isSelected());
    Click(p, {p.x + 2, p.y});
    EXPECT_TRUE(ctrl->GetGridLine(1, 1)->isSelected());

    // Resizing moves the centre to the middle whatever it was.
    ctrl->SetGridType(0, 0, UnitSelectGridType::CENTER);
    ctrl->SetParamToCurDockData();
    ctrl->widthStr = "6";
    ctrl->heightStr = "5";
    ctrl->EditUnitFun();
    // The new size 6 x 5 gives 6/2 = 3 and 5/2 = 2. The list holds a single cell, so the centre
    // set at (0,0) is gone as well.
    EXPECT_EQ(Marked(&UnitGridLine::isCenter), (std::vector<GridPoint>{{3, 2}}));
}

TEST_F(UnitEditor, WheelStepsAndStaysInBounds) {
    Engine::Input::Wheel(1);
    Step();
    // Wheel up makes the orthographic size larger, so the view takes in more of the map.
    EXPECT_NEAR(cam->orthographicSize, 5.16f, 1e-4);
    // One wheel event is queued for each frame stepped, and far more of them than the range needs,
    // so the value reached is the bound itself. The way down gets twice as many because it starts
    // from the upper bound.
    for (int i = 0; i < 200; ++i) Engine::Input::Wheel(1);
    Step(200);
    EXPECT_FLOAT_EQ(cam->orthographicSize, 10);
    for (int i = 0; i < 400; ++i) Engine::Input::Wheel(-1);
    Step(400);
    EXPECT_FLOAT_EQ(cam->orthographicSize, 3);
}

TEST_F(UnitEditor, RefusedNamesAndHillCentreAreNotSaved) {
    ctrl->titleIndex = UnitTitleType::BUINDING;
    // The id becomes part of a file path, so a separator or a parent step would lead out of the
    // building folder.
    for (const char* bad : {"../x", "a/b", ".."}) {
        ctrl->createIdName = bad;
        ctrl->createName = "N";
        ctrl->CreateFun();
        EXPECT_FALSE(ctrl->curBuildingData) << bad;
        EXPECT_FALSE(MapEditorCommonView::Instance().errorCode.empty()) << bad;
    }
    // The id is now acceptable and the name is still the one from the loop, which leaves the width
    // as the reason to refuse: a number followed by other characters is not read as 3.
    ctrl->widthStr = "3x";
    ctrl->createIdName = "ok";
    ctrl->CreateFun();
    EXPECT_FALSE(ctrl->curBuildingData);

    Create(UnitTitleType::HILL, "3", "3", "h2");
    // A new 3 x 3 hill already has its centre and footprint on (1,1). Clearing the cell first is
    // what takes it out of the footprint; setting the centre alone would leave it in.
    ctrl->SetGridType(1, 1, UnitSelectGridType::NULL_);
    ctrl->SetGridType(1, 1, UnitSelectGridType::CENTER);  // centre, no longer footprint
    // The refusals above left their message here, and the exact text is compared next.
    MapEditorCommonView::Instance().errorCode.clear();
    ctrl->SaveHill();
    EXPECT_EQ(MapEditorCommonView::Instance().errorCode, "中心点必须是选择范围内");
    // The centre is checked before anything is written, so a refused hill leaves no file behind.
    EXPECT_FALSE(Tools::FileManager::IsFileExists(CommonUtil::GetHillConfigPath("h2")));
}

TEST_F(UnitEditor, VariantCheckWritesOnlyTheMissingVariants) {
    BuildingInfoData b;
    b.width = b.height = 1;
    b.selectPoints = std::vector<GridPoint>{{0, 0}};
    b.UpdateSelectPoints();
    for (const char* id : {"tower", "wall"}) {
        b.idName = id;
        b.name = id;
        ASSERT_TRUE(SaveBuildingTemplate(b));
    }
    b.idName = "gate";
    b.name = "Ga\"te\\";  // written escaped: the suffixes still end up in the right place
    b.imgName = "gate_img";
    ASSERT_TRUE(SaveBuildingTemplate(b));
    b.imgName = "";
    // With this file already there, tower lacks only its _l3 variant, while gate and wall lack
    // both.
    b.idName = "tower_l2";
    ASSERT_TRUE(SaveBuildingTemplate(b));  // a variant itself gets no variants
    // This template is never saved. It is there to show that the check drops the current template,
    // and it must not appear among the files.
    Create(UnitTitleType::BUINDING, "2", "2", "cur");
    ctrl->CheckAndCreateLandVariedBuildings();
    EXPECT_FALSE(ctrl->curBuildingData);
    auto files = Tools::FileManager::GetAllFiles(CommonUtil::GetBuildingConfigRootPath(), "txt");
    std::vector<std::string> names;
    for (auto& f : *files) names.push_back(std::filesystem::path(f).filename().string());
    // The order in which a directory is listed is not fixed, so sort before comparing.
    std::sort(names.begin(), names.end());
    // Three bases with two variants each make nine files. A name such as tower_l2_l2 would mean
    // that variants were taken for bases.
    EXPECT_EQ(names,
              (std::vector<std::string>{"gate.txt", "gate_l2.txt", "gate_l3.txt", "tower.txt", "tower_l2.txt",
                                        "tower_l3.txt", "wall.txt", "wall_l2.txt", "wall_l3.txt"}));
    auto v = LoadBuildingTemplate("wall_l3");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->name, "wall_l3");
    for (const char* land : {"_l2", "_l3"}) {
        auto g = LoadBuildingTemplate(std::string("gate") + land);
        ASSERT_TRUE(g) << land;
        // Reading undoes the escaping, so the suffix must follow the final backslash of the name
        // and not land inside the escape.
        EXPECT_EQ(g->name, std::string("Ga\"te\\") + land);
        EXPECT_EQ(g->idName, std::string("gate") + land);
        EXPECT_EQ(g->imgName, std::string("gate_img") + land);
        EXPECT_EQ(g->selectPoints, b.selectPoints);
    }
    // The ending may have several digits, but its letter must be a small l.
    EXPECT_TRUE(UnitEditorCtrl::IsLandTypeVariedBuilding("a_l12"));
    EXPECT_FALSE(UnitEditorCtrl::IsLandTypeVariedBuilding("a_L2"));
}

TEST_F(UnitEditor, LoadListFilterIgnoresCase) {
    BuildingInfoData b;
    b.width = b.height = 1;
    for (const char* id : {"xABy", "ab", "Cd", "aXb"}) {
        b.idName = id;
        ASSERT_TRUE(SaveBuildingTemplate(b));
    }
    RecordingGui::QueueClick("读取");
    Step();
    // With nothing typed in the filter, the list holds every saved template.
    ASSERT_EQ(ctrl->filterBuildingList.size(), 4u);
    RecordingGui::QueueFieldText("AB");
    Step();
    std::vector<std::string> got = ctrl->filterBuildingList;
    std::sort(got.begin(), got.end());
    // The typed letters must stand together anywhere in the id, in either case: xABy matches, aXb
    // does not.
    EXPECT_EQ(got, (std::vector<std::string>{"ab", "xABy"}));
    RecordingGui::QueueClick("xABy");
    Step();
    ASSERT_TRUE(ctrl->curBuildingData);
    // Loading also puts the id in the create field, and closes the list.
    EXPECT_EQ(ctrl->createIdName, "xABy");
    EXPECT_FALSE(ctrl->isShowLoadBuildingList);
}

TEST_F(UnitEditor, ValueBarsRoundAndTypedNumbersWin) {
    // One use of the bar: the slider position, the number format, the text typed beside it (null
    // for none) and the value returned. 12.4 with f0 gives 12 and 1.234 with f2 gives 1.23; a
    // typed 250 replaces the slider's 3, while abc is no number and leaves the slider's 1.5.
    struct Case {
        float slider;
        const char* format;
        const char* typed;
        float want;
    } cases[] = {{12.4f, "f0", nullptr, 12},
                 {1.234f, "f2", nullptr, 1.23f},
                 {3, "f0", "250", 250},
                 {1.5f, "f2", "abc", 1.5f}};
    for (const auto& c : cases) {
        // The bar draws its controls and reads them in the same call, so both inputs must be
        // queued before it.
        RecordingGui::QueueSlider(c.slider);
        if (c.typed) RecordingGui::QueueFieldText(c.typed);
        EXPECT_FLOAT_EQ(UnitEditorCtrl::ShowValueBar("x", 0, c.format, -1000, 1000, 200), c.want) << c.slider;
    }
}

TEST_F(UnitEditor, OffsetsApplyOnlyWhenChangedAndGridLayerToggles) {
    RegisterEditorPlaceholderAssets();
    Create(UnitTitleType::BUINDING, "2", "2", "b");
    // These are set before the picture exists; choosing one below must create it with them already
    // applied.
    ctrl->buildOffsetX = 30;
    ctrl->buildOffsetY = -12;
    ctrl->buildScaleX = ctrl->buildScaleY = 1.5f;
    // Opens the picture window directly, with a hand-made list of one entry whose name is the
    // label clicked below.
    ctrl->isShowSelectPic = true;
    ctrl->buildSpriteList = std::vector<std::shared_ptr<UnitSpriteData>>{
        std::make_shared<UnitSpriteData>(UnitSpriteData{"pic", nullptr})};
    RecordingGui::QueueClick("pic");
    Step();
    ASSERT_TRUE(ctrl->buildingImg);
    EXPECT_EQ(ctrl->curBuildingData->imgName, "pic");
    // Offsets count hundredths of a world unit, 30 / 100 = 0.3 and -12 / 100 = -0.12, while the
    // scale is used as it stands.
    EXPECT_NEAR(ctrl->buildingImg->transform()->localPosition().x, 0.3f, 1e-6);
    EXPECT_NEAR(ctrl->buildingImg->transform()->localPosition().y, -0.12f, 1e-6);
    EXPECT_FLOAT_EQ(ctrl->buildingImg->transform()->localScale().x, 1.5f);
    // Moved by hand: an unchanged bar does not put it back.
    ctrl->buildingImg->transform()->SetLocalPosition({9, 9, 0});
    Step();
    EXPECT_FLOAT_EQ(ctrl->buildingImg->transform()->localPosition().x, 9);
    ctrl->buildOffsetX = 40;
    Step();
    // A changed value is applied in full, 40 / 100 = 0.4, and replaces the position set by hand.
    EXPECT_FLOAT_EQ(ctrl->buildingImg->transform()->localPosition().x, 0.4f);

    // The camera stands at z = -30, so -2 puts the grid nearer to it than 2 does: the first is the
    // top layer, the second the bottom one.
    EXPECT_FLOAT_EQ(ctrl->gridParent->transform()->localPosition().z, -2);
    RecordingGui::QueueClick("网格置底");
    Step();
    EXPECT_FLOAT_EQ(ctrl->gridParent->transform()->localPosition().z, 2);
    RecordingGui::QueueClick("网格置顶");
    Step();
    EXPECT_FLOAT_EQ(ctrl->gridParent->transform()->localPosition().z, -2);
}

// The three template tabs are one panel: each shows its id (the hill none), name and size, its own grid
// types, and its "编辑" and "选择图片" buttons open their windows.
TEST_F(UnitEditor, EveryTemplateTabShowsOnePanelShape) {
    struct Row {
        int tab;
        const char* idLine;  // empty: no id label
        const char* nameLine;
        std::vector<std::string> gridTypes;
    };
    // The ids shown are 1 and 0 and not the text typed in Create; they match the configId defaults
    // of a new building and a new dock.
    const std::vector<Row> rows = {
        {UnitTitleType::BUINDING, "建筑id：1", "建筑名称:N   宽:4 高:3", {"无", "范围", "中心点"}},
        {UnitTitleType::DOCK, "码头id:0", "码头名称:N 宽:4 高:3", {"无", "范围", "中心点", "河流"}},
        {UnitTitleType::HILL, "", "建筑名称:N   宽:4 高:3", {"无", "范围", "中心点"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.tab);
        Create(r.tab, "4", "3", "t" + std::to_string(r.tab));
        ctrl->isShowMenu = true;
        Step();
        // A copy, so the iterators found in it stay valid while later steps record new passes.
        const auto pass = RecordingGui::LastPass();
        auto at = [&](const std::string& label) {
            return std::find_if(pass.begin(), pass.end(),
                                [&](const Engine::GuiCall& c) { return c.label == label; });
        };
        ASSERT_NE(at(r.nameLine), pass.end());
        if (*r.idLine) {
            // The id label comes directly before the name label. For the hill, the name must be
            // the first thing in its row, which shows that no id precedes it.
            EXPECT_EQ(std::next(at(r.idLine)), at(r.nameLine));
        } else {
            EXPECT_EQ(std::prev(at(r.nameLine))->kind, Engine::GuiCall::Kind::BeginRow);
        }
        // The choices belong to the control drawn right after this label, not to the label itself.
        auto grid = std::next(at("设置格子类型:"));
        ASSERT_NE(grid, pass.end());
        EXPECT_EQ(grid->items, r.gridTypes);

        RecordingGui::QueueClick("编辑");
        Step();
        EXPECT_TRUE(ctrl->isShowEditSize);
        EXPECT_FALSE(ctrl->isShowMenu);
        // The edit button closed the menu, so both flags are put back by hand; otherwise the
        // picture button would not be drawn for the next click.
        ctrl->isShowEditSize = false;
        ctrl->isShowMenu = true;
        RecordingGui::QueueClick("选择图片");
        Step();
        EXPECT_TRUE(ctrl->isShowSelectPic);
        ctrl->isShowSelectPic = false;
    }
}

}  // namespace
}  // namespace VorlinMapEditor
