/*
 * Edits rebel camps and answers lookups on them, and loads the army table on first request. The
 * model owns a map from main cell index to camp, plus an id list derived from its keys that must
 * be rebuilt after each change to the map. Each camp in turn owns its buildings, stay points and
 * patrol lines, whose ids are simply their positions in the list. Changes to the camps are
 * announced through optional hooks.
 */
#include "mapeditor/core/model/MapEditYiJunModel.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

#include "engine/platform/Application.h"
#include "engine/platform/Log.h"
#include "foundation/FileManager.h"
#include "foundation/OutsideText.h"
#include "mapeditor/core/MapCoreHooks.h"
#include "mapeditor/core/model/MapEditorModel.h"
#include "mapeditor/core/model/TextParse.h"
#include "mapgrid/CommonUtil.h"

namespace VorlinMapEditor {

namespace {
void SetPos(std::optional<MapPoint>& pos, std::int32_t index) {
    if (!pos) pos.emplace();
    pos->SetIndex(index);
}

// Matches by pointer, not by content, so two entries with equal fields stay distinct. A list
// emptied this way remains present rather than becoming absent.
template <class T>
bool EraseSame(std::optional<std::vector<std::shared_ptr<T>>>& list, const std::shared_ptr<T>& e) {
    if (!list) return false;
    auto it = std::find(list->begin(), list->end(), e);
    if (it == list->end()) return false;
    list->erase(it);
    return true;
}

std::string PosText(std::optional<MapPoint>& pos) {
    return pos ? pos->GetShowStr() : std::string();
}

// One GB2312 (decoded as its superset CP936) line to UTF-8; none when the bytes do not decode.
std::optional<std::string> DecodeGb(std::string_view bytes) {
    iconv_t cd = iconv_open("UTF-8", "CP936");
    // A converter that cannot be opened gives the caller the same empty result as undecodable
    // bytes.
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    // A two-byte character grows to at most three bytes in UTF-8 and ASCII stays at one, so twice
    // the input leaves room.
    std::string out(bytes.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    std::size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    // Closed before the result is examined, so the failure path releases the descriptor too.
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1) || inLeft != 0) return std::nullopt;
    // outLeft is the unused tail; cutting it off leaves just the bytes written.
    out.resize(out.size() - outLeft);
    return out;
}
}  // namespace

void MapYiJunBuildingData::SetIndex(std::int32_t index) {
    SetPos(pos, index);
}
// Type 2 at level 5 shows as "2|5", with the position on the next line; that line is blank while
// no position is set.
std::string MapYiJunBuildingData::GetShowContent() {
    return std::to_string(buildingType) + "|" + std::to_string(buildingLevel) + "\n" + PosText(pos);
}
void MapYiJunStayPointData::SetIndex(std::int32_t index) {
    SetPos(pos, index);
}
std::string MapYiJunStayPointData::GetShowContent() {
    return std::to_string(level) + "\n" + PosText(pos);
}
void MapYiJunPatrolPoint::SetIndex(std::int32_t index) {
    SetPos(pos, index);
}

// The cell is not checked against the points already there, so a line may visit one cell more than
// once. The new point goes last and its id equals the new count.
std::shared_ptr<MapYiJunPatrolPoint> MapYiJunPatrolData::AddNewPoint(std::int32_t index) {
    auto p = std::make_shared<MapYiJunPatrolPoint>();
    p->SetIndex(index);
    if (!pointList) pointList.emplace();
    pointList->push_back(p);
    SortPointList();
    return p;
}

bool MapYiJunPatrolData::DelOnePoint(const std::shared_ptr<MapYiJunPatrolPoint>& point) {
    if (!EraseSame(pointList, point)) return false;
    SortPointList();
    return true;
}

// Moves nothing: it rewrites ids as 1, 2, 3 in list order. Deleting point 2 of 3 turns the old
// point 3 into point 2, so ids must not be kept across a deletion.
void MapYiJunPatrolData::SortPointList() {
    if (!pointList) return;
    for (std::size_t i = 0; i < pointList->size(); ++i)
        (*pointList)[i]->id = static_cast<std::int32_t>(i + 1);
}

std::int32_t MapYiJunPatrolData::GetPointCount() const {
    return pointList ? static_cast<std::int32_t>(pointList->size()) : 0;
}

std::string MapYiJunPatrolData::GetShowContent() const {
    return std::to_string(id) + ":" + std::to_string(level);
}

void MapYiJunMainData::SetIndex(std::int32_t index) {
    SetPos(pos, index);
}
std::int32_t MapYiJunMainData::GetBuildingCount() const {
    return buildings ? static_cast<std::int32_t>(buildings->size()) : 0;
}
std::int32_t MapYiJunMainData::GetStayPointCount() const {
    return stayPoints ? static_cast<std::int32_t>(stayPoints->size()) : 0;
}
std::int32_t MapYiJunMainData::GetPatrolCount() const {
    return patrolList ? static_cast<std::int32_t>(patrolList->size()) : 0;
}

