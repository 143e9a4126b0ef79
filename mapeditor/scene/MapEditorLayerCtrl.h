#pragma once
// Which form of each of the 13 map layers shows: the overview picture in the whole-map view, the chunk
// containers in the detail view, nothing when switched off. A switch change is applied by CheckLayerShow,
// at most one per frame. Also the 分层 tab and RootLayer, a container that keeps its children ordered by
// cell. One instance; main thread.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "mapeditor/scene/EditorBaseView.h"

namespace Engine {
class SceneObject;
}

namespace VorlinMapEditor {

class MapEditorLayerCtrl {
  public:
    static MapEditorLayerCtrl& Instance();

    bool isShowLargeMap = false;
    bool isShowGridLayer = true, lastIsShowGridLayer = true;
    bool isShowBornPointLayer = true, lastIsShowBornPointLayer = true;
    bool isShowResLayer = true, lastIsShowResLayer = true;
    bool isShowRiverLayer = true, lastIsShowRiverLayer = true;
    bool isShowHillLayer = true, lastIsShowHillLayer = true;
    bool isShowBuildLayer = true, lastIsShowBuildLayer = true;
    bool isShowRoadLayer = true, lastIsShowRoadLayer = true;
    bool isShowAreaLayer = false, lastIsShowAreaLayer = true;
    bool isShowInsideLayer = true, lastIsShowInsideLayer = true;
    bool isShowCloudLayer = true, lastIsShowCloudLayer = true;
    bool isShowDecorateLayer = true, lastIsShowDecorateLayer = true;
    bool isShowSecBornPointLayer = false, lastIsShowSecBornPointLayer = false;
    bool isShowYiJunLayer = true, lastIsShowYiJunLayer = false;
    // The hill tab's picture mode (hill pictures instead of one-cell markers), until that tab is built.
    bool isShowChangeHill = false;

    void CheckLayerShow();
    void CheckAllLayer();
    void ShowHideGridLayer();
    void ShowHideBornPointLayer();
    void ShowHideResLayer();
    void ShowHideRiverLayer();
    void ShowHideHillLayer();
    void ShowHideBuildingLayer();
    void ShowHideRoadLayer();
    void ShowHideAreaLayer();
    void ShowHideInsideLayer();
    void ShowHideCloudLayer();
    void ShowHideDecorateLayer();
    void ShowHideSecBornPointLayer();
    void ShowHideYiJunLayer();
    static MapEditorModel& GetModel();
    static MapEditorResModel& GetResModel();
    static MapEditorArtObjModel& GetArtModel();
};

class ShowLayerView : public EditorBaseView {
  public:
    static ShowLayerView& Instance();
    void ShowUI();
    static MapEditorLayerCtrl& GetLayerCtrl() { return MapEditorLayerCtrl::Instance(); }
};

class RootLayer : public Engine::Component {
  public:
    std::optional<std::map<std::int32_t, Engine::SceneObject*>> goDict;
    std::optional<std::vector<std::int32_t>> indexList;
    void AddChild(std::int32_t x, std::int32_t y, Engine::SceneObject* obj);
    void RemoveChild(Engine::SceneObject* obj, Engine::SceneObject* parent);
    void SortChildren();
};

}  // namespace VorlinMapEditor
