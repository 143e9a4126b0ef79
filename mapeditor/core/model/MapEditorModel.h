#pragma once
// The one model of the edited map: size, every cell record (margins included), states and counties,
// placed buildings and docks, ground decorations and the quarter-tile state of rivers and land edges.
// Cells are kept densely by position with a presence flag; the index of a cell is CommonUtil::GetIndex.
// Main thread only. Display and later tools are reached through `hooks`, which do nothing while unset.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "mapeditor/core/model/AreaData.h"
#include "mapeditor/core/model/MapBuildingData.h"
#include "mapgrid/CommonUtil.h"
#include "mapgrid/GridPoint.h"

namespace Engine {
class SceneObject;
}

namespace VorlinMapEditor {

struct BornPointData;
struct LandDecorateItemData;
class MapAreaObj;
class MapAreaGridData;
class GridObjBase;
class GridObjCity;

// The kind byte of a cell in the map files.
struct MapGridType {
    static constexpr std::uint8_t LAND = 0;
    static constexpr std::uint8_t RES = 1;
    static constexpr std::uint8_t RIVER = 2;
    static constexpr std::uint8_t HILL = 3;
    static constexpr std::uint8_t ROAD = 4;
};

// A road piece choice: mirroring, piece number and (in the code table) group or (on a cell) road code.
struct RoadResData {
    std::int32_t sx = 1;
    std::int32_t sy = 1;
    std::int32_t resID = 0;
    std::int32_t roadDirId = 0;
};

// The rarely set members of a cell, held apart so that the walks over the map touch few bytes a cell.
struct GridColdInfo {
    std::array<std::int32_t, 4> riverTypes{};     // meaningful while isDrawRiver
    std::array<std::int32_t, 4> landMaskTypes{};  // meaningful while isDrawLandMask
    std::optional<RoadResData> roadData;
    std::string hillResName;
    BornPointData* bornPointData = nullptr;
    BornPointData* secBornPointData = nullptr;
    MapBuildingData* building = nullptr;
    MapDockData* dock = nullptr;
};

// One cell. Buildings, docks and born points are owned by their registries; the cell only points at them.
// The members every walk reads are kept in a few dozen bytes (the walks are bound by memory); the others
// live in a block made on the first write through Cold() and read through the accessors below, which give
// the defaults while there is none.
struct GridEditorInfo {
    std::int32_t x = 0, y = 0;
    std::int32_t index = 0;
    std::int32_t landType = 1;
    std::int32_t resType = 0;
    std::int32_t bigAreaIndex = 0, smallAreaIndex = 0;
    std::int32_t landMaskId = 0;
    bool isHill : 1 = false;
    bool isRiver : 1 = false;
    bool isRes : 1 = false;
    bool isDrawRiver : 1 = false;
    bool hasSetHill : 1 = false;
    bool isBornPoint : 1 = false;
    bool isSecBornPoint : 1 = false;
    bool isRoad : 1 = false;
    bool isOutside : 1 = false;
    bool isBuilding : 1 = false;
    bool isDock : 1 = false;
    bool isOpenSpace : 1 = false;
    bool isDrawLandMask : 1 = false;
    bool isYiJun : 1 = false;

    GridEditorInfo() = default;
    // Inline: the loaders make a million of them.
    GridEditorInfo(std::int32_t tx, std::int32_t ty)
        : x(tx), y(ty), index(CommonUtil::GetIndex(tx, ty)), isOutside(CommonUtil::CheckIsOutside(tx, ty)) {}
    GridEditorInfo(const GridEditorInfo& o);
    GridEditorInfo& operator=(const GridEditorInfo& o);
    GridEditorInfo(GridEditorInfo&&) noexcept = default;
    GridEditorInfo& operator=(GridEditorInfo&&) noexcept = default;
    ~GridEditorInfo() = default;

