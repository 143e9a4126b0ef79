/*
 * Shows the brush controls, keeps the brush's size and opacity, and places the cursor under the
 * pointer. The current tab decides which cursor is used: land has brushItem, building and dock
 * have cursors of their own made on first need, and the other tabs share otherBrushItem. The step
 * methods just change the stored values; ShowBrush notices the difference on its next pass and
 * applies it to the scene objects. UpdateBrushPos does not ask whether a brush should be visible,
 * so its caller checks GetIsShowBrush and uses HideBrush otherwise.
 */
#include "mapeditor/scene/ShowBrushView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/SceneObject.h"
#include "engine/gui/Gui.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/resources/ObjectTemplate.h"
#include "mapeditor/core/model/MapBuildingData.h"
#include "mapeditor/core/model/MapEditorModel.h"
#include "mapeditor/scene/MapBrushes.h"
#include "mapeditor/scene/MapEditorArtObjModel.h"
#include "mapeditor/scene/MapEditorCommonView.h"
#include "mapeditor/scene/MapEditorInputCtrl.h"
#include "mapeditor/views/PaintTabViews.h"
#include "mapeditor/views/PlaceTabViews.h"
#include "mapeditor/views/ShowDrawAreaView.h"
#include "mapgrid/CommonUtil.h"

