/*
 * Holds the tab's state between drawing calls. The selected camp is the root, and the selected
 * building, stay point, patrol line and patrol point are parts of it, dropped together by
 * CloseSubPanel. The string fields buffer typed text until a button applies it, and the `last`
 * values seed newly created items.
 */
#pragma once
// The 异军 tab: creates (after a confirmation), selects and deletes rebel camps, edits the selected camp's
// config id, radius, buildings, stay points and patrol lines in sub-panels along the bottom edge, and
// lists the camp cells that stand on forts. Creating or deleting a camp regenerates both born-point sets.
// One instance; main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "mapeditor/core/model/MapEditYiJunModel.h"
#include "mapgrid/GridPoint.h"

namespace VorlinMapEditor {

class ShowYiJunSettingView {
  public:
    static ShowYiJunSettingView& Instance();
    static MapEditYiJunModel& GetModel() { return MapEditYiJunModel::Instance(); }

    // Shared with the model; null means that no camp is selected, and panels 2 to 4 then stay
    // empty.
    std::shared_ptr<MapYiJunMainData> selectYiJunData;
    bool isShowSubPanel = false;
    // 1 camp list, 2 buildings, 3 stay points, 4 patrol lines, 5 result of the cell check; read
    // while isShowSubPanel is true.
    std::int32_t subPanelType = 0;
    float subPanelHeight = 340;
    float subPanelItemWidth = 80;
    std::int32_t subPanelLineItemCount = 9;
    std::string editConfigIdStr;
    std::string editRadiusStr;
    std::string newBuildingTypeStr, newBuildingLevelStr;
    std::shared_ptr<MapYiJunBuildingData> selectedBuildingData;
    std::string editBuildingTypeStr, editBuildingLevelStr;
    std::shared_ptr<MapYiJunStayPointData> selectedStayPointData;
    std::string staypointDirStr, staypointLevelStr = "1";
    std::int32_t lastStaypointDir = 1, lastStaypointLevel = 1;
    // Change it through SetSelectPatrolData or CloseSubPanel, which keep the plain pointer in
    // YiJunModelItem in step.
    std::shared_ptr<MapYiJunPatrolData> selectedPatrolData;
    std::shared_ptr<MapYiJunPatrolPoint> selectedPatrolPoint;
    std::string selectPatrolLevelStr = "1";
    std::int32_t lastSelectPatrolLevel = 1;
    // Filled by CheckYiJunGrid and kept until its next run.
    std::vector<GridPoint> yijunErrorPointList;
    Engine::Vec2 subPanelScrollPos{}, stayScollPos{};
    // Used as divisors when rows are broken, so they should stay positive.
    std::int32_t oneRowBuildingCount = 10, oneRowStaypointCount = 10, oneRowPatrolLineCount = 10,
                 oneRowPatrolPointCount = 10;

    void ShowUI();
    void SelectGrid(std::int32_t x, std::int32_t y);
    void CreateNewYiJun();
    void DeleteSelectYiJun();
    void RecreateBointPoints();
    void CheckYiJunGrid();
    void CloseSubPanel();
    void TryShowSubPanel(std::int32_t t);
    void RefreshSelectYiJun();
    void SetSelectBuilding(const std::shared_ptr<MapYiJunBuildingData>& b);
    void SetSelectStayPoint(const std::shared_ptr<MapYiJunStayPointData>& s);
    void SetSelectPatrolData(const std::shared_ptr<MapYiJunPatrolData>& line);
    // Unlike the other setters it copies no text, because a point is edited through the jump row's
    // coordinates.
    void SetSelectPatrolPoint(const std::shared_ptr<MapYiJunPatrolPoint>& p) { selectedPatrolPoint = p; }
    void OnCreateNewBuilding();
    void OnCreateNewStayPoint();
    void OnCreatePatrolData();
    void OnCreatePatrolPoint();

  private:
    void ShowSubPanel();
    void ShowSelectData();
    void ShowSelectMainPointPanel();
    void ShowEditBuildings();
    void ShowEditStayPoints();
    void ShowEditPatrolLines();
    void ShowErrorGridPoints();
    void ShowOneSelectPoint(const std::shared_ptr<MapYiJunMainData>& camp);
    bool CheckMainPointSelect(std::int32_t index);
    bool CheckBuildingSelect(std::int32_t index);
    bool CheckStayPointsSelect(std::int32_t index);
    void CheckOneYiJunBaseGrid(const MapYiJunMainData& camp);
    void AddToYijunErrorList(const MapPoint& p);
};

}  // namespace VorlinMapEditor
