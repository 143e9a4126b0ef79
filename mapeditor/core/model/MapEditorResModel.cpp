/*
 * Fills the editor's look-up tables from CSV, template, picture and prefab files and serves them
 * by id, index, name or area. ReadResConfigs picks the folder and runs the three table readers in
 * a fixed order, and each of them drops its old rows before reading. Hill templates go into one
 * load-order list, from which the footprint groups and the by-name list are derived, so both must
 * be rebuilt when that list changes. InitResLib copies the library rows into a working stock that
 * GetResFromLib uses up. Look-ups made before a load find nothing and answer null, none, 0 or -1.
 */
#include "mapeditor/core/model/MapEditorResModel.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Application.h"
#include "engine/platform/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "foundation/FileManager.h"
#include "foundation/OutsideText.h"
#include "mapeditor/core/MapCoreHooks.h"
#include "mapeditor/core/model/TextParse.h"
#include "mapeditor/core/unit/UnitTemplateFile.h"
#include "mapgrid/CommonUtil.h"

namespace VorlinMapEditor {

// ---- footprint groups ----

void HillCreateInfoData::CreateByHillInfo(const HillInfoData& t) {
    // hillNameDict is not cleared here, so this must run on a fresh group, as SortHillInfoList
    // does with emplace_back.
    center = t.center;
    selectPoints = t.selectPoints;
    size = t.size;
    AddHillName(t.idName.value_or(""), t.landType);
}

// A name is listed once per land type, so a template name loaded twice does not get a double
// chance in GetHillName.
void HillCreateInfoData::AddHillName(const std::string& name, std::int32_t landType) {
    auto& list = hillNameDict[landType];
    if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
}

// Compares footprints only; name and land type play no part. A missing point list equals an empty
// one, and the order of the points does not matter.
bool HillCreateInfoData::CheckSame(const HillInfoData& t) const {
    if (size != t.size || !(center == t.center)) return false;
    std::size_t mine = selectPoints ? selectPoints->size() : 0;
    std::size_t theirs = t.selectPoints ? t.selectPoints->size() : 0;
    if (mine != theirs) return false;
    if (mine == 0) return true;
    // With equal counts, finding each of our points in the other list is enough for equality,
    // provided that no point is repeated within a list.
    for (GridPoint p : *selectPoints)
        if (std::find(t.selectPoints->begin(), t.selectPoints->end(), p) == t.selectPoints->end())
            return false;
    return true;
}

std::optional<std::string> HillCreateInfoData::GetHillName(std::int32_t landType) const {
    auto it = hillNameDict.find(landType);
    if (it == hillNameDict.end() || it->second.empty()) return std::nullopt;
    if (it->second.size() == 1) return it->second[0];
    // The drawn number is used directly as an index, so this counts on Range leaving out its upper
    // bound: three names need 0, 1 or 2.
    return it
        ->second[static_cast<std::size_t>(Engine::Random::Range(0, static_cast<int>(it->second.size())))];
}

// ---- instance ----

MapEditorResModel& MapEditorResModel::Instance() {
    static MapEditorResModel instance;
    return instance;
}

// ---- configuration set ----

std::string MapEditorResModel::TablePath(const char* file) const {
    // The path follows curMapConfigName, so a table reader called on its own reads from the set
    // that was named last.
    return Engine::Application::dataPath() + "/MapEditor/MapsConfig/" + curMapConfigName + "/" + file;
}

std::optional<std::vector<std::string>> MapEditorResModel::ReadTableLines(const std::string& path) {
    std::string text = Tools::FileManager::ReadFileText(path, false);
    if (text.empty()) {
        Engine::Log::Error("读取失败:" + path);
        return std::nullopt;
    }
    std::vector<std::string> pieces = SplitText(text, '\n');
    // The first three lines are headings and are skipped, so a table needs a fourth piece. Three
    // lines with a final line break pass, because the split yields an empty fourth piece; the
    // result is then an empty row list, not a failure.
    if (pieces.size() < 4) {
        Engine::Log::Error("读取错误:" + path);
        return std::nullopt;
    }
    std::vector<std::string> rows;
    for (std::size_t i = 3; i < pieces.size(); ++i) {
        if (pieces[i].empty()) continue;
        std::string row = Trim(pieces[i]);
        // A line of white space carries no row.
        if (!row.empty()) rows.push_back(std::move(row));
    }
    return rows;
}

namespace {
// The refused rows of one table: a few are logged, quoted (a row may be megabytes or hold control bytes),
// then one line counts the rest.
struct RowRefusals {
    std::string path;
    Zentho::util::RefusalLog log{"配置行错误"};
    void Refuse(const std::string& why, const std::string& row) {
        if (log.Note()) Engine::Log::Error(why + ":" + path + " " + Zentho::util::QuoteOutside(row));
    }
    // Runs when the table reader returns, so the count follows the quoted rows and comes before
    // the success or failure line of ReadResConfigs.
    ~RowRefusals() {
        if (auto s = log.Summary(); !s.empty()) Engine::Log::Error(s + ":" + path);
    }
};

// Cells of one row as numbers; an error line names the file and row when a cell is missing or bad.
bool ParseRow(const std::string& row, std::size_t needed, RowRefusals& refused,
              const std::vector<std::size_t>& numberCells, std::vector<std::string>& cells,
              std::vector<std::int32_t>& numbers) {
    // A plain split with no CSV quoting: a comma inside a text cell shifts the cells after it.
    // Surplus cells are accepted.
    cells = SplitText(row, ',');
    if (cells.size() < needed) {
        refused.Refuse("配置行格式错误", row);
        return false;
    }
    numbers.clear();
    // numbers follows the order of numberCells, not the cell positions. Each index in numberCells
    // must be below needed, since the size test above is the only guard for cells[c].
    for (std::size_t c : numberCells) {
        auto v = ParseInt32(cells[c]);
        if (!v) {
            refused.Refuse("配置行格式错误", row);
            return false;
        }
        numbers.push_back(*v);
    }
    return true;
}
}  // namespace

void MapEditorResModel::ReadResConfigs(const std::string& name) {
    curMapConfigName = name.empty() ? "common" : name;
    // The set name becomes a folder name: no separator, ".." or control byte may reach the path.
    const bool safe = IsSafeSetName(curMapConfigName);
    // A fresh data folder has no configuration set: that is no error, the tables only stay empty.
    std::error_code ec;
    // The name is tested first, so a refused name is not looked up on disk; it skips this branch
    // and ends as a failed read below.
    if (safe && !std::filesystem::exists(std::filesystem::symlink_status(TablePath(""), ec))) {
        Engine::Log::Warning("没有配置:" + curMapConfigName + " (" + TablePath("") + ")");
        ResetResConfig();  // as a failed first table leaves it; the later tables stay
        readConfigSuccess = false;
        return;
    }
    // Reading stops at the first table that fails. That table is already emptied, while the ones
    // after it still hold the rows of the set read before. Refused rows do not count as failure,
    // so a successful read can still lack rows.
    bool ok = safe && ReadResConfig() && ReadResLib() && ReadBornPointRes();
    if (ok) {
        Engine::Log::Info("读取配置成功：" + curMapConfigName);
    } else {
        Engine::Log::Error("读取配置失败:" + curMapConfigName);
    }
    readConfigSuccess = ok;
}

bool MapEditorResModel::ReadResConfig() {
    std::string path = TablePath("resConfig.csv");
    ResetResConfig();
    auto rows = ReadTableLines(path);
    if (!rows) return false;
    std::vector<std::string> cells;
    std::vector<std::int32_t> n;
    RowRefusals refused{path};
    for (const std::string& row : *rows) {
        if (!ParseRow(row, 6, refused, {0, 1, 3}, cells, n)) continue;
        // n holds cells 0, 1 and 3, so n[2] is the level from cell 3. Cell 4 is not read, yet it
        // must be present because the texture name is cell 5.
        AddResConfig({n[0], n[1], Trim(cells[2]), n[2], Trim(cells[5])});
    }
    return true;
}

bool MapEditorResModel::ReadResLib() {
    std::string path = TablePath("resLib.csv");
    ResetResLib();
    auto rows = ReadTableLines(path);
    if (!rows) return false;
    std::vector<std::string> cells;
    std::vector<std::int32_t> n;
    RowRefusals refused{path};
    for (std::size_t i = 0; i < rows->size(); ++i) {
        const std::string& row = (*rows)[i];
        if (!ParseRow(row, 4, refused, {0, 1, 2, 3}, cells, n)) continue;
        // State and county share one key, the county in its low 10 bits: each must be 1..999.
        if (n[0] < 1 || n[0] > kMaxAreaId || n[1] < 1 || n[1] > kMaxAreaId) {
            // The number in the message counts non-blank rows after the headings, starting at 1,
            // so it is not the line number in the file. Without the range test keys would collide:
            // state 2 with county 1029 gives 2048 | 1029 = 3077, the same as state 3 with county
            // 5.
            refused.Refuse("区域id超出范围(1-999),第" + std::to_string(i + 1) + "行", row);
            continue;
        }
        AddResLib({n[0], n[1], n[2], n[3]});
    }
    return true;
}

bool MapEditorResModel::ReadBornPointRes() {
    std::string path = TablePath("bornPointRes.csv");
    ResetBornPointResList();
    auto rows = ReadTableLines(path);
    if (!rows) return false;
    std::vector<std::string> cells;
    std::vector<std::int32_t> n;
    RowRefusals refused{path};
    for (const std::string& row : *rows) {
        if (!ParseRow(row, 3, refused, {0, 1, 2}, cells, n)) continue;
        AddBornPointResData({n[0], n[1], n[2]});
    }
    return true;
}

// The three maps hold copies of the same rows and must be dropped together. Pointers handed out by
// the GetResConfigBy methods point into them and dangle after this.
void MapEditorResModel::ResetResConfig() {
    resIdConfigDict_.reset();
    resTypeConfigDict_.reset();
    resLevelConfigDict_.reset();
}

// A repeated id replaces the earlier row in the id map, but the type and level lists keep both
// rows. The maps come into being with the first row, so a table without usable rows leaves them
// unset.
void MapEditorResModel::AddResConfig(const ResConfigData& row) {
    if (!resIdConfigDict_) resIdConfigDict_.emplace();
    if (!resTypeConfigDict_) resTypeConfigDict_.emplace();
    if (!resLevelConfigDict_) resLevelConfigDict_.emplace();
    (*resIdConfigDict_)[row.id] = row;
    (*resTypeConfigDict_)[row.resType].push_back(row);
    (*resLevelConfigDict_)[row.level].push_back(row);
}

// The key is built without a range check here; ReadResLib makes that check, so other callers must
// pass ids that fit.
void MapEditorResModel::AddResLib(const ResLibData& row) {
    if (!resLibDict_) resLibDict_.emplace();
    (*resLibDict_)[row.bigAndSmallAreaId()].push_back(row);
}

void MapEditorResModel::AddBornPointResData(const BornPointResData& row) {
    if (!bornPointResList_) bornPointResList_.emplace();
    bornPointResList_->push_back(row);
}

const ResConfigData* MapEditorResModel::GetResConfigById(std::int32_t id) const {
    if (!resIdConfigDict_) return nullptr;
    auto it = resIdConfigDict_->find(id);
    return it == resIdConfigDict_->end() ? nullptr : &it->second;
}

const std::vector<ResConfigData>* MapEditorResModel::GetResConfigByType(std::int32_t t) const {
    if (!resTypeConfigDict_) return nullptr;
    auto it = resTypeConfigDict_->find(t);
    return it == resTypeConfigDict_->end() ? nullptr : &it->second;
}

const std::vector<ResConfigData>* MapEditorResModel::GetResConfigByLevel(std::int32_t level) const {
    if (!resLevelConfigDict_) return nullptr;
    auto it = resLevelConfigDict_->find(level);
    return it == resLevelConfigDict_->end() ? nullptr : &it->second;
}

// Starts the stock afresh from the library, undoing what GetResFromLib has taken. The stock is a
// copy: after another ReadResLib it keeps the old rows until this runs again.
void MapEditorResModel::InitResLib() {
    mapResLibDict_.emplace();
    if (!resLibDict_) return;
    for (const auto& [area, rows] : *resLibDict_) {
        auto& list = (*mapResLibDict_)[area];
        // The county field of a stock entry is left 0; the combined area key carries both ids.
        for (const ResLibData& r : rows) list.push_back({r.areaIdxxx, 0, r.resId, r.num, area});
    }
}

// Takes one unit from the first row of the area that has any left, in file order. With rows
// (resource 7, count 2) and (resource 9, count 1), four calls give 7, 7, 9 and -1. The -1 also
// stands for an unknown area or a stock not yet set up.
std::int32_t MapEditorResModel::GetResFromLib(std::int32_t areaId) {
    if (!mapResLibDict_) return -1;
    auto it = mapResLibDict_->find(areaId);
    if (it == mapResLibDict_->end()) return -1;
    for (MapResLibData& e : it->second)
        if (e.leftCount > 0) {
            --e.leftCount;
            return e.resId;
        }
    return -1;
}

// ---- templates ----

void MapEditorResModel::LoadAllHillInfo() {
    hillInfoList_.clear();
    for (const std::string& file : ListFilesSorted(CommonUtil::GetHillConfigRootPath(), "txt")) {
        auto t = ReadHillJson(Tools::FileManager::ReadFileText(file, true), file);
        // An unreadable template is left out and the rest still load.
        if (!t) continue;
        t->InitMin();
        hillInfoList_.push_back(std::make_shared<HillInfoData>(std::move(*t)));
    }
    // The derived lists are emptied before the early return, so a folder without templates does
    // not leave groups of an earlier load behind.
    hillCreateInfoList_.clear();
    hillInfoDict_.clear();
    if (hillInfoList_.empty()) return;
    SortHillInfoList();
    RefreshHillInfoDict();
}

void MapEditorResModel::SortHillInfoList() {
    std::vector<HillCreateInfoData> groups;
    for (const auto& t : hillInfoList_) {
        // The first template of a footprint founds the group; later ones with the same footprint
        // only add their name under their land type.
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.CheckSame(*t); });
        if (it != groups.end()) {
            it->AddHillName(t->idName.value_or(""), t->landType);
        } else {
            groups.emplace_back().CreateByHillInfo(*t);
        }
    }
    std::vector<HillCreateInfoData> sorted;
    for (auto& g : groups) {
        // Inserting before the first smaller group gives descending size, and equal sizes keep
        // their load order: sizes 1, 7, 3, 7 become 7, 7, 3, 1 with the earlier 7 in front.
        auto it = std::find_if(sorted.begin(), sorted.end(), [&](const auto& s) { return s.size < g.size; });
        sorted.insert(it, std::move(g));
    }
    hillCreateInfoList_ = std::move(sorted);
}

