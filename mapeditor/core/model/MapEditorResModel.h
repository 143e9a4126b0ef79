#pragma once
// The editor's input model: the three tables of a configuration set (CSV), hill templates and their
// footprint groups, building and dock templates, road pieces with the road-code table, brush and land
// pictures. One instance for the run; main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "mapeditor/core/files/MapFileReader.h"
#include "mapeditor/core/model/MapEditorModel.h"
#include "mapeditor/core/unit/UnitInfoData.h"
#include "mapgrid/GridPoint.h"

namespace Engine {
class Texture;
class Material;
class Sprite;
class Camera;
class SceneObject;
}  // namespace Engine

namespace VorlinMapEditor {

struct ResConfigData {
    std::int32_t id = 0;
    std::int32_t resType = 0;
    std::string name;
    std::int32_t level = 0;
    std::string texName;
};

// The largest state or county id of the tables.
inline constexpr std::int32_t kMaxAreaId = 999;

struct ResLibData {
    std::int32_t areaIdxxx = 0;
    std::int32_t junid = 0;
    std::int32_t resId = 0;
    std::int32_t num = 0;
    std::int32_t bigAndSmallAreaId() const { return junid | (areaIdxxx << 10); }
};

struct MapResLibData {
    std::int32_t areaIdxxx = 0;
    std::int32_t junid = 0;
    std::int32_t resId = 0;
    std::int32_t leftCount = 0;
    std::int32_t bigAndSmallAreaId = 0;
};

struct BornPointResData {
    std::int32_t resType = 0;
    std::int32_t level = 0;
    std::int32_t num = 0;
};

// Hill templates sharing one footprint, by land type.
class HillCreateInfoData {
  public:
    std::map<std::int32_t, std::vector<std::string>> hillNameDict;
    GridPoint center;
    std::optional<std::vector<GridPoint>> selectPoints;
    std::int32_t size = 0;

    void CreateByHillInfo(const HillInfoData& t);
    void AddHillName(const std::string& name, std::int32_t landType);
    bool CheckSame(const HillInfoData& t) const;
    // None for a missing or empty list; one drawn at random when there are several.
    std::optional<std::string> GetHillName(std::int32_t landType) const;
};

// Per-map settings saved with a map.
struct MapEditorSaveConfig {
    std::int32_t bornPointSpaceX = 0, bornPointSpaceY = 0;
    std::string bornAreaStr;
    std::int32_t secBornPointSpaceX = 0, secBornPointSpaceY = 0;
    std::string secBornAreaStr;
    std::string resConfigName;
};

class MapEditorResModel {
  public:
    static MapEditorResModel& Instance();

    std::string curMapConfigName;
    bool readConfigSuccess = false;

    // Configuration set.
    void ReadResConfigs(const std::string& name);
    bool ReadResConfig();
    bool ReadResLib();
    bool ReadBornPointRes();
    void AddResConfig(const ResConfigData& row);
    void AddResLib(const ResLibData& row);
    void AddBornPointResData(const BornPointResData& row);
    void ResetResConfig();
    void ResetResLib() { resLibDict_.reset(); }
    void ResetBornPointResList() { bornPointResList_.reset(); }
    const ResConfigData* GetResConfigById(std::int32_t id) const;
    const std::vector<ResConfigData>* GetResConfigByType(std::int32_t t) const;
    const std::vector<ResConfigData>* GetResConfigByLevel(std::int32_t level) const;
    const std::optional<std::map<std::int32_t, ResConfigData>>& GetResConfigDict() const {
        return resIdConfigDict_;
    }
    const std::optional<std::vector<BornPointResData>>& GetBornPointResList() const {
        return bornPointResList_;
    }
    void InitResLib();
    std::int32_t GetResFromLib(std::int32_t areaId);

    // Templates.
    void LoadAllHillInfo();
    void SortHillInfoList();
    void RefreshHillInfoDict();
    std::shared_ptr<HillInfoData> GetHillInfo(const std::string& idName) const;
    const std::vector<HillCreateInfoData>& GetHillCreateList() const { return hillCreateInfoList_; }
    std::shared_ptr<HillInfoData> GetOneSizeGrid() const;
    void RefreshCanDrawBuildingList();
    void RefreshCanDrawDockList();
    std::int32_t GetCanDrawBuildingCount() const {
        return static_cast<std::int32_t>(canDrawBuildingList_.size());
    }
    std::int32_t GetCanDrawDockCount() const { return static_cast<std::int32_t>(canDrawDockList_.size()); }
    std::shared_ptr<BuildingInfoData> GetDrawBuildingDataById(std::int32_t i) const;
    std::shared_ptr<DockInfoData> GetDrawDockDataById(std::int32_t i) const;
    std::shared_ptr<BuildingInfoData> GetDrawBuildingDataByConfigId(const std::string& s) const;
    std::shared_ptr<DockInfoData> GetDrawDockDataByConfigId(const std::string& s) const;