    std::int32_t bigAndSmallAreaId() const { return smallAreaIndex | (bigAreaIndex << 10); }
    void SetRiverTypes(std::optional<std::array<std::int32_t, 4>> t);
    void SetLandMaskTypes(std::optional<std::array<std::int32_t, 4>> t);

    const std::array<std::int32_t, 4>& riverTypes() const { return ColdOrNone().riverTypes; }
    const std::array<std::int32_t, 4>& landMaskTypes() const { return ColdOrNone().landMaskTypes; }
    const std::optional<RoadResData>& roadData() const { return ColdOrNone().roadData; }
    const std::string& hillResName() const { return ColdOrNone().hillResName; }
    BornPointData* bornPointData() const { return ColdOrNone().bornPointData; }
    BornPointData* secBornPointData() const { return ColdOrNone().secBornPointData; }
    MapBuildingData* building() const { return ColdOrNone().building; }
    MapDockData* dock() const { return ColdOrNone().dock; }
    // Writes of one cold member: storing the default into a cell without a cold block makes none.
    void StoreRiverTypes(const std::array<std::int32_t, 4>& t) {
        if (cold_ || t != std::array<std::int32_t, 4>{}) Cold().riverTypes = t;
    }
    void StoreLandMaskTypes(const std::array<std::int32_t, 4>& t) {
        if (cold_ || t != std::array<std::int32_t, 4>{}) Cold().landMaskTypes = t;
    }
    void StoreRoadData(const std::optional<RoadResData>& d) {
        if (cold_ || d) Cold().roadData = d;
    }
    void StoreHillResName(std::string n) {
        if (cold_ || !n.empty()) Cold().hillResName = std::move(n);
    }
    void StoreBornPointData(BornPointData* b) {
        if (cold_ || b) Cold().bornPointData = b;
    }
    void StoreSecBornPointData(BornPointData* b) {
        if (cold_ || b) Cold().secBornPointData = b;
    }
    void StoreBuilding(MapBuildingData* b) {
        if (cold_ || b) Cold().building = b;
    }
    void StoreDock(MapDockData* d) {
        if (cold_ || d) Cold().dock = d;
    }
    // The cold members to write; made on first use.
    GridColdInfo& Cold() {
        if (!cold_) cold_ = std::make_unique<GridColdInfo>();
        return *cold_;
    }

  private:
    static const GridColdInfo none_;
    const GridColdInfo& ColdOrNone() const { return cold_ ? *cold_ : none_; }
    std::unique_ptr<GridColdInfo> cold_;
};
static_assert(sizeof(GridEditorInfo) <= 48, "the walks over a million cells are bound by this size");

// Calls into tools that live outside the model (display chunks, the road tab, the paint tools).
struct MapEditorHooks {
    std::function<void(std::int32_t x, std::int32_t y)> checkOneGridRoad;
    std::function<std::int32_t(std::int32_t x, std::int32_t y)> getGridEdgeType;
};

class MapEditorModel {
  public:
    static MapEditorModel& Instance();
    static void CleanModel();
    // Makes `next` the one model (a fresh one when null) and hands back the one it replaces.
    static std::unique_ptr<MapEditorModel> Replace(std::unique_ptr<MapEditorModel> next);

    MapEditorModel();

    MapEditorHooks hooks;
    // The largest sizes whose cell indexes, margins included, fit int32.
    static bool IsSizeInIndexRange(std::int64_t w, std::int64_t h);

    // Sizes: the setters also set the real sizes and the stored bounds, and drop the cells.
    std::int32_t maxWidth() const { return maxWidth_; }
    std::int32_t maxHeight() const { return maxHeight_; }
    void SetMaxWidth(std::int32_t v);
    void SetMaxHeight(std::int32_t v);
    std::int32_t maxIndex() const { return realWidth * realHeight + realWidth; }
    std::int32_t realWidth = 1005;
    std::int32_t realHeight = 1005;
    std::int32_t mapMinX = 0, mapMaxX = 0, mapMinY = 0, mapMaxY = 0;
    std::int32_t maxAreaWidth = 0, maxAreaHeight = 0;
    std::int32_t areaSize = 10;
    std::int32_t saveMapAreaSize = 10;
    std::int32_t curShowArea = -1;
    std::int32_t titleIndex = 0;
    std::optional<std::string> mapName;