void MapEditorResModel::RefreshHillInfoDict() {
    hillInfoDict_.clear();
    for (const auto& t : hillInfoList_) {
        std::string key = t->idName.value_or("");
        auto it = std::find_if(hillInfoDict_.begin(), hillInfoDict_.end(),
                               [&](const auto& e) { return e.first == key; });
        // A repeated name takes over the place of the first one, so the last loaded template wins
        // while the order stays. Templates without a name share the empty key.
        if (it != hillInfoDict_.end())
            it->second = t;
        else
            hillInfoDict_.emplace_back(key, t);
    }
}

std::shared_ptr<HillInfoData> MapEditorResModel::GetHillInfo(const std::string& idName) const {
    for (const auto& [k, v] : hillInfoDict_)
        if (k == idName) return v;
    return nullptr;
}

// Takes the first match in first-load order of the names, so with several one-cell templates the
// file order decides.
std::shared_ptr<HillInfoData> MapEditorResModel::GetOneSizeGrid() const {
    for (const auto& [k, v] : hillInfoDict_)
        if (v->size == 1) return v;
    return nullptr;
}

// Model and list are emptied together and filled from the same files. An index into the list is a
// position among the readable templates, so a file that fails to parse moves the later ones down.
void MapEditorResModel::RefreshCanDrawBuildingList() {
    GetModel().InitBuildingInfo();
    canDrawBuildingList_.clear();
    for (const std::string& file : ListFilesSorted(CommonUtil::GetBuildingConfigRootPath(), "txt")) {
        auto t = ReadBuildingJson(Tools::FileManager::ReadFileText(file, true), file);
        if (!t) continue;
        t->InitMin();
        auto p = std::make_shared<BuildingInfoData>(std::move(*t));
        // The model must get the pointer before the list does, because the move below leaves p
        // empty.
        GetModel().AddOneBuildInfo(p);
        canDrawBuildingList_.push_back(std::move(p));
    }
}

