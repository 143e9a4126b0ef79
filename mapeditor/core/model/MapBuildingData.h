#pragma once
// Placed buildings and docks: an anchor cell, the absolute cells covered and the configuration id.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mapeditor/core/unit/UnitInfoData.h"
#include "mapgrid/GridPoint.h"

namespace VorlinMapEditor {

// The record the client export writes for a placed object.
struct MapObjClientExportData {
    std::int32_t configId = 0;
    std::string resName;
    std::int32_t index = 0;
    std::int32_t type = 0;
};

// configId read as a decimal int32; 0 when it is not one.
std::int32_t ConfigIdNum(const std::optional<std::string>& configId);

class MapBuildingData {
  public:
    std::int32_t id = 0;
    std::optional<std::string> configId = std::string("0");
    std::int32_t x = 0, y = 0;
    std::optional<std::vector<GridPoint>> area;
    std::optional<std::string> idName;

    const std::shared_ptr<BuildingInfoData>& data() const { return data_; }
    void SetData(std::shared_ptr<BuildingInfoData> d);
    std::int32_t GetConfigIdNum() const { return ConfigIdNum(configId); }
    MapObjClientExportData GetClientExportData() const;

  private:
    std::shared_ptr<BuildingInfoData> data_;
};

class MapDockData {
  public:
    std::int32_t id = 0;
    std::optional<std::string> configId = std::string("1");
    std::int32_t x = 0, y = 0;
    std::optional<std::vector<GridPoint>> area;
    std::optional<std::vector<GridPoint>> river;
    std::optional<std::string> idName;

    const std::shared_ptr<DockInfoData>& data() const { return data_; }
    void SetData(std::shared_ptr<DockInfoData> d);
    std::int32_t GetConfigIdNum() const { return ConfigIdNum(configId); }
    MapObjClientExportData GetClientExportData() const;

  private:
    std::shared_ptr<DockInfoData> data_;
};

}  // namespace VorlinMapEditor