    // Pictures and road pieces.
    void LoadBurshes();
    std::int32_t GetBrushCount() const { return static_cast<std::int32_t>(brushes_.size()); }
    std::shared_ptr<Engine::Texture> GetBrushById(std::int32_t id) const;
    // The land tab's four pictures; the land pictures on the two land images' materials; the land image's
    // material to the screen mask on the camera's object. Missing objects or components are skipped.
    void LoadLandTexs(Engine::Camera* cam, Engine::SceneObject* landMapImg,
                      Engine::SceneObject* landMapDecorateImg, const Engine::Sprite* nullPic);
    std::int32_t GetUILandTexCount() const { return static_cast<std::int32_t>(uiLandTexs_.size()); }
    std::shared_ptr<Engine::Texture> GetUiLandTexById(std::int32_t id) const;
    void LoadRoadRes();
    void InitRoadDirDict();
    const RoadResData* GetRoadDirData(std::int32_t code) const;
    std::int32_t GetRoadResIdByType(std::int32_t group) const;
    std::optional<RoadResData> GetRoadDataByDir(std::int32_t code) const;
    MapEditorModel& GetModel() { return MapEditorModel::Instance(); }

    // Readers of the map files (SaveSetReaders.cpp). A missing file reads as nothing and succeeds;
    // a short or malformed one fails with `error` naming the file.
    static std::optional<GridEditorInfo> ReadOneGridInfo(MapFileReader& stream, std::int32_t x,
                                                         std::int32_t y);
    // The same record read into a fresh cell `g` (the loaders fill the model's own slots); false when short.
    // Inline: the loaders read a million records.
    static bool ReadOneGridInfo(MapFileReader& stream, GridEditorInfo& g) {
        // A record shorter than its four leading bytes fails the read; the caller drops what it read.
        const std::uint8_t* head = stream.Take(4);
        if (!head) return false;
        g.bigAreaIndex = head[0];
        g.smallAreaIndex = head[1];
        g.landType = head[2];
        switch (head[3]) {
            case MapGridType::HILL:
                g.isHill = true;
                g.StoreHillResName(stream.ReadString());
                break;
            case MapGridType::RIVER:
                g.isRiver = true;
                break;
            case MapGridType::RES:
                g.isRes = true;
                g.resType = stream.ReadByte();
                break;
            case MapGridType::LAND:
            case MapGridType::ROAD:
                break;
            default:
                return false;  // no kind of cell: the record is not one
        }
        return stream.ok();
    }
    bool LoadAreas(const std::string& path, std::string& error);
    bool LoadRiver(const std::string& path, std::string& error);
    bool LoadRoad(const std::string& path, std::string& error);
    bool LoadLandEdge(const std::string& path, std::string& error);
    // Buildings and docks whose template is missing are kept as read, so the next save does not lose
    // them; `missing` counts them.
    // With unexportedOnly the model's placed records stay and only those the client export leaves out
    // (configId empty or "0") are added, and those at the anchor indexes of `keepAt` (the export named them
    // but they could not be restored), each anchor taken out of it.
    bool LoadBuilding(const std::string& path, std::string& error, std::int32_t* missing = nullptr,
                      bool unexportedOnly = false, std::set<std::int32_t>* keepAt = nullptr);
    void UpdateOneBuilding(MapBuildingData& data);
    void UpdateOneDock(MapDockData& data);
    void CheckCanLoadFiles();
    std::int32_t GetCanLoadFileCount() const;
    std::optional<std::string> GetCanLoadFileById(std::int32_t id) const;
    std::optional<std::vector<std::string>> canLoadFiles;

  private:
    std::string TablePath(const char* file) const;
    std::optional<std::vector<std::string>> ReadTableLines(const std::string& path);

    std::optional<std::map<std::int32_t, ResConfigData>> resIdConfigDict_;
    std::optional<std::map<std::int32_t, std::vector<ResConfigData>>> resTypeConfigDict_;
    std::optional<std::map<std::int32_t, std::vector<ResConfigData>>> resLevelConfigDict_;
    std::optional<std::map<std::int32_t, std::vector<ResLibData>>> resLibDict_;
    std::optional<std::map<std::int32_t, std::vector<MapResLibData>>> mapResLibDict_;
    std::optional<std::vector<BornPointResData>> bornPointResList_;
    std::vector<std::shared_ptr<HillInfoData>> hillInfoList_;
    std::vector<std::pair<std::string, std::shared_ptr<HillInfoData>>> hillInfoDict_;  // first-load order
    std::vector<HillCreateInfoData> hillCreateInfoList_;
    std::vector<std::shared_ptr<Engine::Texture>> brushes_;
    std::vector<std::shared_ptr<Engine::Texture>> uiLandTexs_;
    std::vector<std::shared_ptr<BuildingInfoData>> canDrawBuildingList_;
    std::vector<std::shared_ptr<DockInfoData>> canDrawDockList_;
    std::optional<std::map<std::int32_t, std::vector<std::int32_t>>> roadResDict_;
    std::map<std::int32_t, RoadResData> roadDirDict_;
};

}  // namespace VorlinMapEditor
