#pragma once
// Mouse and keys on the editor's map: wheel zoom with the overview switch, pans, cell picks routed by the
// active tab, paint strokes (area, river, road, hill, land splat and land edges), the brush keys and the
// jump row. One instance; main thread. The scene entry runs CheckRoleInput and CheckCancelInput each frame.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "mapeditor/scene/EditorBaseView.h"
#include "mapgrid/GridPoint.h"

namespace Engine {
class Camera;
}

namespace VorlinMapEditor {

// The tabs that pick on the map beyond the painting tabs; unset hooks do nothing.
struct MapInputTabHooks {
    std::function<bool()> isDrawBuilding, isShowSelectBuilding, isDrawDock, isShowSelectDock;
    std::function<void(std::int32_t, std::int32_t)> drawBuilding, selectExistBuilding, drawDock,
        selectExistDock, selectResGrid, selectYiJunGrid;
    std::function<void()> toggleDrawBuilding, toggleDrawDock, cancelShowSelectBuilding, cancelShowSelectDock;
};

class MapEditorInputCtrl : public EditorBaseView {
  public:
    static MapEditorInputCtrl& Instance();
    // Connects the input to the scene entry's frame, the model's road and land-type hooks and the menu's
    // tab views and jump row.
    static void Install();

    Engine::Vec2 mouseDownPos{}, mouseMoveDownPos{};
    std::int32_t curDrawX = -1, curDrawY = -1;
    float minCamDis = 4, maxCamDis = 1500;
    float curScale = 6;
    float normalScale = 5.4f;
    std::string moveToXStr = "0", moveToYStr = "0";
    std::int32_t moveToXVal = 0, moveToYVal = 0;
    bool isInputting = false;
    bool needCancelInput = false;
    bool needCancelShowSelectBuilding = false, needCancelShowSelectDock = false;
    Engine::Camera* cam = nullptr;
    float minCamPosX = -1e9f, minCamPosY = -1e9f, maxCamPosX = 1e9f, maxCamPosY = 1e9f;
    MapInputTabHooks tabHooks;

    void CheckRoleInput();
    void CheckCancelInput();
    void UpdateScale();
    void MoveToPosFun();
    void MoveToXY(std::int32_t x, std::int32_t y);
    Engine::Vec2 GetUIPos() const;
    GridPoint GetMousePosToXY() const;
    void SelectGrid(std::int32_t x, std::int32_t y);
    void ResetDrawSelect();
    void OnPreDraw();
    bool IsDrawing() const;
    void OnMouseMove();

    void DrawArea(std::int32_t x, std::int32_t y);
    void DrawRiver(std::int32_t x, std::int32_t y);
    void DrawLandMask(std::int32_t x, std::int32_t y);
    void DrawRoad(std::int32_t x, std::int32_t y);
    void DrawHill(std::int32_t x, std::int32_t y);
    // (px, py): a land-texture position relative to cell (0, 0).
    void DrawLand(std::int32_t px, std::int32_t py);

    std::int32_t GetGridEdgeType(std::int32_t x, std::int32_t y);
    const std::vector<GridPoint>& GetBesidePoints();
    std::int32_t CheckIsEdge(std::int32_t x, std::int32_t y, std::int32_t id);

  private:
    void SetCamPos(float x, float y);
    Engine::Vec3 CamPos() const;
    std::vector<GridPoint> besidePoint_;
};

}  // namespace VorlinMapEditor
