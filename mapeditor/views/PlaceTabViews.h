/*
 * Keeps the working state of two placing tabs in public fields and declares the steps that act on
 * it. Each view holds the template being placed, the placed record picked for editing, the id text
 * being typed with its error text, and the measures of its list. Footprints travel as vectors of
 * GridPoint: laid cells go into the check, the write and the area refresh, while placed records
 * are handed over as shared pointers. A building has one cell list; a dock has two, pier and
 * river.
 */
#pragma once
// The 建筑 and 码头 tabs: place building and dock templates by their footprints, list the placed ones, edit
// their configuration ids and switch buildings to their land-type variants. One instance each; main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "mapeditor/core/model/MapBuildingData.h"
#include "mapeditor/scene/EditorBaseView.h"
#include "mapgrid/GridPoint.h"

namespace VorlinMapEditor {

// A footprint's offsets from the template centre laid on the map with the centre on (x, y), across column
// parity.
std::vector<GridPoint> LayFootprint(const std::vector<GridPoint>& offsets, GridPoint center, std::int32_t x,
                                    std::int32_t y);

// Go through Instance(): the selection and the half-typed id live in this object, so a second one
// would start with its own empty state.
class ShowDrawBuildingView : public EditorBaseView {
  public:
    static ShowDrawBuildingView& Instance();

    bool isDrawBuilding = false;
    bool isShowSelectBuilding = false;
    std::int32_t selectBuildingPanelHeight = 340;
    float selectBuildingItemWidth = 60;
    std::int32_t drawBuildingPanelWidth = 600, drawBuildingPanelHeight = 500;
    // Null until a template is chosen; the shared_ptr keeps the template alive while it is
    // selected here.
    std::shared_ptr<BuildingInfoData> curDrawBuildingData;
    Engine::Vec2 selectBuildingCcrollPosition{};
    std::int32_t selectBuildingListItemWidth = 80;
    std::int32_t selectBuildingItemCount = 5;
    bool isEditingConfigId = false;
    // Held as text, so a partly typed id can sit here without touching a record.
    std::string editConfigIdStr;
    std::string editConfigIdErrStr;
    Engine::Vec2 showReadBuildingVec{};
    // The placed record picked for editing, as opposed to curDrawBuildingData, the template to
    // place next; starts null.
    std::shared_ptr<MapBuildingData> curSelectBuildingData;

    void ShowUI();
    void DrawBuilding(std::int32_t x, std::int32_t y);
    void SelectExistBuilding(std::int32_t x, std::int32_t y);
    // Static, so it can be called without a view and for a template other than the selected one.
    static std::vector<GridPoint> GetBuildingPlacementGrids(const BuildingInfoData& t, std::int32_t x,
                                                            std::int32_t y);
    bool CheckCanDrawBuilding(const std::vector<GridPoint>& cells);
    std::shared_ptr<BuildingInfoData> SwitchToCorrespondingData(const std::shared_ptr<BuildingInfoData>& t,
                                                                std::int32_t landType);
    void SetDrawBuildingInfo(std::int32_t x, std::int32_t y, const std::vector<GridPoint>& cells,
                             const std::shared_ptr<MapBuildingData>& record);
    void RefreshCurAreaBuilding(const std::vector<GridPoint>& cells);
    void RemoveOneBuilding(const std::shared_ptr<MapBuildingData>& record);
    void RedrawBuilding(const std::shared_ptr<MapBuildingData>& record);
    // Overload by map cell, for callers that hold no record.
    void RedrawBuilding(std::int32_t x, std::int32_t y);
    void RedrawAllBuilding();
    bool CheckConfigIdIsExist(const std::string& id) const;
    void InitEditConfigId();
    void ShowSelectBuilding();
};

class ShowDrawDockView : public EditorBaseView {
  public:
    static ShowDrawDockView& Instance();

    bool isDrawDock = false;
    bool isShowSelectDock = false;
    std::shared_ptr<DockInfoData> curDrawDockData;
    std::int32_t selectDockListItemWidth = 80;
    std::int32_t selectDockItemCount = 9;
    bool isEditingDockConfigId = false;
    // Separate from the building view's field of the same name, so the two tabs do not overwrite
    // each other's typing.
    std::string editConfigIdStr;
    std::string editConfigIdErrorStr;
    std::int32_t selectDockPanelHeight = 340;
    float selectDockItemWidth = 60;
    Engine::Vec2 selectDockScrollPosition{};
    std::shared_ptr<MapDockData> curSelectDockData;

    void ShowUI();
    void DrawDock(std::int32_t x, std::int32_t y);
    void SelectExistDock(std::int32_t x, std::int32_t y);
    // Both lists have the same type, so swapping them compiles: pass pier cells first and river
    // cells second, the order SetDrawDockInfo and RefreshCurAreaDock also take.
    bool CheckCanDrawDock(const std::vector<GridPoint>& pierCells, const std::vector<GridPoint>& riverCells);
    void SetDrawDockInfo(std::int32_t x, std::int32_t y, const std::vector<GridPoint>& pierCells,
                         const std::vector<GridPoint>& riverCells,
                         const std::shared_ptr<MapDockData>& record);
    void RefreshCurAreaDock(const std::vector<GridPoint>& pierCells,
                            const std::vector<GridPoint>& riverCells);
    void RemoveOneDock(const std::shared_ptr<MapDockData>& record);
    bool CheckDockConfigIdIsExist(const std::string& id) const;
    void ShowSelectDock();
};

}  // namespace VorlinMapEditor
