/*
 * Turns the layer switches into SetActive calls on the objects held by the art model. ShowUI
 * writes the switches, CheckLayerShow compares each with its remembered copy and runs the matching
 * ShowHide method, and CheckAllLayer reapplies layers without comparing. Most ShowHide methods
 * also read isShowLargeMap, which CheckLayerShow does not watch, so code that changes that flag
 * has to call CheckAllLayer or the methods concerned. RootLayer is independent of the switches: it
 * keeps a map from cell key to child and a key list that drives sibling order.
 */
#include "mapeditor/scene/MapEditorLayerCtrl.h"

#include <algorithm>
#include <initializer_list>

#include "engine/core/SceneObject.h"
#include "engine/gui/Gui.h"
#include "mapeditor/core/model/MapEditorModel.h"
#include "mapeditor/core/model/MapEditorResModel.h"
#include "mapeditor/scene/MapEditorArtObjModel.h"
#include "mapeditor/scene/MapEditorCommonView.h"
#include "mapgrid/CommonUtil.h"

namespace VorlinMapEditor {

namespace {
using Engine::SceneObject;
using Objs = std::initializer_list<SceneObject*>;

// Null entries are skipped, so a layer can be applied while some of its objects are not set.
void Show(Objs objs, bool on) {
    for (SceneObject* o : objs)
        if (o) o->SetActive(on);
}

// Overview objects show in the whole-map view, detail objects in the detail view; all hide when off.
void Apply(bool on, bool large, Objs overview, Objs detail) {
    // Both groups are set on each call, so a change of view also hides the form that was showing.
    // With on true and large false, overview gets false and detail gets true.
    Show(overview, on && large);
    Show(detail, on && !large);
}
}  // namespace

MapEditorLayerCtrl& MapEditorLayerCtrl::Instance() {
    static MapEditorLayerCtrl instance;
    return instance;
}

MapEditorModel& MapEditorLayerCtrl::GetModel() {
    return MapEditorModel::Instance();
}
MapEditorResModel& MapEditorLayerCtrl::GetResModel() {
    return MapEditorResModel::Instance();
}
MapEditorArtObjModel& MapEditorLayerCtrl::GetArtModel() {
    return MapEditorArtObjModel::Instance();
}

// The table holds references, so writing l.last updates the member itself. With the default values
// the first call applies the area layer (false against true) and the second the YiJun layer (true
// against false), as long as no other switch changes in between.
void MapEditorLayerCtrl::CheckLayerShow() {
    struct Layer {
        bool& on;
        bool& last;
        void (MapEditorLayerCtrl::*apply)();
    } layers[] = {
        {isShowGridLayer, lastIsShowGridLayer, &MapEditorLayerCtrl::ShowHideGridLayer},
        {isShowBornPointLayer, lastIsShowBornPointLayer, &MapEditorLayerCtrl::ShowHideBornPointLayer},
        {isShowResLayer, lastIsShowResLayer, &MapEditorLayerCtrl::ShowHideResLayer},
        {isShowRiverLayer, lastIsShowRiverLayer, &MapEditorLayerCtrl::ShowHideRiverLayer},
        {isShowHillLayer, lastIsShowHillLayer, &MapEditorLayerCtrl::ShowHideHillLayer},
        {isShowBuildLayer, lastIsShowBuildLayer, &MapEditorLayerCtrl::ShowHideBuildingLayer},
        {isShowRoadLayer, lastIsShowRoadLayer, &MapEditorLayerCtrl::ShowHideRoadLayer},
        {isShowAreaLayer, lastIsShowAreaLayer, &MapEditorLayerCtrl::ShowHideAreaLayer},
        {isShowInsideLayer, lastIsShowInsideLayer, &MapEditorLayerCtrl::ShowHideInsideLayer},
        {isShowCloudLayer, lastIsShowCloudLayer, &MapEditorLayerCtrl::ShowHideCloudLayer},
        {isShowDecorateLayer, lastIsShowDecorateLayer, &MapEditorLayerCtrl::ShowHideDecorateLayer},
        {isShowSecBornPointLayer, lastIsShowSecBornPointLayer,
         &MapEditorLayerCtrl::ShowHideSecBornPointLayer},
        {isShowYiJunLayer, lastIsShowYiJunLayer, &MapEditorLayerCtrl::ShowHideYiJunLayer}};
    for (Layer& l : layers)
        if (l.on != l.last) {
            // Remember the new value, or the same layer would match on every call and the rows
            // after it would never be reached.
            l.last = l.on;
            (this->*l.apply)();
            // Other changed switches still differ from their copies, so later calls pick them up
            // in table order.
            return;
        }
}

// Leaves the remembered copies alone, so a switch changed just before this call is applied once
// more by CheckLayerShow, with the same result. The cloud and decorate layers are not applied
// here; neither depends on isShowLargeMap.
void MapEditorLayerCtrl::CheckAllLayer() {
    ShowHideGridLayer();
    ShowHideBornPointLayer();
    ShowHideResLayer();
    ShowHideRiverLayer();
    ShowHideHillLayer();
    ShowHideBuildingLayer();
    ShowHideRoadLayer();
    ShowHideAreaLayer();
    ShowHideInsideLayer();
    ShowHideSecBornPointLayer();
    ShowHideYiJunLayer();
}

void MapEditorLayerCtrl::ShowHideGridLayer() {
    Show({GetArtModel().gridLineImg}, isShowGridLayer);
}
void MapEditorLayerCtrl::ShowHideBornPointLayer() {
    auto& a = GetArtModel();
    Apply(isShowBornPointLayer, isShowLargeMap, {a.bornPointImg}, {a.bornPointGridRoot, a.bornPointRoot});
}
void MapEditorLayerCtrl::ShowHideResLayer() {
    auto& a = GetArtModel();
    Apply(isShowResLayer, isShowLargeMap, {a.resMapImg}, {a.resRoot});
}
void MapEditorLayerCtrl::ShowHideRiverLayer() {
    auto& a = GetArtModel();
    Apply(isShowRiverLayer, isShowLargeMap, {a.riverMapImg}, {a.riverRoot});
}
// The detail view has two alternative roots, so Apply gets an empty detail list and the roots are
// set below. At most one shows: hillRoot with isShowChangeHill on, hillOrigRoot with it off. A
// change of isShowChangeHill needs a call to this method, since CheckLayerShow does not compare
// it.
void MapEditorLayerCtrl::ShowHideHillLayer() {
    auto& a = GetArtModel();
    Apply(isShowHillLayer, isShowLargeMap, {a.hillMapImg}, {});
    bool detail = isShowHillLayer && !isShowLargeMap;
    Show({a.hillRoot}, detail && isShowChangeHill);
    Show({a.hillOrigRoot}, detail && !isShowChangeHill);
}
// Docks have no switch of their own and follow the building switch.
void MapEditorLayerCtrl::ShowHideBuildingLayer() {
    auto& a = GetArtModel();
    Apply(isShowBuildLayer, isShowLargeMap, {a.buildMapImg},
          {a.buildingGridRoot, a.buildingRoot, a.dockGridRoot, a.dockRoot});
}
void MapEditorLayerCtrl::ShowHideRoadLayer() {
    auto& a = GetArtModel();
    Apply(isShowRoadLayer, isShowLargeMap, {a.roadMapImg}, {a.roadRoot});
}
// The area picture has no detail form, so it shows in both views.
void MapEditorLayerCtrl::ShowHideAreaLayer() {
    Show({GetArtModel().areaMapImg}, isShowAreaLayer);
}
void MapEditorLayerCtrl::ShowHideInsideLayer() {
    Show({GetArtModel().realMapImg}, isShowInsideLayer);
}
void MapEditorLayerCtrl::ShowHideCloudLayer() {
    Show({GetArtModel().cloudRoot}, isShowCloudLayer);
}
void MapEditorLayerCtrl::ShowHideDecorateLayer() {
    Show({GetArtModel().decorateRoot}, isShowDecorateLayer);
}
void MapEditorLayerCtrl::ShowHideSecBornPointLayer() {
    auto& a = GetArtModel();
    Apply(isShowSecBornPointLayer, isShowLargeMap, {a.secBornPointImg},
          {a.secBornPointGridRoot, a.secBornPointRoot});
}
void MapEditorLayerCtrl::ShowHideYiJunLayer() {
    auto& a = GetArtModel();
    Apply(isShowYiJunLayer, isShowLargeMap, {a.yijunMapImg}, {a.yijunRoot, a.yijunGridRoot});
}

ShowLayerView& ShowLayerView::Instance() {
    static ShowLayerView instance;
    return instance;
}

// Only the switches change here; the scene objects follow when CheckLayerShow next runs.
void ShowLayerView::ShowUI() {
    using Engine::Gui;
    MapEditorCommonView::Instance().ShowMovePos();
    MapEditorLayerCtrl& c = GetLayerCtrl();
    struct Toggle {
        bool& value;
        const char* text;
    };
    // Building the vectors copies each Toggle, but a copied reference member still names the same
    // switch, so the assignment below reaches the controller.
    std::vector<std::vector<Toggle>> rows = {{{c.isShowGridLayer, "网格层"},
                                              {c.isShowBornPointLayer, "出生层"},
                                              {c.isShowResLayer, "资源层"},
                                              {c.isShowRiverLayer, "河流层"},
                                              {c.isShowInsideLayer, "有效范围"}},
                                             {{c.isShowHillLayer, "山脉层"},
                                              {c.isShowBuildLayer, "建筑层"},
                                              {c.isShowRoadLayer, "道路层"},
                                              {c.isShowAreaLayer, "区域层"},
                                              {c.isShowCloudLayer, "云层"}},
                                             {{c.isShowDecorateLayer, "装饰层"},
                                              {c.isShowSecBornPointLayer, "备用点"},
                                              {c.isShowYiJunLayer, "异军"}}};
    for (auto& row : rows) {
        Gui::BeginHorizontal();
        for (Toggle& t : row) t.value = Gui::LayoutToggle(t.value, t.text, {80, 0});
        Gui::EndHorizontal();
    }
}

// The containers are created on first use. A null obj is still recorded under its key, and
// SortChildren passes over it.
void RootLayer::AddChild(std::int32_t x, std::int32_t y, SceneObject* obj) {
    if (!goDict) goDict.emplace();
    if (!indexList) indexList.emplace();
    std::int32_t key = CommonUtil::GetResIndex(x, y);
    (*goDict)[key] = obj;
    if (obj) obj->transform()->SetParent(sceneObject()->transform(), true);
    indexList->push_back(key);
    SortChildren();
}

// Searches by pointer because the caller gives no cell. The object moves to the new parent even
// when it was not found here. The remaining keys keep their order, so no new sort is needed.
void RootLayer::RemoveChild(SceneObject* obj, SceneObject* parent) {
    if (goDict)
        for (auto it = goDict->begin(); it != goDict->end(); ++it)
            if (it->second == obj) {
                // Copy the key before the erase, which invalidates the iterator.
                std::int32_t key = it->first;
                goDict->erase(it);
                if (indexList)
                    if (auto k = std::find(indexList->begin(), indexList->end(), key); k != indexList->end())
                        indexList->erase(k);
                break;
            }
    if (parent && obj) obj->transform()->SetParent(parent->transform(), true);
}

void RootLayer::SortChildren() {
    if (!indexList || !goDict) return;
    std::sort(indexList->begin(), indexList->end());
    // Walking from the largest key down leaves the smallest in front. With keys 3, 7 and 9, first
    // 9 goes to the front, then 7 before it, then 3, giving 3, 7, 9.
    for (auto it = indexList->rbegin(); it != indexList->rend(); ++it)
        if (auto g = goDict->find(*it); g != goDict->end() && g->second)
            g->second->transform()->SetAsFirstSibling();
}

}  // namespace VorlinMapEditor