    // Cells.
    bool HasGridDict() const { return hasDict_; }
    // A new empty cell dictionary for the current size.
    void InitGridDict();
    // Stores a record under its index (the cell must lie within the stored bounds); false otherwise.
    bool AddGridInfo(const GridEditorInfo& info);
    bool AddGridInfo(GridEditorInfo&& info);
    // Stores a fresh record for (x, y) and returns it to be filled in place; null outside the stored bounds
    // and, with keepHeld, where the model already holds a cell. Inline: the loaders store a million cells.
    GridEditorInfo* EmplaceGridInfo(std::int32_t x, std::int32_t y, bool keepHeld = false) {
        if (!hasDict_) return nullptr;
        std::int32_t p = Position(x, y);
        if (p < 0) return nullptr;
        auto held = present_[static_cast<std::size_t>(p)];
        if (held) {
            if (keepHeld) return nullptr;
        } else {
            ++count_;
            held = true;
        }
        // The slot may hold a record of an earlier map: it is ended and made anew in place, without the
        // temporary record and member-wise move a plain assignment costs.
        GridEditorInfo* slot = &cells_[static_cast<std::size_t>(p)];
        std::destroy_at(slot);
        return std::construct_at(slot, x, y);
    }
    // EmplaceGridInfo(x, y, true) for x0 <= x < x1 of row y at once, the fresh slots returned in order; null,
    // and nothing stored, when the run is empty, leaves the stored bounds or holds a cell already. One check
    // per run instead of per cell: the restore stores a million cells in 50-cell runs.
    GridEditorInfo* EmplaceRun(std::int32_t y, std::int32_t x0, std::int32_t x1);
    std::int32_t GridCount() const { return count_; }
    GridEditorInfo* GetGridInfoByIndex(std::int32_t index);
    // Inline: the file writers and readers look up every cell of the map.
    GridEditorInfo* GetGridInfoByXY(std::int32_t x, std::int32_t y) {
        if (!hasDict_ || count_ == 0) return nullptr;
        // Beyond the margin GetIndex wraps onto another row's margin cell; such a cell has no record.
        std::int32_t p = Position(x, y);
        return (p >= 0 && present_[static_cast<std::size_t>(p)]) ? &cells_[static_cast<std::size_t>(p)]
                                                                 : nullptr;
    }
    // Calls f(x, y, cell or null) for every position of the stored bounds in storage order (rows outer, the
    // order of the file walks) until f returns false; cheaper than a lookup per position.
    template <class F>
    void ForEachPosition(F&& f) const {
        bool any = hasDict_ && count_ > 0;
        std::size_t p = 0;
        for (std::int32_t y = mapMinY; y < mapMaxY; ++y)
            for (std::int32_t x = mapMinX; x < mapMaxX; ++x, ++p)
                if (!f(x, y, any && present_[p] ? &cells_[p] : static_cast<const GridEditorInfo*>(nullptr)))
                    return;
    }
    // The stored cells of one row, read without the model: walks that write pixels between the reads keep
    // the row in registers (a byte store may alias any model field, so the model's would be read again).
    class RowCells {
      public:
        // GetGridInfoByXY(x, y) for mapMinX <= x < mapMaxX.
        const GridEditorInfo* At(std::int32_t x) const {
            auto i = static_cast<std::ptrdiff_t>(x - minX_);
            return any_ && present_[i] ? cells_ + i : nullptr;
        }

