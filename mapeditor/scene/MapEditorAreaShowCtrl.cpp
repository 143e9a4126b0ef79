/*
 * Keeps the map chunks around the camera on screen and matches their objects to the cell records.
 * When the camera enters another chunk, the controller drops chunks outside the new window, builds
 * the centre at once and queues its neighbours, which PreloadOneArea takes one per call. A chunk
 * gets its objects through MapEditorObjPool, keeps them under its own containers and hands them
 * back in Dispose. The model's methods at the end find a shown chunk and update single cells after
 * an edit; cells in chunks not shown are left alone, since CreateAllItem reads the records when
 * the chunk is built.
 */
#include "mapeditor/scene/MapEditorAreaShowCtrl.h"

#include <functional>

#include "engine/core/SceneObject.h"
#include "mapeditor/core/model/MapEditYiJunModel.h"
#include "mapeditor/core/model/MapEditorModel.h"
#include "mapeditor/core/model/MapEditorResModel.h"
#include "mapeditor/scene/CoreHookWiring.h"
#include "mapeditor/scene/MapEditorArtObjModel.h"
#include "mapeditor/scene/MapEditorLayerCtrl.h"
#include "mapeditor/scene/MapEditorObjPool.h"
#include "mapeditor/views/YiJunDisplayItems.h"
#include "mapgrid/CommonUtil.h"

