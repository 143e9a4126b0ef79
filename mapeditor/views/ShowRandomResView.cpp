/*
 * Fills map cells with resources at random, edits single cells and adds resources in bulk by
 * state. A full run wipes the cell data, serves the surroundings of the born points first, then
 * hands the remaining free cells of each area to the resource library, and last builds objects for
 * the displayed areas. The cell data in the map model (isRes, resType) is the shared state; scene
 * objects and colours are derived from it or set beside it. Random placement goes through
 * CanSetRes, while a manual edit relies on the check made when the cell was selected.
 */
#include "mapeditor/views/ShowRandomResView.h"

#include <charconv>
#include <map>

#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/gui/Gui.h"
#include "engine/platform/Application.h"
#include "engine/platform/Log.h"
#include "foundation/FileManager.h"
#include "mapeditor/core/files/SafeName.h"
#include "mapeditor/core/model/MapEditorBornpointModel.h"
#include "mapeditor/core/model/MapEditorModel.h"
#include "mapeditor/core/model/MapEditorResModel.h"
#include "mapeditor/scene/MapEditorAreaShowCtrl.h"
#include "mapeditor/scene/MapEditorArtObjModel.h"
#include "mapeditor/scene/MapEditorCommonView.h"
#include "mapeditor/scene/MapEditorObjPool.h"
#include "mapeditor/views/ShowCreateBornPointView.h"
#include "mapgrid/CommonUtil.h"