namespace VorlinMapEditor {

using Engine::Gui;
using Tab = MapEditorMenuTitleType;

namespace {
// Accepts null and skips the call when the state already matches, so the per-update callers below
// cause no needless switching.
void Show(Engine::SceneObject* o, bool on) {
    if (o && o->activeSelf() != on) o->SetActive(on);
}
std::string Decimal(float v, const char* fmt) {
    char buf[32];
    std::snprintf(buf, sizeof buf, fmt, static_cast<double>(v));
    return buf;
}
// Returns null if the template is absent, cannot be instantiated or lacks the component. Nothing
// remembers the failure: the callers' handle stays empty, so they try again on their next call.
template <class T>
T* MakeCursor(const char* path) {
    auto tmpl = EditorResourceLoader::LoadAsset<Engine::ObjectTemplate>(path);
    Engine::SceneObject* o = tmpl ? tmpl->Instantiate() : nullptr;
    if (!o) return nullptr;
    T* c = o->GetComponent<T>();
    if (!c) {
        // Without this the instance just made would stay behind in the scene, and one more would
        // be added with every further try.
        Engine::Object::DestroyImmediate(o);
        return nullptr;
    }
    CommonUtil::SetParent(o, MapEditorArtObjModel::Instance().brushRoot);
    return c;
}
}  // namespace

ShowBrushView& ShowBrushView::Instance() {
    static ShowBrushView instance;
    return instance;
}

// Null both for a missing object and for one without a renderer, so callers test the result before
// using it.
std::shared_ptr<Engine::Material> ShowBrushView::MaterialOf(Engine::SceneObject* obj) {
    if (!obj) return nullptr;
    auto* r = obj->GetComponent<Engine::Renderer>();
    return r ? r->sharedMaterial() : nullptr;
}

void ShowBrushView::ShowBrush(bool isShowAlpha) {
    MapEditorArtObjModel& art = GetArtModel();
    Gui::BeginHorizontal();
    Gui::LayoutLabel("笔刷大小:", {60, 0});
    brushSizeCur = Gui::LayoutHorizontalSlider(brushSizeCur, brushSizeMin, brushSizeMax, {500, 0});
    Gui::LayoutLabel(Decimal(brushSize, "%g"), {60, 0});
    Gui::EndHorizontal();
    // Catches changes from the slider and from ChangeBrushSize alike. Painting uses the whole
    // number while the cursor keeps the fraction: at 3.7 brushSize is 3 and the scale 3.7. The
    // building and dock cursors are not scaled.
    if (brushSizeCur != brushSizeLast) {
        brushSizeLast = brushSizeCur;
        brushSize = std::floor(brushSizeCur);
        for (Engine::SceneObject* o : {art.brushItem, art.otherBrushItem})
            if (o) o->transform()->SetLocalScale({brushSizeCur, brushSizeCur, brushSizeCur});
    }
    // Must come after the first row is closed, so that the layout groups stay paired on this path
    // as well.
    if (!isShowAlpha) return;
    Gui::BeginHorizontal();
    Gui::LayoutLabel("透明度:", {60, 0});
    brushAlpha = Gui::LayoutHorizontalSlider(brushAlpha, 0, 1, {100, 0});
    if (brushAlpha != lastBrushAlpha) {
        if (auto m = MaterialOf(art.brushItem)) {
            Engine::Color c = m->color();
            // Keeps the cursor faintly visible when the slider is at 0; brushAlpha itself still
            // holds 0.
            c.a = std::max(brushAlpha, 0.1f);
            m->SetColor(c);
        }
        lastBrushAlpha = brushAlpha;
    }
    Gui::LayoutLabel(Decimal(brushAlpha, "%.2f"));
    Gui::EndHorizontal();
}

// Moves by whole steps and keeps any fraction until a limit is met: 3.7 goes down to 2.7, 1.7 and
// then 1. The lower limit here is a fixed 1, not brushSizeMin.
void ShowBrushView::ChangeBrushSize(bool add) {
    if (!GetIsShowBrush()) return;
    brushSizeCur = add ? std::min(brushSizeCur + 1, brushSizeMax) : std::max(brushSizeCur - 1, 1.0f);
}

// Stops at 0.1, whereas the slider can go down to 0. The new value reaches the material when
// ShowBrush next runs with its opacity row shown.
void ShowBrushView::ChangeBrushEx(bool add) {
    brushAlpha = add ? std::min(brushAlpha + 0.1f, 1.0f) : std::max(brushAlpha - 0.1f, 0.1f);
}

bool ShowBrushView::GetIsShowBrush() const {
    const MapInputTabHooks& h = MapEditorInputCtrl::Instance().tabHooks;
    switch (MapEditorModel::Instance().titleIndex) {
        case Tab::LAND:
        case Tab::RIVER:
            return true;
        case Tab::AREA:
            return ShowDrawAreaView::Instance().isDrawArea;
        case Tab::HILL:
            return !ShowDrawHillView::Instance().isShowChangeHill;
        case Tab::BUILDING:
            // The hook is tested first because it may be unset, which counts as not drawing.
            return h.isDrawBuilding && h.isDrawBuilding();
        case Tab::DOCK:
            return h.isDrawDock && h.isDrawDock();
        default:
            return false;
    }
}

void ShowBrushView::UpdateBrushPos() {
    MapEditorArtObjModel& art = GetArtModel();
    MapEditorInputCtrl& input = MapEditorInputCtrl::Instance();
    std::int32_t tab = GetModel().titleIndex;
    // These two cursors snap: the pointer is turned into a cell and the cursor is put at that
    // cell's position. The branch returns without hiding the plain cursors, and the code further
    // down does not hide these, so a change of tab relies on HideBrush to clear the old one.
    if (tab == Tab::BUILDING || tab == Tab::DOCK) {
        Engine::Component* c = nullptr;
        if (tab == Tab::BUILDING) {
            if (!buildingBrushItem)
                buildingBrushItem =
                    MakeCursor<MapBuildingBrush>("Assets/MapEditor/EditorResources/mapBuildingBrush.prefab");
            c = buildingBrushItem.get();
        } else {
            if (!dockBrushItem)
                dockBrushItem =
                    MakeCursor<MapDockBrush>("Assets/MapEditor/EditorResources/mapDockBrush.prefab");
            c = dockBrushItem.get();
        }
        if (!c) return;
        GridPoint g = input.GetMousePosToXY();
        Show(c->sceneObject(), true);
        c->sceneObject()->transform()->SetPosition(CommonUtil::GetTranslatePosByXY(g.x, g.y));
        return;
    }
    Engine::Vec2 p = input.GetUIPos();
    Show(art.stampItemRoot, false);
    if (tab == Tab::LAND) {
        Show(art.otherBrushItem, false);
        Show(art.brushItem, true);
        if (art.brushItem) {
            // Only x and y follow the pointer; the land brush keeps the depth it already has,
            // while the other brush is set to -20 every time.
            Engine::Vec3 cur = art.brushItem->transform()->position();
            art.brushItem->transform()->SetPosition({p.x, p.y, cur.z});
        }
        return;
    }
    Show(art.brushItem, false);
    Show(art.otherBrushItem, true);
    if (art.otherBrushItem) art.otherBrushItem->transform()->SetPosition({p.x, p.y, -20});
}

// Hides without destroying and without creating, so the building and dock cursors are reused the
// next time they are needed.
void ShowBrushView::HideBrush() {
    MapEditorArtObjModel& art = GetArtModel();
    Show(art.brushItem, false);
    Show(art.otherBrushItem, false);
    Show(art.stampItemRoot, false);
    if (buildingBrushItem) Show(buildingBrushItem->sceneObject(), false);
    if (dockBrushItem) Show(dockBrushItem->sceneObject(), false);
}

// Wraps the current choice in a new data object for the cursor and shows it, but does not place
// it; UpdateBrushPos does that.
void ShowBrushView::UpdateDrawBuildingBrush() {
    auto b = std::make_shared<MapBuildingData>();
    b->SetData(ShowDrawBuildingView::Instance().curDrawBuildingData);
    if (!buildingBrushItem)
        buildingBrushItem =
            MakeCursor<MapBuildingBrush>("Assets/MapEditor/EditorResources/mapBuildingBrush.prefab");
    if (!buildingBrushItem) return;
    buildingBrushItem->SetData(b);
    Show(buildingBrushItem->sceneObject(), true);
}

// Dock counterpart of the method above. Whichever of this and UpdateBrushPos runs first creates
// the cursor, and the other finds it in dockBrushItem.
void ShowBrushView::UpdateDrawDockBrush() {
    auto d = std::make_shared<MapDockData>();
    d->SetData(ShowDrawDockView::Instance().curDrawDockData);
    if (!dockBrushItem)
        dockBrushItem = MakeCursor<MapDockBrush>("Assets/MapEditor/EditorResources/mapDockBrush.prefab");
    if (!dockBrushItem) return;
    dockBrushItem->SetData(d);
    Show(dockBrushItem->sceneObject(), true);
}

void ShowBrushView::SetOtherBrushColor(float r, float g, float b, float a) {
    if (auto m = MaterialOf(GetArtModel().otherBrushItem)) m->SetColor({r, g, b, a});
}

// A null texture leaves the present one in place but the tint still changes. Layer 0 gives black,
// 2 green and 3 blue; 1 and any other value keep the initial red.
void ShowBrushView::SetBrushItemTex(std::shared_ptr<Engine::Texture> texture, std::int32_t layer) {
    auto m = MaterialOf(GetArtModel().brushItem);
    if (!m) return;
    if (texture) m->SetMainTexture(std::move(texture));
    Engine::Color c{1, 0, 0, 1};
    if (layer == 0) c = {0, 0, 0, 1};
    if (layer == 2) c = {0, 1, 0, 1};
    if (layer == 3) c = {0, 0, 1, 1};
    m->SetColor(c);
}

}  // namespace VorlinMapEditor