namespace VorlinMapEditor {

using Engine::SceneObject;

namespace {
// Every window program links this display half of the model; the core's hooks are wired with it.
[[maybe_unused]] const bool coreHooksInstalled = (InstallCoreHooks(), true);
}  // namespace

MapAreaGridData::MapAreaGridData(std::int32_t i) : index(i) {}
// Defined where the camp display items are complete types, which unique_ptr needs in order to
// delete them.
MapAreaGridData::~MapAreaGridData() = default;

// ---- one chunk ----

void MapAreaObj::SetAreaPos(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    // These are chunk coordinates, not cells; CreateAllItem multiplies them by width and height.
    startX = x;
    startY = y;
    width = w;
    height = h;
}

// Returns the cell's holder and makes it when absent. Holders live behind unique_ptr, so the
// reference stays valid while the map grows; it ends when Dispose resets grids.
MapAreaGridData& MapAreaObj::CheckGrid(std::int32_t index) {
    if (!grids) grids.emplace();
    auto& slot = (*grids)[index];
    if (!slot) slot = std::make_unique<MapAreaGridData>(index);
    return *slot;
}

MapAreaGridData* MapAreaObj::GetGridData(std::int32_t index) {
    if (!grids) return nullptr;
    auto it = grids->find(index);
    return it == grids->end() ? nullptr : it->second.get();
}

// Overwrites the pointer without returning an earlier object to its pool, as do the other plain
// setters below; AddHillGrid is different.
void MapAreaObj::AddResGrid(std::int32_t index, SceneObject* obj) {
    CheckGrid(index).resGrid = obj;
}
SceneObject* MapAreaObj::GetResGrid(std::int32_t index) {
    MapAreaGridData* g = GetGridData(index);
    return g ? g->resGrid : nullptr;
}
void MapAreaObj::RemoveResGrid(std::int32_t index) {
    if (MapAreaGridData* g = GetGridData(index)) g->resGrid = nullptr;
}
void MapAreaObj::AddHillGrid(std::int32_t index, MapHillItem* item) {
    MapAreaGridData& g = CheckGrid(index);
    // The replaced hill goes back to the pool before its pointer is lost.
    if (g.hillGrid) MapEditorObjPool::Instance().RecoverHillGrid(g.hillGrid);
    g.hillGrid = item;
}
void MapAreaObj::AddHillOrigGrid(std::int32_t index, MapHillItem* item) {
    CheckGrid(index).hillOrigGrid = item;
}
void MapAreaObj::AddBuildGrid(std::int32_t index, SceneObject* obj) {
    CheckGrid(index).buildingGrid = obj;
}
void MapAreaObj::AddBuildItemGrid(std::int32_t index, MapBuildingItem* item) {
    CheckGrid(index).buildingItemGrid = item;
}
void MapAreaObj::AddDockGrid(std::int32_t index, SceneObject* obj) {
    CheckGrid(index).dockGrid = obj;
}
void MapAreaObj::AddDockItemGrid(std::int32_t index, MapDockItem* item) {
    CheckGrid(index).dockItemGrid = item;
}
void MapAreaObj::AddBornPointGrid(std::int32_t index, SceneObject* obj) {
    CheckGrid(index).bornPointGrid = obj;
}
void MapAreaObj::AddBornPointItem(std::int32_t index, SceneObject* obj) {
    CheckGrid(index).bornPointItem = obj;
}
void MapAreaObj::AddSecBornPointGrid(std::int32_t index, SceneObject* obj) {
    CheckGrid(index).secBornPointGrid = obj;
}
void MapAreaObj::AddSecBornPointItem(std::int32_t index, SceneObject* obj) {
    CheckGrid(index).secBornPointItem = obj;
}
// The key is the object's own index, here and for roads and land masks, so the index has to be set
// beforehand; CreateAllItem calls SetXY first.
void MapAreaObj::AddRiverGrid(GridObjRiver* obj) {
    CheckGrid(obj->index).riverGrid = obj;
}
void MapAreaObj::AddRoadGrid(GridObjRoad* obj) {
    CheckGrid(obj->index).roadGrid = obj;
}
void MapAreaObj::AddLandMaskGrid(GridObjLandMask* obj) {
    CheckGrid(obj->index).landMaskGrid = obj;
}

// Replaces the cell's camp model. The old item is disposed before it is dropped, and null data
// ends there, with no model item left. Otherwise the -1 passed on makes CreateYiJunGridByIndex
// take the radius from the camp record.
void MapAreaObj::AddYiJunModel(std::int32_t index, std::shared_ptr<MapYiJunMainData> data) {
    MapAreaGridData& g = CheckGrid(index);
    if (g.yijunItem) g.yijunItem->Dispose();
    g.yijunItem.reset();
    if (!data) return;
    g.yijunItem = std::make_unique<YiJunModelItem>();
    g.yijunItem->SetData(std::move(data));
    CreateYiJunGridByIndex(index, -1);
}

void MapAreaObj::CreateYiJunGridByIndex(std::int32_t index, std::int32_t r) {
    // Zero or less asks for the stored radius; with no camp record r goes on unchanged. For a camp
    // of radius 3, a call with -1 uses 3, while a call with 5 keeps 5.
    if (r <= 0)
        if (auto camp = MapEditYiJunModel::Instance().GetOneYiJunData(index)) r = camp->radius;
    GridPoint p = CommonUtil::GetXYByIndex(index);
    CreateYiJunGridByXY(p.x, p.y, r);
}

void MapAreaObj::CreateYiJunGridByXY(std::int32_t x, std::int32_t y, std::int32_t r) {
    auto item = std::make_unique<YiJunGridItem>();
    item->SetYiJunGrid(x, y, r);
    AddYiJunGrid(CommonUtil::GetIndex(x, y), std::move(item));
}

// Takes ownership of the item and disposes the one it replaces.
void MapAreaObj::AddYiJunGrid(std::int32_t index, std::unique_ptr<YiJunGridItem> item) {
    MapAreaGridData& g = CheckGrid(index);
    if (g.yijunGridItem) g.yijunGridItem->Dispose();
    g.yijunGridItem = std::move(item);
}

void MapAreaObj::CreateAllItem() {
    MapEditorModel& m = MapEditorModel::Instance();
    for (std::int32_t row = 0; row < height; ++row)
        for (std::int32_t col = 0; col < width; ++col) {
            // With startX 2 and width 10, columns 0 to 9 become cells 20 to 29. A chunk on the rim
            // can reach past the map, so cells are tested against the minimum, inclusive, and the
            // maximum, exclusive.
            std::int32_t tx = startX * width + col, ty = startY * height + row;
            if (tx < m.mapMinX || tx >= m.mapMaxX || ty < m.mapMinY || ty >= m.mapMaxY) continue;
            GridEditorInfo* info = m.GetGridInfoByXY(tx, ty);
            if (!info) continue;
            std::int32_t index = CommonUtil::GetIndex(tx, ty);
            // Every stored cell gets a holder, even when nothing is drawn on it. Later updates and
            // the born-point check work only on cells that have one.
            MapAreaGridData& g = CheckGrid(index);
            auto& pool = MapEditorObjPool::Instance();
            if (info->isRes) g.resGrid = MapEditorObjPool::CreateOneResGrid(resRoot, tx, ty, info->resType);
            // A hill cell can have two objects: this one needs a resource name, while the one
            // under hillOrigRoot is requested for every hill.
            if (info->isHill && !info->hillResName().empty())
                AddHillGrid(index,
                            MapEditorObjPool::CreateOneHillGrid(hillRoot, tx, ty, info->hillResName()));
            if (info->isHill) g.hillOrigGrid = MapEditorObjPool::CreateOneHillGrid(hillOrigRoot, tx, ty, "");
            if (info->isBuilding)
                g.buildingGrid = MapEditorObjPool::CreateOneBuildGrid(buildGridRoot, tx, ty);
            // Each building cell asks for a marker, but the building itself is made only where the
            // cell holds the record.
            if (info->isBuilding && info->building())
                if (MapBuildingItem* item = MapEditorObjPool::CreateOneBuildItem(buildItemRoot, tx, ty)) {
                    item->data = info->building();
                    item->UpdateView();
                    item->UpdatePos();
                    g.buildingItemGrid = item;
                }
            // Dock cells use the same marker kind as buildings, which is why Dispose returns both
            // through RecoverBuildGrid.
            if (info->isDock) g.dockGrid = MapEditorObjPool::CreateOneBuildGrid(dockGridRoot, tx, ty);
            if (info->isDock && info->dock())
                if (MapDockItem* item = MapEditorObjPool::CreateOneDockItem(dockItemRoot, tx, ty)) {
                    item->data = info->dock();
                    item->UpdateView();
                    g.dockItemGrid = item;
                }
            if (info->isBornPoint) {
                g.bornPointGrid = MapEditorObjPool::CreateOneBuildGrid(bornPointGridRoot, info->x, info->y);
                if (info->bornPointData())
                    g.bornPointItem =
                        MapEditorObjPool::CreateOneBornPointItem(bornPointRoot, info->x, info->y);
            }
            if (info->isSecBornPoint) {
                g.secBornPointGrid =
                    MapEditorObjPool::CreateOneBuildGrid(secBornPointGridRoot, info->x, info->y);
                if (info->secBornPointData())
                    g.secBornPointItem =
                        MapEditorObjPool::CreateOneBornPointItem(secBornPointRoot, info->x, info->y);
            }
            // If the pool gives null, the cell stays without its river object; roads and land
            // masks follow the same rule.
            if (info->isDrawRiver)
                if (GridObjRiver* r = pool.GetRiverGrid()) {
                    r->SetRiverType(info->riverTypes());
                    CommonUtil::SetParent(r->sceneObject(), riverRoot);
                    r->SetXY(tx, ty);
                    r->sceneObject()->transform()->SetLocalPosition(CommonUtil::GetTranslatePosByXY(tx, ty));
                    AddRiverGrid(r);
                }
            if (info->isRoad && info->roadData())
                if (GridObjRoad* r = pool.GetRoadGrid()) {
                    r->SetRoadData(*info->roadData());
                    CommonUtil::SetParent(r->sceneObject(), roadRoot);
                    r->SetXY(tx, ty);
                    AddRoadGrid(r);
                }
            if (info->isDrawLandMask)
                if (GridObjLandMask* l = pool.GetLandMaskGrid()) {
                    l->SetLandMaskType(info->landMaskTypes(), info->landMaskId);
                    CommonUtil::SetParent(l->sceneObject(), landMaskRoot);
                    l->SetXY(tx, ty);
                    l->sceneObject()->transform()->SetLocalPosition(CommonUtil::GetTranslatePosByXY(tx, ty));
                    AddLandMaskGrid(l);
                }
            if (auto camp = MapEditYiJunModel::Instance().GetOneYiJunData(index)) AddYiJunModel(index, camp);
        }
}

namespace {
// Born-point (or spare born-point) objects of the chunk brought in line with the cells.
template <class Flag, class Data>
void CheckBorn(MapAreaObj& a, SceneObject* MapAreaGridData::*grid, SceneObject* MapAreaGridData::*item,
               SceneObject* gridRoot, SceneObject* itemRoot, Flag flag, Data data) {
    // Member pointers choose the pair of slots, so one body serves both kinds of born point. A
    // flagged cell gets what it lacks and its filled slots are left alone; an unflagged cell
    // returns both objects and clears the slots.
    if (!a.grids) return;
    MapEditorModel& m = MapEditorModel::Instance();
    auto& pool = MapEditorObjPool::Instance();
    for (auto& [index, g] : *a.grids) {
        GridEditorInfo* info = m.GetGridInfoByIndex(index);
        if (!info) continue;
        if (flag(*info)) {
            if (!((*g).*grid)) (*g).*grid = MapEditorObjPool::CreateOneBuildGrid(gridRoot, info->x, info->y);
            if (data(*info) && !((*g).*item))
                (*g).*item = MapEditorObjPool::CreateOneBornPointItem(itemRoot, info->x, info->y);
        } else {
            // The recovered pointers are cleared below, or Dispose would return the same objects
            // again.
            if ((*g).*grid) pool.RecoverBuildGrid((*g).*grid);
            if ((*g).*item) pool.RecoverBornPointGrid((*g).*item);
            (*g).*grid = nullptr;
            (*g).*item = nullptr;
        }
    }
}
}  // namespace

void MapAreaObj::CheckAllBornPoint() {
    CheckBorn(
        *this, &MapAreaGridData::bornPointGrid, &MapAreaGridData::bornPointItem, bornPointGridRoot,
        bornPointRoot, [](const GridEditorInfo& i) { return i.isBornPoint; },
        [](const GridEditorInfo& i) { return i.bornPointData(); });
}

void MapAreaObj::CheckAllSecBornPoint() {
    CheckBorn(
        *this, &MapAreaGridData::secBornPointGrid, &MapAreaGridData::secBornPointItem, secBornPointGridRoot,
        secBornPointRoot, [](const GridEditorInfo& i) { return i.isSecBornPoint; },
        [](const GridEditorInfo& i) { return i.secBornPointData(); });
}

// Takes the resource objects off the chunk but keeps its holders. Each slot is cleared so that
// Dispose does not return the object a second time.
void MapAreaObj::RemoveAllRes() {
    if (!grids) return;
    for (auto& [index, g] : *grids)
        if (g->resGrid) {
            MapEditorObjPool::Instance().RecoverResGrid(g->resGrid);
            g->resGrid = nullptr;
        }
}

// A new container field has to be added here, in the table of CreateOneArea and in the reset at
// the end of Dispose. The vector holds copies of the pointers, so destroying through it leaves the
// fields as they were.
std::vector<SceneObject*> MapAreaObj::Containers() const {
    return {resRoot,
            hillOrigRoot,
            hillRoot,
            riverRoot,
            roadRoot,
            buildGridRoot,
            buildItemRoot,
            bornPointRoot,
            secBornPointRoot,
            bornPointGridRoot,
            secBornPointGridRoot,
            dockGridRoot,
            dockItemRoot,
            landMaskRoot};
}

// Objects go back to their pools while the containers still exist; then the holders are dropped
// and the containers destroyed. A second call finds no grids and null roots and does nothing.
void MapAreaObj::Dispose() {
    auto& pool = MapEditorObjPool::Instance();
    if (grids)
        for (auto& [index, g] : *grids) {
            if (g->landGrid) pool.RecoverLandGrid(g->landGrid->sceneObject());
            if (g->resGrid) pool.RecoverResGrid(g->resGrid);
            if (g->hillGrid) pool.RecoverHillGrid(g->hillGrid);
            if (g->hillOrigGrid) pool.RecoverHillOrigGrid(g->hillOrigGrid);
            if (g->riverGrid) pool.RecoverRiverGrid(g->riverGrid->sceneObject());
            if (g->roadGrid) pool.RecoverRoadGrid(g->roadGrid->sceneObject());
            for (SceneObject* o : {g->buildingGrid, g->dockGrid, g->bornPointGrid, g->secBornPointGrid})
                if (o) pool.RecoverBuildGrid(o);
            if (g->buildingItemGrid) pool.RecoverBuildItem(g->buildingItemGrid);
            if (g->dockItemGrid) pool.RecoverDockItem(g->dockItemGrid);
            for (SceneObject* o : {g->bornPointItem, g->secBornPointItem})
                if (o) pool.RecoverBornPointGrid(o);
            if (g->landMaskGrid) pool.RecoverLandMaskGrid(g->landMaskGrid->sceneObject());
            if (g->yijunItem) g->yijunItem->Dispose();
            if (g->yijunGridItem) g->yijunGridItem->Dispose();
        }
    grids.reset();
    // Every container goes, so a disposed chunk leaves no empty objects behind.
    for (SceneObject* c : Containers())
        if (c) Engine::Object::DestroyImmediate(c);
    resRoot = hillRoot = hillOrigRoot = riverRoot = roadRoot = buildGridRoot = buildItemRoot = bornPointRoot =
        bornPointGridRoot = secBornPointRoot = secBornPointGridRoot = dockGridRoot = dockItemRoot =
            landMaskRoot = nullptr;
}

// ---- the controller ----

MapEditorAreaShowCtrl& MapEditorAreaShowCtrl::Instanc() {
    static MapEditorAreaShowCtrl instance;
    return instance;
}

MapEditorModel& MapEditorAreaShowCtrl::GetModel() {
    return MapEditorModel::Instance();
}
MapEditorResModel& MapEditorAreaShowCtrl::GetResModel() {
    return MapEditorResModel::Instance();
}
MapEditorArtObjModel& MapEditorAreaShowCtrl::GetArtModel() {
    return MapEditorArtObjModel::Instance();
}

void MapEditorAreaShowCtrl::UpdateCamAreas() {
    if (!GetModel().HasGridDict()) return;
    UpdateAreasByCamPos(camPos2);
}

// Moves the window of shown chunks to the one under pos. Nothing happens in large-map mode or
// while the camera stays in the same chunk, so frequent calls cost little.
void MapEditorAreaShowCtrl::UpdateAreasByCamPos(Engine::Vec3 pos) {
    if (MapEditorLayerCtrl::Instance().isShowLargeMap) return;
    MapEditorModel& m = GetModel();
    GridPoint a = m.GetAreaPointByPos(pos);
    std::int32_t centre = CommonUtil::GetIndex(a.x, a.y);
    if (centre == m.curShowArea) return;
    // The centre sits at position 0, which is why the preload loop starts at 1.
    std::vector<GridPoint> window{a};
    for (GridPoint d : CommonUtil::dirs) window.emplace_back(a.x + d.x, a.y + d.y);
    // The new list must be complete before CheckRemoveAreas compares it with displayAreas, which
    // keeps the old window until the end of this method.
    m.preDisplayAreas.emplace();
    for (GridPoint c : window) m.preDisplayAreas->push_back(CommonUtil::GetIndex(c.x, c.y));
    // Requests left from the old window are dropped; a chunk built from one could lie outside
    // displayAreas, where CheckRemoveAreas would not find it.
    preloadAreaList.reset();
    // Removal comes first, so the objects it returns are in the pools before the new centre takes
    // its own.
    CheckRemoveAreas(a.x, a.y);
    UpdateOneArea(a.x, a.y);
    for (std::size_t i = 1; i < window.size(); ++i) AddToPreloadArea(window[i].x, window[i].y);
    m.curShowArea = centre;
    m.displayAreas = m.preDisplayAreas;
}

void MapEditorAreaShowCtrl::CheckRemoveAreas(std::int32_t, std::int32_t) {
    MapEditorModel& m = GetModel();
    if (!m.displayAreas) return;
    // With 4, 5 and 6 shown and 5, 6 and 7 wanted, only 4 is removed.
    for (std::int32_t ind : *m.displayAreas) {
        bool kept = false;
        if (m.preDisplayAreas)
            for (std::int32_t n : *m.preDisplayAreas) kept = kept || n == ind;
        if (!kept) RemoveOneArea(ind);
    }
}

void MapEditorAreaShowCtrl::UpdateOneArea(std::int32_t x, std::int32_t y) {
    MapEditorModel& m = GetModel();
    // Coordinates from -1 up to and including the maximum are accepted. Cells of a rim chunk that
    // fall outside the map are skipped in CreateAllItem.
    if (x < -1 || y < -1 || x > m.maxAreaWidth || y > m.maxAreaHeight) return;
    if (m.mapAreas && m.mapAreas->contains(CommonUtil::GetIndex(x, y))) return;
    CreateOneArea(x, y);
}

void MapEditorAreaShowCtrl::AddToPreloadArea(std::int32_t x, std::int32_t y) {
    if (!preloadAreaList) preloadAreaList.emplace();
    preloadAreaList->emplace_back(x, y);
}

// Builds at most one queued chunk per call, oldest first, which spreads the cost of a camera move.
// An entry that is out of range or already built uses up its call.
void MapEditorAreaShowCtrl::PreloadOneArea() {
    if (!preloadAreaList || preloadAreaList->empty()) return;
    GridPoint p = preloadAreaList->front();
    preloadAreaList->erase(preloadAreaList->begin());
    UpdateOneArea(p.x, p.y);
}

void MapEditorAreaShowCtrl::RemoveOneArea(std::int32_t ind) {
    MapEditorModel& m = GetModel();
    if (!m.mapAreas) return;
    auto it = m.mapAreas->find(ind);
    if (it == m.mapAreas->end()) return;
    // This copy keeps the chunk alive after the erase, so the map no longer lists it while it is
    // being disposed.
    auto area = it->second;
    m.mapAreas->erase(it);
    area->Dispose();
}

void MapEditorAreaShowCtrl::CreateOneArea(std::int32_t x, std::int32_t y) {
    auto a = std::make_shared<MapAreaObj>();
    a->ind = CommonUtil::GetIndex(x, y);
    MapEditorArtObjModel& art = GetArtModel();
    std::string n = std::to_string(a->ind);
    // One row per container: its object name, the field that receives it and the layer root it
    // hangs under. The hill row is numbered by GetResIndex, the others by GetIndex.
    struct Slot {
        std::string name;
        SceneObject* MapAreaObj::*field;
        SceneObject* parent;
    } slots[] = {
        {"res_" + n, &MapAreaObj::resRoot, art.resRoot},
        {"hillOrig_" + n, &MapAreaObj::hillOrigRoot, art.hillOrigRoot},
        {"hill_" + std::to_string(CommonUtil::GetResIndex(x, y)), &MapAreaObj::hillRoot, art.hillRoot},
        {"river_" + n, &MapAreaObj::riverRoot, art.riverRoot},
        {"road_" + n, &MapAreaObj::roadRoot, art.roadRoot},
        {"buildGrid_" + n, &MapAreaObj::buildGridRoot, art.buildingGridRoot},
        {"buildItem_" + n, &MapAreaObj::buildItemRoot, art.buildingRoot},
        {"bornPointItem_" + n, &MapAreaObj::bornPointRoot, art.bornPointRoot},
        {"bornPointItem_" + n, &MapAreaObj::secBornPointRoot, art.secBornPointRoot},
        {"bornPointGrid_" + n, &MapAreaObj::bornPointGridRoot, art.bornPointGridRoot},
        {"secBornPointGrid_" + n, &MapAreaObj::secBornPointGridRoot, art.secBornPointGridRoot},
        {"dockGrid_" + n, &MapAreaObj::dockGridRoot, art.dockGridRoot},
        {"dockItem_" + n, &MapAreaObj::dockItemRoot, art.dockRoot},
        {"landMask_" + n, &MapAreaObj::landMaskRoot, art.landMaskRoot}};
    for (const Slot& s : slots) {
        SceneObject* o = SceneObject::Create(s.name);
        CommonUtil::SetParent(o, s.parent);
        (*a).*s.field = o;
    }
    std::int32_t size = GetModel().areaSize;
    a->SetAreaPos(x, y, size, size);
    // Needs the containers and the position set above, since it parents objects to the first and
    // computes cells from the second.
    a->CreateAllItem();
    // Read before the move: the order in which arguments are evaluated is not fixed, and a could
    // already be empty.
    std::int32_t ind = a->ind;
    AddAreaToMap(ind, std::move(a));
}

// Assignment replaces an entry without disposing it; UpdateOneArea has already checked that the
// index is free.
void MapEditorAreaShowCtrl::AddAreaToMap(std::int32_t ind, std::shared_ptr<MapAreaObj> obj) {
    MapEditorModel& m = GetModel();
    if (!m.mapAreas) m.mapAreas.emplace();
    (*m.mapAreas)[ind] = std::move(obj);
}

void MapEditorAreaShowCtrl::RemoveAllAreas() {
    MapEditorModel& m = GetModel();
    if (m.displayAreas)
        for (std::int32_t ind : *m.displayAreas) RemoveOneArea(ind);
    if (m.mapAreas) {
        // Chunks not listed in displayAreas are still here. They are moved out first, so the loop
        // does not walk the model's own map during Dispose.
        auto rest = std::move(*m.mapAreas);
        for (auto& [ind, a] : rest) a->Dispose();
    }
    m.mapAreas.reset();
    m.displayAreas.reset();
    // Forgets the centre, so that the next camera update rebuilds the window instead of taking the
    // position for unchanged.
    m.curShowArea = -1;
    preloadAreaList.reset();
}

}  // namespace VorlinMapEditor

