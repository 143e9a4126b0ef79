// The tab frame: menu panel and tab selector, one tab-change call, the 121-pass error label, the on-panel
// rectangles and the confirmation hook.
#include "mapeditor/scene/MapEditorCommonView.h"

#include <gtest/gtest.h>

#include "engine/gui/Gui.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/platform/Log.h"
#include "engine/platform/Screen.h"
#include "mapeditor/core/model/MapEditorModel.h"
#include "mapeditor/views/ShowCreateBornPointView.h"

namespace VorlinMapEditor {
namespace {

using Engine::GuiCall;
using Engine::RecordingGui;

// Drives the tab frame without a window. Each player step runs the Gui phase, where the hook calls
// ShowUI, and RecordingGui keeps the calls as plain records. Clicks and tab picks are queued
// before a step and take effect during it, after which the tests look through LastPass(). The view
// is a shared instance, so SetUp resets its fields and TearDown restores its hooks.
struct TabFrame : ::testing::Test {
    Engine::FakeClock clock;
    Engine::Player player{clock};
    MapEditorCommonView& view = MapEditorCommonView::Instance();
    CommonViewHooks savedHooks;
    std::vector<Engine::Color> tints;

    void SetUp() override {
        RecordingGui::Reset();
        MapEditorModel::CleanModel();
        // Their texts are edited by other tests; the menu test reads the defaults.
        ShowCreateBornPointView::Instance() = ShowCreateBornPointView();
        ShowCreateSecBornPointView::Instance() = ShowCreateSecBornPointView();
        savedHooks = view.hooks;
        view.isShowMenu = true;
        view.errorCode.clear();
        // Agrees with the freshly cleaned model, so the first pass does not see a tab change and
        // `tints` starts empty.
        view.lastTitleIndex = 0;
        view.hooks.setOtherBrushColor = [this](Engine::Color c) { tints.push_back(c); };
        Engine::Screen::SetSize(1280, 720);
        player.AddPhaseHook(Engine::Player::Phase::Gui, [this] { view.ShowUI(); });
    }
    void TearDown() override {
        // The tint hook captures this fixture, so it must not stay in the shared view once the
        // fixture is gone.
        view.hooks = savedHooks;
        RecordingGui::Reset();
    }
    // Returns the first call of that kind; an empty label matches whatever the label is. The
    // result points into `pass`, so it holds only while that vector exists unchanged, which is why
    // the tests keep the pass in a local variable.
    static const GuiCall* Find(const std::vector<GuiCall>& pass, GuiCall::Kind kind,
                               const std::string& label = "") {
        for (const auto& c : pass)
            if (c.kind == kind && (label.empty() || c.label == label)) return &c;
        return nullptr;
    }
};

TEST_F(TabFrame, MenuPanelAndSelector) {
    player.Step(0.016);
    auto pass = RecordingGui::LastPass();
    const GuiCall* box = Find(pass, GuiCall::Kind::Box);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->rect, (Engine::Rect{0, 0, 600, 260}));
    const GuiCall* grid = Find(pass, GuiCall::Kind::SelectionGrid);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->items.size(), 15u);
    EXPECT_EQ(grid->items[9], "出生点");
    // Fifteen tabs in 8 columns make two rows.
    EXPECT_EQ(grid->xCount, 8);
    EXPECT_EQ(grid->rect.width, 500);
    ASSERT_NE(Find(pass, GuiCall::Kind::Button, "隐藏菜单"), nullptr);

    // The born-point tab draws its own view, starting with the jump row.
    RecordingGui::QueueGridPick(MapEditorMenuTitleType::BORN_POINT);
    player.Step(0.016);
    pass = RecordingGui::LastPass();
    EXPECT_EQ(MapEditorModel::Instance().titleIndex, 9);
    EXPECT_NE(Find(pass, GuiCall::Kind::Label, "常规出生点"), nullptr);
    EXPECT_NE(Find(pass, GuiCall::Kind::Button, "跳转"), nullptr);
    EXPECT_NE(Find(pass, GuiCall::Kind::TextArea, "1,2,3,4"), nullptr);

    // Hiding draws only the show button; the error label still works.
    RecordingGui::QueueClick("隐藏菜单");
    player.Step(0.016);
    view.ShowError("坏输入");
    player.Step(0.016);
    pass = RecordingGui::LastPass();
    EXPECT_EQ(Find(pass, GuiCall::Kind::Box), nullptr);
    EXPECT_NE(Find(pass, GuiCall::Kind::Button, "显示菜单"), nullptr);
    EXPECT_NE(Find(pass, GuiCall::Kind::Label, "坏输入"), nullptr);
    // The born-point tab is still the selected one, but a hidden menu suppresses its view as well.
    EXPECT_EQ(Find(pass, GuiCall::Kind::Label, "常规出生点"), nullptr);
    RecordingGui::QueueClick("显示菜单");
    player.Step(0.016);
    EXPECT_TRUE(view.isShowMenu);
}

