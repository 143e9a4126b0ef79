/*
 * Scans the map for cells where a player base can start and records each as a point with a
 * footprint, grouped by area. The regular and the spare model share the generator, and spare_
 * decides which flag and pointer of a cell they write. The dictionary owns the points while cells
 * only refer to them, so cells must be cleared before or together with the points. Areas and
 * template have to be loaded before the scan. The spare model then drops points that coincide with
 * regular ones, so the regular points should be generated first.
 */
#include "mapeditor/core/model/MapEditorBornpointModel.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "engine/platform/Log.h"
#include "mapeditor/core/MapCoreHooks.h"
#include "mapeditor/core/model/MapEditYiJunModel.h"
#include "mapeditor/core/model/MapEditorModel.h"
#include "mapeditor/core/model/TextParse.h"
#include "mapeditor/core/unit/UnitTemplateFile.h"
#include "mapgrid/CommonUtil.h"

namespace VorlinMapEditor {

// Creates the list on first use and notes the area in order_ just once, so order_ keeps the
// sequence in which areas first appeared. Find, by contrast, creates nothing.
BornPointDict::List& BornPointDict::operator[](std::int32_t area) {
    auto it = lists_.find(area);
    if (it != lists_.end()) return it->second;
    order_.push_back(area);
    return lists_[area];
}

const BornPointDict::List* BornPointDict::Find(std::int32_t area) const {
    auto it = lists_.find(area);
    return it == lists_.end() ? nullptr : &it->second;
}

BornPointDict::List* BornPointDict::Find(std::int32_t area) {
    auto it = lists_.find(area);
    return it == lists_.end() ? nullptr : &it->second;
}

std::size_t BornPointDict::PointCount() const {
    std::size_t n = 0;
    for (const auto& [k, l] : lists_) n += l.size();
    return n;
}

MapEditorModel& BornPointGenerator::GetModel() {
    return MapEditorModel::Instance();
}

void BornPointGenerator::SetFlag(GridEditorInfo& g, bool on) const {
    if (spare_)
        g.isSecBornPoint = on;
    else
        g.isBornPoint = on;
}
// Hands the cell a bare pointer; ownership stays with bornPointDict.
void BornPointGenerator::SetData(GridEditorInfo& g, BornPointData* d) const {
    if (spare_)
        g.StoreSecBornPointData(d);
    else
        g.StoreBornPointData(d);
}

void BornPointGenerator::Reset() {
    // Cells point at the points being dropped.
    MapEditorModel& m = GetModel();
    for (std::int32_t y = m.mapMinY; y < m.mapMaxY; ++y)
        for (std::int32_t x = m.mapMinX; x < m.mapMaxX; ++x)
            if (GridEditorInfo* g = m.GetGridInfoByXY(x, y)) {
                SetFlag(*g, false);
                SetData(*g, nullptr);
            }
    bornPointDict.reset();
    canSetBornPointAreas.reset();
    bornPointSpaceX = bornPointSpaceY = 7;
    createBornPointConfigName = "zhucheng";
    areaListText = spare_ ? kDefaultSpareAreaText : kDefaultAreaText;
    bornPointInfo.reset();
}

// Replaces the list from text such as "1:2,3;4:5", which yields state 1 county 2, state 1 county 3
// and state 4 county 5. An entry without a colon or with an unreadable state is logged and
// skipped.
void BornPointGenerator::InitCanSetBornPointAreas(const std::string& text) {
    canSetBornPointAreas.emplace();
    for (const std::string& entry : SplitText(text, ';')) {
        std::vector<std::string> parts = SplitText(entry, ':');
        if (parts.size() < 2) {
            Engine::Log::Error("出生点区域格式错误，缺少\":\":" + entry);
            continue;
        }
        auto state = ParseInt32(parts[0]);
        if (!state) {
            Engine::Log::Error("出生点区域格式错误，州不是数字:" + entry);
            continue;
        }
        for (const std::string& county : SplitText(parts[1], ',')) {
            auto c = ParseInt32(county);
            if (!c) {
                Engine::Log::Error("出生点区域格式错误，郡不是数字:" + entry);
                // Gives up the rest of this entry but keeps the counties already read: "1:2,x,3"
                // leaves only county 2.
                break;
            }
            canSetBornPointAreas->push_back(getBigAndSmallAreaId(*state, *c));
        }
    }
}

void BornPointGenerator::InitBornPointInfo() {
    bornPointInfo = LoadBuildingTemplate(createBornPointConfigName);
}

void BornPointGenerator::InitBornPointData() {
    bornPointDict.emplace();
    ClearRows(0, GetModel().maxHeight());
}

// Covers rows from `from` up to but not including `to`; an empty range does nothing.
void BornPointGenerator::ClearRows(std::int32_t from, std::int32_t to) {
    MapEditorModel& m = GetModel();
    // Rows outer, as the cells are stored.
    for (std::int32_t y = from; y < to; ++y)
        for (std::int32_t x = 0; x < m.maxWidth(); ++x)
            if (GridEditorInfo* g = m.GetGridInfoByXY(x, y)) {
                SetFlag(*g, false);
                SetData(*g, nullptr);
            }
}

void BornPointGenerator::Scan() {
    // As InitBornPointData then the scan, in one walk: the flags are cleared a few rows ahead of the scan.
    // A point marks its footprint, at most `ahead` rows below its own row, and no test of the scan reads
    // the flags, so each row is still cleared before anything marks it.
    bornPointDict.emplace();
    MapEditorModel& m = GetModel();
    std::int32_t ahead = 2;  // a footprint row, plus one for the column-parity shift
    if (bornPointInfo && bornPointInfo->selectPointsOnMap)
        for (GridPoint d : *bornPointInfo->selectPointsOnMap) ahead = std::max(ahead, std::abs(d.y) + 2);
    std::int32_t cleared = 0;
    for (std::int32_t y = 0; y < m.maxHeight(); ++y) {
        // With a largest row offset of 3, ahead is 5: row 0 clears rows 0 to 5, and row 1 clears
        // only row 6. Near the bottom upTo stays at the map height and the range is empty.
        // Clearing a row again would wipe marks already made by points above it, which is why
        // cleared only moves forward.
        std::int32_t upTo = std::min(m.maxHeight(), y + ahead + 1);
        ClearRows(cleared, upTo);
        cleared = std::max(cleared, upTo);
        for (std::int32_t x = 0; x < m.maxWidth(); ++x)
            if (GridEditorInfo* g = m.GetGridInfoByXY(x, y)) CheckOnePointCanSetBornPoint(*g);
    }
}

// The tests run from cheap to costly: the area and spacing checks reject a cell before its 81
// surrounding cells are read.
void BornPointGenerator::CheckOnePointCanSetBornPoint(const GridEditorInfo& cell) {
    if (CheckIsBornPointArea(cell) && CheckIsBornPointCrossPoint(cell) && CheckCanSetBornPoint(cell))
        AddOneBornPoint(GetOneBornPointData(cell));
}

// Without a parsed area list no cell qualifies.
bool BornPointGenerator::CheckIsBornPointArea(const GridEditorInfo& cell) const {
    if (!canSetBornPointAreas) return false;
    std::int32_t id = cell.bigAndSmallAreaId();
    return std::find(canSetBornPointAreas->begin(), canSetBornPointAreas->end(), id) !=
           canSetBornPointAreas->end();
}

bool BornPointGenerator::CheckIsBornPointCrossPoint(const GridEditorInfo& cell) const {
    const MapEditorModel& m = MapEditorModel::Instance();
    // Border cells are refused first; row or column 0 would otherwise pass, as 0 is a multiple of
    // any spacing.
    if (cell.x == 0 || cell.y == 0 || cell.x == m.maxWidth() - 1 || cell.y == m.maxHeight() - 1) return false;
    // Guards the remainders below against division by zero. With a spacing of 7 both ways, cell
    // (14, 21) passes and (14, 20) does not.
    if (bornPointSpaceX == 0 || bornPointSpaceY == 0) return false;
    return cell.x % bornPointSpaceX == 0 && cell.y % bornPointSpaceY == 0;
}

bool BornPointGenerator::CheckCanSetBornPoint(const GridEditorInfo& cell) const {
    MapEditorModel& m = MapEditorModel::Instance();
    // The 9 by 9 square around the cell must lie wholly on the map and in one state, free of
    // hills, buildings and rivers. Counties may differ. Only the regular model also refuses
    // resource cells of type 201.
    for (std::int32_t i = -4; i <= 4; ++i)
        for (std::int32_t j = -4; j <= 4; ++j) {
            const GridEditorInfo* g = m.GetGridInfoByXY(cell.x + i, cell.y + j);
            if (!g || g->isHill || g->isBuilding || g->isRiver || g->bigAreaIndex != cell.bigAreaIndex)
                return false;
            if (!spare_ && g->isRes && g->resType == 201) return false;
        }
    // Keeps more than 10 cells from a camp's main cell along at least one axis, whatever the
    // camp's radius: for a camp at (50, 50), cell (60, 57) is refused and (61, 50) passes. The
    // walk relies on the id list being current.
    const MapEditYiJunModel& camps = MapEditYiJunModel::Instance();
    if (const auto& ids = camps.GetIdList())
        for (std::int32_t id : *ids)
            if (auto camp = camps.GetOneYiJunData(id); camp && camp->pos)
                if (std::abs(camp->pos->x - cell.x) <= 10 && std::abs(camp->pos->y - cell.y) <= 10)
                    return false;
    return true;
}

// Builds the point without touching the map. With no template it has no footprint list at all.
std::shared_ptr<BornPointData> BornPointGenerator::GetOneBornPointData(const GridEditorInfo& cell) const {
    auto p = std::make_shared<BornPointData>();
    p->x = cell.x;
    p->y = cell.y;
    p->setBigAndSmallArea(cell.bigAreaIndex, cell.smallAreaIndex);
    if (bornPointInfo) {
        p->selectPoints.emplace();
        std::int32_t cx = bornPointInfo->center.x;
        if (bornPointInfo->selectPointsOnMap)
            for (GridPoint d : *bornPointInfo->selectPointsOnMap) {
                // Offsets are relative to the template's centre. When centre and cell columns
                // differ in parity, odd column offsets move by one row: with an even centre, cell
                // (7, 14) and offset (1, 0) give (8, 15), while offset (2, 0) gives (9, 14)
                // unshifted. An odd centre shifts by -1 instead.
                std::int32_t fy = cell.y + d.y;
                // Footprint placement across column parity.
                if (CommonUtil::IsEven(cell.x) != CommonUtil::IsEven(cx) && !CommonUtil::IsEven(d.x))
                    fy += CommonUtil::IsEven(cx) ? 1 : -1;
                p->selectPoints->emplace_back(cell.x + d.x, fy);
            }
    }
    return p;
}

// Only the point's own cell gets the pointer; footprint cells get just the flag. Footprints of
// different points may share a cell, so a flag does not identify one point.
void BornPointGenerator::AddOneBornPoint(std::shared_ptr<BornPointData> data) {
    if (!bornPointDict) bornPointDict.emplace();
    MapEditorModel& m = GetModel();
    if (GridEditorInfo* g = m.GetGridInfoByXY(data->x, data->y)) {
        SetFlag(*g, true);
        SetData(*g, data.get());
    }
    // Footprint cells outside the model carry no flag; the point keeps them for the export.
    if (data->selectPoints)
        for (GridPoint c : *data->selectPoints)
            if (GridEditorInfo* g = m.GetGridInfoByXY(c.x, c.y)) SetFlag(*g, true);
    (*bornPointDict)[data->bigAndSmallAreaId()].push_back(std::move(data));
}

void BornPointGenerator::PrintBornPointCount() const {
    if (!bornPointDict) {
        Engine::Log::Info("没有出生点数据，请先生成");
        return;
    }
    std::string text;
    // Follows the order of the configured areas and leaves out those without a list.
    if (canSetBornPointAreas)
        for (std::int32_t id : *canSetBornPointAreas)
            if (const auto* list = bornPointDict->Find(id))
                text += "区域" + CommonUtil::getBigAreaAndSmallArea(id) + ":" + std::to_string(list->size()) +
                        "\n";
    Engine::Log::Info(text);
}

void BornPointGenerator::UpdateShowBornPoint() {
    if (showMarkersHook) showMarkersHook();
}

// Text supplied by the hook takes precedence over the stored areaListText.
std::string BornPointGenerator::AreaListText() const {
    return CoreHooks().bornAreaText ? CoreHooks().bornAreaText(spare_) : areaListText;
}

MapEditorBornpointModel& MapEditorBornpointModel::Instance() {
    static MapEditorBornpointModel instance;
    return instance;
}

void MapEditorBornpointModel::CreateBornPointPointFun() {
    InitCanSetBornPointAreas(AreaListText());
    InitBornPointInfo();
    SetBornPointInfo();
}

void MapEditorBornpointModel::SetBornPointInfo() {
    Scan();
}

MapEditorSecBornpointModel& MapEditorSecBornpointModel::Instance() {
    static MapEditorSecBornpointModel instance;
    return instance;
}

void MapEditorSecBornpointModel::CreateBornPointPointFun() {
    InitCanSetBornPointAreas(AreaListText());
    InitBornPointInfo();
    // With a zero spacing the scan is skipped and earlier spare points remain, whereas the regular
    // model still scans and ends up with none.
    if (bornPointSpaceX != 0 && bornPointSpaceY != 0) SetBornPointInfo();
}

void MapEditorSecBornpointModel::SetBornPointInfo() {
    Scan();
    RemoveRepeatIndex();
}

// Drops each spare point that has the same cell and area as a regular one. Flags are mended in
// three steps: collect the cells of all dropped points, clear them, then set again those that
// surviving points still cover. Clearing during the search could erase marks that a survivor
// needs.
void MapEditorSecBornpointModel::RemoveRepeatIndex() {
    const auto& regular = MapEditorBornpointModel::Instance().bornPointDict;
    if (!regular || regular->empty() || !bornPointDict || bornPointDict->empty()) return;
    MapEditorModel& m = GetModel();
    // A set, because footprints of dropped points may overlap, and because the restore step looks
    // cells up in it.
    std::set<std::pair<std::int32_t, std::int32_t>> cleared;
    for (std::int32_t area : regular->areas()) {
        BornPointDict::List* spare = bornPointDict->Find(area);
        if (!spare) continue;
        for (const auto& p : *regular->Find(area)) {
            auto it = std::find_if(spare->begin(), spare->end(),
                                   [&](const auto& s) { return s->x == p->x && s->y == p->y; });
            if (it == spare->end()) continue;
            // The dropped point leaves no flag behind: its own cell and its footprint are cleared.
            cleared.insert({(*it)->x, (*it)->y});
            if ((*it)->selectPoints)
                for (GridPoint c : *(*it)->selectPoints) cleared.insert({c.x, c.y});
            spare->erase(it);
        }
    }
    for (const auto& [x, y] : cleared)
        if (GridEditorInfo* g = m.GetGridInfoByXY(x, y)) {
            g->isSecBornPoint = false;
            g->StoreSecBornPointData(nullptr);
        }
    // Cells that a remaining spare point also covers keep its flags.
    for (std::int32_t area : bornPointDict->areas())
        for (const auto& s : *bornPointDict->Find(area)) {
            // Touches only cells cleared above. The `own` argument marks a survivor's own cell,
            // which gets its pointer back as well; footprint cells regain just the flag.
            auto restore = [&](std::int32_t x, std::int32_t y, bool own) {
                if (!cleared.contains({x, y})) return;
                if (GridEditorInfo* g = m.GetGridInfoByXY(x, y)) {
                    g->isSecBornPoint = true;
                    if (own) g->StoreSecBornPointData(s.get());
                }
            };
            restore(s->x, s->y, true);
            if (s->selectPoints)
                for (GridPoint c : *s->selectPoints) restore(c.x, c.y, false);
        }
}

}  // namespace VorlinMapEditor
