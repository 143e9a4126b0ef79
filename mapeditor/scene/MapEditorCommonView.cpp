/*
 * Draws the editor's menu frame in immediate mode and hands the active tab to the function
 * registered for it. In each pass ShowUI writes the chosen tab index to the shared MapEditorModel,
 * reacts when it differs from the last pass, then calls the hook in that slot. The panel test here
 * and the map input read the same index, so picking a tab also changes what the mouse does on the
 * map. The view keeps an error text and a pass counter of its own, and an unset hook leaves its
 * feature idle.
 */
#include "mapeditor/scene/MapEditorCommonView.h"

#include <vector>

#include "engine/gui/Gui.h"
#include "engine/platform/Log.h"
#include "engine/platform/Screen.h"
#include "mapeditor/core/model/MapEditorBornpointModel.h"
#include "mapeditor/core/model/MapEditorModel.h"
#include "mapeditor/core/model/MapEditorResModel.h"
#include "mapeditor/scene/MapEditorArtObjModel.h"
#include "mapeditor/views/ShowCreateBornPointView.h"

namespace VorlinMapEditor {

using Engine::Gui;
using Engine::GuiOptions;

MapEditorModel& EditorBaseView::GetModel() {
    return MapEditorModel::Instance();
}
MapEditorResModel& EditorBaseView::GetResModel() {
    return MapEditorResModel::Instance();
}
MapEditorArtObjModel& EditorBaseView::GetArtModel() {
    return MapEditorArtObjModel::Instance();
}
MapEditorBornpointModel& EditorBaseView::GetBornModel() {
    return MapEditorBornpointModel::Instance();
}
MapEditorSecBornpointModel& EditorBaseView::GetSecBornModel() {
    return MapEditorSecBornpointModel::Instance();
}

// The inner static is the view itself and the outer one a reference to it. The lambda fills the
// two born-point slots before the first caller gets the reference; MapEditorInputCtrl::Install
// fills the other 13.
MapEditorCommonView& MapEditorCommonView::Instance() {
    static MapEditorCommonView& instance = []() -> MapEditorCommonView& {
        static MapEditorCommonView v;
        v.hooks.showTabUI[MapEditorMenuTitleType::BORN_POINT] = [] {
            ShowCreateBornPointView::Instance().ShowUI();
        };
        v.hooks.showTabUI[MapEditorMenuTitleType::SEC_BORN_POINT] = [] {
            ShowCreateSecBornPointView::Instance().ShowUI();
        };
        return v;
    }();
    return instance;
}

void MapEditorCommonView::ShowUI() {
    MapEditorModel& model = GetModel();
    if (isShowMenu) {
        Gui::Box({0, 0, panelWidth, panelHeight}, "");
        Gui::BeginHorizontal();
        // The click takes effect in the next pass: the rest of the panel is still drawn now, which
        // keeps BeginHorizontal and EndHorizontal paired.
        if (Gui::LayoutButton("隐藏菜单", GuiOptions{80, 60})) isShowMenu = false;
        std::vector<std::string> titles(titleStr.begin(), titleStr.end());
        model.titleIndex = Gui::LayoutSelectionGrid(model.titleIndex, titles, 8, GuiOptions{500, 60});
        // The handler reads the new index from the model, so the order of these two lines is free,
        // but without the second one it would run in every pass. No comparison is made while the
        // menu is hidden.
        if (lastTitleIndex != model.titleIndex) {
            OnTitleIndexChange();
            lastTitleIndex = model.titleIndex;
        }
        Gui::EndHorizontal();
        ShowLine();
        // Keeps an index outside 0 to 14 from reaching past the hook array. A tab whose slot is
        // empty shows just the selector and the line.
        if (model.titleIndex >= 0 && model.titleIndex < 15) {
            const auto& show = hooks.showTabUI[static_cast<std::size_t>(model.titleIndex)];
            if (show) show();
        }
    } else if (Gui::LayoutButton("显示菜单", GuiOptions{80, 60})) {
        isShowMenu = true;
    }
    // These two stand outside the menu branch, so pop-up windows and a running error message stay
    // visible while the menu is hidden.
    if (hooks.showAddWindow) hooks.showAddWindow();
    ShowErrorCodeUI();
}

void MapEditorCommonView::ShowLine() {
    Gui::Box({0, 0, panelWidth, 1}, "");
    Gui::LayoutLabel("", GuiOptions{0, 2});
}

// Hills and rivers give the second brush a colour of their own. Any other tab leaves the colour
// that was set last.
void MapEditorCommonView::OnTitleIndexChange() {
    if (!hooks.setOtherBrushColor) return;
    std::int32_t t = GetModel().titleIndex;
    if (t == MapEditorMenuTitleType::HILL) hooks.setOtherBrushColor({0.4f, 0.4f, 0.4f, 0.5f});
    if (t == MapEditorMenuTitleType::RIVER) hooks.setOtherBrushColor({0.75f, 0.75f, 1, 0.5f});
}

// The coordinates stay plain text here, so half-typed input is allowed;
// MapEditorInputCtrl::MoveToPosFun parses them once a jump is asked for.
void MapEditorCommonView::ShowMovePos() {
    Gui::BeginHorizontal();
    Gui::LayoutLabel("x:", GuiOptions{15, 0});
    moveToXStr = Gui::LayoutTextField(moveToXStr, GuiOptions{60, 0});
    Gui::LayoutLabel("y:", GuiOptions{15, 0});
    moveToYStr = Gui::LayoutTextField(moveToYStr, GuiOptions{60, 0});
    // The button call must come first in each condition: it also draws the button, which would
    // vanish with an unset hook if the order were turned.
    if (Gui::LayoutButton("跳转", GuiOptions{80, 0}) && hooks.moveToPos) hooks.moveToPos();
    if (Gui::LayoutButton("大地图", GuiOptions{80, 0}) && hooks.showLargeMap) hooks.showLargeMap();
    if (Gui::LayoutButton("正常比例", GuiOptions{80, 0}) && hooks.showNormalScale) hooks.showNormalScale();
    Gui::EndHorizontal();
}

// The menu hangs from the top edge while y grows upwards, so it covers the highest y values: with
// a screen 1080 high and a panel of 260, y from just above 820 to just below 1080 counts as on the
// panel. A hidden menu or an x outside 0 to panelWidth gives false.
bool MapEditorCommonView::CheckIsOnPanel(Engine::Vec2 pointer) const {
    if (!isShowMenu || !(pointer.x > 0 && pointer.x < panelWidth)) return false;
    float screenH = static_cast<float>(Engine::Screen::height());
    auto on = [](const std::function<bool()>& f) { return f && f(); };
    auto num = [](const std::function<float()>& f) { return f ? f() : 0.0f; };
    std::int32_t tab = MapEditorModel::Instance().titleIndex;
    // The selection panel is tested before the drawing panel and wins if both flags are set. The
    // drawing panel's height is added to the menu's: 1080 - 200 - 260 makes everything above y =
    // 620 panel area.
    if (tab == MapEditorMenuTitleType::BUILDING && on(hooks.isShowSelectBuilding))
        return pointer.y > screenH - num(hooks.selectBuildingPanelHeight);
    if (tab == MapEditorMenuTitleType::BUILDING && on(hooks.isDrawBuilding))
        return pointer.y > screenH - num(hooks.drawBuildingPanelHeight) - panelHeight;
    if (tab == MapEditorMenuTitleType::YIJUN && on(hooks.isShowYiJunSubPanel))
        return pointer.y < num(hooks.yijunSubPanelHeight);
    return screenH - panelHeight < pointer.y && pointer.y < screenH;
}

// A new error replaces the one on display and restarts the counter, so it gets its full time.
void MapEditorCommonView::ShowError(std::string_view text) {
    Engine::Log::Error(text);
    errorCode = text;
    curErrorTime = 0;
}

// Time is counted in GUI passes, not seconds. The text is drawn before the count is tested, so a
// maximum of 120 shows it in 121 passes before it is cleared. The offsets of 100 and 20 are half
// the label's size and centre it on the screen.
void MapEditorCommonView::ShowErrorCodeUI() {
    if (errorCode.empty()) return;
    float x = static_cast<float>(Engine::Screen::width() / 2 - 100);
    float y = static_cast<float>(Engine::Screen::height() / 2 - 20);
    Gui::Label({x, y, 200, 40}, errorCode);
    ++curErrorTime;
    if (curErrorTime > maxErrorTime) errorCode.clear();
}

void MapEditorCommonView::ShowTips(std::string_view content, std::string_view okStr,
                                   std::string_view cancelStr, std::function<void(bool)> done) {
    Gui::Confirm(content, okStr, cancelStr, std::move(done));
}

}  // namespace VorlinMapEditor