      private:
        friend class MapEditorModel;
        const GridEditorInfo* cells_ = nullptr;
        std::vector<bool>::const_iterator present_{};
        std::int32_t minX_ = 0;
        bool any_ = false;
    };
    // Row y of the stored bounds (mapMinY <= y < mapMaxY).
    RowCells Row(std::int32_t y) const {
        RowCells r;
        r.minX_ = mapMinX;
        if (!hasDict_ || count_ == 0 || y < mapMinY || y >= mapMaxY) return r;
        auto p = static_cast<std::ptrdiff_t>(y - mapMinY) * (mapMaxX - mapMinX);
        r.cells_ = cells_.data() + p;
        r.present_ = present_.cbegin() + p;
        r.any_ = true;
        return r;
    }
    std::int32_t GetAreaIndexByXY(std::int32_t x, std::int32_t y) const;
    std::int32_t GetSaveAreaIndexByXY(std::int32_t x, std::int32_t y) const;
    GridPoint GetAreaPointByXY(std::int32_t x, std::int32_t y) const;
    GridPoint GetAreaPointByPos(Engine::Vec3 pos) const;
    std::string GetAreaInfoByXY(std::int32_t x, std::int32_t y);
    void RefreshGridLandType();
    void ClearDisplayAreas() { curShowArea = -1; }
    // Display chunks of the detail view (scene/MapEditorAreaShowCtrl.cpp) and the pool container.
    std::optional<std::map<std::int32_t, std::shared_ptr<MapAreaObj>>> mapAreas;
    std::optional<std::vector<std::int32_t>> displayAreas;
    std::optional<std::vector<std::int32_t>> preDisplayAreas;
    Engine::SceneObject* uiPool = nullptr;
    MapAreaObj* GetAreaObjByXY(std::int32_t x, std::int32_t y);
    MapAreaGridData* GetAreaGridDataByXY(std::int32_t x, std::int32_t y);
    bool CheckAreaHasDisplay(std::int32_t ind) const;
    MapAreaObj* GetAreaObjByIndex(std::int32_t index);
    MapAreaObj* GetCurAreaObj() { return GetAreaObjByIndex(curShowArea); }
    GridObjBase* GetLandByXY(std::int32_t x, std::int32_t y);

    // City markers by the marker's cell index. No tool fills it; a destroyed marker reads as none.
    std::optional<std::map<std::int32_t, Engine::WeakRef<GridObjCity>>> cityGrids;
    // Replaces the entry under the marker's cell index; a null marker is ignored.
    void AddCity(GridObjCity* grid);
    GridObjCity* GetCity(std::int32_t x, std::int32_t y) const;
    void RemoveCity(std::int32_t x, std::int32_t y);
    // The cell storage without its cells, for the next model to reuse (see InitGridDict).
    std::vector<GridEditorInfo> TakeCellStorage();
    void ReuseCellStorage(std::vector<GridEditorInfo>&& storage);
    // Bytes held by the cell storage (benchmarks print it per cell).
    std::size_t CellStorageBytes() const;

