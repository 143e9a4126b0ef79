#include "mapeditor/core/files/ExportDataToOrigDataCtrl.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <span>
#include <vector>

#include "engine/platform/Application.h"
#include "engine/platform/Log.h"
#include "engine/render/Texture.h"
#include "foundation/FileManager.h"
#include "mapeditor/core/MapCoreHooks.h"
#include "mapeditor/core/files/MapFileReader.h"
#include "mapeditor/core/files/MapFilesCtrl.h"
#include "mapeditor/core/files/MapFilesJson.h"
#include "mapeditor/core/model/MapEditYiJunModel.h"
#include "mapeditor/core/model/MapEditorBornpointModel.h"
#include "mapeditor/core/model/MapEditorModel.h"
#include "mapeditor/core/model/MapEditorResModel.h"
#include "mapgrid/CommonUtil.h"

namespace VorlinMapEditor {

void RebuildInfoData::AddToRebuildList(const std::string& name) {
    if (!rebuildList) rebuildList.emplace();
    rebuildList->push_back(name);
}

void RebuildInfoData::AddToMissingList(const std::string& name) {
    if (!missList) missList.emplace();
    missList->push_back(name);
}

void RebuildInfoData::AddToKeptList(const std::string& name) {
    if (!keptList) keptList.emplace();
    keptList->push_back(name);
}

std::string RebuildInfoData::GetShowStr() const {
    if (!isSuccess) return "恢复失败:" + desc;
    std::string s = "恢复成功\n";
    if (rebuildList && !rebuildList->empty()) {
        s += "成功恢复:";
        for (const auto& n : *rebuildList) s += n + " ";
        s += "\n";
    }
    if (missList && !missList->empty()) {
        s += "没有找到:";
        for (const auto& n : *missList) s += n + " ";
    }
    if (keptList && !keptList->empty()) {
        s += "\n保留存档:";
        for (const auto& n : *keptList) s += n + " ";
    }
    if (notRestored > 0) s += "\n未恢复建筑:" + std::to_string(notRestored);
    return s;
}

ExportDataToOrigDataCtrl& ExportDataToOrigDataCtrl::Instance() {
    static ExportDataToOrigDataCtrl instance;
    return instance;
}

std::string ExportDataToOrigDataCtrl::GetExportRootPath(const std::string& mapName) {
    return Engine::Application::dataPath() + "/Res/MapConfig/map/" + mapName;
}

bool ExportDataToOrigDataCtrl::CheckHasExportFile(const std::string& mapName) const {
    return Tools::FileManager::IsDirectoryExists(GetExportRootPath(mapName));
}

MapEditorModel& ExportDataToOrigDataCtrl::GetModel() {
    return MapEditorModel::Instance();
}

namespace {

void ResetModel() {
    if (CoreHooks().resetModel) return CoreHooks().resetModel();
    MapFilesCtrl::ResetMapModel();
}

}  // namespace

RebuildInfoData ExportDataToOrigDataCtrl::CheckFile(const std::string& mapName) {
    RebuildInfoData info;
    ResetModel();
    landPicture.reset();
    auto fail = [&](std::string desc) {
        ResetModel();
        info.isSuccess = false;
        info.desc = std::move(desc);
        return info;
    };
    if (!CheckHasExportFile(mapName)) return fail("没有找到导出文件：" + mapName);
    // A client export cut short (or mixed with another) is refused by name, never read as a whole one.
    if (auto bad = Tools::FileSet::Check(GetExportRootPath(mapName) + "/" + mapName + ".set",
                                         "客户端导出 " + mapName, true))
        return fail("导出文件不完整:" + *bad);
    std::string error;
    if (!RebuildBaseData(mapName, error)) return fail(error.empty() ? "没有找到基本格子数据" : error);
    if (auto gap = FirstUncoveredCell(mapName)) return fail(*gap);
    if (!RebuildLandTexData(mapName, error)) return fail(error.empty() ? "找不到地表遮罩图" : error);
    info.isSuccess = true;
    struct Part {
        const char* name;
        bool (ExportDataToOrigDataCtrl::*read)(const std::string&, std::string&);
    };
    for (const Part& p : {Part{"河流", &ExportDataToOrigDataCtrl::RebuildRiverData},
                          Part{"道路", &ExportDataToOrigDataCtrl::RebuildRoadData},
                          Part{"笔刷边缘", &ExportDataToOrigDataCtrl::RebuildLandEdgeData}}) {
        if ((this->*p.read)(mapName, error))
            info.AddToRebuildList(p.name);
        else if (!error.empty())
            return fail(error);
        else
            info.AddToMissingList(p.name);
    }
    if (RebuildBuildingData(mapName, info, error))
        info.AddToRebuildList("建筑");
    else if (!error.empty())
        return fail(error);
    else
        info.AddToMissingList("建筑");
    GetModel().mapName = mapName;
    return info;
}

bool ExportDataToOrigDataCtrl::RebuildBaseData(const std::string& mapName, std::string& error) {
    std::string root = GetExportRootPath(mapName);
    std::string head = root + "/" + mapName + ".bytes";
    auto bytes = Tools::FileManager::ReadFileBytes(head);
    if (!bytes) return false;
    MapFileReader r(*bytes);
    std::int32_t W = r.ReadInt(), H = r.ReadInt();
    r.ReadInt();
    if (!r.ok() || !MapEditorModel::IsSizeInIndexRange(W, H)) {
        error = "地图文件损坏(header):" + head;
        return false;
    }
    auto files = Tools::FileManager::GetAllFiles(root, "bytes");
    if (!files || files->empty()) return false;
    // A cell's record takes four bytes or more: a header naming more cells than the files have bytes is
    // refused before the grid is sized from it, so a few bytes never cost gigabytes. Smaller shortfalls
    // are found cell by cell below, which names the first missing cell.
    std::uintmax_t held = 0;
    for (const std::string& f : *files) {
        std::error_code ec;
        if (f != head) held += std::filesystem::file_size(f, ec);
    }
    if (held < static_cast<std::uintmax_t>(W) * static_cast<std::uintmax_t>(H)) {
        error = "地图文件损坏(格子数据不足 " + std::to_string(W) + "x" + std::to_string(H) + "):" + head;
        return false;
    }
    MapEditorModel& m = GetModel();
    m.SetMaxWidth(W);
    m.SetMaxHeight(H);
    m.InitGridDict();
    if (FillRowByRow(mapName, head, *files)) return true;
    // Overlapping or faulty chunks: the files one after the other, as listed, so that the first file
    // still wins a shared cell and an error names the first faulty file.
    m.InitGridDict();
    for (const std::string& f : *files) {
        if (f == head) continue;
        if (!ParseOneAreaGrid(mapName, f, error)) return false;
    }
    return true;
}

namespace {

// A chunk file is named after the map, "_" and a decimal int32; the other files of the folder are not.
bool IsChunkFile(const std::string& mapName, const std::string& path) {
    auto stem = Tools::FilePathHelper::GetFileNameRemoveEx(path);
    std::string prefix = mapName + "_";
    if (!stem || stem->size() <= prefix.size() || stem->compare(0, prefix.size(), prefix) != 0) return false;
    std::string_view num = std::string_view(*stem).substr(prefix.size());
    std::int32_t v = 0;
    auto res = std::from_chars(num.data(), num.data() + num.size(), v);
    return res.ec == std::errc() && res.ptr == num.data() + num.size();
}

struct OpenChunk {
    std::size_t at = 0, size = 0;  // the file's bytes in the shared buffer
    MapFileReader r{std::span<const std::uint8_t>{}};
    std::int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

// The records of n fresh cells in turn; false when they fall short. The reader is worked on as a local copy
// that stays in registers: the chunk's own would be read and written again after every cell store.
bool ReadRun(MapFileReader& stream, GridEditorInfo* run, std::int32_t n) {
    MapFileReader r = stream;
    bool ok = true;
    for (GridEditorInfo *g = run, *end = run + n; ok && g != end; ++g)
        ok = MapEditorResModel::ReadOneGridInfo(r, *g);
    stream = r;
    return ok;
}

}  // namespace

bool ExportDataToOrigDataCtrl::FillRowByRow(const std::string& mapName, const std::string& head,
                                            const std::vector<std::string>& files) {
    // Every chunk file is read first; then the cells are stored row by row, the order of the cell store,
    // each chunk that covers a row giving its next row in turn. Chunk by chunk, the store would be written
    // in 50-cell pieces of rows far apart, which costs about half as much again. Any overlap or fault
    // answers false, and the caller reads the files the plain way. The files go one after the other into
    // one buffer kept from the last restore: no allocation or copy per file.
    MapEditorModel& m = GetModel();
    std::vector<OpenChunk> chunks;
    chunks.reserve(files.size());
    // Room for five bytes a cell at once (a record takes four or five, rarely more): grown file by file, the
    // first restore would copy it over and over.
    const std::size_t cells = static_cast<std::size_t>(m.mapMaxX - m.mapMinX) * (m.mapMaxY - m.mapMinY);
    if (chunkBytes_.size() < cells * 5) chunkBytes_.resize(cells * 5);
    std::size_t used = 0;
    for (const std::string& f : files) {
        if (f == head || !IsChunkFile(mapName, f)) continue;
        auto size = Tools::FileManager::ReadFileBytesAt(f, chunkBytes_, used);
        if (!size) continue;
        OpenChunk& c = chunks.emplace_back();
        c.at = used;
        c.size = *size;
        used += *size;
    }
    for (OpenChunk& c : chunks) {
        c.r = MapFileReader(std::span<const std::uint8_t>(chunkBytes_).subspan(c.at, c.size));
        c.x0 = c.r.ReadInt();
        c.x1 = c.r.ReadInt();
        c.y0 = c.r.ReadInt();
        c.y1 = c.r.ReadInt();
        if (!c.r.ok() || c.x0 < m.mapMinX || c.x1 > m.mapMaxX || c.y0 < m.mapMinY || c.y1 > m.mapMaxY ||
            c.x0 > c.x1 || c.y0 > c.y1)
            return false;
    }
    std::vector<std::size_t> byStart(chunks.size());
    for (std::size_t i = 0; i < chunks.size(); ++i) byStart[i] = i;
    std::stable_sort(byStart.begin(), byStart.end(),
                     [&](std::size_t a, std::size_t b) { return chunks[a].y0 < chunks[b].y0; });
    std::vector<std::size_t> active;  // the chunks covering the row, left to right
    std::size_t next = 0;
    for (std::int32_t y = m.mapMinY; y < m.mapMaxY; ++y) {
        std::erase_if(active, [&](std::size_t i) { return chunks[i].y1 <= y; });
        for (; next < byStart.size() && chunks[byStart[next]].y0 <= y; ++next) {
            std::size_t i = byStart[next];
            auto at = std::lower_bound(active.begin(), active.end(), chunks[i].x0,
                                       [&](std::size_t a, std::int32_t x0) { return chunks[a].x0 < x0; });
            active.insert(at, i);
        }
        for (std::size_t i : active) {
            OpenChunk& c = chunks[i];
            if (c.y1 <= y || c.x0 == c.x1) continue;
            GridEditorInfo* run = m.EmplaceRun(y, c.x0, c.x1);
            if (!run || !ReadRun(c.r, run, c.x1 - c.x0)) return false;
        }
    }
    for (const OpenChunk& c : chunks)
        if (!c.r.AtEnd()) return false;
    return true;
}

bool ExportDataToOrigDataCtrl::ParseOneAreaGrid(const std::string& mapName, const std::string& path,
                                                std::string& error) {
    if (!IsChunkFile(mapName, path)) return true;
    auto bytes = Tools::FileManager::ReadFileBytes(path);
    if (!bytes) return true;
    MapEditorModel& m = GetModel();
    MapFileReader r(*bytes);
    std::int32_t x0 = r.ReadInt(), x1 = r.ReadInt(), y0 = r.ReadInt(), y1 = r.ReadInt();
    auto corrupt = [&](const char* what) {
        error = std::string("地图文件损坏(") + what + "):" + path;
        return false;
    };
    if (!r.ok() || x0 < m.mapMinX || x1 > m.mapMaxX || y0 < m.mapMinY || y1 > m.mapMaxY || x0 > x1 || y0 > y1)
        return corrupt("bounds");
    GridEditorInfo skipped;  // a cell an earlier chunk already gave is read past
    for (std::int32_t y = y0; y < y1; ++y)
        for (std::int32_t x = x0; x < x1; ++x) {
            GridEditorInfo* g = m.EmplaceGridInfo(x, y, true);
            if (!g) {
                skipped = GridEditorInfo(x, y);
                g = &skipped;
            }
            if (!MapEditorResModel::ReadOneGridInfo(r, *g))
                return corrupt(r.ok()
                                   ? ("格子(" + std::to_string(x) + "," + std::to_string(y) + ")类型").c_str()
                                   : "length");
        }
    if (!r.AtEnd()) return corrupt("length");
    return true;
}

std::string ExportDataToOrigDataCtrl::ChunkFileOf(const std::string& mapName, std::int32_t x,
                                                  std::int32_t y) {
    MapEditorModel& m = GetModel();
    // Columns and rows of 50, the margins a chunk row of their own.
    constexpr std::int32_t kChunk = 50;
    auto chunkOf = [](std::int32_t v, std::int32_t size) {
        return v < 0 ? -1 : v >= size ? size / kChunk : v / kChunk;
    };
    std::int32_t chunk = CommonUtil::GetIndex(chunkOf(x, m.maxWidth()), chunkOf(y, m.maxHeight()));
    return GetExportRootPath(mapName) + "/" + mapName + "_" + std::to_string(chunk) + ".bytes";
}

std::optional<std::string> ExportDataToOrigDataCtrl::FirstUncoveredCell(const std::string& mapName) {
    MapEditorModel& m = GetModel();
    const std::int64_t all = static_cast<std::int64_t>(m.mapMaxX - m.mapMinX) * (m.mapMaxY - m.mapMinY);
    if (m.GridCount() == all) return std::nullopt;
    for (std::int32_t y = m.mapMinY; y < m.mapMaxY; ++y)
        for (std::int32_t x = m.mapMinX; x < m.mapMaxX; ++x) {
            if (m.GetGridInfoByXY(x, y)) continue;
            return "导出不完整,缺少格子(" + std::to_string(x) + "," + std::to_string(y) +
                   "):" + ChunkFileOf(mapName, x, y);
        }
    return std::nullopt;
}

std::optional<UnknownCellValue> FirstUnknownCellValue(const MapEditorModel& m, bool statesRead,
                                                      bool resAndHills, std::int32_t fort) {
    const MapEditorResModel& res = MapEditorResModel::Instance();
    // Each table is asked only when it was read: without it nothing tells a good value from a bad one.
    const bool resTable =
        resAndHills && res.readConfigSuccess && res.GetResConfigDict() && !res.GetResConfigDict()->empty();
    const bool hills = resAndHills && !res.GetHillCreateList().empty();
    const bool states = statesRead || (m.areaDict && !m.areaDict->empty());
    std::optional<UnknownCellValue> bad;
    m.ForEachPosition([&](std::int32_t x, std::int32_t y, const GridEditorInfo* g) {
        // A value too wide for its byte is the byte check's to name.
        if (!g || MapEditorModel::ByteFieldProblem(*g)) return true;
        std::string what;
        std::shared_ptr<BigAreaData> state;
        if (states && g->bigAreaIndex != 0 && m.areaDict) {
            auto it = m.areaDict->find(g->bigAreaIndex);
            if (it != m.areaDict->end()) state = it->second;
        }
        if (g->landType < 0 || g->landType > 3)
            what = "地表类型" + std::to_string(g->landType);
        else if (g->isHill && hills && !g->hillResName().empty() && !res.GetHillInfo(g->hillResName()))
            what = "山脉" + g->hillResName();
        else if (g->isRes && !g->isHill && resTable && g->resType != fort &&
                 !res.GetResConfigById(g->resType))
            what = "资源类型" + std::to_string(g->resType);
        else if (states && g->bigAreaIndex != 0 && !state)
            what = "区域" + std::to_string(g->bigAreaIndex);
        // A county is asked of its state's county table, where the state has one.
        else if (state && g->smallAreaIndex != 0 && state->smallAreas &&
                 !state->GetSmallArea(g->smallAreaIndex))
            what = "区域" + std::to_string(g->bigAreaIndex) + "的小区域" + std::to_string(g->smallAreaIndex);
        if (what.empty()) return true;
        bad = UnknownCellValue{{x, y}, what};
        return false;
    });
    return bad;
}

std::string UnknownCellValue::Text() const {
    return "格子(" + std::to_string(cell.x) + "," + std::to_string(cell.y) + ")的" + what + "不在配置中";
}

std::optional<std::string> ExportDataToOrigDataCtrl::FirstUnknownValue(const std::string& mapName,
                                                                       std::int32_t fort, bool statesRead) {
    auto bad = FirstUnknownCellValue(GetModel(), statesRead, true, fort);
    if (!bad) return std::nullopt;
    return "地图文件损坏(" + bad->Text() + "):" + ChunkFileOf(mapName, bad->cell.x, bad->cell.y);
}

bool ExportDataToOrigDataCtrl::RebuildLandTexData(const std::string& mapName, std::string& error) {
    error.clear();
    std::string path = Engine::Application::dataPath() + "/Res/rawtexture/maps/" + mapName + "_land.png";
    auto bytes = Tools::FileManager::ReadFileBytes(path);
    if (!bytes) return false;
    auto tex = Engine::Texture::Create(2, 2);
    if (!tex->LoadImage(*bytes)) {
        error = "地表遮罩图无法解码:" + path;
        return false;
    }
    // One pixel a cell, margins included.
    MapEditorModel& m = GetModel();
    const std::int32_t w = m.mapMaxX - m.mapMinX, h = m.mapMaxY - m.mapMinY;
    if (tex->width() != w || tex->height() != h) {
        error = "地表遮罩图尺寸不对(" + std::to_string(tex->width()) + "x" + std::to_string(tex->height()) +
                ",应为" + std::to_string(w) + "x" + std::to_string(h) + "):" + path;
        return false;
    }
    landPicture = tex;
    return true;
}

namespace {
using Loader = bool (MapEditorResModel::*)(const std::string&, std::string&);
bool Shape(const std::string& mapName, const char* suffix, Loader load, std::string& error) {
    error.clear();
    std::string path = ExportDataToOrigDataCtrl::GetExportRootPath(mapName) + "/" + mapName + suffix;
    if (!Tools::FileManager::IsFileExists(path)) return false;
    return (MapEditorResModel::Instance().*load)(path, error);
}
}  // namespace

bool ExportDataToOrigDataCtrl::RebuildRiverData(const std::string& mapName, std::string& error) {
    return Shape(mapName, "_river.bytes", &MapEditorResModel::LoadRiver, error);
}
bool ExportDataToOrigDataCtrl::RebuildRoadData(const std::string& mapName, std::string& error) {
    return Shape(mapName, "_road.bytes", &MapEditorResModel::LoadRoad, error);
}
bool ExportDataToOrigDataCtrl::RebuildLandEdgeData(const std::string& mapName, std::string& error) {
    return Shape(mapName, "_landEdge.bytes", &MapEditorResModel::LoadLandEdge, error);
}

bool ExportDataToOrigDataCtrl::RebuildBuildingData(const std::string& mapName, RebuildInfoData& info,
                                                   std::string& error) {
    error.clear();
    std::string path = GetExportRootPath(mapName) + "/" + mapName + "_building.bytes";
    std::string text = Tools::FileManager::ReadFileText(path, false);
    if (text.empty()) return false;
    std::string why;
    auto list = ReadClientBuildingJson(text, why);
    MapEditorModel& m = GetModel();
    // An index that names no cell of the map would wrap onto another cell.
    for (std::size_t i = 0; list && why.empty() && i < list->size(); ++i) {
        GridPoint a = CommonUtil::GetXYByIndex((*list)[i].index);
        if (!m.GetGridInfoByXY(a.x, a.y) || CommonUtil::GetIndex(a.x, a.y) != (*list)[i].index)
            why = "buildings." + std::to_string(i) + ".index 不在地图内";
    }
    if (!list || !why.empty()) {
        error = "地图文件损坏(JSON " + why + "):" + path;
        return false;
    }
    // The emptied model read the template lists once (ResetToEmptyModel); every entry looks up that list.
    m.InitBuildingDict();
    m.InitDockDict();
    for (const auto& e : *list) {
        bool ok = e.type == 1 ? AddOneBuilding(e) : AddOneDock(e);
        if (!ok) {
            ++info.notRestored;
            info.notRestoredAt.insert(e.index);
        }
    }
    return true;
}

namespace {
// Footprint offsets laid on the map from anchor (x, y) across column parity.
std::vector<GridPoint> Lay(GridPoint anchor, const std::optional<std::vector<GridPoint>>& offsets,
                           GridPoint center) {
    std::vector<GridPoint> out;
    if (!offsets) return out;
    for (GridPoint o : *offsets) {
        std::int32_t f = 0;
        if ((o.x & 1) != 0 && CommonUtil::IsEven(anchor.x) != CommonUtil::IsEven(center.x))
            f = CommonUtil::IsEven(center.x) ? 1 : -1;
        out.emplace_back(anchor.x + o.x, anchor.y + o.y + f);
    }
    return out;
}
}  // namespace

bool ExportDataToOrigDataCtrl::AddOneBuilding(const MapObjClientExportData& entry) {
    auto t = MapEditorResModel::Instance().GetDrawBuildingDataByConfigId(entry.resName);
    if (!t) return false;
    GridPoint a = CommonUtil::GetXYByIndex(entry.index);
    auto b = GetModel().AddBuilding(a.x, a.y, Lay(a, t->selectPointsOnMap, t->center), t,
                                    std::to_string(entry.configId));
    MapEditorResModel::Instance().UpdateOneBuilding(*b);
    return true;
}

bool ExportDataToOrigDataCtrl::AddOneDock(const MapObjClientExportData& entry) {
    auto t = MapEditorResModel::Instance().GetDrawDockDataByConfigId(entry.resName);
    if (!t) {
        Engine::Log::Error("addOneDock:" + std::to_string(entry.configId));
        return false;
    }
    GridPoint a = CommonUtil::GetXYByIndex(entry.index);
    GridPoint c = t->center.value_or(GridPoint{});
    auto d = GetModel().AddDock(a.x, a.y, Lay(a, t->selectPointsOnMap, c), Lay(a, t->riverPointsOnMap, c), t,
                                std::to_string(entry.configId));
    MapEditorResModel::Instance().UpdateOneDock(*d);
    return true;
}

}  // namespace VorlinMapEditor