// Follows the same steps as the building list, except that docks have no InitMin step.
void MapEditorResModel::RefreshCanDrawDockList() {
    GetModel().InitDockInfo();
    canDrawDockList_.clear();
    for (const std::string& file : ListFilesSorted(CommonUtil::GetDockConfigRootPath(), "txt")) {
        auto t = ReadDockJson(Tools::FileManager::ReadFileText(file, true), file);
        if (!t) continue;
        auto p = std::make_shared<DockInfoData>(std::move(*t));
        GetModel().AddOneDockInfo(p);
        canDrawDockList_.push_back(std::move(p));
    }
}

std::shared_ptr<BuildingInfoData> MapEditorResModel::GetDrawBuildingDataById(std::int32_t i) const {
    return (i >= 0 && i < GetCanDrawBuildingCount()) ? canDrawBuildingList_[static_cast<std::size_t>(i)]
                                                     : nullptr;
}

std::shared_ptr<DockInfoData> MapEditorResModel::GetDrawDockDataById(std::int32_t i) const {
    return (i >= 0 && i < GetCanDrawDockCount()) ? canDrawDockList_[static_cast<std::size_t>(i)] : nullptr;
}

std::shared_ptr<BuildingInfoData> MapEditorResModel::GetDrawBuildingDataByConfigId(
    const std::string& s) const {
    for (const auto& t : canDrawBuildingList_)
        if (t->idName == s) return t;
    return nullptr;
}