    // Rivers, land edges, roads.
    void CheckOneGridRiver(std::int32_t x, std::int32_t y);
    // Brings the cell's river (land-edge) object in its shown chunk in line with the record.
    void UpdateOneGridRiver(std::int32_t x, std::int32_t y);
    void CheckOneGridLandMask(std::int32_t x, std::int32_t y);
    void UpdateOneGridLandMask(std::int32_t x, std::int32_t y);
    // The wide river brush's re-derive in one pass: CheckOneGridRiver of the cells spans[k].first …
    // spans[k].second of row y0 + k, for every k. beforeRow(r) runs for each row r from y0 - 1 to
    // y0 + spans.size(), in order, before that row's river flags are first read (the brush sets them there).
    void CheckRiverRows(std::int32_t y0, const std::vector<std::pair<std::int32_t, std::int32_t>>& spans,
                        const std::function<void(std::int32_t row)>& beforeRow);
    // UpdateOneGridRiver of the cells x0 … x1 of row y, left to right, with one chunk lookup per run.
    void UpdateRiverRow(std::int32_t y, std::int32_t x0, std::int32_t x1);
    // fn(x, cell) for every stored cell of row y from x0 to x1, left to right.
    template <class Fn>
    void ForRowCells(std::int32_t y, std::int32_t x0, std::int32_t x1, Fn&& fn) {
        if (!hasDict_ || count_ == 0 || y < mapMinY || y >= mapMaxY) return;
        x0 = std::max(x0, mapMinX);
        x1 = std::min(x1, mapMaxX - 1);
        auto p = static_cast<std::size_t>(x0 <= x1 ? Position(x0, y) : 0);
        for (std::int32_t x = x0; x <= x1; ++x, ++p)
            if (present_[p]) fn(x, cells_[p]);
    }
    // Rebuilds the rebel-camp display at the cell when its chunk is shown.
    void RefreshOneGridYiJun(std::int32_t x, std::int32_t y);
    void CheckOneGridEnv(std::int32_t x, std::int32_t y);
    void RePrintAllRiver();
    void AddOneRiver(std::int32_t index, const std::array<std::int32_t, 4>& riverType);
    void AddOneLandEdge(std::int32_t index, std::int32_t landMaskId,
                        const std::array<std::int32_t, 4>& types);
    void AddOneRoad(std::int32_t index, const RoadResData& data);

    // States and counties.
    std::optional<std::map<std::int32_t, std::shared_ptr<BigAreaData>>> areaDict;
    std::optional<std::vector<std::shared_ptr<BigAreaData>>> bigAreaList;
    void SetBigAreas(std::map<std::int32_t, std::shared_ptr<BigAreaData>> aDict);
    void AddBigArea(std::shared_ptr<BigAreaData> data);
    void SortBigArea();
    std::shared_ptr<BigAreaData> GetBigAreaById(std::int32_t id) const;
    std::shared_ptr<BigAreaData> GetFirstBigArea() const;
    std::int32_t GetNextAreaId() const;
    void AddSmallArea(std::int32_t id, std::shared_ptr<SmallAreaData> data);
    std::shared_ptr<SmallAreaData> GetSmallArea(std::int32_t bigId, std::int32_t smallId) const;
    void RemoveSmallArea(const std::shared_ptr<SmallAreaData>& data);
    void RemoveBigArea(const std::shared_ptr<BigAreaData>& data);

    // Templates and placed buildings and docks.
    std::int32_t buildingId = 0;
    std::int32_t dockId = 0;
    std::optional<std::map<std::string, std::shared_ptr<BuildingInfoData>>> buildingInfoDict;
    std::optional<std::map<std::string, std::shared_ptr<DockInfoData>>> dockInfoDict;
    std::optional<std::map<std::int32_t, std::shared_ptr<MapBuildingData>>> buildingDict;
    std::optional<std::map<std::int32_t, std::int32_t>> buildingGridDict;
    std::optional<std::vector<std::shared_ptr<MapBuildingData>>> buildingList;
    std::optional<std::map<std::int32_t, std::shared_ptr<MapDockData>>> dockDict;
    std::optional<std::map<std::int32_t, std::int32_t>> dockGridDict;
    std::optional<std::vector<std::shared_ptr<MapDockData>>> dockList;