// Looks at the camp's main cell, its buildings and its stay points. Patrol points are left out, so
// they neither block a cell nor are blocked by one.
bool MapYiJunMainData::CheckHasIndex(std::int32_t index) const {
    if (pos && pos->index == index) return true;
    if (buildings)
        for (const auto& b : *buildings)
            if (b->pos && b->pos->index == index) return true;
    if (stayPoints)
        for (const auto& s : *stayPoints)
            if (s->pos && s->pos->index == index) return true;
    return false;
}

// Null when the cell is taken within this camp. The test comes before anything is created, so a
// refusal leaves the camp unchanged.
std::shared_ptr<MapYiJunBuildingData> MapYiJunMainData::AddNewBuilding(std::int32_t index, std::int32_t type,
                                                                       std::int32_t level) {
    if (CheckHasIndex(index)) return nullptr;
    auto b = std::make_shared<MapYiJunBuildingData>();
    b->SetIndex(index);
    b->buildingType = type;
    b->buildingLevel = level;
    if (!buildings) buildings.emplace();
    buildings->push_back(b);
    return b;
}

bool MapYiJunMainData::DelBuilding(const std::shared_ptr<MapYiJunBuildingData>& b) {
    return EraseSame(buildings, b);
}

// Shares the occupancy test with AddNewBuilding, so a stay point and a building cannot be added on
// the same cell of a camp.
std::shared_ptr<MapYiJunStayPointData> MapYiJunMainData::AddNewStayPoint(std::int32_t index) {
    if (CheckHasIndex(index)) return nullptr;
    auto s = std::make_shared<MapYiJunStayPointData>();
    s->SetIndex(index);
    if (!stayPoints) stayPoints.emplace();
    stayPoints->push_back(s);
    return s;
}

bool MapYiJunMainData::DelStayPoint(const std::shared_ptr<MapYiJunStayPointData>& s) {
    return EraseSame(stayPoints, s);
}

// The line starts without points and is numbered by its place at the end of the list.
std::shared_ptr<MapYiJunPatrolData> MapYiJunMainData::AddNewPatrolLine() {
    auto l = std::make_shared<MapYiJunPatrolData>();
    if (!patrolList) patrolList.emplace();
    patrolList->push_back(l);
    SortPatrolList();
    return l;
}

bool MapYiJunMainData::DelOnePatrolLine(const std::shared_ptr<MapYiJunPatrolData>& line) {
    if (!EraseSame(patrolList, line)) return false;
    SortPatrolList();
    return true;
}

// Renumbers from 1 in list order without reordering, as SortPointList does for points.
void MapYiJunMainData::SortPatrolList() {
    if (!patrolList) return;
    for (std::size_t i = 0; i < patrolList->size(); ++i)
        (*patrolList)[i]->id = static_cast<std::int32_t>(i + 1);
}

MapEditYiJunModel& MapEditYiJunModel::Instance() {
    static MapEditYiJunModel instance;
    return instance;
}

// Dropping the army table as well makes the next GetArmyDataByLevel read the file again.
void MapEditYiJunModel::Reset() {
    yijunDataDict_.reset();
    idList_.reset();
    armyDataDict_.reset();
}

std::shared_ptr<MapYiJunMainData> MapEditYiJunModel::GetOneYiJunData(std::int32_t index) const {
    if (!yijunDataDict_) return nullptr;
    auto it = yijunDataDict_->find(index);
    return it == yijunDataDict_->end() ? nullptr : it->second;
}

bool MapEditYiJunModel::CheckIndexHasExist(std::int32_t index) const {
    return yijunDataDict_ && yijunDataDict_->contains(index);
}

std::shared_ptr<MapYiJunMainData> MapEditYiJunModel::AddOneNewYiJunData(std::int32_t index) {
    if (CheckIndexHasExist(index)) {
        if (CoreHooks().tell) CoreHooks().tell("该点已有据点，不能创建新据点");
        return nullptr;
    }
    if (!yijunDataDict_) yijunDataDict_.emplace();
    auto camp = std::make_shared<MapYiJunMainData>();
    camp->SetIndex(index);
    (*yijunDataDict_)[index] = camp;
    // The id list is rebuilt before the refresh hook runs, so a hook that walks it already meets
    // the new camp.
    SortIdList();
    if (CoreHooks().refreshCampCell) CoreHooks().refreshCampCell(camp->pos->x, camp->pos->y);
    return camp;
}

void MapEditYiJunModel::DelOneYiJunData(std::int32_t index) {
    if (!CheckIndexHasExist(index)) return;
    yijunDataDict_->erase(index);
    SortIdList();
    // The camp is gone from the map by now, so its coordinates are worked out from the index.
    GridPoint p = CommonUtil::GetXYByIndex(index);
    if (CoreHooks().refreshCampCell) CoreHooks().refreshCampCell(p.x, p.y);
}

