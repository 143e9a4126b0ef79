/*
 * Pairs a controller with the component that sits on each placed decoration. The controller keeps
 * the window, layer, brush, drag and selection state in public fields, and Update hands each frame
 * to CheckInput. Resources, saved data and saving go through the one shared LandDecorateModel, so
 * this state is only the editing side of what the model holds. Placed items and their records are
 * tied together twice: the item holds its record, and itemDict leads from the record back to the
 * item.
 */
#pragma once
// The land-decoration tool's scene: pick a layer, size its repeating area and land tiling, stamp catalogue
// decorations with a brush that follows the ground under the mouse, select placed ones by ray cast and move,
// scale, rotate, mirror or delete them, and save all three layers. Main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "mapeditor/core/model/LandDecorateItemData.h"
#include "mapeditor/decoration/LandDecorateModel.h"

namespace Engine {
class Camera;
class MeshFilter;
class Renderer;
class SceneObject;
}  // namespace Engine

namespace VorlinMapEditor {

class LandDecorateEditorItem : public Engine::Component {
  public:
    // Shared with the other holders of the record, so an edit made through this pointer is seen by
    // them too. SetData only swaps the pointer; it neither builds the collider nor moves the
    // object.
    std::shared_ptr<LandDecorateItemData> data;
    void SetData(std::shared_ptr<LandDecorateItemData> d) { data = std::move(d); }
    void CreateCollider();
    void SelectItem();
    void UnSelectItem();
    void UpdateTransform();
    std::shared_ptr<Engine::Component> Clone() const override;

  private:
    void SetShader(const char* name);
};

class MapLandDecorateEditorCtrl : public Engine::Component {
  public:
    static constexpr int kGroundLayer = 10, kItemLayer = 11;
    // One bit per layer: 1 << 10 is 1024 and 1 << 11 is 2048. The bits don't overlap, so a ray
    // cast with one mask can't hit objects of the other layer.
    static constexpr int kGroundMask = 1 << kGroundLayer, kItemMask = 1 << kItemLayer;
    static constexpr float kRayLength = 10000;

    Engine::Camera* cam = nullptr;
    Engine::Renderer *landMeshRender = nullptr, *landGridMeshRender = nullptr;
    Engine::MeshFilter *landMeshFilter = nullptr, *landGridMeshFilter = nullptr;
    Engine::SceneObject* decorateRoot = nullptr;
    float ang1 = 35.814f, ang2 = 0, rotaZ = -27;
    float targetWidth = 3.18f, targetHeight = 1.6f;
    int windowWidth = 500, windowHeight = 400;
    int alertWidth = 300, alertHeight = 200;
    float minCamSize = 4, maxCamSize = 40, normalCamSize = 5.4f;
    float scaleCamSizeSpace = 50;
    float dragRate = 0.015f;
    int decorateItemSize = 50, decorateItemLineCount = 9;
    float minBrushSize = 0.3f, maxBrushSize = 3;
    float addBrushSizeSpace = 2;
    float minBrushRota = 0, maxBrushRota = 359;
    float addBrushRotaSpace = 40;

    bool isShowWindow = true;
    bool hasCreateWinRect = false;
    Engine::Rect winRect{};
    std::string alertStr;
    std::int32_t curSelectLandId = 0;
    // Kept as text so that a half-typed number can stay in its field. The ByStr methods take this
    // text; their partners take whole numbers for the area and fractions for the tiling.
    std::string areaWidthStr, areaHeightStr, tilingXStr, tilingYStr;
    std::shared_ptr<LandDecorateSubData> curLayerData;
    std::int32_t curSelectDecorateId = -1;
    Engine::SceneObject* brushItem = nullptr;
    float curBrushSize = 1, curBrushRota = 0, curBrushMirror = 1;
    // Keyed by the record's address, not its contents: two equal records are two entries, and
    // iteration order can differ between runs. An entry keeps its record alive, but the item
    // pointer owns nothing, so remove the entry when the item goes.
    std::map<std::shared_ptr<LandDecorateItemData>, LandDecorateEditorItem*> itemDict;
    // Plain pointer, like brushItem: it doesn't keep the object alive and must be cleared before
    // the object is destroyed.
    LandDecorateEditorItem* selectedItem = nullptr;
    bool isDraging = false;
    float startDragX = 0, startDragY = 0, startDragCamX = 0, startDragCamY = 0;
    bool isDrawingSelectItem = false;
    float startDragClickPosX = 0, startDragClickPosY = 0, startDragSelectItemPosX = 0,
          startDragSelectItemPosY = 0;

    void Start() override;
    void Update() override { CheckInput(); }
    void OnGUI() override;

    void SetMatrixParam();
    void LoadRes() { GetModel().LoadAllRes(); }
    void LoadSaveConfig() { GetModel().LoadSaveData(); }
    void SelectLayer(std::int32_t id);
    void ShowCurLayer();
    void OnChangeLayer();
    void RebuildLayer();
    void ReCreateAreaByStr(const std::string& w, const std::string& h);
    void ReCreateArea(std::int32_t w, std::int32_t h);
    void RefreshTileByStr(const std::string& x, const std::string& y);
    void RefreshTile(float x, float y);
    void ResetCamSize();
    void SaveData() { GetModel().SaveData(); }
    void SelectDecorate(std::int32_t id);
    void LoadItemBrush();
    Engine::SceneObject* LoadDecorateById(std::int32_t id) const;
    void UnSelectDecorate();
    void ClearItemBrush();
    void ResetBrushItem();
    void UpdateBrushItemTransform();
    void AddOneDecorateToLayer();
    void AddToSceneItem(const std::shared_ptr<LandDecorateItemData>& data);
    void RemoveSceneItem(LandDecorateEditorItem* item);
    void ClearCurLayerItems();
    void ClearCurLayerItemDatas();
    void ClickSelectItem(LandDecorateEditorItem* item);
    void UnSelectItem();
    void DelSelectItem();
    // Only stores the text. There is one slot, so a second alert replaces the first.
    void ShowAlert(const std::string& text) { alertStr = text; }
    bool CheckClickUI() const;
    // Returns a changeable model even from a const method, so const on this controller says
    // nothing about whether the map data is modified.
    LandDecorateModel& GetModel() const { return LandDecorateModel::Instance(); }
    void CheckInput();

    // The angle after holding a rotation key for dt: wrapped into the limits by one turn.
    static float StepAngle(float angle, float delta, float minRota, float maxRota);

  private:
    void CheckShowHideWindow();
    void CheckShowAlert();
    void ShowWindowContents();
    void BrushKeys();
    void BrushFollow();
    void PickAndEdit();
    LandDecorateEditorItem* PickItem() const;
};

}  // namespace VorlinMapEditor