    void InitBuildingInfo() { buildingInfoDict.emplace(); }
    void InitDockInfo() { dockInfoDict.emplace(); }
    void AddOneBuildInfo(std::shared_ptr<BuildingInfoData> data);
    void AddOneDockInfo(std::shared_ptr<DockInfoData> data);
    std::shared_ptr<BuildingInfoData> GetBuildingInfo(const std::string& idName) const;
    std::shared_ptr<DockInfoData> GetDockInfo(const std::string& idName) const;
    void InitBuildingDict() { buildingDict.emplace(); }
    void InitDockDict() { dockDict.emplace(); }
    std::int32_t GetBuildingId() { return ++buildingId; }
    std::int32_t GetDockId() { return ++dockId; }
    std::shared_ptr<MapBuildingData> AddBuilding(std::int32_t x, std::int32_t y, std::vector<GridPoint> area,
                                                 std::shared_ptr<BuildingInfoData> data,
                                                 std::string configId);
    std::shared_ptr<MapDockData> AddDock(std::int32_t x, std::int32_t y, std::vector<GridPoint> area,
                                         std::vector<GridPoint> river, std::shared_ptr<DockInfoData> data,
                                         std::string configId);
    MapBuildingData* GetMapBuildingDataByXY(std::int32_t x, std::int32_t y);
    MapDockData* GetMapDockDataByXY(std::int32_t x, std::int32_t y);
    void RemoveOneMapBuilding(const std::shared_ptr<MapBuildingData>& data);
    void RemoveOneMapDock(const std::shared_ptr<MapDockData>& data);
    void SortBuildingList();
    void SortDockList();
    bool CheckBuildingConfigIdIsExist(const std::string& id) const;
    bool CheckDockConfigIdExist(const std::string& id) const;

    // Ground decorations.
    void SetDecorateList(std::vector<LandDecorateItemData> list);
    void AddOneDecorateData(const LandDecorateItemData& data);
    void ClearDecorateList();
    const std::optional<std::vector<LandDecorateItemData>>& GetDecorateList() const { return decorateList_; }

    // A value too wide for its byte field in the map files: the message names the field and the cell;
    // none when every value fits. Writers call this before they write anything.
    std::optional<std::string> CheckByteFields();
    // The same test for one cell; inline, as the file writers run it inside their walks.
    static std::optional<std::string> ByteFieldProblem(const GridEditorInfo& g) {
        // Most cells pass: one test of the fields together before the naming below.
        auto out = [](std::int32_t v) { return static_cast<unsigned>(static_cast<std::uint32_t>(v) > 255u); };
        auto bit = [](bool b) { return static_cast<unsigned>(b); };
        if (!(out(g.bigAreaIndex) | out(g.smallAreaIndex) | out(g.landType) |
              bit(g.isRes && !g.isHill && out(g.resType)) | bit(g.isDrawLandMask && out(g.landMaskId)) |
              bit(g.isRoad && g.roadData() && out(g.roadData()->resID))))
            return std::nullopt;
        return NameByteFieldProblem(g);
    }

  private:
    static std::optional<std::string> NameByteFieldProblem(const GridEditorInfo& g);
    std::int32_t Position(std::int32_t x, std::int32_t y) const {
        if (x < mapMinX || x >= mapMaxX || y < mapMinY || y >= mapMaxY) return -1;
        return (x - mapMinX) + (y - mapMinY) * (mapMaxX - mapMinX);
    }
    std::int32_t PositionOfIndex(std::int32_t index) const;
    // The quarter-tile rule's input at the stored cell (x, y) at position p: bit 0 the cell's own flag,
    // bits 1 … 6 its six neighbours' in table order (a missing neighbour reads as the cell itself).
    template <class Flag>
    std::uint32_t QuarterKey(std::int32_t x, std::int32_t y, std::size_t p, Flag flag) const;

    std::int32_t maxWidth_ = 1000;
    std::int32_t maxHeight_ = 1000;
    void DropCells();
    bool hasDict_ = false;
    // Only slots marked in present_ hold cells; the others may keep records of an earlier map.
    std::vector<GridEditorInfo> cells_;
    std::vector<bool> present_;
    std::int32_t count_ = 0;
    // How many docks cover each dock cell: docks may share river cells.
    std::map<std::int32_t, std::int32_t> dockCellRefs_;
    std::optional<std::vector<LandDecorateItemData>> decorateList_;
};

}  // namespace VorlinMapEditor
