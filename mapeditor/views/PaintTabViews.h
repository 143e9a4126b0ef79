#pragma once
// The painting tabs whose state the map input reads: land (地表), river (河流), road (道路) and hill (山脉).
// The strokes themselves are the map input's; the road tab owns the road auto-tiling. One instance each;
// main thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mapeditor/core/model/MapEditorModel.h"
#include "mapeditor/scene/EditorBaseView.h"
#include "mapgrid/GridPoint.h"

namespace VorlinMapEditor {

class HillCreateInfoData;

class ShowDrawLandView : public EditorBaseView {
  public:
    static ShowDrawLandView& Instance();
    std::int32_t selectLandIndex = 0;
    bool isDrawEdge = false;
    std::int32_t edgeType = 0;
    std::array<std::string, 3> edgeTypeStrs = {"硬边缘", "软边缘", "软边叠加"};
    void ShowUI();
    void SetSelectLandIndex(std::int32_t index);
};

class ShowDrawRiverView : public EditorBaseView {
  public:
    static ShowDrawRiverView& Instance();
    bool isRiver = true;
    void ShowUI();
};

class ShowDrawRoadView : public EditorBaseView {
  public:
    static ShowDrawRoadView& Instance();
    bool isRoad = false;
    // Up, down, left, right, for every column.
    std::array<GridPoint, 4> roadBesideOffset = {GridPoint{0, -1}, GridPoint{0, 1}, GridPoint{-1, 0},
                                                 GridPoint{1, 0}};
    void ShowUI();
    void CheckOneGridRoad(std::int32_t x, std::int32_t y);
    void UpdateOneGridRoad(std::int32_t x, std::int32_t y);
    void RefreshAllRoad();
    RoadResData GetRoadData(const std::array<bool, 4>& flags);
    // The direction code 0 … 15 of the road neighbours (up, down, left, right).
    static std::int32_t GetRoadDirType(const std::array<bool, 4>& flags);
};

class ShowDrawHillView : public EditorBaseView {
  public:
    static ShowDrawHillView& Instance();
    bool isShowChangeHill = false;
    bool isHill = true;
    void ShowUI();
    void CheckAllHill(bool forceCheck);
    void ForceCheckAllHill() { CheckAllHill(true); }
    bool CheckHillOneGrid(std::int32_t x, std::int32_t y, const HillCreateInfoData& group);
    void RefreshCurAreaHill();
    void RefreshOneAreaHill(MapAreaObj& area);
};

}  // namespace VorlinMapEditor
