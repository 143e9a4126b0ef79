/*
 * Builds and takes down the scene objects that show a camp, from cell coordinates given by the
 * caller or by the camp's data. Objects come out of MapEditorObjPool, are parented and positioned
 * through PlaceAt, and are remembered in the item's lists so that Dispose can return them.
 * Building adds to those lists without emptying them, so Dispose has to come before an item is
 * filled again. The range markers hang under a shared root, while a camp's model parts get a root
 * of their own.
 */
#include "mapeditor/views/YiJunDisplayItems.h"

#include "engine/core/SceneObject.h"
#include "mapeditor/core/model/MapEditYiJunModel.h"
#include "mapeditor/scene/MapEditorArtObjModel.h"
#include "mapeditor/scene/MapEditorObjPool.h"
#include "mapgrid/CommonUtil.h"

namespace VorlinMapEditor {

namespace {
using Engine::SceneObject;
// SetParent zeroes the local position, so the cell position has to be set after it. A null object
// is accepted, which lets callers pass on an empty pool result unchecked.
void PlaceAt(SceneObject* o, SceneObject* parent, std::int32_t x, std::int32_t y) {
    if (!o) return;
    CommonUtil::SetParent(o, parent);
    o->transform()->SetLocalPosition(CommonUtil::GetTranslatePosByXY(x, y));
}
void PlaceAt(SceneObject* o, SceneObject* parent, const std::optional<MapPoint>& p) {
    if (p) PlaceAt(o, parent, p->x, p->y);
}
}  // namespace

void YiJunGridItem::SetYiJunGrid(std::int32_t x, std::int32_t y, std::int32_t r) {
    auto& pool = MapEditorObjPool::Instance();
    // The parity of x picks the row offsets, because odd columns sit half a cell lower than even
    // ones. r = 1 asks for 7 markers; a negative r asks for none.
    for (GridPoint o : CommonUtil::GetViewFieldList(r, CommonUtil::IsEven(x))) {
        SceneObject* marker = pool.GetYiJunGrid();
        if (!marker) continue;
        PlaceAt(marker, MapEditorArtObjModel::Instance().yijunGridRoot, x + o.x, y + o.y);
        if (!subGrids) subGrids.emplace();
        subGrids->push_back(marker);
    }
}

void YiJunGridItem::Dispose() {
    if (subGrids)
        for (SceneObject* o : *subGrids) MapEditorObjPool::Instance().RecoverYiJunGrid(o);
    subGrids.reset();
}

void YiJunModelItem::SetData(std::shared_ptr<MapYiJunMainData> camp) {
    mainData = std::move(camp);
    RefreshView();
}

void YiJunModelItem::RefreshView() {
    if (!mainData) return;
    std::int32_t index = mainData->pos ? mainData->pos->index : 0;
    rootGo = SceneObject::Create("YiJunBase" + std::to_string(index));
    CommonUtil::SetParent(rootGo, MapEditorArtObjModel::Instance().yijunRoot);
    baseGo = MapEditorObjPool::GetYiJunBase(mainData->modelName);
    PlaceAt(baseGo, rootGo, mainData->pos);
    if (mainData->buildings)
        for (const auto& b : *mainData->buildings) {
            SceneObject* o = nullptr;
            // A building of another type leaves o null and is skipped by PlaceAt.
            if (b->buildingType == 10) {
                o = MapEditorObjPool::GetYiJunJuMa();
                if (o) jumaList.push_back(o);
            } else if (b->buildingType == 9) {
                o = MapEditorObjPool::GetYiJunJianTa();
                if (o) jiantaList.push_back(o);
            }
            PlaceAt(o, rootGo, b->pos);
        }
    if (mainData->stayPoints)
        for (const auto& p : *mainData->stayPoints) {
            SceneObject* o = MapEditorObjPool::GetYiJunStayPoint();
            if (!o) continue;
            staypointList.push_back(o);
            PlaceAt(o, rootGo, p->pos);
            // The figure faces its direction: the animation state named after it.
            o->SetTag(std::to_string(p->dir));
        }
    if (mainData->patrolList)
        for (const auto& line : *mainData->patrolList) {
            // A skipped line gets no entry in patrolList, so positions there can differ from those
            // in the camp's data.
            if (!line || line->GetPointCount() == 0) continue;
            auto& markers = patrolList.emplace_back();
            for (const auto& pt : *line->pointList) {
                SceneObject* o = MapEditorObjPool::GetYiJunPatrolPoint();
                if (!o) continue;
                o->SetName(std::to_string(pt->id));
                // The selection is matched by address, so an equal copy of the selected line would
                // still be white.
                o->SetTag(line.get() == selectedPatrolData ? "red" : "white");
                PlaceAt(o, rootGo, pt->pos);
                markers.push_back(o);
            }
        }
}

void YiJunModelItem::Dispose() {
    if (baseGo) MapEditorObjPool::RecoverYiJunBase(baseGo);
    baseGo = nullptr;
    for (SceneObject* o : jiantaList) MapEditorObjPool::RecoverYiJunJianTa(o);
    for (SceneObject* o : jumaList) MapEditorObjPool::RecoverYiJunJuMa(o);
    jiantaList.clear();
    jumaList.clear();
    for (SceneObject* o : staypointList) MapEditorObjPool::RecoverYiJunStaypoint(o);
    staypointList.clear();
    for (auto& line : patrolList)
        for (SceneObject* o : line) MapEditorObjPool::RecoverYiJunPatrolPoint(o);
    patrolList.clear();
    // The root goes last because the pooled objects were parented under it. mainData stays, so
    // RefreshView can build the camp again.
    if (rootGo) Engine::Object::DestroyImmediate(rootGo);
    rootGo = nullptr;
}

}  // namespace VorlinMapEditor