namespace VorlinMapEditor {

using Engine::Gui;

namespace {
// The whole text has to be one number that fits 32 bits: "12a", " 12", "+12" and an empty text
// give nothing, while "-5" gives -5.
std::optional<std::int32_t> ParseInt(std::string_view s) {
    std::int32_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}
// A uniform draw in [0, n).
std::size_t Draw(std::size_t n) {
    // n must be above zero, so callers test their list for empty before drawing from it.
    return static_cast<std::size_t>(Engine::Random::Range(0, static_cast<int>(n)));
}
// Calls f for the displayed areas that have a live object; an index without one is passed over,
// and nothing happens while either container is unset.
template <class F>
void ForEachShownArea(MapEditorModel& model, F f) {
    if (!model.displayAreas || !model.mapAreas) return;
    for (std::int32_t ind : *model.displayAreas)
        if (auto it = model.mapAreas->find(ind); it != model.mapAreas->end() && it->second) f(*it->second);
}
}  // namespace

std::string BatchAddResGridData::GetContent() const {
    return std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(resId);
}

ShowRandomResView& ShowRandomResView::Instance() {
    static ShowRandomResView instance;
    return instance;
}

// Counting isRes among the blockers keeps a filled cell from being offered twice. Born points are
// not blocked here; CreateOneAreaLibRes handles them for the one value that may not go there.
bool ShowRandomResView::CanSetRes(const GridEditorInfo& g) {
    return !g.isBuilding && !g.isDock && !g.isHill && !g.isRiver && !g.isRoad && !g.isRes && !g.isOpenSpace;
}

void ShowRandomResView::ShowUI() {
    MapEditorCommonView::Instance().ShowMovePos();
    Gui::BeginHorizontal();
    if (Gui::LayoutButton("生成资源", {150, 0})) {
        // Called first because it also clears the resource colours, which CreateRandomResFun does
        // not do itself.
        HideRandomResFun();
        CreateRandomResFun();
    }
    Gui::LayoutLabel("生成资源为随机算法，每次生成都不一样，如果已经上线请勿轻易生成", {420, 0});
    Gui::EndHorizontal();
    Gui::BeginHorizontal();
    if (Gui::LayoutButton("删除资源", {150, 0})) HideRandomResFun();
    Gui::LayoutLabel("如果已经上线请勿轻易删除", {300, 0});
    Gui::EndHorizontal();
    ShowBatchAddRes();
    ShowEditoRes();
}

void ShowRandomResView::ShowBatchAddRes() {
    Gui::BeginHorizontal();
    Gui::LayoutLabel("批量增加资源(只会在空地上生成)", {220, 0});
    Gui::LayoutLabel("log路径:", {50, 0});
    batchAddLogPath = Gui::LayoutTextField(batchAddLogPath, {200, 0});
    Gui::LayoutButton("选择", {50, 0});
    Gui::EndHorizontal();
    Gui::BeginHorizontal();
    Gui::LayoutLabel("州列表(多个州用逗号分开)", {160, 0});
    batchAddResZhouStr = Gui::LayoutTextField(batchAddResZhouStr, {100, 0});
    Gui::LayoutLabel("增加资源等级", {80, 0});
    batchAddResLevelStr = Gui::LayoutTextField(batchAddResLevelStr, {50, 0});
    Gui::LayoutLabel(" 增加数量", {60, 0});
    batchAddResNumStr = Gui::LayoutTextField(batchAddResNumStr, {60, 0});
    if (Gui::LayoutButton("生成", {60, 0}))
        BatchAddResFun(batchAddResZhouStr, batchAddResLevelStr, batchAddResNumStr);
    Gui::EndHorizontal();
    Gui::LayoutBox("", {MapEditorCommonView::Instance().panelWidth - 20, 2});  // a rule under the rows
}

void ShowRandomResView::ShowEditoRes() {
    MapEditorModel& model = GetModel();
    // SelectResGrid sets both coordinates to -1 when it refuses a cell, and this test then hides
    // the editing row.
    if (selectResGridX < 0 || selectResGridX >= model.maxWidth() || selectResGridY < 0 ||
        selectResGridY >= model.maxHeight())
        return;
    Gui::LayoutLabel("修改单个格子的资源");
    Gui::BeginHorizontal();
    Gui::LayoutLabel(
        "当前选择资源：x:" + std::to_string(selectResGridX) + ",y:" + std::to_string(selectResGridY),
        {180, 0});
    curGridResType = Gui::LayoutTextField(curGridResType, {80, 0});
    if (Gui::LayoutButton("修改", {80, 0})) ChangeGridResType();
    if (Gui::LayoutButton("删除", {80, 0})) {
        // Deleting is an edit to 101, the value for which ChangeGridResType clears isRes, so both
        // buttons share one path.
        curGridResType = "101";
        ChangeGridResType();
    }
    Gui::EndHorizontal();
}

// The text field is filled from the chosen cell: its resType if it holds a resource, otherwise
// 101.
void ShowRandomResView::SelectResGrid(std::int32_t x, std::int32_t y) {
    selectResGridX = x;
    selectResGridY = y;
    GridEditorInfo* g = GetModel().GetGridInfoByXY(x, y);
    if (!g || g->isOutside || g->isHill || g->isRiver || g->isBuilding || g->isDock) {
        selectResGridX = selectResGridY = -1;
        return;
    }
    curGridResType = g->isRes ? std::to_string(g->resType) : "101";
}

// Text that is not a number is reported to the user, while a missing cell just returns false. Cell
// data is written before UpdateOneResGrid runs, because the redraw reads isRes and resType from
// the cell.
bool ShowRandomResView::ChangeGridResType() {
    auto v = ParseInt(curGridResType);
    if (!v) {
        MapEditorCommonView::Instance().ShowError("输入的资源类型不合法");
        return false;
    }
    GridEditorInfo* g = GetModel().GetGridInfoByXY(selectResGridX, selectResGridY);
    if (!g) return false;
    g->resType = *v;
    g->isRes = *v != 101;
    UpdateOneResGrid(selectResGridX, selectResGridY);
    return true;
}

void ShowRandomResView::UpdateOneResGrid(std::int32_t x, std::int32_t y) {
    MapEditorModel& model = GetModel();
    GridEditorInfo* g = model.GetGridInfoByXY(x, y);
    MapAreaObj* area = model.GetAreaObjByXY(x, y);
    // An area without an object has nothing to redraw; the changed cell data stands all the same.
    if (!g || !area) return;
    std::int32_t index = CommonUtil::GetIndex(x, y);
    MapEditorObjPool& pool = MapEditorObjPool::Instance();
    // The old object goes back to the pool and its index is released before a new one may take
    // that index. If the cell is no longer a resource, it simply ends up without an object.
    if (Engine::SceneObject* old = area->GetResGrid(index)) {
        pool.RecoverResGrid(old);
        area->RemoveResGrid(index);
    }
    if (g->isRes)
        if (Engine::SceneObject* o = MapEditorObjPool::CreateOneResGrid(area->resRoot, x, y, g->resType))
            area->AddResGrid(index, o);
}

// Resets cell data over the whole map, displayed or not; objects and colours are left to the other
// two steps of HideRandomResFun.
void ShowRandomResView::RemoveAllRes() {
    MapEditorModel& model = GetModel();
    for (std::int32_t x = 0; x < model.maxWidth(); ++x)
        for (std::int32_t y = 0; y < model.maxHeight(); ++y)
            if (GridEditorInfo* g = model.GetGridInfoByXY(x, y)) {
                g->isRes = false;
                g->resType = -1;
                // CanSetRes refuses open space, so leaving this flag set would keep the cell out
                // of the next generation.
                g->isOpenSpace = false;
            }
}

void ShowRandomResView::RemoveAllAreaRes() {
    ForEachShownArea(GetModel(), [](MapAreaObj& a) { a.RemoveAllRes(); });
}

void ShowRandomResView::HideRandomResFun() {
    RemoveAllRes();
    RemoveAllAreaRes();
    GetArtModel().RemoveAllResColor();
}

void ShowRandomResView::CreateRandomResFun() {
    RemoveAllAreaRes();
    CreateResFun();
    UpdateAllDisplayAreaRes();
}

// The order gives born points first choice of cells; the library pass then shares out what is
// still free. ApplyResTex comes last, once both passes have set their colours.
void ShowRandomResView::CreateResFun() {
    RemoveAllRes();
    CreateBornPointRes();
    CreateLibRes();
    GetArtModel().ApplyResTex();
}

void ShowRandomResView::UpdateAllDisplayAreaRes() {
    // The loop below writes resGrid without looking at the old pointer, so earlier objects have to
    // be removed first.
    RemoveAllAreaRes();
    MapEditorModel& model = GetModel();
    ForEachShownArea(model, [&](MapAreaObj& a) {
        if (!a.grids) return;
        for (auto& [index, d] : *a.grids) {
            GridEditorInfo* g = model.GetGridInfoByIndex(index);
            if (!g || !g->isRes) continue;
            d->resGrid = MapEditorObjPool::CreateOneResGrid(a.resRoot, g->x, g->y, g->resType);
        }
    });
}

void ShowRandomResView::CreateBornPointRes() {
    MapEditorModel& model = GetModel();
    MapEditorBornpointModel& born = GetBornModel();
    // With no born points at hand, ShowBornPoint is run first; if the dictionary is still unset
    // after that, no resources are placed here.
    if (!born.bornPointDict || born.bornPointDict->empty())
        ShowCreateBornPointView::Instance().ShowBornPoint();
    if (!born.bornPointDict) return;
    const auto& table = GetResModel().GetBornPointResList();
    if (!table) return;
    for (std::int32_t area : born.bornPointDict->areas()) {
        const BornPointDict::List* list = born.bornPointDict->Find(area);
        if (!list) continue;
        for (const auto& p : *list) {
            // Each born point starts with its own full list of offsets, chosen by whether its x is
            // even. All table rows draw from that one list, so earlier rows get first pick and no
            // offset is used twice for a point.
            std::vector<GridPoint> cands = CommonUtil::IsEven(p->x) ? CommonUtil::GetBornPointBeside1()
                                                                    : CommonUtil::GetBornPointBeside2();
            for (const BornPointResData& row : *table)
                for (std::int32_t n = 0; n < row.num && !cands.empty(); ++n) {
                    // Draws until a cell fits or the offsets run out. An unsuitable offset is
                    // dropped as well, so the loop must end: a row asking for 3 with 2 usable
                    // cells left places 2.
                    while (!cands.empty()) {
                        std::size_t i = Draw(cands.size());
                        GridPoint off = cands[i];
                        cands.erase(cands.begin() + static_cast<std::ptrdiff_t>(i));
                        // Offsets may reach past the stored cells: those are not candidates.
                        GridEditorInfo* g = model.GetGridInfoByXY(p->x + off.x, p->y + off.y);
                        if (g && CanSetRes(*g)) {
                            GetArtModel().SetResColor(g->x, g->y, row.resType, row.level, *g);
                            break;
                        }
                    }
                }
        }
    }
}

void ShowRandomResView::CreateLibRes() {
    MapEditorModel& model = GetModel();
    // Keeps the area ids in the order they were first met, since walking the map itself would go
    // by ascending id.
    std::vector<std::int32_t> order;
    std::map<std::int32_t, std::vector<GridEditorInfo*>> groups;
    for (std::int32_t x = 0; x < model.maxWidth(); ++x)
        for (std::int32_t y = 0; y < model.maxHeight(); ++y) {
            GridEditorInfo* g = model.GetGridInfoByXY(x, y);
            if (!g || !CanSetRes(*g)) continue;
            std::int32_t id = g->bigAndSmallAreaId();
            auto [it, fresh] = groups.try_emplace(id);
            if (fresh) order.push_back(id);
            it->second.push_back(g);
        }
    // The library is set up once, before the first area draws from it.
    GetResModel().InitResLib();
    for (std::int32_t id : order) CreateOneAreaLibRes(id, groups[id]);
}

// Uses up the passed list: each filled cell is erased from it. The area is finished when the
// library returns a negative value, when no cells are left or when the refusal limit is reached.
void ShowRandomResView::CreateOneAreaLibRes(std::int32_t areaId, std::vector<GridEditorInfo*>& cells) {
    MapEditorModel& model = GetModel();
    std::int32_t r = GetResModel().GetResFromLib(areaId);
    std::int64_t refused = 0;
    // Bounds the retries. If only born points remain while r is 201, no draw can succeed and the
    // loop would never end; on a 100 by 80 map it gives up after 8000 refusals. The cast makes the
    // product 64-bit.
    const std::int64_t limit = static_cast<std::int64_t>(model.maxWidth()) * model.maxHeight();
    while (r >= 0 && !cells.empty() && refused < limit) {
        std::size_t i = Draw(cells.size());
        GridEditorInfo* g = cells[i];
        // A refused cell stays in the list, as it may still take another value, and r is kept for
        // the next draw.
        if (r == 201 && g->isBornPoint) {
            ++refused;
            continue;
        }
        cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(i));
        g->isRes = true;
        g->resType = r;
        GetArtModel().SeGridColorByResId(g->x, g->y, r);
        r = GetResModel().GetResFromLib(areaId);
    }
}

