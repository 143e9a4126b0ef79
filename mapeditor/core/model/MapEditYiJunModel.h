#pragma once
// Rebel camps: each sits on a main cell, covers the disc of its radius and holds buildings, stay points and
// patrol lines. Camps are keyed by the cell index of their main cell, walked through the sorted id list.
// Also reads the army table (GB2312). One instance; main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mapgrid/CommonUtil.h"

namespace VorlinMapEditor {

struct MapYiJunBuildingData {
    std::optional<MapPoint> pos;
    std::int32_t buildingType = 0;
    std::int32_t buildingLevel = 0;
    void SetIndex(std::int32_t index);
    std::string GetShowContent();
};

struct MapYiJunStayPointData {
    std::optional<MapPoint> pos;
    std::int32_t dir = 1;
    std::int32_t level = 1;
    void SetIndex(std::int32_t index);
    std::string GetShowContent();
};

struct MapYiJunPatrolPoint {
    std::int32_t id = 0;
    std::optional<MapPoint> pos;
    void SetIndex(std::int32_t index);
};

struct MapYiJunPatrolData {
    std::int32_t id = 0;
    std::optional<std::vector<std::shared_ptr<MapYiJunPatrolPoint>>> pointList;
    std::int32_t level = 1;

    std::shared_ptr<MapYiJunPatrolPoint> AddNewPoint(std::int32_t index);
    bool DelOnePoint(const std::shared_ptr<MapYiJunPatrolPoint>& point);
    void SortPointList();
    std::int32_t GetPointCount() const;
    std::string GetShowContent() const;
};

struct MapYiJunMainData {
    std::int32_t configId = 0;
    std::optional<MapPoint> pos;
    std::int32_t radius = 7;
    std::optional<std::vector<std::shared_ptr<MapYiJunBuildingData>>> buildings;
    std::optional<std::vector<std::shared_ptr<MapYiJunStayPointData>>> stayPoints;
    std::optional<std::vector<std::shared_ptr<MapYiJunPatrolData>>> patrolList;
    std::string modelName = "yijunjidi";

    void SetIndex(std::int32_t index);
    std::int32_t GetBuildingCount() const;
    std::int32_t GetStayPointCount() const;
    std::int32_t GetPatrolCount() const;
    bool CheckHasIndex(std::int32_t index) const;
    std::shared_ptr<MapYiJunBuildingData> AddNewBuilding(std::int32_t index, std::int32_t buildingType,
                                                         std::int32_t buildingLevel);
    bool DelBuilding(const std::shared_ptr<MapYiJunBuildingData>& building);
    std::shared_ptr<MapYiJunStayPointData> AddNewStayPoint(std::int32_t index);
    bool DelStayPoint(const std::shared_ptr<MapYiJunStayPointData>& stayPoint);
    std::shared_ptr<MapYiJunPatrolData> AddNewPatrolLine();
    bool DelOnePatrolLine(const std::shared_ptr<MapYiJunPatrolData>& line);
    void SortPatrolList();
};

struct MapYiJunArmyData {
    std::int32_t level = 0;
    std::int32_t crewType = 0;
    std::int32_t crewLibId = 0;
    std::string name, soliderNum, desc, showStr;
    const std::string& GetShowStr() const { return showStr; }
};

class MapEditYiJunModel {
  public:
    // The largest camp radius a file or the tab takes: the disc of 100 holds 30301 cells.
    static constexpr std::int32_t kMaxRadius = 100;
    static MapEditYiJunModel& Instance();

    std::shared_ptr<MapYiJunMainData> GetOneYiJunData(std::int32_t index) const;
    bool CheckIndexHasExist(std::int32_t index) const;
    // None (after the message) when the cell already has a camp.
    std::shared_ptr<MapYiJunMainData> AddOneNewYiJunData(std::int32_t index);
    void DelOneYiJunData(std::int32_t index);
    void SetSaveData(const std::optional<std::vector<std::shared_ptr<MapYiJunMainData>>>& list);
    void SortIdList();
    const std::optional<std::vector<std::int32_t>>& GetIdList() const { return idList_; }
    const MapYiJunArmyData* GetArmyDataByLevel(std::int32_t level);
    void LoadArmyData();
    void InitData() {}
    // Drops every camp and the army table (tests and a fresh editor run).
    void Reset();

  private:
    std::optional<std::map<std::int32_t, std::shared_ptr<MapYiJunMainData>>> yijunDataDict_;
    std::optional<std::vector<std::int32_t>> idList_;
    std::optional<std::map<std::int32_t, MapYiJunArmyData>> armyDataDict_;
};

}  // namespace VorlinMapEditor
