// The editor's GUI drawn through Dear ImGui with no platform or renderer backend: every tab of the map
// editor on the sample map, and every tool scene, a few frames each, with no ID clashes and every row,
// scroll view and area closed.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/SceneObject.h"
#include "engine/gui/Gui.h"
#include "engine/gui/ImGuiBackend.h"
#include "engine/input/Input.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/platform/Screen.h"
#include "engine/resources/EditorAssets.h"
#include "mapeditor/core/model/AreaData.h"
#include "mapeditor/core/model/MapEditYiJunModel.h"
#include "mapeditor/core/model/MapEditorModel.h"
#include "mapeditor/files/ShowMapMgrView.h"
#include "mapeditor/scene/EditorPlaceholderAssets.h"
#include "mapeditor/scene/MapEditorAreaShowCtrl.h"
#include "mapeditor/scene/MapEditorCommonView.h"
#include "mapeditor/scene/MapEditorCtrl.h"
#include "mapeditor/scene/MapEditorInputCtrl.h"
#include "mapeditor/scene/MapEditorLayerCtrl.h"
#include "mapeditor/scene/MapEditorObjPool.h"
#include "mapeditor/scene/MapEditorScene.h"
#include "mapeditor/scene/ToolScenes.h"
#include "mapeditor/views/PlaceTabViews.h"
#include "mapeditor/views/ShowDrawAreaView.h"
#include "mapeditor/views/ShowYiJunSettingView.h"
#include "tests/mapeditor/EditorSceneSupport.h"
#include "tests/mapeditor/EditorTestSupport.h"

namespace VorlinMapEditor {
namespace {

// Runs whole editor scenes through the ImGui backend on a fake clock. SetUp copies the packaged
// editor data into the test's root, clears the editor singletons, creates an ImGui context and
// only then installs the backend. Each Frame() steps the player, whose pass draws the GUI, and
// then checks the backend's counters and ImGui's own window stack. TearDown detaches the backend
// before destroying the context, then puts back the shared hooks and controllers that a scene may
// have changed.
struct ImGuiSmoke : testing::DataRoot {
    Engine::FakeClock clock;
    std::unique_ptr<Engine::Player> player;
    Engine::ImGuiBackend gui;
    CommonViewHooks savedHooks;  // the instance's own (the born-point tabs), which the scene replaces

