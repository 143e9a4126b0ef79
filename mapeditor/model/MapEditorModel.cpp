/*
 * Holds the edited map in one replaceable instance: the cells of the map and its margin, the
 * states with their counties, the buildings and docks, and the decorations. Cells lie in one flat
 * array, with a presence flag per slot deciding whether a slot may be read. Setting the width or
 * height drops the cells and passes the new size to CommonUtil, whose index arithmetic the lookups
 * share, so InitGridDict has to run before cells can be added again. Buildings and docks are filed
 * by anchor cell, and a second table leads from each covered cell to that anchor. River and land
 * mask shapes are derived from a cell and its six neighbours.
 */
#include "mapeditor/model/MapEditorModel.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/Log.h"
#include "mapeditor/grid/CommonUtil.h"
#include "mapeditor/model/LandDecorateItemData.h"

namespace VorlinMapEditor {

namespace {
// The slot is separate from Instance() so that CleanModel can empty it; the next Instance() then
// builds a fresh model. References and pointers taken from the old model are dead after that.
std::unique_ptr<MapEditorModel>& Slot() {
    static std::unique_ptr<MapEditorModel> instance;
    return instance;
}

// Rounds down rather than towards zero, so margin cells with negative coordinates get areas of
// their own: with a side of 10, -1 gives -1 where plain integer division would give 0 and merge it
// with cells 0 to 9.
std::int32_t FloorDiv(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(std::floor(static_cast<float>(a) / static_cast<float>(b)));
}
}  // namespace

// index and isOutside are worked out from the map size CommonUtil holds at this moment. A cell
// built before a size change therefore carries an outdated index, which AddGridInfo checks for.
GridEditorInfo::GridEditorInfo(std::int32_t tx, std::int32_t ty)
    : x(tx), y(ty), index(CommonUtil::GetIndex(tx, ty)), isOutside(CommonUtil::CheckIsOutside(tx, ty)) {}

// No value means nothing to draw: the flag goes off and the four quarters become zero, so no old
// shape is left behind. isRiver itself is not touched.
void GridEditorInfo::SetRiverTypes(std::optional<std::array<std::int32_t, 4>> t) {
    isDrawRiver = t.has_value();
    riverTypes = t.value_or(std::array<std::int32_t, 4>{});
}

void GridEditorInfo::SetLandMaskTypes(std::optional<std::array<std::int32_t, 4>> t) {
    isDrawLandMask = t.has_value();
    landMaskTypes = t.value_or(std::array<std::int32_t, 4>{});
}

MapEditorModel& MapEditorModel::Instance() {
    auto& s = Slot();
    if (!s) s = std::make_unique<MapEditorModel>();
    return *s;
}

void MapEditorModel::CleanModel() {
    Slot().reset();
}

MapEditorModel::MapEditorModel() {
    // The size is handed over as arguments because Slot() is still empty while the constructor
    // runs; calling Instance() from here would start building another model.
    CommonUtil::SetMapSize(maxWidth_, maxHeight_, realWidth, realHeight);
}

void MapEditorModel::SetMaxWidth(std::int32_t v) {
    maxWidth_ = v;
    // The margin lies on both sides and the limits are half-open: with v = 100 and an offset of 5,
    // realWidth is 110 and x runs from -5 up to, but not including, 105.
    realWidth = v + 2 * CommonUtil::offsetWidth;
    mapMinX = -CommonUtil::offsetWidth;
    mapMaxX = v + CommonUtil::offsetWidth;
    // Cell positions depend on the size: the old cells cannot stay. Their storage stays for InitGridDict.
    DropCells();
    CommonUtil::SetMapSize(maxWidth_, maxHeight_, realWidth, realHeight);
}

void MapEditorModel::SetMaxHeight(std::int32_t v) {
    maxHeight_ = v;
    realHeight = v + 2 * CommonUtil::offsetHeight;
    mapMinY = -CommonUtil::offsetHeight;
    mapMaxY = v + CommonUtil::offsetHeight;
    DropCells();
    CommonUtil::SetMapSize(maxWidth_, maxHeight_, realWidth, realHeight);
}

void MapEditorModel::InitGridDict() {
    CommonUtil::SetMapSize(maxWidth_, maxHeight_, realWidth, realHeight);
    // Clamping each side to 0 keeps a negative extent from turning into a huge unsigned count.
    std::size_t n = static_cast<std::size_t>(std::max(0, mapMaxX - mapMinX)) *
                    static_cast<std::size_t>(std::max(0, mapMaxY - mapMinY));
    // A map of the same size reuses the storage in place: about 180 bytes a cell would otherwise be freed,
    // allocated and written again. A slot is reset when a cell is stored into it.
    if (cells_.size() != n) {
        std::vector<GridEditorInfo>().swap(cells_);  // the old storage goes before the new one is taken
        cells_.resize(n);
    }
    // Reused slots still hold the cells of the previous map; clearing every flag is what hides
    // them until AddGridInfo overwrites them.
    present_.assign(n, false);
    count_ = 0;
    hasDict_ = true;
}

// Only the flags and the count go; cells_ keeps its memory. With hasDict_ false, lookups by index
// answer null and AddGridInfo refuses until InitGridDict runs.
void MapEditorModel::DropCells() {
    hasDict_ = false;
    present_.clear();
    count_ = 0;
}

// Hands the allocation to the caller and leaves this model without cells. ReuseCellStorage takes
// it back, possibly in another model, and InitGridDict keeps it if the cell count matches.
std::vector<GridEditorInfo> MapEditorModel::TakeCellStorage() {
    DropCells();
    std::vector<GridEditorInfo> storage;
    storage.swap(cells_);
    return storage;
}

void MapEditorModel::ReuseCellStorage(std::vector<GridEditorInfo>&& storage) {
    DropCells();
    // The adopted contents are not readable yet: DropCells has cleared the flags, and InitGridDict
    // must still run.
    cells_ = std::move(storage);
}

// Turns a cell index into its slot, or -1 for none. Indices below width * height number the map
// proper row by row: with width 10, index 23 is (3, 2). Higher ones number the full rectangle,
// margin included, starting at maxIndex().
std::int32_t MapEditorModel::PositionOfIndex(std::int32_t index) const {
    if (index >= 0 && maxWidth_ > 0 && index < maxWidth_ * maxHeight_)
        return Position(index % maxWidth_, index / maxWidth_);
    // 64-bit arithmetic keeps the subtraction and the product below from overflowing. With offsets
    // of 2 and realWidth 14, p = 0 is (-2, -2), while p = 30 is (0, 0), a cell of the map proper,
    // and is refused below.
    std::int64_t p = static_cast<std::int64_t>(index) - maxIndex();
    if (p < 0 || p >= static_cast<std::int64_t>(realWidth) * realHeight) return -1;
    std::int32_t x = static_cast<std::int32_t>(p % realWidth) - CommonUtil::offsetWidth;
    std::int32_t y = static_cast<std::int32_t>(p / realWidth) - CommonUtil::offsetHeight;
    // Margin numbering of a cell of the map proper names no stored cell.
    if (!CommonUtil::CheckIsOutside(x, y)) return -1;
    return Position(x, y);
}

bool MapEditorModel::AddGridInfo(const GridEditorInfo& info) {
    return AddGridInfo(GridEditorInfo(info));
}

// Stores a cell, replacing one already at that place. Answers false without changing anything when
// there is no grid, the point has no slot, or the cell's index does not fit its coordinates at the
// current map size.
bool MapEditorModel::AddGridInfo(GridEditorInfo&& info) {
    if (!hasDict_) return false;
    std::int32_t p = Position(info.x, info.y);
    if (p < 0 || CommonUtil::GetIndex(info.x, info.y) != info.index) return false;
    // Only a newly filled slot counts; replacing a cell leaves count_ as it is.
    if (!present_[p]) ++count_;
    cells_[p] = std::move(info);
    present_[p] = true;
    return true;
}

// The pointer leads into cells_, so it must not be kept across a size change, InitGridDict or
// TakeCellStorage.
GridEditorInfo* MapEditorModel::GetGridInfoByIndex(std::int32_t index) {
    if (!hasDict_) return nullptr;
    std::int32_t p = PositionOfIndex(index);
    return (p >= 0 && present_[p]) ? &cells_[p] : nullptr;
}

std::size_t MapEditorModel::CellStorageBytes() const {
    // Counts capacity, not size, so memory kept after DropCells is included; the presence flags
    // are reckoned at eight to a byte.
    return cells_.capacity() * sizeof(GridEditorInfo) + present_.capacity() / 8;
}

// The area's own coordinates go through the cell index formula, so the result identifies an area
// and must not be used to look up a cell.
std::int32_t MapEditorModel::GetAreaIndexByXY(std::int32_t x, std::int32_t y) const {
    GridPoint p = GetAreaPointByXY(x, y);
    return CommonUtil::GetIndex(p.x, p.y);
}

std::int32_t MapEditorModel::GetSaveAreaIndexByXY(std::int32_t x, std::int32_t y) const {
    return CommonUtil::GetIndex(FloorDiv(x, saveMapAreaSize), FloorDiv(y, saveMapAreaSize));
}

GridPoint MapEditorModel::GetAreaPointByXY(std::int32_t x, std::int32_t y) const {
    return {FloorDiv(x, areaSize), FloorDiv(y, areaSize)};
}

GridPoint MapEditorModel::GetAreaPointByPos(Engine::Vec3 pos) const {
    GridPoint c = CommonUtil::GetPointByPos({pos.x, pos.y});
    return GetAreaPointByXY(c.x, c.y);
}

std::string MapEditorModel::GetAreaInfoByXY(std::int32_t x, std::int32_t y) {
    GridEditorInfo* g = GetGridInfoByXY(x, y);
    if (!g) return "没有区域信息";
    auto big = GetBigAreaById(g->bigAreaIndex);
    if (!big) return "没有区域信息:" + std::to_string(g->bigAreaIndex);
    auto small = big->GetSmallArea(g->smallAreaIndex);
    if (!small)
        return "没有区域信息:" + std::to_string(g->bigAreaIndex) + "," + std::to_string(g->smallAreaIndex);
    return big->name.value_or("") + "," + small->name.value_or("");
}

// Covers the map proper only; margin cells keep the landType they have. Without the hook nothing
// changes.
void MapEditorModel::RefreshGridLandType() {
    if (!hooks.getGridEdgeType) return;
    for (std::int32_t x = 0; x < maxWidth_; ++x)
        for (std::int32_t y = 0; y < maxHeight_; ++y)
            if (GridEditorInfo* g = GetGridInfoByXY(x, y)) g->landType = hooks.getGridEdgeType(x, y);
}

// Computes the shape codes of one cell from a yes/no property of itself and its neighbours. The
// cell must exist, which both callers check first. A cell without the property still gets codes
// when a neighbour has it, so edges can be drawn beside a river or mask.
template <class Flag>
std::optional<std::array<std::int32_t, 5>> MapEditorModel::QuarterCodes(std::int32_t x, std::int32_t y,
                                                                        Flag flag) {
    GridEditorInfo* r = GetGridInfoByXY(x, y);
    // The offsets of the six neighbours differ between even and odd x, so the table has to be
    // chosen per cell.
    const auto& table = CommonUtil::IsEven(x) ? CommonUtil::besideList1 : CommonUtil::besideList2;
    std::vector<bool> flags(6);
    bool self = flag(*r);
    int count = 0;
    for (int i = 0; i < 6; ++i) {
        // A missing neighbour continues the cell.
        GridEditorInfo* n = GetGridInfoByXY(x + table[i].x, y + table[i].y);
        flags[i] = n ? flag(*n) : self;
        // Only neighbours that exist are counted. Otherwise the copied value of a missing one
        // would pass for real surroundings.
        if (n && flags[i]) ++count;
    }
    if (count == 0 && !self) return std::nullopt;
    auto codes = CommonUtil::GetRiverType(self, flags);
    // The first code only tells whether there is a shape at all; Quarters drops it and keeps the
    // remaining four.
    if (!codes || (*codes)[0] <= 0) return std::nullopt;
    return codes;
}

namespace {
std::optional<std::array<std::int32_t, 4>> Quarters(const std::optional<std::array<std::int32_t, 5>>& c) {
    if (!c) return std::nullopt;
    return std::array<std::int32_t, 4>{(*c)[1], (*c)[2], (*c)[3], (*c)[4]};
}
}  // namespace

// Updates this cell alone. Its neighbours' shapes depend on its isRiver too, so after changing
// that flag they need the same call.
void MapEditorModel::CheckOneGridRiver(std::int32_t x, std::int32_t y) {
    GridEditorInfo* r = GetGridInfoByXY(x, y);
    if (!r) return;
    r->SetRiverTypes(Quarters(QuarterCodes(x, y, [](const GridEditorInfo& g) { return g.isRiver; })));
}

void MapEditorModel::CheckOneGridLandMask(std::int32_t x, std::int32_t y) {
    GridEditorInfo* r = GetGridInfoByXY(x, y);
    if (!r) return;
    // Any positive mask id counts, so adjoining cells with different masks are joined into one
    // shape.
    r->SetLandMaskTypes(
        Quarters(QuarterCodes(x, y, [](const GridEditorInfo& g) { return g.landMaskId > 0; })));
}

void MapEditorModel::CheckOneGridEnv(std::int32_t x, std::int32_t y) {
    CheckOneGridRiver(x, y);
    if (hooks.checkOneGridRoad) hooks.checkOneGridRoad(x, y);
}

// Includes the margin. The order of cells does not matter, since each step reads isRiver and
// writes only the drawing fields.
void MapEditorModel::RePrintAllRiver() {
    for (std::int32_t x = mapMinX; x < mapMaxX; ++x)
        for (std::int32_t y = mapMinY; y < mapMaxY; ++y) CheckOneGridRiver(x, y);
}

// Stores quarters that are already known, without looking at neighbours or setting isRiver; a
// later CheckOneGridRiver replaces them with what isRiver yields.
void MapEditorModel::AddOneRiver(std::int32_t index, const std::array<std::int32_t, 4>& riverType) {
    if (GridEditorInfo* g = GetGridInfoByIndex(index)) g->SetRiverTypes(riverType);
}

void MapEditorModel::AddOneLandEdge(std::int32_t index, std::int32_t landMaskId,
                                    const std::array<std::int32_t, 4>& types) {
    if (GridEditorInfo* g = GetGridInfoByIndex(index)) {
        g->landMaskId = landMaskId;
        g->SetLandMaskTypes(types);
    }
}

void MapEditorModel::AddOneRoad(std::int32_t index, const RoadResData& data) {
    if (GridEditorInfo* g = GetGridInfoByIndex(index)) {
        g->isRoad = true;
        g->roadData = data;
    }
}

// ---- states and counties ----

void MapEditorModel::SetBigAreas(std::map<std::int32_t, std::shared_ptr<BigAreaData>> aDict) {
    areaDict = std::move(aDict);
    // The list is rebuilt from the dictionary and shares its objects, so an edit through one is
    // seen through the other.
    bigAreaList.emplace();
    for (auto& [k, v] : *areaDict) bigAreaList->push_back(v);
    SortBigArea();
}

void MapEditorModel::AddBigArea(std::shared_ptr<BigAreaData> data) {
    if (!areaDict) areaDict.emplace();
    if (!bigAreaList) bigAreaList.emplace();
    // A duplicate id is logged and refused; the state already there stays in both the dictionary
    // and the list.
    if (areaDict->contains(data->id)) {
        Engine::Log::Error("区域id已经存在：" + std::to_string(data->id));
        return;
    }
    (*areaDict)[data->id] = data;
    bigAreaList->push_back(std::move(data));
    SortBigArea();
}

void MapEditorModel::SortBigArea() {
    if (!bigAreaList || bigAreaList->size() <= 1) return;
    SortById(*bigAreaList);
}

std::shared_ptr<BigAreaData> MapEditorModel::GetBigAreaById(std::int32_t id) const {
    if (!areaDict) return nullptr;
    auto it = areaDict->find(id);
    return it == areaDict->end() ? nullptr : it->second;
}

// Regards only ids 1 to 999: with 0, 3 and 1000 present the answer is 3, with just 0 and 1000 it
// is null.
std::shared_ptr<BigAreaData> MapEditorModel::GetFirstBigArea() const {
    if (!areaDict) return nullptr;
    auto it = areaDict->lower_bound(1);
    return (it == areaDict->end() || it->first > 999) ? nullptr : it->second;
}

// Gives the smallest free id, filling gaps: 1, 2 and 4 in use gives 3. The answer is -1 when 1 to
// 999 are all taken, which callers have to check before using it.
std::int32_t MapEditorModel::GetNextAreaId() const {
    if (!areaDict || areaDict->empty()) return 1;
    for (std::int32_t i = 1; i <= 999; ++i)
        if (!areaDict->contains(i)) return i;
    return -1;
}

void MapEditorModel::AddSmallArea(std::int32_t id, std::shared_ptr<SmallAreaData> data) {
    auto big = GetBigAreaById(id);
    if (!big) {
        // The county keeps its state id: it was never added.
        Engine::Log::Error("想添加到的大区域数据不存在:" + std::to_string(id));
        return;
    }
    // RemoveSmallArea finds the owning state through this field, so it has to match the state the
    // county is added to.
    data->bigAreaId = id;
    big->AddSmallArea(std::move(data));
}

std::shared_ptr<SmallAreaData> MapEditorModel::GetSmallArea(std::int32_t bigId, std::int32_t smallId) const {
    auto big = GetBigAreaById(bigId);
    return big ? big->GetSmallArea(smallId) : nullptr;
}

void MapEditorModel::RemoveSmallArea(const std::shared_ptr<SmallAreaData>& data) {
    if (!data) return;
    if (auto big = GetBigAreaById(data->bigAreaId)) big->RemoveSmallArea(data);
}

// Takes the state out of the dictionary by id and out of the list by identity. Cells keep their
// bigAreaIndex, and GetAreaInfoByXY then reports that number as having no area.
void MapEditorModel::RemoveBigArea(const std::shared_ptr<BigAreaData>& data) {
    if (!data) return;
    if (areaDict) areaDict->erase(data->id);
    if (bigAreaList) {
        auto it = std::find(bigAreaList->begin(), bigAreaList->end(), data);
        if (it != bigAreaList->end()) {
            bigAreaList->erase(it);
            SortBigArea();
        }
    }
}

// ---- buildings and docks ----

void MapEditorModel::AddOneBuildInfo(std::shared_ptr<BuildingInfoData> data) {
    if (!buildingInfoDict) buildingInfoDict.emplace();
    (*buildingInfoDict)[data->idName.value_or("")] = std::move(data);
}

void MapEditorModel::AddOneDockInfo(std::shared_ptr<DockInfoData> data) {
    if (!dockInfoDict) dockInfoDict.emplace();
    (*dockInfoDict)[data->idName.value_or("")] = std::move(data);
}

std::shared_ptr<BuildingInfoData> MapEditorModel::GetBuildingInfo(const std::string& idName) const {
    if (!buildingInfoDict) return nullptr;
    auto it = buildingInfoDict->find(idName);
    return it == buildingInfoDict->end() ? nullptr : it->second;
}

std::shared_ptr<DockInfoData> MapEditorModel::GetDockInfo(const std::string& idName) const {
    if (!dockInfoDict) return nullptr;
    auto it = dockInfoDict->find(idName);
    return it == dockInfoDict->end() ? nullptr : it->second;
}

std::shared_ptr<MapBuildingData> MapEditorModel::AddBuilding(std::int32_t x, std::int32_t y,
                                                             std::vector<GridPoint> area,
                                                             std::shared_ptr<BuildingInfoData> data,
                                                             std::string configId) {
    auto b = std::make_shared<MapBuildingData>();
    b->id = GetBuildingId();
    b->x = x;
    b->y = y;
    b->SetData(std::move(data));
    b->area = std::move(area);
    b->configId = configId;
    std::int32_t a = CommonUtil::GetIndex(x, y);
    if (!buildingDict) buildingDict.emplace();
    (*buildingDict)[a] = b;
    if (!buildingGridDict) buildingGridDict.emplace();
    // Every covered cell leads to the anchor's index: an anchor at 205 covering 205 and 206 gives
    // two entries, both 205. The cells' own building fields are not set here.
    for (GridPoint c : *b->area) (*buildingGridDict)[CommonUtil::GetIndex(c)] = a;
    if (!buildingList) buildingList.emplace();
    // Checked before the new building joins the list, so it is not compared with itself. A
    // repeated configId is only logged; the building is added all the same.
    for (const auto& other : *buildingList)
        if (other->configId == b->configId) Engine::Log::Error("建筑configId重复:" + configId);
    buildingList->push_back(b);
    return b;
}

std::shared_ptr<MapDockData> MapEditorModel::AddDock(std::int32_t x, std::int32_t y,
                                                     std::vector<GridPoint> area,
                                                     std::vector<GridPoint> river,
                                                     std::shared_ptr<DockInfoData> data,
                                                     std::string configId) {
    auto d = std::make_shared<MapDockData>();
    d->id = GetDockId();
    d->x = x;
    d->y = y;
    d->SetData(std::move(data));
    d->area = std::move(area);
    d->river = std::move(river);
    d->configId = configId;
    std::int32_t a = CommonUtil::GetIndex(x, y);
    if (!dockDict) dockDict.emplace();
    if (auto it = dockDict->find(a); it != dockDict->end())
        Engine::Log::Error("码头坐标重复：坐标" + std::to_string(a) +
                           ",configId1:" + it->second->configId.value_or("") + ",configId2:" + configId);
    (*dockDict)[a] = d;
    if (!dockGridDict) dockGridDict.emplace();
    // Docks may share cells, so each listing in area or river adds one to the cell's count.
    // RemoveOneMapDock walks the same two lists to take the counts off again, so neither list may
    // change in between.
    for (const auto* cells : {&*d->area, &*d->river})
        for (GridPoint c : *cells) {
            std::int32_t i = CommonUtil::GetIndex(c);
            (*dockGridDict)[i] = a;
            ++dockCellRefs_[i];
        }
    if (!dockList) dockList.emplace();
    for (const auto& other : *dockList)
        if (other->configId == d->configId) Engine::Log::Error("码头configId重复：" + configId);
    dockList->push_back(d);
    return d;
}

// Finds the building from any cell it covers, in two steps: cell to anchor, then anchor to
// building. The pointer does not own the building.
MapBuildingData* MapEditorModel::GetMapBuildingDataByXY(std::int32_t x, std::int32_t y) {
    if (!buildingGridDict || !buildingDict) return nullptr;
    auto g = buildingGridDict->find(CommonUtil::GetIndex(x, y));
    if (g == buildingGridDict->end()) return nullptr;
    auto b = buildingDict->find(g->second);
    return b == buildingDict->end() ? nullptr : b->second.get();
}

MapDockData* MapEditorModel::GetMapDockDataByXY(std::int32_t x, std::int32_t y) {
    if (!dockGridDict || !dockDict) return nullptr;
    auto g = dockGridDict->find(CommonUtil::GetIndex(x, y));
    if (g == dockGridDict->end()) return nullptr;
    auto d = dockDict->find(g->second);
    return d == dockDict->end() ? nullptr : d->second.get();
}

void MapEditorModel::RemoveOneMapBuilding(const std::shared_ptr<MapBuildingData>& data) {
    if (!data) return;
    std::int32_t a = CommonUtil::GetIndex(data->x, data->y);
    if (buildingDict) {
        auto it = buildingDict->find(a);
        // The entry goes only if it is still this building; one added later at the same anchor has
        // taken it over and must stay.
        if (it != buildingDict->end() && it->second == data) buildingDict->erase(it);
    }
    if (data->area)
        for (GridPoint c : *data->area) {
            if (buildingGridDict) buildingGridDict->erase(CommonUtil::GetIndex(c));
            if (GridEditorInfo* g = GetGridInfoByXY(c.x, c.y)) {
                g->isBuilding = false;
                g->building = nullptr;
            }
        }
    if (buildingList) std::erase(*buildingList, data);
}

void MapEditorModel::RemoveOneMapDock(const std::shared_ptr<MapDockData>& data) {
    if (!data) return;
    std::int32_t a = CommonUtil::GetIndex(data->x, data->y);
    // The dock leaves the dictionary before its cells are handled, so the search below for another
    // dock on a cell cannot find this one.
    if (dockDict) {
        auto it = dockDict->find(a);
        if (it != dockDict->end() && it->second == data) dockDict->erase(it);
    }
    if (dockList) std::erase(*dockList, data);
    for (const auto* cells : {&data->area, &data->river}) {
        if (!*cells) continue;
        for (GridPoint c : **cells) {
            std::int32_t i = CommonUtil::GetIndex(c);
            auto ref = dockCellRefs_.find(i);
            // The test also takes one off the count. With two docks on a cell, removing the first
            // leaves 1 and the cell passes to the other; removing the second leaves 0 and the cell
            // is freed further down.
            if (ref != dockCellRefs_.end() && --ref->second > 0) {
                // Another dock still covers the cell: point the cell at it.
                if (dockGridDict && dockDict) {
                    for (const auto& [anchor, other] : *dockDict) {
                        auto covers = [&](const std::optional<std::vector<GridPoint>>& l) {
                            return l && std::find(l->begin(), l->end(), c) != l->end();
                        };
                        if (covers(other->area) || covers(other->river)) {
                            (*dockGridDict)[i] = anchor;
                            // The cell holds a plain pointer, so one to the removed dock must be
                            // redirected before that dock is destroyed. A cell already naming
                            // another dock is left alone.
                            if (GridEditorInfo* g = GetGridInfoByXY(c.x, c.y); g && g->dock == data.get())
                                g->dock = other.get();
                            break;
                        }
                    }
                }
                continue;
            }
            if (ref != dockCellRefs_.end()) dockCellRefs_.erase(ref);
            if (dockGridDict) dockGridDict->erase(i);
            if (GridEditorInfo* g = GetGridInfoByXY(c.x, c.y)) {
                g->isDock = false;
                g->dock = nullptr;
            }
        }
    }
}

namespace {
template <class T>
void SortByConfigId(std::vector<std::shared_ptr<T>>& list) {
    // Stable: equal numbers (non-numbers count as 0) keep their order.
    std::vector<std::pair<std::int32_t, std::shared_ptr<T>>> keyed;
    keyed.reserve(list.size());
    // The number is worked out once per entry instead of at every comparison. Ids "10", "x" and
    // "2" get the keys 10, 0 and 2 and end up as "x", "2", "10".
    for (auto& e : list) keyed.emplace_back(e->GetConfigIdNum(), std::move(e));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    list.clear();
    for (auto& [k, e] : keyed) list.push_back(std::move(e));
}
}  // namespace

void MapEditorModel::SortBuildingList() {
    if (buildingList) SortByConfigId(*buildingList);
}

void MapEditorModel::SortDockList() {
    if (dockList) SortByConfigId(*dockList);
}

bool MapEditorModel::CheckBuildingConfigIdIsExist(const std::string& id) const {
    if (!buildingList) return false;
    return std::any_of(buildingList->begin(), buildingList->end(),
                       [&](const auto& b) { return b->configId == id; });
}

// Searches dockDict rather than dockList. A dock with no configId matches nothing, not even an
// empty id, because an unset optional never equals a string.
bool MapEditorModel::CheckDockConfigIdExist(const std::string& id) const {
    if (!dockDict || dockDict->empty()) return false;
    return std::any_of(dockDict->begin(), dockDict->end(),
                       [&](const auto& d) { return d.second->configId == id; });
}

// ---- decorations ----

void MapEditorModel::SetDecorateList(std::vector<LandDecorateItemData> list) {
    decorateList_ = std::move(list);
}

void MapEditorModel::AddOneDecorateData(const LandDecorateItemData& data) {
    if (!decorateList_) decorateList_.emplace();
    decorateList_->push_back(data);
}

void MapEditorModel::ClearDecorateList() {
    // Leaves a list that is set but empty, which differs from the unset state before any
    // decoration was given.
    decorateList_.emplace();
}

// ---- byte-field check ----

std::optional<std::string> MapEditorModel::CheckByteFields() {
    // Stops at the first problem found. Slots without their flag are skipped because they may
    // still hold cells of an earlier map.
    if (hasDict_)
        for (std::size_t p = 0; p < cells_.size(); ++p)
            if (present_[p])
                if (auto wide = ByteFieldProblem(cells_[p])) return wide;
    return std::nullopt;
}

// Words the first field that does not fit 0 to 255: bigAreaIndex 300 at (5, 7) gives
// "字段超出字节范围:bigAreaIndex=300 (5,7)". Fields whose `used` is false are ignored, so a leftover
// resType on a hill does not count as a problem.
std::optional<std::string> MapEditorModel::NameByteFieldProblem(const GridEditorInfo& g) {
    auto wide = [](std::int32_t v) { return v < 0 || v > 255; };
    struct Field {
        const char* name;
        std::int32_t value;
        bool used;
    } fields[] = {{"bigAreaIndex", g.bigAreaIndex, true},
                  {"smallAreaIndex", g.smallAreaIndex, true},
                  {"landType", g.landType, true},
                  {"resType", g.resType, g.isRes && !g.isHill},
                  {"landMaskId", g.landMaskId, g.isDrawLandMask && g.landMaskId > 0},
                  {"roadData.resID", g.roadData ? g.roadData->resID : 0, g.isRoad && g.roadData}};
    for (const Field& f : fields)
        if (f.used && wide(f.value))
            return std::string("字段超出字节范围:") + f.name + "=" + std::to_string(f.value) + " (" +
                   std::to_string(g.x) + "," + std::to_string(g.y) + ")";
    return std::nullopt;
}

}  // namespace VorlinMapEditor
