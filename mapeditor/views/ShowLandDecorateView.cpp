/*
 * Turns the authored decoration layers into decorations placed on the map, held in two stores: the
 * decoration list in the map model and the scene objects under decorateRoot. A rebuild goes from
 * the config file through the art model's layer data to tiles and then to single items, and an
 * item is recorded in the list only once its object exists. RefreshAllDecorate works the other
 * way, dropping the objects and drawing them again from the list. Land types and layer data have
 * to be in place before tiling starts.
 */
#include "mapeditor/views/ShowLandDecorateView.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/gui/Gui.h"
#include "engine/platform/Application.h"
#include "engine/platform/Log.h"
#include "foundation/FileManager.h"
#include "mapeditor/core/model/MapEditorModel.h"
#include "mapeditor/decoration/LandDecorateData.h"
#include "mapeditor/files/ShowMapMgrView.h"
#include "mapeditor/scene/MapEditorArtObjModel.h"
#include "mapeditor/scene/MapEditorObjPool.h"
#include "mapgrid/CommonUtil.h"

namespace VorlinMapEditor {

namespace {
// Parenting comes first because the position, angle and scale set afterwards are local to
// decorateRoot.
void Show(Engine::SceneObject* o, Engine::Vec3 pos, float angle, Engine::Vec3 scale) {
    CommonUtil::SetParent(o, MapEditorArtObjModel::Instance().decorateRoot);
    o->SetLayer(4);
    o->transform()->SetLocalPosition(pos);
    o->transform()->SetLocalEulerAngles({0, 0, angle});
    o->transform()->SetLocalScale(scale);
}
}  // namespace

ShowLandDecorateView& ShowLandDecorateView::Instance() {
    static ShowLandDecorateView instance;
    return instance;
}

void ShowLandDecorateView::ShowUI() {
    using Engine::Gui;
    if (Gui::LayoutButton("清除原有的装饰", {160, 20})) RemoveAllDecorate();
    if (Gui::LayoutButton("重新生成装饰", {160, 20})) ReCreateLandDecorate();
}

void ShowLandDecorateView::RemoveAllDecorate() {
    GetModel().SetDecorateList({});
    RemoveAllDecorateItem();
}

// Leaves the model's list alone, so RefreshAllDecorate can draw the same decorations again.
void ShowLandDecorateView::RemoveAllDecorateItem() {
    Engine::SceneObject* root = GetArtModel().decorateRoot;
    if (!root) return;
    // The pointers are gathered first so that the loop does not walk the child list while objects
    // are being destroyed out of it.
    std::vector<Engine::SceneObject*> children;
    for (Engine::Transform* t : root->transform()->children()) children.push_back(t->sceneObject());
    for (Engine::SceneObject* o : children) Engine::Object::DestroyImmediate(o);
}

void ShowLandDecorateView::ReCreateLandDecorate() {
    // CreateOneAreaDecorate compares landType cell by cell, so the types are renewed before any
    // item is tested.
    GetModel().RefreshGridLandType();
    const std::string path = Engine::Application::dataPath() + "/ToolConfig/LandDecorateConfig.txt";
    std::string text = Tools::FileManager::ReadFileText(path, false);
    auto data = text.empty() ? std::nullopt : ReadLandDecorateJson(text, path);
    // Empty text and text that does not parse end the same way: the decorations already on the map
    // stay, since nothing has been removed yet.
    if (!data) {
        Engine::Log::Error("没有装饰数据，请先在地表装饰编辑器里面编辑装饰");
        return;
    }
    GetArtModel().SetDecorateData(std::move(*data));
    RemoveAllDecorate();
    for (std::int32_t l = 0; l < 3; ++l) CreateOneLayerDecorate(l);
    const auto& list = GetModel().GetDecorateList();
    Engine::Log::Info("生成装饰数量 ：" + std::to_string(list ? list->size() : 0));
}

void ShowLandDecorateView::CreateOneLayerDecorate(std::int32_t layerId) {
    auto layer = GetArtModel().GetDecorateDataByLayer(layerId);
    if (!layer) {
        Engine::Log::Error("读取装饰数据失败，layerId：" + std::to_string(layerId));
        return;
    }
    if (!layer->itemDataList || layer->itemDataList->empty()) {
        Engine::Log::Error("当前层没有装饰数据,layerId:" + std::to_string(layerId));
        return;
    }
    // A layer narrower than one cell tiles nothing.
    if (layer->width < 1 || layer->height < 1) return;
    MapEditorModel& m = GetModel();
    // Rounding down gives whole tiles only: a map 100 cells wide with a layer width of 30 gets 3
    // tiles, starting at columns 0, 30 and 60, and none starts at 90.
    auto nx = static_cast<std::int32_t>(
        std::floor(static_cast<float>(m.maxWidth()) / static_cast<float>(layer->width)));
    auto ny = static_cast<std::int32_t>(
        std::floor(static_cast<float>(m.maxHeight()) / static_cast<float>(layer->height)));
    for (std::int32_t tx = 0; tx < nx; ++tx)
        for (std::int32_t ty = 0; ty < ny; ++ty) CreateOneAreaDecorate(tx, ty, *layer, layerId);
}

void ShowLandDecorateView::CreateOneAreaDecorate(std::int32_t tx, std::int32_t ty,
                                                 const LandDecorateSubData& layer, std::int32_t layerId) {
    MapEditorModel& m = GetModel();
    MapEditorArtObjModel& art = GetArtModel();
    Engine::Vec3 origin = CommonUtil::GetTranslatePosByXY2(tx * layer.width, ty * layer.height);
    for (const auto& d : *layer.itemDataList) {
        Engine::Vec3 p{origin.x + d->posX, origin.y + d->posY, origin.z};
        GridPoint c = CommonUtil::GetPointByPos({p.x, p.y}, false);
        // Only where the client export takes decorations: elsewhere the map could not be exported.
        if (!ShowMapMgrView::IsDecorationCell(m, c)) continue;
        GridEditorInfo* cell = m.GetGridInfoByXY(c.x, c.y);
        // A layer fills the land type one above its id: layer 0 goes on landType 1, layer 2 on
        // landType 3.
        if (!cell || cell->landType != layerId + 1) continue;
        const DecorateListData* entry = art.GetDecorateNameById(d->decorateId);
        if (!entry) continue;
        Engine::SceneObject* o = MapEditorObjPool::GetOneDecorateItem(entry->path);
        if (!o) continue;
        Show(o, p, d->angle, {d->scale * d->mirror, d->scale, d->scale});
        // Changing a copy keeps the authored offsets intact for the next tile. The stored position
        // is absolute: an origin x of 50 and an offset of 3 are kept as 53.
        LandDecorateItemData placed = *d;
        placed.posX = p.x;
        placed.posY = p.y;
        m.AddOneDecorateData(placed);
    }
}

void ShowLandDecorateView::RefreshAllDecorate() {
    // Runs before the checks below, so the old objects go even when there is no list to draw.
    RemoveAllDecorateItem();
    const auto& list = GetModel().GetDecorateList();
    // Without the editor scene there is nothing to draw into.
    if (!list || !GetArtModel().decorateRoot) return;
    MapEditorArtObjModel& art = GetArtModel();
    for (const auto& d : *list) {
        const DecorateListData* entry = art.GetDecorateNameById(d.decorateId);
        if (!entry) continue;
        Engine::SceneObject* o = MapEditorObjPool::GetOneDecorateItem(entry->path);
        if (!o) continue;
        Show(o, {d.posX, d.posY, 0}, d.angle, {d.scale, d.scale, d.scale});
    }
}

}  // namespace VorlinMapEditor