std::shared_ptr<DockInfoData> MapEditorResModel::GetDrawDockDataByConfigId(const std::string& s) const {
    for (const auto& t : canDrawDockList_)
        if (t->idName == s) return t;
    return nullptr;
}

// ---- pictures and road pieces ----

namespace {
// Gives null on failure. Only a file that exists but does not decode is logged; an absent picture
// passes silently.
std::shared_ptr<Engine::Texture> LoadNamedTexture(const std::string& path) {
    auto tex = CommonUtil::LoadTextureByPath(path);
    if (tex)
        tex->SetName(Tools::FilePathHelper::GetFileNameRemoveEx(path).value_or(""));
    else if (Tools::FileManager::IsFileExists(path))
        Engine::Log::Error("图片无法解码:" + path);
    return tex;
}

std::string LandPicturePath(int n) {
    return Engine::Application::dataPath() + "/Res/rawtexture/lands/land" + std::to_string(n) + ".jpg";
}
}  // namespace

void MapEditorResModel::LoadBurshes() {
    brushes_.clear();
    std::string root = Engine::Application::dataPath() + "/MapEditor/EditorResources/brush/";
    // Brush n is the n-th picture file: one that does not decode keeps its place, as no brush.
    for (const std::string& file : ListFilesSorted(root, "png")) brushes_.push_back(LoadNamedTexture(file));
}

