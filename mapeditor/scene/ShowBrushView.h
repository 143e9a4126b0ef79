#pragma once
// The brush settings shared by the painting tabs (size, alpha, land brush picture), their rows inside the
// land, river, area and hill tabs, and the cursor under the pointer: the textured cursor on the land tab,
// the tinted one on the other painting tabs. One instance; main thread.

#include <cstdint>
#include <memory>

#include "engine/core/Object.h"
#include "mapeditor/scene/EditorBaseView.h"

namespace Engine {
class Texture;
class Material;
class SceneObject;
}  // namespace Engine

namespace VorlinMapEditor {

class MapBuildingBrush;
class MapDockBrush;

class ShowBrushView : public EditorBaseView {
  public:
    static ShowBrushView& Instance();

    std::int32_t selectedBrushIndex = 0;
    float brushSize = 1;
    float brushSizeCur = 1;
    float brushSizeLast = 1;
    float brushSizeMin = 1, brushSizeMax = 500;
    float brushAlpha = 1;
    float lastBrushAlpha = 1;
    // The footprint cursors, made on first need; none while their templates are missing. Held weakly: a
    // scene change destroys them while this view lives on, and the next need makes them again.
    Engine::WeakRef<MapBuildingBrush> buildingBrushItem;
    Engine::WeakRef<MapDockBrush> dockBrushItem;

    void ShowBrush(bool isShowAlpha);
    void ChangeBrushSize(bool add);
    void ChangeBrushEx(bool add);
    bool GetIsShowBrush() const;
    void UpdateBrushPos();
    void HideBrush();
    void SetOtherBrushColor(float r, float g, float b, float a);
    void UpdateDrawBuildingBrush();
    void UpdateDrawDockBrush();
    void SetBrushItemTex(std::shared_ptr<Engine::Texture> texture, std::int32_t layer);

    // The main material of a cursor object's renderer, or null.
    static std::shared_ptr<Engine::Material> MaterialOf(Engine::SceneObject* obj);
};

}  // namespace VorlinMapEditor