    void SetUp() override {
        DataRoot::SetUp();
        savedHooks = MapEditorCommonView::Instance().hooks;
        // The copy needs the root that DataRoot::SetUp has just prepared. It supplies the data
        // that loading the "sample" map relies on.
        std::filesystem::copy(std::filesystem::path(ZENTHO_SOURCE_DIR) / "package/mapeditor", root,
                              std::filesystem::copy_options::recursive);
        Engine::Screen::SetSize(1280, 800);
        Engine::Input::Reset();
        player = std::make_unique<Engine::Player>(clock);
        RegisterEditorPlaceholderAssets();
        // The pool, the map model and the rebel-camp model are shared by the whole process, so
        // what an earlier test left in them is dropped before a scene is built.
        MapEditorObjPool::DisposeClass();
        MapEditorModel::CleanModel();
        MapEditYiJunModel::Instance().Reset();
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // With a null file name ImGui neither loads nor saves window settings, so one run's layout
        // cannot influence the next.
        io.IniFilename = nullptr;
        // A platform backend would normally fill these in. Without one they must be set by hand
        // before NewFrame, and the size matches the one given to Screen above.
        io.DisplaySize = {1280, 800};
        io.DeltaTime = 1.0f / 30;
        gui.checkIds = true;
        Engine::Gui::SetBackend(&gui);
    }
    void TearDown() override {
        // Detached first, so that a GUI call made during the rest of the teardown cannot reach a
        // destroyed ImGui context.
        Engine::Gui::SetBackend(nullptr);
        ImGui::DestroyContext();
        testing::ClearEditorScene();
        MapEditorModel::Instance().hooks = {};
        MapEditorCommonView::Instance().hooks = savedHooks;
        MapEditorInputCtrl::Instance() = MapEditorInputCtrl();
        player.reset();
        Engine::EditorAssets::Clear();
        Engine::RecordingGui::Reset();
        DataRoot::TearDown();
    }
    // One frame as the window runs it, without a renderer: what ImGui would draw is built and dropped.
    void Frame() {
        // The order matters: ImGui accepts widgets only between NewFrame and Render, and the GUI
        // is drawn inside player->Step, so BeginPass and EndPass have to enclose that step.
        gui.PrepareFrame();
        ImGui::NewFrame();
        gui.BeginPass();
        // The same thirtieth of a second as io.DeltaTime, so the engine and ImGui advance
        // together.
        player->Step(1.0 / 30);
        gui.EndPass();
        ImGui::Render();
        ASSERT_EQ(gui.idClashes(), 0);
        ASSERT_EQ(gui.unbalanced(), 0);
        // Render ends the frame and pops ImGui's implicit window, so anything still on the stack
        // is a window that was begun and never ended.
        ASSERT_EQ(GImGui->CurrentWindowStack.Size, 0);
    }
    void Frames(int n) {
        // A failed ASSERT inside Frame() returns only from Frame(), so the loop checks
        // HasFatalFailure itself to stop at the first bad frame.
        for (int i = 0; i < n && !HasFatalFailure(); ++i) Frame();
    }
};

TEST_F(ImGuiSmoke, EveryTabOfTheMapEditorDrawsBalancedWithUniqueIds) {
    BuildMapEditorScene();
    // Draws two frames before the sample is loaded, so the editor is also exercised in its state
    // straight after building.
    Frames(2);
    ASSERT_TRUE(ShowMapMgrView::Instance().LoadMap("sample"));
    MapEditorModel& m = MapEditorModel::Instance();
    // Indices 0 to 14 cover the 15 tabs. The trace adds the index to a failure message, which
    // otherwise would not tell which tab was being drawn.
    for (int tab = 0; tab < 15; ++tab) {
        SCOPED_TRACE(tab);
        m.titleIndex = tab;
        Frames(3);
    }
    // The panels that open over the map, each in an area of its own: the placed-building and dock
    // lists, the area pop-ups and colour legend, and each rebel-camp sub-panel.
    m.titleIndex = MapEditorMenuTitleType::BUILDING;
    // The panels are opened by setting their flags rather than by clicks, and each flag is cleared
    // again before the next panel so that they are drawn one at a time.
    ShowDrawBuildingView::Instance().isShowSelectBuilding = true;
    Frames(2);
    ShowDrawBuildingView::Instance().isShowSelectBuilding = false;
    m.titleIndex = MapEditorMenuTitleType::DOCK;
    ShowDrawDockView::Instance().isShowSelectDock = true;
    Frames(2);
    ShowDrawDockView::Instance().isShowSelectDock = false;
    m.titleIndex = MapEditorMenuTitleType::AREA;
    ShowDrawAreaView& area = ShowDrawAreaView::Instance();
    area.isShowAllAreas = true;
    Frames(2);
    // Opening the pop-up by flag skips the click that would lead to it, so the test supplies the
    // area object to be edited. The small-area pop-up below likewise gets both a current big area
    // and a temporary small one.
    area.tempBigAreaData = std::make_shared<BigAreaData>();
    area.isShowAddBigArea = true;
    Frames(2);
    area.isShowAddBigArea = false;
    area.curBigAreaData = std::make_shared<BigAreaData>();
    area.tempSmallAreaData = std::make_shared<SmallAreaData>();
    area.isShowAddSmallArea = true;
    Frames(2);
    area.isShowAddSmallArea = false;
    area.isShowAllAreas = false;
    // The view is a singleton, so the area objects made here are released instead of staying with
    // it after the test.
    area.curBigAreaData.reset();
    area.tempBigAreaData.reset();
    area.tempSmallAreaData.reset();
    m.titleIndex = MapEditorMenuTitleType::YIJUN;
    for (int panel = 1; panel <= 5; ++panel) {
        SCOPED_TRACE(panel);
        ShowYiJunSettingView::Instance().isShowSubPanel = true;
        ShowYiJunSettingView::Instance().subPanelType = panel;
        Frames(2);
    }
    ShowYiJunSettingView::Instance().isShowSubPanel = false;
    // Hidden menu, then shown again.
    MapEditorCommonView::Instance().isShowMenu = false;
    Frames(2);
    MapEditorCommonView::Instance().isShowMenu = true;
    Frames(1);
}

TEST_F(ImGuiSmoke, EveryToolSceneDraws) {
    for (auto name : ToolNames()) {
        SCOPED_TRACE(std::string(name));
        ASSERT_NE(BuildToolScene(name), nullptr);
        Frames(3);
        // The scene's root objects go at once, so that one tool's objects do not draw in the next
        // tool's frames.
        for (Engine::SceneObject* o : Engine::SceneObject::Roots()) Engine::Object::DestroyImmediate(o);
    }
}

TEST_F(ImGuiSmoke, RepeatedCaptionsGetTheirOwnIdsAndOpenRowsAreCounted) {
    struct Case {
        const char* what;
        void (*pass)();
        int unbalanced;
    };
    const Case cases[] = {
        {"the same caption twice, in and out of rows",
         [] {
             using Engine::Gui;
             // ImGui derives a widget's id from its label, so these equal captions would share ids
             // unless the backend told them apart. The buttons and toggles repeat inside rows,
             // between rows and outside them.
             for (int i = 0; i < 2; ++i) {
                 Gui::BeginHorizontal();
                 Gui::LayoutButton("删除");
                 Gui::LayoutToggle(false, "删除");
                 Gui::EndHorizontal();
             }
             Gui::LayoutButton("删除");
             Gui::Button({10, 300, 60, 20}, "删除");
             Gui::LayoutTextField("a");
             Gui::LayoutTextField("a");
         },
         0},
        {"a row left open and one closed twice",
         [] {
             using Engine::Gui;
             // The first two calls balance. The second EndHorizontal has no row to close and the
             // last BeginHorizontal is never closed, which makes 2.
             Gui::BeginHorizontal();
             Gui::EndHorizontal();
             Gui::EndHorizontal();
             Gui::BeginHorizontal();
         },
         2},
        {"a scroll view and an area left open",
         [] {
             using Engine::Gui;
             // One scroll view and one area are left open, and each counts once: 2.
             Gui::BeginScrollView({0, 0}, {100, 100});
             Gui::BeginArea({100, 100, 50, 50});
             Gui::LayoutLabel("x");
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The frame is spelled out here because Frame() would step the player and insist on zero
        // unbalanced calls, while two of these cases expect 2.
        gui.PrepareFrame();
        ImGui::NewFrame();
        gui.BeginPass();
        c.pass();
        gui.EndPass();
        ImGui::Render();
        EXPECT_EQ(gui.idClashes(), 0);
        EXPECT_EQ(gui.unbalanced(), c.unbalanced);
        // Holds even for the passes that leave something open: nothing remains on ImGui's stack to
        // disturb the next case.
        EXPECT_EQ(GImGui->CurrentWindowStack.Size, 0);
    }
}

}  // namespace
}  // namespace VorlinMapEditor
