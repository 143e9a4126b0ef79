#pragma once
// Unit templates: the building, hill and dock records that the unit-template editor writes as one JSON
// object per file and the map editor places. Plain records; main thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mapgrid/GridPoint.h"

namespace VorlinMapEditor {

class BaseUnitInfoData {
  public:
    std::int32_t width = 0;
    std::int32_t height = 0;
    GridPoint center;
    std::optional<std::string> name;
    std::int32_t unitType = 0;
    std::optional<std::string> idName;
    std::optional<std::string> imgName = std::string();
    std::optional<std::vector<GridPoint>> selectPoints;
    std::optional<std::vector<GridPoint>> selectPointsOnMap;
    std::int32_t minX = 0;
    std::int32_t minY = 0;

    // Offsets from the centre; needs selectPoints.
    void UpdateSelectPoints();
    void InitMin();
};

class BuildingInfoData : public BaseUnitInfoData {
  public:
    float offsetX = 0, offsetY = 0;
    float scaleX = 1, scaleY = 1;
    std::optional<std::string> configId = std::string("1");
    BuildingInfoData() { unitType = 1; }
};

class HillInfoData : public BaseUnitInfoData {
  public:
    float offsetX = 0, offsetY = 0;
    float scaleX = 1, scaleY = 1;
    std::int32_t size = 0;
    std::int32_t landType = 1;
    HillInfoData() { unitType = 3; }
    // The footprint's cell count; 1 for a missing or empty footprint.
    void CreateSize();
};

class DockInfoData {
  public:
    std::int32_t width = 0, height = 0;
    std::optional<std::string> configId = std::string("0");
    std::optional<std::string> name;
    std::optional<std::string> idName;
    std::optional<GridPoint> center;
    std::optional<std::vector<GridPoint>> selectPoints;
    std::optional<std::vector<GridPoint>> selectPointsOnMap;
    std::optional<std::vector<GridPoint>> riverPoints;
    std::optional<std::vector<GridPoint>> riverPointsOnMap;
    std::optional<std::string> imgName1 = std::string(), imgName2 = std::string();
    float offsetX1 = 0, offsetY1 = 0, scaleX1 = 1, scaleY1 = 1;
    float offsetX2 = 0, offsetY2 = 0, scaleX2 = 1, scaleY2 = 1;

    DockInfoData() = default;
    DockInfoData(std::int32_t w, std::int32_t h) { SetSize(w, h); }
    void SetSize(std::int32_t w, std::int32_t h);
    void UpdateSelectPoints();
};

// Land-type variant of a building template: name, idName and imgName get "_l2" or "_l3".
std::optional<BuildingInfoData> MakeLandVariant(const BuildingInfoData& base, std::int32_t landType);
// True for an id name ending in "_l" and one or more digits.
bool IsLandVariantName(std::string_view idName);

}  // namespace VorlinMapEditor