// All input is checked before any cell changes, so a refused call leaves the map as it was.
// Returns the report text, or nothing when the input is refused or no resource was placed.
std::optional<std::string> ShowRandomResView::BatchAddResFun(const std::string& states,
                                                             const std::string& level,
                                                             const std::string& count) {
    // Starts a new list on every call, so after a refusal it is empty and does not show the
    // previous run.
    batchAddResInfoList.emplace();
    auto refuse = [](const char* m) -> std::optional<std::string> {
        Engine::Log::Error(m);
        return std::nullopt;
    };
    if (states.empty()) return refuse("输入州列表有误");
    if (level.empty()) return refuse("输入资源id有误");
    if (count.empty()) return refuse("输入数量有误");
    std::vector<std::int32_t> stateIds;
    std::size_t start = 0;
    // Empty pieces are skipped and a bad one refuses the whole call: "1,,3" gives states 1 and 3,
    // "1,x" gives none. Running while start equals the size covers a trailing comma.
    while (start <= states.size()) {
        std::size_t end = states.find(',', start);
        if (end == std::string::npos) end = states.size();
        std::string_view piece(states.data() + start, end - start);
        if (!piece.empty()) {
            auto v = ParseInt(piece);
            if (!v) return refuse("输入州列表有误");
            stateIds.push_back(*v);
        }
        start = end + 1;
    }
    if (stateIds.empty()) return refuse("输入州列表有误");
    auto lv = ParseInt(level);
    // A level that is not a number or not positive leaves configs null and so ends in the same
    // refusal as an unknown level.
    const std::vector<ResConfigData>* configs =
        lv && *lv > 0 ? GetResModel().GetResConfigByLevel(*lv) : nullptr;
    if (!configs || configs->empty()) return refuse("输入资源id有误");
    auto num = ParseInt(count);
    if (!num || *num <= 0) return refuse("输入数量有误");
    // The report goes under the data path by file name only.
    if (!batchAddLogPath.empty() && !IsSafeName(batchAddLogPath)) {
        MapEditorCommonView::Instance().ShowError("报告文件名不合法:" + batchAddLogPath);
        return std::nullopt;
    }

    MapEditorModel& model = GetModel();
    // One pass over the map sorts the candidates by state, so the loop below need not scan the map
    // again for each state.
    std::map<std::int32_t, std::vector<GridEditorInfo*>> byState;
    for (std::int32_t x = 0; x < model.maxWidth(); ++x)
        for (std::int32_t y = 0; y < model.maxHeight(); ++y)
            if (GridEditorInfo* g = model.GetGridInfoByXY(x, y); g && CanSetRes(*g) && g->resType == 0)
                byState[g->bigAreaIndex].push_back(g);
    for (std::int32_t s : stateIds) {
        auto it = byState.find(s);
        if (it == byState.end() || it->second.empty()) continue;
        // A reference, so used cells stay used: with "2,2" and a count of 5, the second round
        // draws from what the first left and state 2 gets up to 10.
        std::vector<GridEditorInfo*>& cells = it->second;
        std::int32_t placed = 0;
        for (; placed < *num && !cells.empty(); ++placed) {
            std::size_t i = Draw(cells.size());
            GridEditorInfo* g = cells[i];
            cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(i));
            // The id is drawn anew for each cell, so one batch can mix all resources configured
            // for that level.
            std::int32_t id = (*configs)[Draw(configs->size())].id;
            g->isRes = true;
            g->resType = id;
            batchAddResInfoList->push_back({g->x, g->y, id});
        }
        // Running short is no failure: with 10 wanted and 4 free cells, 4 are placed and a warning
        // gives both numbers. A state with no candidates was skipped earlier without a warning.
        if (placed < *num)
            Engine::Log::Warning("州" + std::to_string(s) + "空地不足：要求" + std::to_string(*num) +
                                 "个，生成" + std::to_string(placed) + "个");
    }
    if (batchAddResInfoList->empty()) {
        Engine::Log::Info("没有生成任何新资源点");
        return std::nullopt;
    }
    // The loop above changes only cell data, so the colours are updated once here for the whole
    // batch.
    GetArtModel().UpdateAllTexColor();
    std::string report = "总共生成资源点：" + std::to_string(batchAddResInfoList->size()) + "\n";
    for (const auto& d : *batchAddResInfoList) report += d.GetContent() + "\n";
    Engine::Log::Info(report);
    // An empty name means the report goes to the log and the caller only.
    if (!batchAddLogPath.empty())
        Tools::FileManager::SaveFileUTF8NoBom(
            Engine::Application::dataPath() + "/MapEditor/" + batchAddLogPath, report);
    return report;
}

}  // namespace VorlinMapEditor