// Replaces all camps; an absent list leaves an empty map. Entries that are null or have no
// position are skipped, and of two camps on one cell the first is kept. The camp objects are
// shared with the caller's list, not copied.
void MapEditYiJunModel::SetSaveData(
    const std::optional<std::vector<std::shared_ptr<MapYiJunMainData>>>& list) {
    yijunDataDict_.emplace();
    if (list)
        for (const auto& camp : *list) {
            if (!camp || !camp->pos) continue;
            std::int32_t index = camp->pos->index;
            if (yijunDataDict_->contains(index)) {
                Engine::Log::Error("读取异军index重复:" + std::to_string(index));
                continue;
            }
            (*yijunDataDict_)[index] = camp;
            // Runs while the id list still holds its former contents, since that is rebuilt after
            // the loop.
            if (CoreHooks().campPlaced) CoreHooks().campPlaced(index, camp->radius);
        }
    SortIdList();
}

void MapEditYiJunModel::SortIdList() {
    idList_.emplace();
    if (yijunDataDict_)
        for (const auto& [k, v] : *yijunDataDict_) idList_->push_back(k);  // a std::map walks keys ascending
}

// The pointer leads into the table, so it holds only until Reset or another LoadArmyData. Null
// means the level has no row.
const MapYiJunArmyData* MapEditYiJunModel::GetArmyDataByLevel(std::int32_t level) {
    if (!armyDataDict_) LoadArmyData();
    auto it = armyDataDict_->find(level);
    return it == armyDataDict_->end() ? nullptr : &it->second;
}

void MapEditYiJunModel::LoadArmyData() {
    // Created before the file is read: GetArmyDataByLevel dereferences it even when loading fails,
    // and a missing file is not tried again on each lookup.
    armyDataDict_.emplace();
    std::string path = Engine::Application::dataPath() + "/MapEditor/MapsConfig/common/yijunArmy.csv";
    auto raw = Tools::FileManager::ReadFileBytes(path);
    if (!raw || raw->empty()) return;
    std::string bytes(raw->begin(), raw->end());
    // Splitting the raw bytes is sound because no second byte of a CP936 character equals a
    // newline. Decoding line by line then confines a bad character to its own row.
    std::vector<std::string> lines = SplitText(Trim(bytes), '\n');
    if (lines.size() <= 3) return;
    // The second line names the columns. Without it no cell can be assigned, so the table stays
    // empty.
    auto keyLine = DecodeGb(Trim(lines[1]));
    if (!keyLine) {
        Engine::Log::Error("叛军表无法解码:" + path + " 第2行");
        return;
    }
    std::vector<std::string> keys = SplitText(*keyLine, ',');
    for (auto& k : keys) k = Trim(k);
    if (keys.empty() || (keys.size() == 1 && keys[0].empty())) return;
    Zentho::util::RefusalLog refused("叛军表错误行");
    // Logs the summary of refused rows when the function ends. It is declared after refused, so it
    // is destroyed first, while the log it refers to still exists.
    struct Summary {
        const Zentho::util::RefusalLog& log;
        const std::string& path;
        ~Summary() {
            if (auto s = log.Summary(); !s.empty()) Engine::Log::Error(s + ":" + path);
        }
    } summary{refused, path};
    // Data begins on the fifth line; i counts from zero, hence the i + 1 in the message.
    for (std::size_t i = 4; i < lines.size(); ++i) {
        std::string line = Trim(lines[i]);
        if (line.empty()) continue;
        auto text = DecodeGb(line);
        if (!text) {
            if (refused.Note())
                Engine::Log::Error("叛军表无法解码:" + path + " 第" + std::to_string(i + 1) + "行");
            continue;
        }
        std::vector<std::string> cells = SplitText(*text, ',');
        MapYiJunArmyData row;
        // Cells find their field by column name, so columns may come in any order. Unknown columns
        // and surplus cells are ignored, missing cells leave the defaults, and an unreadable
        // number becomes 0.
        for (std::size_t c = 0; c < cells.size() && c < keys.size(); ++c) {
            const std::string& k = keys[c];
            if (k == "level")
                row.level = ParseInt32(cells[c]).value_or(0);
            else if (k == "crewType")
                row.crewType = ParseInt32(cells[c]).value_or(0);
            else if (k == "crewLibId")
                row.crewLibId = ParseInt32(cells[c]).value_or(0);
            else if (k == "name")
                row.name = Trim(cells[c]);
            else if (k == "soliderNum")
                row.soliderNum = Trim(cells[c]);
            else if (k == "desc")
                row.desc = Trim(cells[c]);
        }
        row.showStr = row.name + "|" + row.soliderNum + "|" + row.desc;
        // The first row of a level wins. Rows with an unreadable level all land on 0, so the
        // second of them is reported as a duplicate.
        if (armyDataDict_->contains(row.level)) {
            if (refused.Note()) Engine::Log::Error("叛军营地等级重复：" + std::to_string(row.level));
            continue;
        }
        (*armyDataDict_)[row.level] = std::move(row);
    }
}

}  // namespace VorlinMapEditor
