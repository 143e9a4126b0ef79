/*
 * Lets the user place, select, edit and remove buildings and docks on the map grid. Placing lays
 * the template's footprint, checks its cells, adds a record to the model, flags the cells and then
 * refreshes their scene objects. Removal takes the record out of the model first and runs the same
 * refresh, which reads the current cell state and so creates or recycles objects as needed. The
 * two tabs run in parallel, but buildings can also be swapped for a variant that suits the land
 * type. Selections are shared pointers from the model's lists, found again from the raw pointer a
 * grid cell gives.
 */
#include "mapeditor/views/PlaceTabViews.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/gui/Gui.h"
#include "engine/platform/Log.h"
#include "engine/platform/Screen.h"
#include "mapeditor/core/model/MapEditorModel.h"
#include "mapeditor/core/model/MapEditorResModel.h"
#include "mapeditor/scene/MapEditorAreaShowCtrl.h"
#include "mapeditor/scene/MapEditorArtObjModel.h"
#include "mapeditor/scene/MapEditorCommonView.h"
#include "mapeditor/scene/MapEditorInputCtrl.h"
#include "mapeditor/scene/MapEditorObjPool.h"
#include "mapeditor/scene/ShowBrushView.h"
#include "mapgrid/CommonUtil.h"

namespace VorlinMapEditor {

using Engine::Gui;

namespace {
constexpr Engine::Color kRed{1, 0, 0, 1};
constexpr Engine::Color kYellow{1, 1, 0, 1};

std::string Coord(GridPoint c) {
    return std::to_string(c.x) + "," + std::to_string(c.y);
}
void ColouredLabel(const std::string& text, Engine::Color c) {
    // The GUI colour is global, so the old one is put back for the controls that follow.
    Engine::Color old = Gui::color;
    Gui::color = c;
    Gui::LayoutLabel(text);
    Gui::color = old;
}
// Buttons of a placed-object list, `perRow` to a row; the index pressed, or -1.
template <class Rec>
int ListButtons(const std::vector<std::shared_ptr<Rec>>& list, int perRow) {
    int pressed = -1;
    Gui::BeginHorizontal();
    for (std::size_t i = 0; i < list.size(); ++i) {
        // A new row starts before each index that is a multiple of perRow: with 3 per row, before
        // 3, 6 and so on. The test perRow > 0 also guards the modulo, as a screen narrower than
        // one item gives 0 and the list then stays in one row.
        if (i > 0 && perRow > 0 && i % static_cast<std::size_t>(perRow) == 0) {
            Gui::EndHorizontal();
            Gui::BeginHorizontal();
        }
        const auto& r = list[i];
        std::string id = r->configId.value_or("");
        Engine::Color old = Gui::color;
        // Newly placed records are created with "0", so red marks those whose id has not been
        // edited yet. A record without an id shows an empty one in the normal colour.
        if (id == "0") Gui::color = kRed;
        if (Gui::LayoutButton(id + "\n(" + std::to_string(r->x) + "," + std::to_string(r->y) + ")", {80, 40}))
            pressed = static_cast<int>(i);
        Gui::color = old;
    }
    Gui::EndHorizontal();
    return pressed;
}
}  // namespace

// Turns a template's offsets into map cells around (x, y), in the same order and number. The
// offsets are already relative; center only tells which column parity they were drawn for. The
// cells may lie off the map, so callers look each one up before use.
std::vector<GridPoint> LayFootprint(const std::vector<GridPoint>& offsets, GridPoint center, std::int32_t x,
                                    std::int32_t y) {
    std::vector<GridPoint> out;
    out.reserve(offsets.size());
    for (GridPoint d : offsets) {
        std::int32_t k = 0;
        // Columns are staggered, so an odd column step shifts by one row when the parities differ.
        // With center.x 4 and offset (1,0), placing at (6,10) gives (7,10), but at (7,10) gives
        // (8,11). With center.x 5, placing at (6,10) gives (7,9). The bit test holds for negative
        // steps too, as -1 & 1 is 1.
        if ((d.x & 1) != 0 && CommonUtil::IsEven(x) != CommonUtil::IsEven(center.x))
            k = CommonUtil::IsEven(center.x) ? 1 : -1;
        out.push_back({x + d.x, y + d.y + k});
    }
    return out;
}

// ---- buildings ----

ShowDrawBuildingView& ShowDrawBuildingView::Instance() {
    static ShowDrawBuildingView instance;
    return instance;
}

// A template without points gives an empty footprint.
std::vector<GridPoint> ShowDrawBuildingView::GetBuildingPlacementGrids(const BuildingInfoData& t,
                                                                       std::int32_t x, std::int32_t y) {
    if (!t.selectPointsOnMap) return {};
    return LayFootprint(*t.selectPointsOnMap, t.center, x, y);
}

// Stops at the first cell that fails and shows its error, so the user sees one message per
// attempt. An empty list passes. Hills and rivers are not tested here, unlike for the pier cells
// of a dock.
bool ShowDrawBuildingView::CheckCanDrawBuilding(const std::vector<GridPoint>& cells) {
    MapEditorCommonView& common = MapEditorCommonView::Instance();
    for (GridPoint c : cells) {
        GridEditorInfo* g = GetModel().GetGridInfoByXY(c.x, c.y);
        // A cell off the map has no grid info, so this test must come before the flags are read.
        if (!g) {
            common.ShowError("坐标错误：" + Coord(c));
            return false;
        }
        if (g->isOutside) {
            common.ShowError("不能设置在有效格子以外");
            return false;
        }
        if (g->isBuilding || g->isDock) {
            common.ShowError("设置的地方不能有其他建筑");
            return false;
        }
    }
    return true;
}

// Looks up the template that matches this one on the given land type. Null means there is none,
// and callers then keep the template they have.
std::shared_ptr<BuildingInfoData> ShowDrawBuildingView::SwitchToCorrespondingData(
    const std::shared_ptr<BuildingInfoData>& t, std::int32_t landType) {
    if (!t) return nullptr;
    auto name = CommonUtil::getIdNameByLandType(t->idName.value_or(""), landType);
    if (!name) return nullptr;
    return GetResModel().GetDrawBuildingDataByConfigId(*name);
}

// Nothing is changed until the whole footprint has passed the check, so a refused placement leaves
// the map as it was.
void ShowDrawBuildingView::DrawBuilding(std::int32_t x, std::int32_t y) {
    if (!curDrawBuildingData) return;
    std::vector<GridPoint> cells = GetBuildingPlacementGrids(*curDrawBuildingData, x, y);
    if (!CheckCanDrawBuilding(cells)) return;
    std::shared_ptr<BuildingInfoData> t = curDrawBuildingData;
    if (GridEditorInfo* g = GetModel().GetGridInfoByXY(x, y))
        if (auto v = SwitchToCorrespondingData(t, g->landType)) t = v;
    auto record = GetModel().AddBuilding(x, y, cells, t, "0");
    SetDrawBuildingInfo(x, y, cells, record);
    RefreshCurAreaBuilding(cells);
}

void ShowDrawBuildingView::SetDrawBuildingInfo(std::int32_t x, std::int32_t y,
                                               const std::vector<GridPoint>& cells,
                                               const std::shared_ptr<MapBuildingData>& record) {
    MapEditorModel& model = GetModel();
    if (GridEditorInfo* g = model.GetGridInfoByXY(x, y)) {
        g->isBuilding = true;
        // Only the cell at (x, y) gets the record, and as a raw pointer without ownership; the
        // other cells just carry the flag. That is how the refresh knows where the single building
        // item goes.
        g->StoreBuilding(record.get());
    }
    for (GridPoint c : cells)
        if (GridEditorInfo* g = model.GetGridInfoByXY(c.x, c.y)) g->isBuilding = true;
    GetArtModel().SetBuildColor(cells);
}

// Brings the scene objects of the given cells in line with their grid info, and is therefore used
// after both placing and removing. Each covered cell has a buildingGrid, while buildingItemGrid
// belongs to the cell that holds the record. Cells outside the list are not touched.
void ShowDrawBuildingView::RefreshCurAreaBuilding(const std::vector<GridPoint>& cells) {
    MapEditorModel& model = GetModel();
    MapEditorObjPool& pool = MapEditorObjPool::Instance();
    for (GridPoint c : cells) {
        GridEditorInfo* g = model.GetGridInfoByXY(c.x, c.y);
        MapAreaObj* area = model.GetAreaObjByXY(c.x, c.y);
        // Without an area there is no parent to attach objects to, so the cell is skipped.
        if (!g || !area) continue;
        MapAreaGridData& d = area->CheckGrid(CommonUtil::GetIndex(c));
        if (g->isBuilding) {
            if (!d.buildingGrid)
                d.buildingGrid = MapEditorObjPool::CreateOneBuildGrid(area->buildGridRoot, c.x, c.y);
        } else if (d.buildingGrid) {
            pool.RecoverBuildGrid(d.buildingGrid);
            // The object has gone back to the pool, so the cell must drop its pointer; otherwise
            // the next refresh would take it as still in place.
            d.buildingGrid = nullptr;
        }
        if (g->building()) {
            if (!d.buildingItemGrid)
                d.buildingItemGrid = MapEditorObjPool::CreateOneBuildItem(area->buildItemRoot, c.x, c.y);
            // Also runs for an item that already existed, so a changed record is shown without
            // building a new object.
            if (d.buildingItemGrid) d.buildingItemGrid->SetData(g->building());
        } else if (d.buildingItemGrid) {
            pool.RecoverBuildItem(d.buildingItemGrid);
            d.buildingItemGrid = nullptr;
        }
    }
}

// The order matters: the colour is cleared while the record is still in the model, and the refresh
// comes last because it recycles objects by the flags and record that the model has then given up.
void ShowDrawBuildingView::RemoveOneBuilding(const std::shared_ptr<MapBuildingData>& record) {
    if (!record) return;
    GetArtModel().RemoveBuildColor(*record);
    // This copy keeps the cells for the refresh, whatever the removal does to the record.
    std::vector<GridPoint> cells = record->area.value_or(std::vector<GridPoint>{});
    GetModel().RemoveOneMapBuilding(record);
    RefreshCurAreaBuilding(cells);
}

// Swaps the record's template for the one that suits the land under its anchor cell. The record,
// its cells and its id stay; only the template and the displayed item change.
void ShowDrawBuildingView::RedrawBuilding(const std::shared_ptr<MapBuildingData>& record) {
    if (!record || !record->data()) return;
    MapEditorModel& model = GetModel();
    GridEditorInfo* anchor = model.GetGridInfoByXY(record->x, record->y);
    if (!anchor) return;
    auto variant = SwitchToCorrespondingData(record->data(), anchor->landType);
    // With no variant, or the right one already in use, there is nothing to redraw.
    if (!variant || variant == record->data()) return;
    // A variant with another footprint would leave the record's cells wrong: keep the template and say so.
    if (GetBuildingPlacementGrids(*variant, record->x, record->y) !=
        GetBuildingPlacementGrids(*record->data(), record->x, record->y)) {
        Engine::Log::Error("地表类型建筑占地不同，未替换:" + record->idName.value_or("") + "(" +
                           std::to_string(record->x) + "," + std::to_string(record->y) + ")->" +
                           variant->idName.value_or(""));
        return;
    }
    record->SetData(variant);
    for (GridPoint c : GetBuildingPlacementGrids(*variant, record->x, record->y)) {
        MapAreaGridData* d = model.GetAreaGridDataByXY(c.x, c.y);
        GridEditorInfo* g = model.GetGridInfoByXY(c.x, c.y);
        // A cell without area data or without an item has nothing to update on screen, and is
        // passed over.
        if (d && g && g->building() && d->buildingItemGrid) d->buildingItemGrid->SetData(g->building());
    }
}

// The grid gives a raw pointer, but the other overload needs the shared one, so the record is
// looked up in the list by address. A cell without a building does nothing.
void ShowDrawBuildingView::RedrawBuilding(std::int32_t x, std::int32_t y) {
    MapBuildingData* raw = GetModel().GetMapBuildingDataByXY(x, y);
    if (!raw || !GetModel().buildingList) return;
    for (const auto& b : *GetModel().buildingList)
        if (b.get() == raw) return RedrawBuilding(b);
}

void ShowDrawBuildingView::RedrawAllBuilding() {
    if (!GetModel().buildingDict) return;
    // The records are gathered first, so the redraw loop works on its own shared pointers and not
    // on the dictionary.
    std::vector<std::shared_ptr<MapBuildingData>> all;
    for (const auto& [index, b] : *GetModel().buildingDict) all.push_back(b);
    for (const auto& b : all) RedrawBuilding(b);
}

bool ShowDrawBuildingView::CheckConfigIdIsExist(const std::string& id) const {
    return MapEditorModel::Instance().CheckBuildingConfigIdIsExist(id);
}

// Leaves edit mode and drops the typed text and the error together, so neither shows up in the
// next edit.
void ShowDrawBuildingView::InitEditConfigId() {
    isEditingConfigId = false;
    editConfigIdStr.clear();
    editConfigIdErrStr.clear();
}

void ShowDrawBuildingView::SelectExistBuilding(std::int32_t x, std::int32_t y) {
    // Cleared first, so picking a cell without a building removes the selection.
    curSelectBuildingData.reset();
    MapBuildingData* raw = GetModel().GetMapBuildingDataByXY(x, y);
    if (raw && GetModel().buildingList)
        for (const auto& b : *GetModel().buildingList)
            if (b.get() == raw) curSelectBuildingData = b;
}

// Draws the building tab. The toggle picks between two panels: the templates to place, or the
// details of the selected building. The list of placed buildings at the bottom of the screen can
// be open with either.
void ShowDrawBuildingView::ShowUI() {
    MapEditorResModel& res = GetResModel();
    MapEditorCommonView::Instance().ShowMovePos();
    Gui::BeginHorizontal();
    Gui::LayoutLabel("是否设置建筑:");
    isDrawBuilding = Gui::LayoutToggle(isDrawBuilding, "");
    if (Gui::LayoutButton("刷新建筑列表")) res.RefreshCanDrawBuildingList();
    Gui::LayoutButton("建筑编辑器");
    if (Gui::LayoutButton(isShowSelectBuilding ? "隐藏建筑列表" : "显示建筑列表"))
        isShowSelectBuilding = !isShowSelectBuilding;
    Gui::EndHorizontal();
    if (Gui::LayoutButton("根据地面类型刷新所有建筑单位")) RedrawAllBuilding();
    if (isDrawBuilding) {
        if (res.GetCanDrawBuildingCount() == 0) {
            Gui::LayoutLabel("没有可以设置的建筑，请先刷新或者新建建筑");
        } else {
            // The GUI keeps no scroll position of its own, so the returned one is stored and
            // passed in again on the next call.
            showReadBuildingVec = Gui::BeginScrollView(
                showReadBuildingVec,
                {static_cast<float>(drawBuildingPanelWidth), static_cast<float>(drawBuildingPanelHeight)});
            Gui::BeginHorizontal();
            for (std::int32_t i = 0; i < res.GetCanDrawBuildingCount(); ++i) {
                if (i > 0 && i % selectBuildingItemCount == 0) {
                    Gui::EndHorizontal();
                    Gui::BeginHorizontal();
                }
                auto t = res.GetDrawBuildingDataById(i);
                // An empty template slot draws no button, though it still counts towards the row
                // length.
                if (t && Gui::LayoutButton(t->name.value_or(""), {selectBuildingItemWidth, 0})) {
                    curDrawBuildingData = t;
                    // The brush is updated after the new template has been stored, as the call is
                    // not told which one was picked.
                    ShowBrushView::Instance().UpdateDrawBuildingBrush();
                }
            }
            Gui::EndHorizontal();
            Gui::EndScrollView();
        }
    } else if (curSelectBuildingData) {
        Gui::BeginHorizontal();
        Gui::LayoutLabel("当前选择的建筑:");
        Gui::LayoutLabel("建筑类型:" + (curSelectBuildingData->data()
                                            ? curSelectBuildingData->data()->name.value_or("")
                                            : std::string()));
        if (Gui::LayoutButton("删除")) {
            RemoveOneBuilding(curSelectBuildingData);
            curSelectBuildingData.reset();
        }
        Gui::EndHorizontal();
        // Tested again because the delete button above may just have cleared the selection, and
        // the lines below read through it.
        if (curSelectBuildingData) {
            Gui::BeginHorizontal();
            Gui::LayoutLabel("配置id:");
            std::string id = curSelectBuildingData->configId.value_or("");
            ColouredLabel(id, id == "0" ? kRed : Gui::color);
            if (isEditingConfigId) {
                editConfigIdStr = Gui::LayoutTextField(editConfigIdStr, {100, 0});
                if (Gui::LayoutButton("修改")) {
                    if (CheckConfigIdIsExist(editConfigIdStr)) {
                        // The id in use is refused, and edit mode stays open with the typed text
                        // so that the user can correct it.
                        editConfigIdErrStr = "新id已存在";
                    } else {
                        // The record changes only here; until then the typed text lives in
                        // editConfigIdStr, so cancelling loses nothing but that text.
                        curSelectBuildingData->configId = editConfigIdStr;
                        InitEditConfigId();
                    }
                }
                if (Gui::LayoutButton("取消")) InitEditConfigId();
                if (Gui::LayoutButton("根据地面类型刷新建筑单位"))
                    RedrawBuilding(curSelectBuildingData->x, curSelectBuildingData->y);
                if (!editConfigIdErrStr.empty()) ColouredLabel(editConfigIdErrStr, kYellow);
            } else if (Gui::LayoutButton("编辑")) {
                isEditingConfigId = true;
                // The field starts with the present id rather than an empty text.
                editConfigIdStr = id;
                editConfigIdErrStr.clear();
            }
            Gui::EndHorizontal();
        }
    } else {
        Gui::LayoutLabel("当前选择的建筑:无");
    }
    if (isShowSelectBuilding) ShowSelectBuilding();
}

// Draws the placed buildings in a strip along the bottom of the screen and handles a press on one
// of them.
void ShowDrawBuildingView::ShowSelectBuilding() {
    MapEditorModel& model = GetModel();
    float sw = static_cast<float>(Engine::Screen::width()), sh = static_cast<float>(Engine::Screen::height());
    // The top edge is the screen height less the panel height: on a screen 1080 high, a panel of
    // 200 would start at 880.
    const Engine::Rect box{0, sh - static_cast<float>(selectBuildingPanelHeight), sw,
                           static_cast<float>(selectBuildingPanelHeight)};
    Gui::Box(box, "");
    Gui::BeginArea(box);
    // Sorting comes before the buttons are drawn, so the index pressed below matches the order of
    // the list.
    if (Gui::LayoutButton("刷新列表顺序", {120, 40})) model.SortBuildingList();
    if (!model.buildingList || model.buildingList->empty()) {
        Gui::LayoutLabel("没有建筑，请先创建");
        // The area is open by now, so the early return has to close it.
        Gui::EndArea();
        return;
    }
    // The scroll view is 40 shorter than the panel, which leaves room for the sort button of that
    // height above it.
    selectBuildingCcrollPosition = Gui::BeginScrollView(
        selectBuildingCcrollPosition, {sw, static_cast<float>(selectBuildingPanelHeight - 40)});
    // Whole items per row by integer division: a width of 1000 with items of 90 would give 11.
    int pressed = ListButtons(*model.buildingList, Engine::Screen::width() / selectBuildingListItemWidth);
    Gui::EndScrollView();
    Gui::EndArea();
    // The press is handled after the scroll view and the area are closed, so both ways out leave
    // the layout balanced.
    if (pressed < 0) return;
    curSelectBuildingData = (*model.buildingList)[static_cast<std::size_t>(pressed)];
    MapEditorInputCtrl& in = MapEditorInputCtrl::Instance();
    // The list holds buildings anywhere on the map, so a press selects the record and also moves
    // the view to it.
    in.needCancelShowSelectBuilding = true;
    in.MoveToXY(curSelectBuildingData->x, curSelectBuildingData->y);
}

// ---- docks ----

ShowDrawDockView& ShowDrawDockView::Instance() {
    static ShowDrawDockView instance;
    return instance;
}

// The two cell lists have different rules. Pier cells must be free ground inside the valid map: no
// hill, river, building or other dock. River cells must exist and be river.
bool ShowDrawDockView::CheckCanDrawDock(const std::vector<GridPoint>& pierCells,
                                        const std::vector<GridPoint>& riverCells) {
    MapEditorCommonView& common = MapEditorCommonView::Instance();
    MapEditorModel& model = GetModel();
    // Shows the message and gives false, so that each test below can report and leave in one
    // statement.
    auto fail = [&](const std::string& m) {
        common.ShowError(m);
        return false;
    };
    for (GridPoint c : pierCells) {
        GridEditorInfo* g = model.GetGridInfoByXY(c.x, c.y);
        if (!g) return fail("坐标错误：" + Coord(c));
        if (g->isOutside) return fail("不能设置在有效格子以外");
        if (g->isHill || g->isRiver) return fail("左右码头所在格子不能有河流或者山脉");
        if (g->isBuilding || g->isDock) return fail("左右码头所在格子不能有其他建筑");
    }
    for (GridPoint c : riverCells) {
        GridEditorInfo* g = model.GetGridInfoByXY(c.x, c.y);
        if (!g) return fail("坐标错误：" + Coord(c));
        if (!g->isRiver) return fail("码头经过的地方只能是河流");
    }
    return true;
}

// Lays the pier and river points around the same centre and places the dock only if both lists
// pass.
void ShowDrawDockView::DrawDock(std::int32_t x, std::int32_t y) {
    if (!curDrawDockData) return;
    // A missing centre becomes (0,0). LayFootprint uses only its parity, so such a template counts
    // as drawn on an even column.
    GridPoint center = curDrawDockData->center.value_or(GridPoint{});
    std::vector<GridPoint> pier, river;
    // A template without one of the point lists leaves that footprint empty, and the check has
    // nothing to refuse in it.
    if (curDrawDockData->selectPointsOnMap)
        pier = LayFootprint(*curDrawDockData->selectPointsOnMap, center, x, y);
    if (curDrawDockData->riverPointsOnMap)
        river = LayFootprint(*curDrawDockData->riverPointsOnMap, center, x, y);
    if (!CheckCanDrawDock(pier, river)) return;
    auto record = GetModel().AddDock(x, y, pier, river, curDrawDockData, "0");
    SetDrawDockInfo(x, y, pier, river, record);
    RefreshCurAreaDock(pier, river);
}

void ShowDrawDockView::SetDrawDockInfo(std::int32_t x, std::int32_t y,
                                       const std::vector<GridPoint>& pierCells,
                                       const std::vector<GridPoint>& riverCells,
                                       const std::shared_ptr<MapDockData>& record) {
    MapEditorModel& model = GetModel();
    MapEditorArtObjModel& art = GetArtModel();
    if (GridEditorInfo* g = model.GetGridInfoByXY(x, y)) {
        g->isDock = true;
        // As with buildings, only this cell refers to the record. The flag is set here as well,
        // because (x, y) need not be one of the listed cells.
        g->StoreDock(record.get());
    }
    for (const auto* list : {&pierCells, &riverCells})
        for (GridPoint c : *list) {
            // River cells are flagged as dock too, so they block later buildings and the piers of
            // later docks.
            if (GridEditorInfo* g = model.GetGridInfoByXY(c.x, c.y)) g->isDock = true;
            art.SetOneBuildColor(c.x, c.y);
        }
    // The colours are set cell by cell, and the texture is applied once after the loops instead of
    // once per cell.
    art.ApplyBuildTex();
}

// Works like the building refresh, but over pier and river cells in turn. A cell found in both
// lists does no harm: the second visit finds its objects already in place.
void ShowDrawDockView::RefreshCurAreaDock(const std::vector<GridPoint>& pierCells,
                                          const std::vector<GridPoint>& riverCells) {
    MapEditorModel& model = GetModel();
    MapEditorObjPool& pool = MapEditorObjPool::Instance();
    for (const auto* list : {&pierCells, &riverCells})
        for (GridPoint c : *list) {
            GridEditorInfo* g = model.GetGridInfoByXY(c.x, c.y);
            MapAreaObj* area = model.GetAreaObjByXY(c.x, c.y);
            if (!g || !area) continue;
            MapAreaGridData& d = area->CheckGrid(CommonUtil::GetIndex(c));
            if (g->isDock) {
                if (!d.dockGrid)
                    d.dockGrid = MapEditorObjPool::CreateOneBuildGrid(area->dockGridRoot, c.x, c.y);
            } else if (d.dockGrid) {
                // Dock cells are made with CreateOneBuildGrid, so they go back through
                // RecoverBuildGrid. Only the dock item has its own pair of calls.
                pool.RecoverBuildGrid(d.dockGrid);
                d.dockGrid = nullptr;
            }
            if (g->dock()) {
                if (!d.dockItemGrid)
                    d.dockItemGrid = MapEditorObjPool::CreateOneDockItem(area->dockItemRoot, c.x, c.y);
                if (d.dockItemGrid) d.dockItemGrid->SetData(g->dock());
            } else if (d.dockItemGrid) {
                pool.RecoverDockItem(d.dockItemGrid);
                d.dockItemGrid = nullptr;
            }
        }
}

// Keeps the same order as RemoveOneBuilding: clear the colour, copy the cells, remove the record,
// then refresh from the new state.
void ShowDrawDockView::RemoveOneDock(const std::shared_ptr<MapDockData>& record) {
    if (!record) return;
    GetArtModel().RemoveDockColor(*record);
    std::vector<GridPoint> pier = record->area.value_or(std::vector<GridPoint>{});
    std::vector<GridPoint> river = record->river.value_or(std::vector<GridPoint>{});
    GetModel().RemoveOneMapDock(record);
    RefreshCurAreaDock(pier, river);
}

bool ShowDrawDockView::CheckDockConfigIdIsExist(const std::string& id) const {
    return MapEditorModel::Instance().CheckDockConfigIdExist(id);
}

// The model's raw pointer is matched by address against dockList to get the shared one; with no
// match the selection stays empty.
void ShowDrawDockView::SelectExistDock(std::int32_t x, std::int32_t y) {
    curSelectDockData.reset();
    MapDockData* raw = GetModel().GetMapDockDataByXY(x, y);
    if (raw && GetModel().dockList)
        for (const auto& d : *GetModel().dockList)
            if (d.get() == raw) curSelectDockData = d;
}

// Follows the building tab, with the id editing reset written out here and the templates shown
// without a scroll view.
void ShowDrawDockView::ShowUI() {
    MapEditorResModel& res = GetResModel();
    MapEditorCommonView::Instance().ShowMovePos();
    Gui::BeginHorizontal();
    Gui::LayoutLabel("是否设置码头:");
    isDrawDock = Gui::LayoutToggle(isDrawDock, "");
    if (Gui::LayoutButton("刷新码头列表")) res.RefreshCanDrawDockList();
    Gui::LayoutButton("码头编辑器");
    if (Gui::LayoutButton(isShowSelectDock ? "隐藏码头列表" : "显示码头列表"))
        isShowSelectDock = !isShowSelectDock;
    Gui::EndHorizontal();
    if (isDrawDock) {
        if (res.GetCanDrawDockCount() == 0) {
            Gui::LayoutLabel("没有可以设置的码头，请先刷新或者新建码头");
        } else {
            Gui::BeginHorizontal();
            for (std::int32_t i = 0; i < res.GetCanDrawDockCount(); ++i) {
                if (i > 0 && i % selectDockItemCount == 0) {
                    Gui::EndHorizontal();
                    Gui::BeginHorizontal();
                }
                auto t = res.GetDrawDockDataById(i);
                if (t && Gui::LayoutButton(t->name.value_or(""), {selectDockItemWidth, 0}))
                    curDrawDockData = t;
            }
            Gui::EndHorizontal();
        }
    } else if (curSelectDockData) {
        Gui::BeginHorizontal();
        Gui::LayoutLabel("当前选择的码头:");
        Gui::LayoutLabel("码头类型:" + (curSelectDockData->data()
                                            ? curSelectDockData->data()->name.value_or("")
                                            : std::string()));
        if (Gui::LayoutButton("删除")) {
            RemoveOneDock(curSelectDockData);
            curSelectDockData.reset();
        }
        Gui::EndHorizontal();
        // The delete button may have cleared the selection just above.
        if (curSelectDockData) {
            Gui::BeginHorizontal();
            Gui::LayoutLabel("配置id:");
            std::string id = curSelectDockData->configId.value_or("");
            ColouredLabel(id, id == "0" ? kRed : Gui::color);
            if (isEditingDockConfigId) {
                editConfigIdStr = Gui::LayoutTextField(editConfigIdStr, {100, 0});
                if (Gui::LayoutButton("修改")) {
                    // An id already in use leaves the record unchanged and the edit open, with the
                    // message shown below.
                    if (CheckDockConfigIdIsExist(editConfigIdStr)) {
                        editConfigIdErrorStr = "新Id已存在";
                    } else {
                        curSelectDockData->configId = editConfigIdStr;
                        isEditingDockConfigId = false;
                        editConfigIdStr.clear();
                        editConfigIdErrorStr.clear();
                    }
                }
                if (Gui::LayoutButton("取消")) {
                    isEditingDockConfigId = false;
                    editConfigIdStr.clear();
                    editConfigIdErrorStr.clear();
                }
                if (!editConfigIdErrorStr.empty()) ColouredLabel(editConfigIdErrorStr, kYellow);
            } else if (Gui::LayoutButton("编辑")) {
                isEditingDockConfigId = true;
                editConfigIdStr = id;
                editConfigIdErrorStr.clear();
            }
            Gui::EndHorizontal();
        }
    } else {
        Gui::LayoutLabel("当前选择的码头:无");
        // Without a selected dock there is no record to edit, so an edit left open by a deletion
        // or a deselection ends here.
        isEditingDockConfigId = false;
        editConfigIdErrorStr.clear();
    }
    if (isShowSelectDock) ShowSelectDock();
}

// Draws the placed docks at the bottom of the screen, with the same layout and the same handling
// of a press as the building list.
void ShowDrawDockView::ShowSelectDock() {
    MapEditorModel& model = GetModel();
    float sw = static_cast<float>(Engine::Screen::width()), sh = static_cast<float>(Engine::Screen::height());
    const Engine::Rect box{0, sh - static_cast<float>(selectDockPanelHeight), sw,
                           static_cast<float>(selectDockPanelHeight)};
    Gui::Box(box, "");
    Gui::BeginArea(box);
    if (Gui::LayoutButton("刷新列表顺序", {120, 40})) model.SortDockList();
    if (!model.dockList || model.dockList->empty()) {
        Gui::LayoutLabel("没有码头，请先创建");
        // Closes the area opened above before leaving early.
        Gui::EndArea();
        return;
    }
    selectDockScrollPosition =
        Gui::BeginScrollView(selectDockScrollPosition, {sw, static_cast<float>(selectDockPanelHeight - 40)});
    int pressed = ListButtons(*model.dockList, Engine::Screen::width() / selectDockListItemWidth);
    Gui::EndScrollView();
    Gui::EndArea();
    if (pressed < 0) return;
    // Picking another dock ends a running edit, so text typed for one dock can't be saved to the
    // next. The text itself may stay, as starting an edit overwrites it with the current id.
    isEditingDockConfigId = false;
    editConfigIdErrorStr.clear();
    curSelectDockData = (*model.dockList)[static_cast<std::size_t>(pressed)];
    MapEditorInputCtrl& in = MapEditorInputCtrl::Instance();
    in.needCancelShowSelectDock = true;
    in.MoveToXY(curSelectDockData->x, curSelectDockData->y);
}

}  // namespace VorlinMapEditor
