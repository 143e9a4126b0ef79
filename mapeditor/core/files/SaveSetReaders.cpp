// The readers of the map files that belong to the input model: one cell record, the state, shape and
// building files, and the list of saved maps.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "engine/platform/Application.h"
#include "engine/platform/Log.h"
#include "foundation/FileManager.h"
#include "mapeditor/core/files/MapFileReader.h"
#include "mapeditor/core/files/MapFilesJson.h"
#include "mapeditor/core/files/SaveAreaJson.h"
#include "mapeditor/core/model/MapEditorResModel.h"
#include "mapeditor/core/unit/UnitTemplateFile.h"
#include "mapgrid/CommonUtil.h"

namespace VorlinMapEditor {

namespace {

// The file's bytes; none when it does not exist.
std::optional<std::vector<std::uint8_t>> Bytes(const std::string& path) {
    // None tells the layer loaders that the map has no such file, which they treat as success and
    // leave the model as it is.
    if (!Tools::FileManager::IsFileExists(path)) return std::nullopt;
    return Tools::FileManager::ReadFileBytes(path);
}

// The answer is always false, so a loader can set the message and give up in one return statement.
bool Corrupt(std::string& error, const std::string& path, const char* what) {
    error = std::string("地图文件损坏(") + what + "):" + path;
    return false;
}

// An entry whose cell index names no cell of the map: the file does not belong to it.
bool NoCell(std::string& error, const std::string& path, std::int32_t index) {
    error = "地图文件损坏(格子索引" + std::to_string(index) + "不在地图内):" + path;
    return false;
}

// A leading entry count that the remaining bytes can hold.
bool ReadCount(MapFileReader& r, std::size_t entryBytes, std::int32_t& n) {
    // The sign is tested before the cast, because a negative count would become a huge size. The
    // remaining bytes are those after the count: 100 entries of 8 bytes need at least 800. A
    // damaged count is thus refused before the loop starts.
    n = r.ReadInt();
    return r.ok() && n >= 0 && static_cast<std::size_t>(n) * entryBytes <= r.remaining();
}

}  // namespace

std::optional<GridEditorInfo> MapEditorResModel::ReadOneGridInfo(MapFileReader& stream, std::int32_t x,
                                                                 std::int32_t y) {
    // The record starts with its coordinates and the other overload fills it from the stream; a
    // failed read discards it.
    GridEditorInfo g(x, y);
    if (!ReadOneGridInfo(stream, g)) return std::nullopt;
    return g;
}

bool MapEditorResModel::LoadAreas(const std::string& path, std::string& error) {
    if (!Tools::FileManager::IsFileExists(path)) return true;
    std::error_code ec;
    // When file_size fails it returns the largest uintmax_t, which is above the limit, so ec has
    // to be checked as well or the failure would be reported as an oversized file.
    if (std::filesystem::file_size(path, ec) > kMaxAreaFileBytes && !ec)
        return Corrupt(error, path, ("超过" + std::to_string(kMaxAreaFileBytes) + "字节").c_str());
    std::string why;
    auto areas = ReadAreaJson(Tools::FileManager::ReadFileText(path, true), &why);
    if (!areas) return Corrupt(error, path, ("JSON " + why).c_str());
    // The model is changed only once the whole file has been read, so a refused file leaves the
    // earlier areas in place.
    GetModel().SetBigAreas(std::move(*areas));
    return true;
}

bool MapEditorResModel::LoadRiver(const std::string& path, std::string& error) {
    auto bytes = Bytes(path);
    if (!bytes) return true;
    MapFileReader r(*bytes);
    std::int32_t n = 0;
    // An entry takes 8 bytes: a 4-byte cell index and four one-byte types.
    if (!ReadCount(r, 8, n)) return Corrupt(error, path, "count");
    for (std::int32_t i = 0; i < n; ++i) {
        std::int32_t index = r.ReadInt();
        std::array<std::int32_t, 4> types{};
        for (auto& t : types) t = r.ReadByte();
        GridEditorInfo* g = GetModel().GetGridInfoByIndex(index);
        if (!g) return NoCell(error, path, index);
        // Cells are marked as the entries are read, so when a later entry is refused the earlier
        // ones have already been applied.
        g->isDrawRiver = true;
        g->StoreRiverTypes(types);
    }
    // The count must account for the whole file; bytes left over after the last entry mean the two
    // disagree.
    if (!r.AtEnd()) return Corrupt(error, path, "length");
    return true;
}

bool MapEditorResModel::LoadRoad(const std::string& path, std::string& error) {
    auto bytes = Bytes(path);
    if (!bytes) return true;
    MapFileReader r(*bytes);
    std::int32_t n = 0;
    // An entry takes 7 bytes: a 4-byte cell index, the resource id and two flag bytes.
    if (!ReadCount(r, 7, n)) return Corrupt(error, path, "count");
    for (std::int32_t i = 0; i < n; ++i) {
        std::int32_t index = r.ReadInt();
        RoadResData d;
        d.resID = r.ReadByte();
        // The flags become scale signs: 0 gives 1 and any other byte gives -1.
        d.sx = r.ReadByte() != 0 ? -1 : 1;
        d.sy = r.ReadByte() != 0 ? -1 : 1;
        GridEditorInfo* g = GetModel().GetGridInfoByIndex(index);
        if (!g) return NoCell(error, path, index);
        g->isRoad = true;
        g->StoreRoadData(d);
    }
    if (!r.AtEnd()) return Corrupt(error, path, "length");
    return true;
}

bool MapEditorResModel::LoadLandEdge(const std::string& path, std::string& error) {
    auto bytes = Bytes(path);
    if (!bytes) return true;
    MapFileReader r(*bytes);
    std::int32_t n = 0;
    // An entry takes 9 bytes: a 4-byte cell index, the mask id and four one-byte types.
    if (!ReadCount(r, 9, n)) return Corrupt(error, path, "count");
    for (std::int32_t i = 0; i < n; ++i) {
        std::int32_t index = r.ReadInt();
        std::int32_t maskId = r.ReadByte();
        std::array<std::int32_t, 4> types{};
        for (auto& t : types) t = r.ReadByte();
        GridEditorInfo* g = GetModel().GetGridInfoByIndex(index);
        if (!g) return NoCell(error, path, index);
        // An entry with mask id 0 leaves its cell unchanged, but it is still read in full and its
        // index checked, which keeps the reader aligned on the next entry.
        if (maskId != 0) {
            g->isDrawLandMask = true;
            g->landMaskId = maskId;
            g->StoreLandMaskTypes(types);
        }
    }
    if (!r.AtEnd()) return Corrupt(error, path, "length");
    return true;
}

// Marks the footprint cells and hands the record to the anchor cell alone. Footprint cells beyond
// the map's edge have no grid info and are passed over. The argument must be the record held by
// the model's table, since its address is stored.
void MapEditorResModel::UpdateOneBuilding(MapBuildingData& data) {
    MapEditorModel& m = GetModel();
    if (data.area)
        for (GridPoint c : *data.area)
            if (GridEditorInfo* g = m.GetGridInfoByXY(c.x, c.y)) g->isBuilding = true;
    if (GridEditorInfo* g = m.GetGridInfoByXY(data.x, data.y)) g->StoreBuilding(&data);
}

void MapEditorResModel::UpdateOneDock(MapDockData& data) {
    MapEditorModel& m = GetModel();
    // Land and river cells both get the dock mark; either list may be absent.
    for (const auto* cells : {&data.area, &data.river})
        if (*cells)
            for (GridPoint c : **cells)
                if (GridEditorInfo* g = m.GetGridInfoByXY(c.x, c.y)) g->isDock = true;
    if (GridEditorInfo* g = m.GetGridInfoByXY(data.x, data.y)) g->StoreDock(&data);
}

// Works in two modes. A full load resets the building table and takes every entry. With
// unexportedOnly the model's records stay, and only entries with no configId, or those whose
// anchor is listed in keepAt, are added. The order is fixed: check all entries, settle the ids,
// then add the records and mark their cells.
bool MapEditorResModel::LoadBuilding(const std::string& path, std::string& error, std::int32_t* missing,
                                     bool unexportedOnly, std::set<std::int32_t>* keepAt) {
    MapEditorModel& m = GetModel();
    // Done before the file test, so a full load without a file ends with the newly initialised
    // table.
    if (!unexportedOnly) m.InitBuildingDict();
    if (!Tools::FileManager::IsFileExists(path)) return true;
    std::string why;
    auto file = ReadSaveBuildingJson(Tools::FileManager::ReadFileText(path, true), why);
    if (!file) return Corrupt(error, path, ("JSON " + why).c_str());
    // Every anchor lies on the map, and a footprint is no larger than a template's: a far value would wrap
    // onto other cells' indexes, and a huge list costs memory for nothing.
    auto onMap = [&](std::int32_t x, std::int32_t y) { return m.GetGridInfoByXY(x, y) != nullptr; };
    auto cellsOk =
        [&](const char* kind, std::size_t i, std::int32_t x, std::int32_t y,
            std::initializer_list<std::pair<const char*, const std::optional<std::vector<GridPoint>>*>>
                lists) {
            const std::string at = std::string(kind) + "." + std::to_string(i);
            if (!onMap(x, y)) return Corrupt(error, path, ("JSON " + at + ".x/y 不在地图内").c_str());
            for (const auto& [name, list] : lists) {
                if (!*list) continue;
                if ((*list)->size() > kMaxFootprintPoints)
                    return Corrupt(
                        error, path,
                        ("JSON " + at + "." + name + " 超过" + std::to_string(kMaxFootprintPoints) + "格")
                            .c_str());
                // A footprint may hang over the map's edge, never farther from its anchor than a template.
                constexpr std::int64_t kReach = static_cast<std::int64_t>(kMaxFootprintPoints);
                // The difference is taken in 64 bits because file values may lie at the ends of
                // the int range: -2147483648 minus 5 would overflow in 32 bits.
                for (GridPoint c : **list)
                    if (std::abs(std::int64_t{c.x} - x) > kReach || std::abs(std::int64_t{c.y} - y) > kReach)
                        return Corrupt(error, path, ("JSON " + at + "." + name + " 离锚点太远").c_str());
            }
            return true;
        };
    // Both tables are checked before the first record is added, so a bad dock cannot leave the
    // buildings half loaded.
    for (std::size_t i = 0; i < file->buildingDict.size(); ++i) {
        const auto& e = file->buildingDict[i];
        if (!cellsOk("buildingDict", i, e->x, e->y, {{"area", &e->area}})) return false;
    }
    for (std::size_t i = 0; i < file->dockDict.size(); ++i) {
        const auto& e = file->dockDict[i];
        if (!cellsOk("dockDict", i, e->x, e->y, {{"area", &e->area}, {"river", &e->river}})) return false;
    }
    std::int32_t lost = 0;
    // True for an entry that this load must not add: in unexportedOnly mode, one with a configId
    // other than empty or "0" whose anchor is not in keepAt.
    auto skip = [&](const auto& e) {
        if (!unexportedOnly || !e->configId || e->configId->empty() || *e->configId == "0") return false;
        return !(keepAt && keepAt->contains(CommonUtil::GetIndex(e->x, e->y)));
    };
    // The ids the set gave are kept: the records the model already holds (the export's, at the same anchor)
    // take the set's id; any other record of the model gets a fresh one above all of them.
    std::set<MapBuildingData*> adopted;
    std::set<MapDockData*> adoptedDocks;
    // Looks the record up by the cell index of its anchor, which is the key of the model's tables,
    // and remembers its address so that the renumbering below leaves it alone.
    auto adopt = [](auto& dict, std::int32_t x, std::int32_t y, std::int32_t id, auto& seen) {
        if (!dict) return;
        auto it = dict->find(CommonUtil::GetIndex(x, y));
        if (it == dict->end()) return;
        it->second->id = id;
        seen.insert(it->second.get());
    };
    // Finds the highest id in use before any new one is handed out. With a model counter of 10 and
    // file ids 4 and 12 the top is 12, so the first record without an id gets 13.
    std::int32_t topBuilding = m.buildingId, topDock = m.dockId;
    for (const auto& e : file->buildingDict) topBuilding = std::max(topBuilding, e->id);
    for (const auto& e : file->dockDict) topDock = std::max(topDock, e->id);
    if (unexportedOnly) {
        // The model's present ids count too, and are taken before adoption overwrites some of
        // them.
        if (m.buildingDict)
            for (const auto& [k, b] : *m.buildingDict) topBuilding = std::max(topBuilding, b->id);
        if (m.dockDict)
            for (const auto& [k, d] : *m.dockDict) topDock = std::max(topDock, d->id);
        for (const auto& e : file->buildingDict)
            if (skip(e) && e->id > 0) adopt(m.buildingDict, e->x, e->y, e->id, adopted);
        for (const auto& e : file->dockDict)
            if (skip(e) && e->id > 0) adopt(m.dockDict, e->x, e->y, e->id, adoptedDocks);
        // Runs after all adoptions, as only then is it known which records still need a fresh id.
        if (m.buildingDict)
            for (const auto& [k, b] : *m.buildingDict)
                if (!adopted.contains(b.get())) b->id = ++topBuilding;
        if (m.dockDict)
            for (const auto& [k, d] : *m.dockDict)
                if (!adoptedDocks.contains(d.get())) d->id = ++topDock;
    }
    for (const auto& e : file->buildingDict) {
        if (skip(e)) continue;
        // Entries are struck off as they load, in the dock loop as well, so what remains in keepAt
        // are the anchors for which no entry was added.
        if (keepAt) keepAt->erase(CommonUtil::GetIndex(e->x, e->y));
        auto t = m.GetBuildingInfo(e->idName.value_or(""));
        // An unknown template does not drop the building: it is counted, added without a template
        // and given the name from the file below.
        if (!t) {
            Engine::Log::Error("GetBuildingInfo null:" + e->idName.value_or(""));
            ++lost;
        }
        // The anchor cell holds the table's own record, so edits through either reach the next save.
        auto b = m.AddBuilding(e->x, e->y, e->area.value_or(std::vector<GridPoint>{}), t,
                               e->configId.value_or(""));
        // Only positive ids are kept from the file; zero or less takes the next free one.
        b->id = e->id > 0 ? e->id : ++topBuilding;
        // AddBuilding was given an empty list in place of an absent area, so the optional is put
        // back to keep the two apart. This has to come before UpdateOneBuilding, which reads it.
        b->area = e->area;
        if (!t) b->idName = e->idName;
        UpdateOneBuilding(*b);
    }
    m.SortBuildingList();
    // Docks follow the same steps as buildings, with the river cells as a second list.
    for (const auto& e : file->dockDict) {
        if (skip(e)) continue;
        if (keepAt) keepAt->erase(CommonUtil::GetIndex(e->x, e->y));
        auto t = m.GetDockInfo(e->idName.value_or(""));
        if (!t) {
            Engine::Log::Error("GetDockInfo null:" + e->idName.value_or(""));
            ++lost;
        }
        auto d = m.AddDock(e->x, e->y, e->area.value_or(std::vector<GridPoint>{}),
                           e->river.value_or(std::vector<GridPoint>{}), t, e->configId.value_or(""));
        d->id = e->id > 0 ? e->id : ++topDock;
        d->area = e->area;
        d->river = e->river;
        if (!t) d->idName = e->idName;
        UpdateOneDock(*d);
    }
    m.SortDockList();
    // The counters are only ever raised here, so they do not fall below an id this load found or
    // handed out.
    m.buildingId = std::max(m.buildingId, topBuilding);
    m.dockId = std::max(m.dockId, topDock);
    // Written only at the end: when the file is absent or refused, the caller's value stays as it
    // was.
    if (missing) *missing = lost;
    return true;
}

void MapEditorResModel::CheckCanLoadFiles() {
    // Engaged before the folder is looked up, so after a scan the list is present even when there
    // is nothing to load.
    canLoadFiles.emplace();
    auto folders =
        Tools::FileManager::GetSubFolders(Engine::Application::dataPath() + "/MapEditor/MapsConfig/client/");
    if (!folders) return;
    // The ids given to GetCanLoadFileById are positions in this list, so sorting makes them
    // independent of the order in which the folders were returned.
    std::sort(folders->begin(), folders->end());
    for (const std::string& f : *folders) {
        auto name = Tools::FilePathHelper::RemoveExName(Tools::FilePathHelper::GetFileName(f));
        if (name) canLoadFiles->push_back(*name);
    }
}

std::int32_t MapEditorResModel::GetCanLoadFileCount() const {
    // Gives 0 both before the first scan and after one that found nothing.
    return canLoadFiles ? static_cast<std::int32_t>(canLoadFiles->size()) : 0;
}

std::optional<std::string> MapEditorResModel::GetCanLoadFileById(std::int32_t id) const {
    // A negative id must be refused before the cast below, which would turn it into a huge index.
    if (!canLoadFiles || id < 0 || id >= GetCanLoadFileCount()) return std::nullopt;
    return (*canLoadFiles)[static_cast<std::size_t>(id)];
}

}  // namespace VorlinMapEditor