namespace VorlinMapEditor {

// x and y are cell coordinates. The pointer is borrowed from mapAreas and must not be kept once
// the chunk is removed; null means the chunk is not shown.
MapAreaObj* MapEditorModel::GetAreaObjByXY(std::int32_t x, std::int32_t y) {
    if (!mapAreas) return nullptr;
    auto it = mapAreas->find(GetAreaIndexByXY(x, y));
    return it == mapAreas->end() ? nullptr : it->second.get();
}

MapAreaGridData* MapEditorModel::GetAreaGridDataByXY(std::int32_t x, std::int32_t y) {
    MapAreaObj* a = GetAreaObjByXY(x, y);
    return a ? a->GetGridData(CommonUtil::GetIndex(x, y)) : nullptr;
}

bool MapEditorModel::CheckAreaHasDisplay(std::int32_t ind) const {
    return mapAreas && mapAreas->contains(ind);
}

MapAreaObj* MapEditorModel::GetAreaObjByIndex(std::int32_t index) {
    if (!mapAreas) return nullptr;
    auto it = mapAreas->find(index);
    return it == mapAreas->end() ? nullptr : it->second.get();
}

GridObjBase* MapEditorModel::GetLandByXY(std::int32_t x, std::int32_t y) {
    MapAreaGridData* d = GetAreaGridDataByXY(x, y);
    return d ? d->landGrid : nullptr;
}

namespace {
// One cell's quarter-tile object in its shown chunk brought in line with the record: returned to its pool
// when the cell no longer draws, re-coded when it exists, else taken from the pool and placed.
// `area` is the shown chunk of the stored cell (x, y).
template <class Obj, class SetCodes>
void UpdateQuarterObjIn(MapAreaObj* area, std::int32_t x, std::int32_t y, bool draw,
                        Obj* MapAreaGridData::*slot, SceneObject* MapAreaObj::*root,
                        Obj* (MapEditorObjPool::*take)(), void (MapEditorObjPool::*give)(SceneObject*),
                        const SetCodes& setCodes) {
    MapAreaGridData* holder = area->GetGridData(CommonUtil::GetIndex(x, y));
    if (!holder) return;
    MapEditorObjPool& pool = MapEditorObjPool::Instance();
    if (!draw) {
        if (holder->*slot) (pool.*give)((holder->*slot)->sceneObject());
        holder->*slot = nullptr;
        return;
    }
    // The object already stands on this cell, so only its codes change and its position is kept.
    if (holder->*slot) {
        setCodes(*(holder->*slot));
        return;
    }
    // A null result leaves the slot null, so a later update tries again.
    Obj* o = (pool.*take)();
    if (!o) return;
    setCodes(*o);
    o->SetXY(x, y);
    CommonUtil::SetParent(o->sceneObject(), area->*root);
    o->sceneObject()->transform()->SetLocalPosition(CommonUtil::GetTranslatePosByXY(x, y));
    holder->*slot = o;
}

template <class Obj, class SetCodes>
void UpdateOneQuarterObj(MapEditorModel& m, std::int32_t x, std::int32_t y, bool draw,
                         Obj* MapAreaGridData::*slot, SceneObject* MapAreaObj::*root,
                         Obj* (MapEditorObjPool::*take)(), void (MapEditorObjPool::*give)(SceneObject*),
                         const SetCodes& setCodes) {
    // Needs a stored cell in a shown chunk. Otherwise nothing is drawn now, and CreateAllItem
    // reads the record when the chunk is built.
    MapAreaObj* area = m.GetGridInfoByXY(x, y) ? m.GetAreaObjByXY(x, y) : nullptr;
    if (area) UpdateQuarterObjIn<Obj>(area, x, y, draw, slot, root, take, give, setCodes);
}
}  // namespace

void MapEditorModel::UpdateOneGridRiver(std::int32_t x, std::int32_t y) {
    GridEditorInfo* g = GetGridInfoByXY(x, y);
    // g may be null, but then draw is false and the lambda that reads it is not called.
    UpdateOneQuarterObj<GridObjRiver>(*this, x, y, g && g->isDrawRiver, &MapAreaGridData::riverGrid,
                                      &MapAreaObj::riverRoot, &MapEditorObjPool::GetRiverGrid,
                                      &MapEditorObjPool::RecoverRiverGrid,
                                      [g](GridObjRiver& r) { r.SetRiverType(g->riverTypes()); });
}

void MapEditorModel::UpdateRiverRow(std::int32_t y, std::int32_t x0, std::int32_t x1) {
    // Cells x0 to x1 are refreshed, both included. A chunk size of zero is refused because end
    // would be at most -1 and the loop would not finish.
    if (!mapAreas || mapAreas->empty() || areaSize <= 0) return;
    // One chunk lookup per run of cells in the same chunk; the runs of chunks not shown are skipped whole.
    for (std::int32_t x = x0; x <= x1;) {
        GridPoint c = GetAreaPointByXY(x, y);
        // With areaSize 10, x0 7 and x1 23, the runs are 7 to 9, 10 to 19 and 20 to 23.
        const std::int32_t end = std::min(x1, (c.x + 1) * areaSize - 1);
        if (MapAreaObj* area = GetAreaObjByIndex(CommonUtil::GetIndex(c.x, c.y)))
            for (; x <= end; ++x)
                if (GridEditorInfo* g = GetGridInfoByXY(x, y))
                    UpdateQuarterObjIn<GridObjRiver>(
                        area, x, y, g->isDrawRiver, &MapAreaGridData::riverGrid, &MapAreaObj::riverRoot,
                        &MapEditorObjPool::GetRiverGrid, &MapEditorObjPool::RecoverRiverGrid,
                        [g](GridObjRiver& r) { r.SetRiverType(g->riverTypes()); });
        // For a chunk not shown x has not moved yet, so this jumps over its whole run.
        x = end + 1;
    }
}

void MapEditorModel::UpdateOneGridLandMask(std::int32_t x, std::int32_t y) {
    GridEditorInfo* g = GetGridInfoByXY(x, y);
    UpdateOneQuarterObj<GridObjLandMask>(
        *this, x, y, g && g->isDrawLandMask, &MapAreaGridData::landMaskGrid, &MapAreaObj::landMaskRoot,
        &MapEditorObjPool::GetLandMaskGrid, &MapEditorObjPool::RecoverLandMaskGrid,
        [g](GridObjLandMask& l) { l.SetLandMaskType(g->landMaskTypes(), g->landMaskId); });
}

// The core's refreshCampCell hook ends here. AddYiJunModel gets the record the model has now, so a
// cell without a camp passes null and loses its model item.
void MapEditorModel::RefreshOneGridYiJun(std::int32_t x, std::int32_t y) {
    std::int32_t index = CommonUtil::GetIndex(x, y);
    MapAreaObj* area = GetGridInfoByXY(x, y) ? GetAreaObjByXY(x, y) : nullptr;
    if (!area || !area->GetGridData(index)) return;
    area->AddYiJunModel(index, MapEditYiJunModel::Instance().GetOneYiJunData(index));
}

void MapEditorModel::AddCity(GridObjCity* grid) {
    // Only a marker that lives on a scene object can be held weakly.
    auto owned = grid ? std::static_pointer_cast<GridObjCity>(grid->weak_from_this().lock()) : nullptr;
    // A null grid, or one without shared ownership, is not recorded.
    if (!owned) return;
    if (!cityGrids) cityGrids.emplace();
    (*cityGrids)[grid->index] = Engine::WeakRef<GridObjCity>(owned);
}

// Entries are filed under the marker's own index, which has to equal GetIndex of the cell for this
// lookup to find it. The reference is weak: the map does not keep the marker alive.
GridObjCity* MapEditorModel::GetCity(std::int32_t x, std::int32_t y) const {
    if (!cityGrids) return nullptr;
    auto it = cityGrids->find(CommonUtil::GetIndex(x, y));
    return it == cityGrids->end() ? nullptr : it->second.get();
}

// Drops the reference only; the marker itself is not destroyed.
void MapEditorModel::RemoveCity(std::int32_t x, std::int32_t y) {
    if (cityGrids) cityGrids->erase(CommonUtil::GetIndex(x, y));
}

}  // namespace VorlinMapEditor
