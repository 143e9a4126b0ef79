#pragma once
// The one-pixel-per-cell layer textures of the map (county colours, rivers, roads, hills, resources,
// buildings and docks, born points, spare born points, rebel-camp areas) and the land splat, with their
// colours, the land-edge materials and the decoration catalogue. Setters paint the texture and, for most
// layers, the cell's flag. Brush edits are uploaded by the 16-frame timer. One instance; main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Math.h"
#include "mapeditor/decoration/LandDecorateData.h"
#include "mapgrid/GridPoint.h"

namespace Engine {
class Texture;
class Material;
class SceneObject;
}  // namespace Engine

namespace VorlinMapEditor {

class MapEditorModel;
class MapEditorResModel;
class MapBuildingData;
class MapDockData;
struct GridEditorInfo;

class MapEditorArtObjModel {
  public:
    static MapEditorArtObjModel& Instance();

    static constexpr Engine::Color colorClear{0, 0, 0, 0};
    static constexpr Engine::Color colorRiver{0.48f, 0.78f, 0.93f, 1};
    static constexpr Engine::Color colorRoad{0.4f, 0.4f, 0.4f, 1};
    static constexpr Engine::Color colorHill{0.18f, 0.18f, 0.18f, 1};
    static constexpr Engine::Color colorRes{1, 0, 0, 1};
    static constexpr Engine::Color colorBuilding{0, 1, 1, 1};
    static constexpr Engine::Color colorYaoSai{0, 0, 1, 1};
    static constexpr Engine::Color colorBornPoint{0, 0.8f, 0, 1};
    static constexpr Engine::Color colorYiJun{0.1f, 0.1f, 0.3f, 1};

    std::shared_ptr<Engine::Texture> areaMapTex, riverMapTex, roadMapTex, hillMapTex, resMapTex, buildMapTex,
        bornPointTex, secBornPointTex, yijunMapTex, landMapTex;
    bool isLandTexDirty = false, isAreaTexDirty = false, isRiverTexDirty = false, isRoadTexDirty = false,
         isHillTexDirty = false, isYiJunTexDirty = false, isHillChangeDirty = false;
    std::int32_t curDirtyTime = 0;
    std::int32_t spaceDirtyTime = 15;
    LandDecorateTotalData decorateData;
    std::shared_ptr<Engine::Material> origLandMaskMat;
    // Scene objects the editor scene hands over: the detail view's containers, the brush cursors and the
    // overview pictures. Null until the scene sets them; the scene outlives their use.
    Engine::SceneObject *roadRoot = nullptr, *riverRoot = nullptr, *hillOrigRoot = nullptr,
                        *hillRoot = nullptr, *resRoot = nullptr, *bornPointGridRoot = nullptr,
                        *bornPointRoot = nullptr, *secBornPointGridRoot = nullptr,
                        *secBornPointRoot = nullptr, *allRoot = nullptr, *uiPool = nullptr,
                        *sceneRoot = nullptr, *buildingGridRoot = nullptr, *buildingRoot = nullptr,
                        *dockGridRoot = nullptr, *dockRoot = nullptr, *cloudRoot = nullptr,
                        *brushRoot = nullptr, *landMaskRoot = nullptr, *decorateRoot = nullptr,
                        *yijunRoot = nullptr, *yijunGridRoot = nullptr, *selectRoot = nullptr,
                        *stampItemRoot = nullptr, *brushItem = nullptr, *otherBrushItem = nullptr;
    // The scene hands these two over to nobody: they stay unset.
    Engine::SceneObject *stampRoot = nullptr, *stampItem = nullptr;
    Engine::SceneObject *landMapImg = nullptr, *landMapDecorateImg = nullptr, *waterMapImg = nullptr,
                        *riverMapImg = nullptr, *gridLineImg = nullptr, *areaMapImg = nullptr,
                        *roadMapImg = nullptr, *hillMapImg = nullptr, *resMapImg = nullptr,
                        *buildMapImg = nullptr, *bornPointImg = nullptr, *secBornPointImg = nullptr,
                        *realMapImg = nullptr, *cloudMapImg1 = nullptr, *cloudMapImg2 = nullptr,
                        *cloudMapImg3 = nullptr, *cloudMapImg4 = nullptr, *yijunMapImg = nullptr;

    void CreateAllTex();
    void UpdateAllTexColor();
    void UpdateAreaColorTex();
    void UpdateRiverTexColor();
    void UpdateBornPointTex();
    void UpdateSecBornPointTex();
    void SetRiverColor(std::int32_t x, std::int32_t y, bool isRiver);
    // SetRiverColor of the cells x0 … x1 of row y (wide brushes: one run of pixels).
    void SetRiverColorRow(std::int32_t y, std::int32_t x0, std::int32_t x1, bool isRiver);
    void SetRoadColor(std::int32_t x, std::int32_t y, bool isRoad);
    void SetHillColorByBrush(std::int32_t x, std::int32_t y, std::int32_t minX, std::int32_t maxX,
                             std::int32_t minY, std::int32_t maxY, float halfSize, bool isHill);
    void SetResColor(std::int32_t x, std::int32_t y, std::int32_t resType, std::int32_t level,
                     GridEditorInfo& info);
    void SeGridColorByResId(std::int32_t x, std::int32_t y, std::int32_t resId);
    void RemoveAllResColor();
    void ApplyResTex();
    void ApplyBuildTex();
    void SetBuildColor(const std::vector<GridPoint>& points);
    void SetOneBuildColor(std::int32_t x, std::int32_t y);
    void RemoveBuildColor(const MapBuildingData& building);
    void RemoveDockColor(const MapDockData& dock);
    void AddYiJun(std::int32_t index, std::int32_t r);
    void RemoveYiJun(std::int32_t index, std::int32_t r);
    void CreateEmptyLandTex();
    // Makes the land splat the main texture of the land image's and the land-decoration image's materials
    // (their renderers' shared materials; an image without one is skipped).
    void ShowLandTex();
    Engine::Color GetLandTexColor(std::int32_t px, std::int32_t py) const;
    // The land type the land picture gives cell (x, y): its strongest channel, red 1, green 2, blue 3; 0
    // without a picture (or for a NaN channel).
    std::int32_t GetLandTypeAt(std::int32_t x, std::int32_t y) const;
    void SetLandTexColor(std::int32_t px, std::int32_t py, Engine::Color colour);
    std::vector<std::uint8_t> GetLandTexBytes() const;
    std::shared_ptr<Engine::Material> GetLandMaskMatById(std::int32_t id);
    void LoadOrigLandMaskMat();
    // The frame loop's upload timer: every 16th call uploads what is dirty.
    void CheckTexsDirty();
    void CheckLandTexDirty();
    void LoadDecorateList();
    const DecorateListData* GetDecorateNameById(std::int32_t id);
    void SetDecorateData(LandDecorateTotalData data) { decorateData = std::move(data); }
    std::shared_ptr<LandDecorateSubData> GetDecorateDataByLayer(std::int32_t id) const {
        return decorateData.GetSubData(id);
    }
    MapEditorModel& GetModel();
    MapEditorResModel& GetResModel();

  private:
    void PaintYiJun(std::int32_t index, std::int32_t r, bool on);
    std::map<std::int32_t, std::shared_ptr<Engine::Material>> landMaskMatDict_;
    std::optional<std::map<std::int32_t, DecorateListData>> decorateTexDict_;
};

}  // namespace VorlinMapEditor