// Null means either an id out of range or a picture that did not decode, so callers must test the
// result even for ids below GetBrushCount.
std::shared_ptr<Engine::Texture> MapEditorResModel::GetBrushById(std::int32_t id) const {
    return (id >= 0 && id < GetBrushCount()) ? brushes_[static_cast<std::size_t>(id)] : nullptr;
}

void MapEditorResModel::LoadLandTexs(Engine::Camera* cam, Engine::SceneObject* landMapImg,
                                     Engine::SceneObject* landMapDecorateImg, const Engine::Sprite* nullPic) {
    // The four slots exist whatever loads, so the count is 4 and a failed picture leaves a null in
    // its own slot. Slot 0 is the passed picture, slots 1 to 3 are land1 to land3.
    uiLandTexs_.assign(4, nullptr);
    if (nullPic) uiLandTexs_[0] = nullPic->texture();
    for (int i = 1; i <= 3; ++i)
        uiLandTexs_[static_cast<std::size_t>(i)] = LoadNamedTexture(LandPicturePath(i));
    auto material = [](Engine::SceneObject* img) -> std::shared_ptr<Engine::Material> {
        auto* r = img ? img->GetComponent<Engine::Renderer>() : nullptr;
        return r ? r->sharedMaterial() : nullptr;
    };
    std::shared_ptr<Engine::Material> landMapMat = material(landMapImg);
    for (const auto& m : {landMapMat, material(landMapDecorateImg)}) {
        if (!m) continue;
        // The materials take four land pictures, one more than the tab shows, and _Tex1 matches
        // land1, so these numbers start at 1.
        for (int i = 1; i <= 4; ++i)
            m->SetTexture("_Tex" + std::to_string(i), LoadNamedTexture(LandPicturePath(i)));
    }
    // The hook is optional and runs last, when the land material already has its textures.
    if (cam && landMapMat && CoreHooks().landMaterial) CoreHooks().landMaterial(cam, landMapMat);
}

