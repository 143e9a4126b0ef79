/*
 * Draws the land, river, road and hill painting tabs in an immediate-mode GUI and turns painted
 * grid flags into road and hill display objects. The ShowUI methods redraw their controls on each
 * call and store the user's choices in the view's fields. Roads are worked out one cell at a time
 * from four neighbours, then shown through pooled objects. Hills are matched as whole groups of
 * cells over the map, and then the displayed areas are refreshed. In both cases the result is
 * first stored in the grid cells and the scene objects are built from it, so the calculation must
 * run before the refresh.
 */
#include "mapeditor/views/PaintTabViews.h"

#include "engine/core/SceneObject.h"
#include "engine/gui/Gui.h"
#include "mapeditor/core/model/MapEditorResModel.h"
#include "mapeditor/scene/MapEditorAreaShowCtrl.h"
#include "mapeditor/scene/MapEditorArtObjModel.h"
#include "mapeditor/scene/MapEditorCommonView.h"
#include "mapeditor/scene/MapEditorLayerCtrl.h"
#include "mapeditor/scene/MapEditorObjPool.h"
#include "mapeditor/scene/ShowBrushView.h"
#include "mapgrid/CommonUtil.h"

namespace VorlinMapEditor {

using Engine::Gui;

// ---- land ----

ShowDrawLandView& ShowDrawLandView::Instance() {
    static ShowDrawLandView instance;
    return instance;
}

void ShowDrawLandView::SetSelectLandIndex(std::int32_t index) {
    selectLandIndex = index;
    // Passes the new land index with no brush picture; selectedBrushIndex stays as it was.
    ShowBrushView::Instance().SetBrushItemTex(nullptr, index);
}

void ShowDrawLandView::ShowUI() {
    MapEditorResModel& res = GetResModel();
    ShowBrushView& brush = ShowBrushView::Instance();
    MapEditorCommonView::Instance().ShowMovePos();
    brush.ShowBrush(true);
    Gui::BeginHorizontal();
    Gui::LayoutLabel("地形图层选择：");
    for (std::int32_t i = 0; i < res.GetUILandTexCount(); ++i) {
        std::string caption = "地形" + std::to_string(i);
        // The chosen layer is drawn as a plain box, so it can't be pressed again; the others are
        // buttons.
        if (i == selectLandIndex)
            Gui::LayoutBox(caption, {50, 50});
        else if (Gui::LayoutButton(caption, {50, 50}))
            SetSelectLandIndex(i);
    }
    Gui::EndHorizontal();
    Gui::BeginHorizontal();
    if (isDrawEdge) {
        if (Gui::LayoutButton("绘制区域", {120, 0})) isDrawEdge = false;
        Gui::LayoutLabel("当前绘制边缘：", {120, 0});
    } else {
        Gui::LayoutLabel("当前绘制区域：", {120, 0});
        if (Gui::LayoutButton("绘制边缘", {120, 0})) isDrawEdge = true;
    }
    // Tested apart from the buttons above, so a press there already decides in this call whether
    // the edge types and brushes are drawn.
    if (!isDrawEdge) {
        std::vector<std::string> items(edgeTypeStrs.begin(), edgeTypeStrs.end());
        // The grid has one column, so the value it returns is the position in edgeTypeStrs, 0 to
        // 2.
        edgeType = Gui::LayoutSelectionGrid(edgeType, items, 1, {80, 55});
        // Without a brush picture a stroke changes no pixel of the land picture.
        if (res.GetBrushCount() == 0) Gui::LayoutLabel("没有笔刷图片(MapEditor/EditorResources/brush/*.png)");
        for (std::int32_t i = 0; i < res.GetBrushCount(); ++i) {
            std::string caption = "笔刷" + std::to_string(i);
            if (i == brush.selectedBrushIndex) {
                Gui::LayoutBox(caption, {50, 50});
            } else if (Gui::LayoutButton(caption, {50, 50})) {
                brush.selectedBrushIndex = i;
                brush.SetBrushItemTex(res.GetBrushById(i), selectLandIndex);
            }
        }
    }
    Gui::EndHorizontal();
}

// ---- river ----

ShowDrawRiverView& ShowDrawRiverView::Instance() {
    static ShowDrawRiverView instance;
    return instance;
}

void ShowDrawRiverView::ShowUI() {
    MapEditorCommonView::Instance().ShowMovePos();
    ShowBrushView::Instance().ShowBrush(false);
    Gui::BeginHorizontal();
    Gui::LayoutLabel("是否河流:");
    isRiver = Gui::LayoutToggle(isRiver, "");
    Gui::EndHorizontal();
    if (Gui::LayoutButton("重新计算所有河流")) GetModel().RePrintAllRiver();
}

// ---- road ----

ShowDrawRoadView& ShowDrawRoadView::Instance() {
    static ShowDrawRoadView instance;
    return instance;
}

void ShowDrawRoadView::ShowUI() {
    MapEditorCommonView::Instance().ShowMovePos();
    Gui::BeginHorizontal();
    Gui::LayoutLabel("是否道路:");
    isRoad = Gui::LayoutToggle(isRoad, "");
    Gui::EndHorizontal();
    if (Gui::LayoutButton("刷新所有道路")) RefreshAllRoad();
}

// Packs the four flags into a number from 0 to 15 and looks up the code. The code is not the bit
// number: road above and to the left gives 1 + 4 = 5, and codes[5] is 7. The sixteen codes are all
// different, so each combination of neighbours keeps its own code.
std::int32_t ShowDrawRoadView::GetRoadDirType(const std::array<bool, 4>& f) {
    // Bits: up 1, down 2, left 4, right 8.
    static constexpr std::int32_t codes[16] = {0, 2, 1, 5, 4, 7, 9, 13, 3, 8, 10, 14, 6, 11, 12, 15};
    std::int32_t bits = (f[0] ? 1 : 0) | (f[1] ? 2 : 0) | (f[2] ? 4 : 0) | (f[3] ? 8 : 0);
    return codes[bits];
}

RoadResData ShowDrawRoadView::GetRoadData(const std::array<bool, 4>& flags) {
    std::int32_t code = GetRoadDirType(flags);
    // When no resource matches the code, a default record is used, and it still carries the code
    // in roadDirId.
    RoadResData d = GetResModel().GetRoadDataByDir(code).value_or(RoadResData{});
    d.roadDirId = code;
    return d;
}

// Recalculates this one cell only. Its isRoad flag also feeds the codes of the four neighbours, so
// after a change they need the same check.
void ShowDrawRoadView::CheckOneGridRoad(std::int32_t x, std::int32_t y) {
    MapEditorModel& model = GetModel();
    GridEditorInfo* g = model.GetGridInfoByXY(x, y);
    if (!g) return;
    if (!g->isRoad) {
        g->StoreRoadData(std::nullopt);
        return;
    }
    std::array<bool, 4> flags{};
    for (std::size_t i = 0; i < roadBesideOffset.size(); ++i) {
        GridEditorInfo* n = model.GetGridInfoByXY(x + roadBesideOffset[i].x, y + roadBesideOffset[i].y);
        // A neighbour off the map counts as no road. The index i must keep the order up, down,
        // left, right that GetRoadDirType expects.
        flags[i] = n && n->isRoad;
    }
    g->StoreRoadData(GetRoadData(flags));
}

// Brings the cell's display object in line with the stored road data. CheckOneGridRoad must have
// run first, because this method never works out the direction itself.
void ShowDrawRoadView::UpdateOneGridRoad(std::int32_t x, std::int32_t y) {
    MapEditorModel& model = GetModel();
    GridEditorInfo* g = model.GetGridInfoByXY(x, y);
    if (!g) return;
    MapAreaObj* area = model.GetAreaObjByXY(x, y);
    if (!area) return;
    MapAreaGridData* d = area->GetGridData(CommonUtil::GetIndex(x, y));
    if (!d) return;
    MapEditorObjPool& pool = MapEditorObjPool::Instance();
    if (!g->isRoad) {
        if (d->roadGrid) {
            pool.RecoverRoadGrid(d->roadGrid->sceneObject());
            // The pointer is cleared because the object now belongs to the pool; a later stroke
            // would otherwise reuse it from here.
            d->roadGrid = nullptr;
        }
        return;
    }
    if (!g->roadData()) return;
    if (d->roadGrid) {
        // An object already in place only takes the new data, with no trip through the pool.
        d->roadGrid->SetRoadData(*g->roadData());
        return;
    }
    GridObjRoad* r = pool.GetRoadGrid();
    if (!r) return;
    CommonUtil::SetParent(r->sceneObject(), area->roadRoot);
    r->SetXY(x, y);
    r->SetRoadData(*g->roadData());
    area->AddRoadGrid(r);
}

void ShowDrawRoadView::RefreshAllRoad() {
    MapEditorModel& model = GetModel();
    for (std::int32_t x = 0; x < model.maxWidth(); ++x)
        for (std::int32_t y = 0; y < model.maxHeight(); ++y) {
            // The check reads the neighbours' isRoad flags, which this loop does not change, so
            // one pass is enough and the cell order does not matter.
            CheckOneGridRoad(x, y);
            UpdateOneGridRoad(x, y);
        }
}

// ---- hill ----

ShowDrawHillView& ShowDrawHillView::Instance() {
    static ShowDrawHillView instance;
    return instance;
}

void ShowDrawHillView::ShowUI() {
    MapEditorLayerCtrl& layers = MapEditorLayerCtrl::Instance();
    MapEditorCommonView::Instance().ShowMovePos();
    Gui::BeginHorizontal();
    if (isShowChangeHill) {
        if (Gui::LayoutButton("绘制山脉")) {
            isShowChangeHill = false;
            // The view and the layer control each keep a copy of this flag; both are changed
            // before the layers are switched.
            layers.isShowChangeHill = false;
            layers.ShowHideHillLayer();
        }
        if (Gui::LayoutButton("重新计算山脉")) CheckAllHill(true);
        // The early return has to close the horizontal group itself.
        Gui::EndHorizontal();
        return;
    }
    if (Gui::LayoutButton("显示山脉")) {
        // Recalculates only if hills have changed since the last run, and does so before the
        // result is shown.
        CheckAllHill(false);
        isShowChangeHill = true;
        layers.isShowChangeHill = true;
        layers.ShowHideHillLayer();
    }
    Gui::LayoutLabel("是否山脉:");
    isHill = Gui::LayoutToggle(isHill, "");
    Gui::EndHorizontal();
    // Tested again because the button above may have switched the mode during this call.
    if (!isShowChangeHill) ShowBrushView::Instance().ShowBrush(false);
}

// Recalculates the hill pictures of the whole map. Groups are tried in list order and a claimed
// cell is refused to later ones, so an earlier group wins where two would fit.
void ShowDrawHillView::CheckAllHill(bool forceCheck) {
    MapEditorModel& model = GetModel();
    MapEditorArtObjModel& art = GetArtModel();
    if (!forceCheck && !art.isHillChangeDirty) return;
    art.isHillChangeDirty = false;
    for (std::int32_t x = model.mapMinX; x < model.mapMaxX; ++x)
        for (std::int32_t y = model.mapMinY; y < model.mapMaxY; ++y)
            if (GridEditorInfo* g = model.GetGridInfoByXY(x, y)) {
                // Claims from the last run must go first, or CheckHillOneGrid would refuse those
                // cells again.
                g->hasSetHill = false;
                g->StoreHillResName({});
            }
    for (const HillCreateInfoData& group : GetResModel().GetHillCreateList())
        for (std::int32_t x = model.mapMinX; x < model.mapMaxX; ++x)
            for (std::int32_t y = model.mapMinY; y < model.mapMaxY; ++y) CheckHillOneGrid(x, y, group);
    RefreshCurAreaHill();
}

// Tries to lay one group with its centre on this cell. It is all or nothing: each cell must exist,
// be a hill and be unclaimed, and nothing is marked until the whole group has passed.
bool ShowDrawHillView::CheckHillOneGrid(std::int32_t x, std::int32_t y, const HillCreateInfoData& group) {
    MapEditorModel& model = GetModel();
    GridEditorInfo* self = model.GetGridInfoByXY(x, y);
    if (!self || !self->isHill || !group.selectPoints) return false;
    std::vector<GridEditorInfo*> cells;
    GridEditorInfo* anchor = nullptr;
    for (GridPoint p : *group.selectPoints) {
        std::int32_t dx = p.x - group.center.x, dy = p.y - group.center.y;
        std::int32_t fy = y + dy;
        // Odd column steps need a shift of one row when the target column and the group's centre
        // differ in parity. With centre (4,4) and point (5,4), a target of (6,10) gives (7,10),
        // while (7,10) gives (8,11).
        if ((dx & 1) != 0 && CommonUtil::IsEven(x) != CommonUtil::IsEven(group.center.x))
            fy += CommonUtil::IsEven(group.center.x) ? 1 : -1;
        GridEditorInfo* c = model.GetGridInfoByXY(x + dx, fy);
        if (!c || !c->isHill || c->hasSetHill) return false;
        cells.push_back(c);
        // The anchor is the cell with the greatest x and, among equals, the smallest y: of (3,5),
        // (4,7) and (4,6) it is (4,6). Its land type picks the picture for the group.
        if (!anchor || c->x > anchor->x || (c->x == anchor->x && c->y < anchor->y)) anchor = c;
    }
    if (!anchor || anchor->x < 0 || anchor->y < 0) return false;
    std::optional<std::string> name = group.GetHillName(anchor->landType);
    if (!name) return false;
    for (GridEditorInfo* c : cells) {
        c->hasSetHill = true;
        // One picture stands for the group, so only the centre cell stores the name. The other
        // claimed cells keep an empty name and get no hillGrid.
        if (c == self) c->StoreHillResName(*name);
    }
    return true;
}

void ShowDrawHillView::RefreshCurAreaHill() {
    MapEditorModel& model = GetModel();
    if (!model.displayAreas || !model.mapAreas) return;
    for (std::int32_t ind : *model.displayAreas)
        if (auto it = model.mapAreas->find(ind); it != model.mapAreas->end() && it->second)
            RefreshOneAreaHill(*it->second);
}

// A hill cell has up to two objects: hillOrigGrid for the plain mark, and hillGrid where a picture
// name is stored. A cell that is no longer a hill gives both back to the pool.
void ShowDrawHillView::RefreshOneAreaHill(MapAreaObj& area) {
    MapEditorModel& model = GetModel();
    MapEditorObjPool& pool = MapEditorObjPool::Instance();
    if (!area.grids) return;
    for (auto& [index, d] : *area.grids) {
        GridPoint p = CommonUtil::GetXYByIndex(index);
        GridEditorInfo* g = model.GetGridInfoByIndex(index);
        if (g && g->isHill) {
            if (!d->hillOrigGrid)
                area.AddHillOrigGrid(index,
                                     MapEditorObjPool::CreateOneHillGrid(area.hillOrigRoot, p.x, p.y, ""));
            if (!g->hillResName().empty()) {
                area.AddHillGrid(
                    index, MapEditorObjPool::CreateOneHillGrid(area.hillRoot, p.x, p.y, g->hillResName()));
            } else if (d->hillGrid) {
                pool.RecoverHillGrid(d->hillGrid);
                d->hillGrid = nullptr;
            }
        } else {
            if (d->hillOrigGrid) pool.RecoverHillOrigGrid(d->hillOrigGrid);
            if (d->hillGrid) pool.RecoverHillGrid(d->hillGrid);
            d->hillOrigGrid = nullptr;
            d->hillGrid = nullptr;
        }
    }
}

}  // namespace VorlinMapEditor