TEST_F(TabFrame, TabChangeRunsOnceAndTintsTheCursor) {
    RecordingGui::QueueGridPick(0);  // already active: no change
    player.Step(0.016);
    EXPECT_TRUE(tints.empty());
    RecordingGui::QueueGridPick(MapEditorMenuTitleType::HILL);
    // Three passes with the new tab active give one tint, so the hook answers the change of tab
    // and not each pass that draws it.
    player.StepFrames(3, 0.016);
    ASSERT_EQ(tints.size(), 1u);
    EXPECT_EQ(tints[0], (Engine::Color{0.4f, 0.4f, 0.4f, 0.5f}));
    RecordingGui::QueueGridPick(MapEditorMenuTitleType::RIVER);
    player.Step(0.016);
    ASSERT_EQ(tints.size(), 2u);
    EXPECT_EQ(tints[1], (Engine::Color{0.75f, 0.75f, 1, 0.5f}));
    RecordingGui::QueueGridPick(MapEditorMenuTitleType::FILE);
    player.Step(0.016);
    EXPECT_EQ(tints.size(), 2u);  // leaving keeps the last tint
}

TEST_F(TabFrame, ErrorLabelLastsFor121Passes) {
    Engine::LogCapture log;
    view.ShowError("first");
    // The message reaches the log as soon as ShowError is called, before a pass has drawn the
    // label.
    EXPECT_TRUE(log.Contains("first"));
    player.StepFrames(50, 0.016);
    // Replaces the first message after 50 passes and restarts the count: "second" is shown for the
    // full 121 passes, not for the 71 that were left.
    view.ShowError("second");
    int shown = 0;
    // 200 passes run well beyond the 121 expected, so a label that stayed too long would raise the
    // count.
    for (int i = 0; i < 200; ++i) {
        player.Step(0.016);
        auto pass = RecordingGui::LastPass();
        const GuiCall* label = Find(pass, GuiCall::Kind::Label, "second");
        if (label) {
            ++shown;
            // Centred on the 1280 by 720 screen: (1280 - 200) / 2 = 540 and (720 - 40) / 2 = 340.
            EXPECT_EQ(label->rect, (Engine::Rect{540, 340, 200, 40}));
        }
        EXPECT_EQ(Find(pass, GuiCall::Kind::Label, "first"), nullptr);
    }
    EXPECT_EQ(shown, 121);
    EXPECT_TRUE(view.errorCode.empty());
}

TEST_F(TabFrame, OnPanelRectangles) {
    MapEditorModel& m = MapEditorModel::Instance();
    // Points count y from the bottom of the screen, panels from the top. On a height of 720, y 700
    // is 20 below the top and inside the 260 high menu, while y 400 is 320 below and outside.
    // Points exactly on an edge, such as x 0, x 600 or y 720, do not count as on the panel.
    struct Case {
        const char* what;
        int tab;
        bool selectBuilding, drawBuilding, yijunSub;
        Engine::Vec2 p;
        bool on;
    } cases[] = {
        {"menu", 0, false, false, false, {10, 700}, true},
        {"below menu", 0, false, false, false, {10, 400}, false},
        {"menu top edge", 0, false, false, false, {10, 720}, false},
        {"x at 0", 0, false, false, false, {0, 700}, false},
        {"x at 600", 0, false, false, false, {600, 700}, false},
        {"select band", 4, true, false, false, {10, 690}, true},
        {"below select band", 4, true, false, false, {10, 600}, false},
        {"placement panel", 4, false, true, false, {10, 720 - 300 - 260 + 1}, true},
        {"below placement panel", 4, false, true, false, {10, 720 - 300 - 260 - 1}, false},
        {"camp sub-panel", 14, false, false, true, {10, 50}, true},
        {"menu while sub-panel", 14, false, false, true, {10, 700}, false},
    };
    // These heights decide the later cases. The 80 high selection band replaces the menu, so a
    // point 120 below the top is off. The placement panel adds 300 under the menu's 260, so its
    // lower edge is at y 160. The 120 high camp sub-panel is at the bottom, so y 50 is on it and
    // the menu area is not.
    view.hooks.selectBuildingPanelHeight = [] { return 80.0f; };
    view.hooks.drawBuildingPanelHeight = [] { return 300.0f; };
    view.hooks.yijunSubPanelHeight = [] { return 120.0f; };
    for (const auto& c : cases) {
        m.titleIndex = c.tab;
        // The lambdas refer to the current case. The array outlives the loop, so the hooks can
        // still be called by the check after it.
        view.hooks.isShowSelectBuilding = [&] { return c.selectBuilding; };
        view.hooks.isDrawBuilding = [&] { return c.drawBuilding; };
        view.hooks.isShowYiJunSubPanel = [&] { return c.yijunSub; };
        EXPECT_EQ(view.CheckIsOnPanel(c.p), c.on) << c.what;
    }
    // The same point as in the first case, now off the panel because the menu is hidden.
    view.isShowMenu = false;
    m.titleIndex = 0;
    EXPECT_FALSE(view.CheckIsOnPanel({10, 700}));
}

TEST_F(TabFrame, ConfirmHookRunsTheContinuation) {
    std::vector<bool> answers;
    MapEditorCommonView::ShowTips("是否在坐标(1,2)创建新异军据点?", "确定", "取消",
                                  [&](bool ok) { answers.push_back(ok); });
    MapEditorCommonView::ShowTips("设置等级成功", "确定", "", [&](bool ok) { answers.push_back(ok); });
    // ShowTips does not wait for an answer: both requests are pending and neither continuation has
    // run.
    ASSERT_EQ(RecordingGui::PendingConfirms().size(), 2u);
    EXPECT_TRUE(RecordingGui::AnswerConfirm(true));
    EXPECT_TRUE(RecordingGui::AnswerConfirm(false));
    // Answers go to the requests in the order they were made, so the first gets true and the
    // second false. A third answer finds nothing pending, returns false and runs no continuation.
    EXPECT_FALSE(RecordingGui::AnswerConfirm(true));
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace VorlinMapEditor
