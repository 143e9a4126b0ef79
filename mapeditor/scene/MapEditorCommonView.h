#pragma once
// The frame around the editor's tab views, drawn every GUI pass: the menu panel with its 15-tab selector,
// the active tab's view, the jump row, the timed error label, the on-panel test for the map input and the
// confirmation hook. Views of later tools and their panels are reached through hooks that do nothing
// while unset. One instance; main thread.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "mapeditor/scene/EditorBaseView.h"

namespace VorlinMapEditor {

struct MapEditorMenuTitleType {
    static constexpr std::int32_t FILE = 0;
    static constexpr std::int32_t LAYER = 1;
    static constexpr std::int32_t LAND = 2;
    static constexpr std::int32_t AREA = 3;
    static constexpr std::int32_t BUILDING = 4;
    static constexpr std::int32_t DOCK = 5;
    static constexpr std::int32_t HILL = 6;
    static constexpr std::int32_t RIVER = 7;
    static constexpr std::int32_t ROAD = 8;
    static constexpr std::int32_t BORN_POINT = 9;
    static constexpr std::int32_t RES = 10;
    static constexpr std::int32_t ViewField = 11;
    static constexpr std::int32_t LandDecorate = 12;
    static constexpr std::int32_t SEC_BORN_POINT = 13;
    static constexpr std::int32_t YIJUN = 14;
};

// What the frame asks of views and tools that are built elsewhere.
struct CommonViewHooks {
    std::array<std::function<void()>, 15> showTabUI;  // the views' ShowUI, by tab index
    std::function<void()> showAddWindow;              // the area tab's pop-up windows
    std::function<void(Engine::Color)> setOtherBrushColor;
    std::function<bool()> isShowSelectBuilding, isDrawBuilding, isShowYiJunSubPanel;
    std::function<float()> selectBuildingPanelHeight, drawBuildingPanelHeight, yijunSubPanelHeight;
    std::function<void()> moveToPos, showLargeMap, showNormalScale;  // the jump row's buttons
};

class MapEditorCommonView : public EditorBaseView {
  public:
    static MapEditorCommonView& Instance();

    bool isShowMenu = true;
    float panelWidth = 600;
    float panelHeight = 260;
    std::string errorCode;
    std::int32_t curErrorTime = 0;
    std::int32_t maxErrorTime = 120;
    std::array<std::string, 15> titleStr = {"文件", "分层", "地表", "区域",   "建筑",
                                            "码头", "山脉", "河流", "道路",   "出生点",
                                            "资源", "视野", "装饰", "备用点", "异军"};
    std::int32_t lastTitleIndex = 0;
    // The jump row's fields, until the map input owns them.
    std::string moveToXStr, moveToYStr;
    CommonViewHooks hooks;

    void ShowUI();
    void ShowMovePos();
    // `pointer` in screen pixels, y up from the bottom edge.
    bool CheckIsOnPanel(Engine::Vec2 pointer) const;
    void ShowError(std::string_view text);
    void ShowErrorCodeUI();
    // The confirmation hook: `done` runs with true when the user confirms. An empty cancel text informs.
    static void ShowTips(std::string_view content, std::string_view okStr, std::string_view cancelStr,
                         std::function<void(bool)> done);

  private:
    void OnTitleIndexChange();
    void ShowLine();
};

}  // namespace VorlinMapEditor