std::shared_ptr<Engine::Texture> MapEditorResModel::GetUiLandTexById(std::int32_t id) const {
    return (id >= 0 && id < GetUILandTexCount()) ? uiLandTexs_[static_cast<std::size_t>(id)] : nullptr;
}

void MapEditorResModel::LoadRoadRes() {
    roadResDict_.emplace();
    for (const std::string& file : ListFilesSorted(CommonUtil::GetRoadTemplateRoot(), "prefab")) {
        std::string name = Tools::FilePathHelper::GetFileNameRemoveEx(file).value_or("");
        // Removes each "road" from the name and expects a plain number to remain: "road201"
        // becomes 201 and goes into group 201 / 10 = 20. A name with other text left over is
        // skipped.
        for (std::size_t p; (p = name.find("road")) != std::string::npos;) name.erase(p, 4);
        auto n = ParseInt32(name);
        if (!n) continue;
        (*roadResDict_)[*n / 10].push_back(*n);
    }
    InitRoadDirDict();
}

// Maps a road code, the row index 0 to 15, to a piece group and a sign used for both sx and sy.
// Codes 1 and 2 share group 1 and differ only in the sign, so one set of pieces serves both. The
// group numbers must match those LoadRoadRes derives from the file names.
void MapEditorResModel::InitRoadDirDict() {
    static constexpr std::int32_t kTable[16][2] = {{0, 1},  {1, 1},   {1, -1}, {10, 1}, {10, -1}, {2, 1},
                                                   {20, 1}, {3, 1},   {4, 1},  {40, 1}, {30, 1},  {5, 1},
                                                   {50, 1}, {50, -1}, {5, -1}, {6, 1}};
    roadDirDict_.clear();
    for (std::int32_t code = 0; code < 16; ++code) {
        RoadResData d;
        d.roadDirId = kTable[code][0];
        d.sx = d.sy = kTable[code][1];
        roadDirDict_[code] = d;
    }
}

const RoadResData* MapEditorResModel::GetRoadDirData(std::int32_t code) const {
    auto it = roadDirDict_.find(code);
    return it == roadDirDict_.end() ? nullptr : &it->second;
}

// Gives 0 when the group has no piece or the pieces are not loaded. With several variants each
// call draws anew, so the same group can give different ids.
std::int32_t MapEditorResModel::GetRoadResIdByType(std::int32_t group) const {
    if (!roadResDict_) return 0;
    auto it = roadResDict_->find(group);
    if (it == roadResDict_->end() || it->second.empty()) return 0;
    if (it->second.size() == 1) return it->second[0];
    return it
        ->second[static_cast<std::size_t>(Engine::Random::Range(0, static_cast<int>(it->second.size())))];
}

std::optional<RoadResData> MapEditorResModel::GetRoadDataByDir(std::int32_t code) const {
    const RoadResData* e = GetRoadDirData(code);
    if (!e) return std::nullopt;
    RoadResData r;
    r.sx = e->sx;
    r.sy = e->sy;
    r.resID = GetRoadResIdByType(e->roadDirId);
    // The result carries the road code here, not the group number that the table entry holds in
    // the same field. Code 6 looks up group 20 and returns roadDirId 6.
    r.roadDirId = code;
    return r;
}

}  // namespace VorlinMapEditor
