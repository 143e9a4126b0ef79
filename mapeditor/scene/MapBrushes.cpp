/*
 * Draws the building and dock cursors from a chosen template. Each SetData stores the template,
 * empties the grid root, lays one marker per footprint cell and swaps the picture objects for new
 * ones. Markers and pictures are placed relative to cell (0, 0), so moving the brush object
 * carries the whole cursor.
 */
#include "mapeditor/scene/MapBrushes.h"

#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/resources/ObjectTemplate.h"
#include "engine/ui/Image.h"
#include "mapeditor/core/model/MapBuildingData.h"
#include "mapeditor/scene/EditorBaseView.h"
#include "mapeditor/unit/UnitEditorModel.h"
#include "mapgrid/CommonUtil.h"

namespace VorlinMapEditor {

namespace {
using Engine::SceneObject;

void ClearChildren(SceneObject* root) {
    if (!root) return;
    // The children are copied first, since destroying one changes the list being walked.
    std::vector<SceneObject*> kids;
    for (auto* t : root->transform()->children()) kids.push_back(t->sceneObject());
    for (SceneObject* k : kids) Engine::Object::DestroyImmediate(k);
}

// One marker per offset, placed by the footprint rule relative to cell (0, 0).
void Markers(SceneObject* root, const std::vector<GridPoint>& offsets, GridPoint center, Engine::Color anchor,
             Engine::Color other) {
    for (GridPoint d : offsets) {
        auto tmpl = EditorResourceLoader::LoadAsset<Engine::ObjectTemplate>(
            "Assets/MapEditor/EditorResources/buildingGridUnit.prefab");
        SceneObject* o = tmpl ? tmpl->Instantiate() : SceneObject::Create();
        o->SetName("gridline_" + std::to_string(d.x) + "_" + std::to_string(d.y));
        CommonUtil::SetParent(o, root);
        if (auto* img = o->GetComponent<Engine::Image>())
            img->color = (d.x == 0 && d.y == 0) ? anchor : other;
        std::int32_t y = d.y;
        // Offsets around an odd centre column go one lower in y where d.x is odd too. With
        // center.x 3, offset (1, 0) is drawn at (1, -1); with center.x 4 it stays at (1, 0).
        if (!CommonUtil::IsEven(center.x) && !CommonUtil::IsEven(d.x)) y -= 1;
        o->transform()->SetLocalPosition(CommonUtil::GetTranslatePosByXY(d.x, y));
    }
}

void Picture(SceneObject*& go, SceneObject* root, SceneObject* made, float ox, float oy, float sx, float sy) {
    // The new object already exists when the old picture goes. A null made leaves go null, so a
    // picture that cannot be found still removes the old one.
    if (go) Engine::Object::DestroyImmediate(go);
    go = made;
    if (!go) return;
    CommonUtil::SetParent(go, root);
    // Offsets are divided by 100: an ox of 50 moves the picture by 0.5.
    go->transform()->SetLocalPosition({ox / 100, oy / 100, 0});
    go->transform()->SetLocalScale({sx, sy, 1});
}
}  // namespace

void MapBuildingBrush::SetData(std::shared_ptr<MapBuildingData> building) {
    data = std::move(building);
    ClearChildren(gridRoot);
    const auto& t = data ? data->data() : nullptr;
    if (!t) return;
    if (t->selectPointsOnMap)
        Markers(gridRoot, *t->selectPointsOnMap, t->center, {1, 0, 0, 0.8f}, {0, 1, 0, 0.5f});
    if (buildingRoot) buildingRoot->transform()->SetLocalPosition(CommonUtil::GetTranslatePosByXY(0, 0));
    Picture(buildingGo, buildingRoot, UnitEditorModel::GetBuildingByName(t->imgName.value_or("")), t->offsetX,
            t->offsetY, t->scaleX, t->scaleY);
}

void MapDockBrush::SetData(std::shared_ptr<MapDockData> dock) {
    data = std::move(dock);
    ClearChildren(gridRoot);
    const auto& t = data ? data->data() : nullptr;
    if (!t) return;
    GridPoint c = t->center.value_or(GridPoint{});
    if (t->selectPointsOnMap) Markers(gridRoot, *t->selectPointsOnMap, c, {1, 0, 0, 0.4f}, {0, 1, 0, 0.5f});
    // Both colours are the same, so a water cell at offset (0, 0) looks like the others.
    if (t->riverPointsOnMap) Markers(gridRoot, *t->riverPointsOnMap, c, {1, 0, 0, 0.8f}, {1, 0, 0, 0.8f});
    if (dockRoot) dockRoot->transform()->SetLocalPosition(CommonUtil::GetTranslatePosByXY(0, 0));
    Picture(dock1Go, dockRoot, UnitEditorModel::GetDockByName(t->imgName1.value_or("")), t->offsetX1,
            t->offsetY1, t->scaleX1, t->scaleY1);
    Picture(dock2Go, dockRoot, UnitEditorModel::GetDockByName(t->imgName2.value_or("")), t->offsetX2,
            t->offsetY2, t->scaleX2, t->scaleY2);
}

}  // namespace VorlinMapEditor
