#pragma once
// The offset-column map grid: projection between cell, plane and world, cell indexes with the 4-cell margin,
// packed state/county ids, neighbour tables, the hexagonal view-field disc and the born-point rings; also the
// quarter-tile rules, land-splat blending, layer-texture pixel addressing, template paths and the quad mesh.
// All state is static and belongs to the main thread. The map editor's model and the scene's tile grid both
// use it; the model pushes its sizes in with SetMapSize.

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Mat4.h"
#include "engine/core/Math.h"
#include "mapgrid/GridPoint.h"

namespace Engine {
class Texture;
class Mesh;
class Sprite;
class SceneObject;
}  // namespace Engine

namespace VorlinMapEditor {

// A cell as the tools list it.
struct MapPoint {
    std::int32_t index = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::string showStr;
    void SetXY(std::int32_t tx, std::int32_t ty);
    // Meant for cells inside the map.
    void SetIndex(std::int32_t val);
    const std::string& GetShowStr();
};

// Four corner flags of one quarter piece; the road variant has the same shape.
struct RiverGridCreateData {
    std::int32_t s1 = 0, s2 = 0, s3 = 0, s4 = 0;
    // s4 weighs 4 and s3 weighs 8; 15 when a flag is neither 0 nor 1.
    std::int32_t GetSpType() const;
};
using RoadGridCreateData = RiverGridCreateData;

// The five projection parameters (degrees and world units).
struct MapProjection {
    float ang1, ang2, rotaZ, targetWidth, targetHeight;
};

class CommonUtil {
  public:
    // The projection of map data: the editor scene's cell outline and angles. Decoration positions are
    // world units turned into cells with it, so every front end that reads or writes maps uses this one.
    static constexpr MapProjection kMapProjection{36.1f, 0, -26.67254f, 3.18f, 1.6f};
    // Sets the five parameters and builds the matrices.
    static void UseProjection(const MapProjection& p);
    // Projection parameters (degrees and world units).
    static inline float ang1 = 36.1f;
    static inline float ang2 = 0;
    static inline float rotaZ = -26.67254f;
    static inline float targetWidth = 200;
    static inline float targetHeight = 100;
    static constexpr std::int32_t offsetWidth = 4;
    static constexpr std::int32_t offsetHeight = 4;
    static inline Engine::Mat4 matrixNor{};
    static inline Engine::Mat4 matrixInv{};
    static inline float w = 110;
    static inline float h = 89.4f;
    static constexpr std::int32_t landTexMul = 1;

    static const std::array<GridPoint, 8> dirs;
    static const std::array<GridPoint, 6> besideList1;
    static const std::array<GridPoint, 6> besideList2;
    static const std::array<GridPoint, 10> roadBesideList1;
    static const std::array<GridPoint, 10> roadBesideList2;
    static const std::array<GridPoint, 16> bornPointBesidePoints1;
    static const std::array<GridPoint, 16> bornPointBesidePoints2;

    // Map sizes as the model holds them (the model writes them whenever they change).
    static void SetMapSize(std::int32_t maxWidth, std::int32_t maxHeight, std::int32_t realWidth,
                           std::int32_t realHeight);
    static std::int32_t maxWidth() { return maxWidth_; }
    static std::int32_t maxHeight() { return maxHeight_; }
    static std::int32_t realWidth() { return realWidth_; }
    static std::int32_t realHeight() { return realHeight_; }
    static std::int32_t maxIndex() { return realWidth_ * realHeight_ + realWidth_; }

    // Builds matrixNor/matrixInv from the five parameters and derives w and h.
    static void BuildProjection();

    static bool IsEven(std::int32_t num) { return (num & 1) == 0; }
    static Engine::Vec3 GetPosByXY(std::int32_t x, std::int32_t y);
    static Engine::Vec3 GetPosByXY2(std::int32_t x, std::int32_t y);
    // The diamond layout; no editor tool uses it.
    static Engine::Vec3 GetPosByXY(float cw, float ch, std::int32_t x, std::int32_t y);
    static Engine::Vec3 TranslatePos(Engine::Vec3 origPos);
    static Engine::Vec2 RevertPos(Engine::Vec2 pos0) {
        Engine::Vec3 p = matrixInv.MultiplyPoint({pos0.x, pos0.y, 0});
        return {p.x, p.y};
    }
    static Engine::Vec3 GetTranslatePosByXY(std::int32_t x, std::int32_t y);
    static Engine::Vec3 GetTranslatePosByXY2(std::int32_t x, std::int32_t y);
    // The cell under a world point; `isShowLargeMap` picks the overview's unshifted layout.
    static GridPoint GetPointByPos(Engine::Vec2 position, bool isShowLargeMap = false) {
        Engine::Vec2 p = RevertPos(position);
        std::int32_t x = FloorToInt((p.x + w / 2) / w);
        float t = -p.y;
        if (!IsEven(x) && !isShowLargeMap) t = t - h / 2;
        return {x, FloorToInt((t + h / 2) / h)};
    }
    // Floor of a float, saturated at the int32 range (NaN gives 0). Truncation corrected by one below zero
    // gives the same result as std::floor without a library call per cell.
    static std::int32_t FloorToInt(float v) {
        if (!(v == v)) return 0;
        if (v >= 2147483648.0f) return INT32_MAX;
        if (v < -2147483648.0f) return INT32_MIN;
        std::int32_t i = static_cast<std::int32_t>(v);
        if (static_cast<float>(i) > v) --i;
        return i;
    }
    static GridPoint GetPointByPosLand(Engine::Vec2 position);

    // Inline, as are the size fields: the map loaders number a million cells.
    static std::int32_t GetIndex(std::int32_t x, std::int32_t y) {
        if (x >= 0 && y >= 0 && x < maxWidth_ && y < maxHeight_)
            return static_cast<std::int32_t>(x + static_cast<std::int64_t>(y) * maxWidth_);
        std::int64_t i =
            static_cast<std::int64_t>(x) + offsetWidth +
            static_cast<std::int64_t>(realWidth_) * (static_cast<std::int64_t>(y) + offsetHeight) +
            maxIndex();
        return static_cast<std::int32_t>(i);
    }
    static std::int32_t GetIndex(GridPoint p) { return GetIndex(p.x, p.y); }
    static GridPoint GetXYByIndex(std::int32_t index);
    static std::int32_t GetResIndex(std::int32_t x, std::int32_t y);
    static bool CheckIsOutside(std::int32_t x, std::int32_t y) {
        return x < 0 || y < 0 || x >= maxWidth_ || y >= maxHeight_;
    }
    static float GetSortIndex(std::int32_t x, std::int32_t y);

    static std::int32_t getBigArea(std::int32_t bigAndSmallArea) { return (bigAndSmallArea >> 10) & 1023; }
    static std::string getBigAreaAndSmallArea(std::int32_t bigAndSmallArea);
    static std::vector<GridPoint> GetViewFieldList(std::int32_t range, bool isEven);
    static std::vector<GridPoint> GetBornPointBeside1();
    static std::vector<GridPoint> GetBornPointBeside2();
    // None for land types other than 2 and 3.
    static std::optional<std::string> getIdNameByLandType(std::string_view origin, std::int32_t landType);

    // Quarter codes: [sum, q0, q1, q2, q3]; none with too few flags (6, or 10 for roads).
    static std::optional<std::array<std::int32_t, 5>> GetRiverType(bool isEnv,
                                                                   const std::vector<bool>& beside);
    static std::optional<std::array<std::int32_t, 5>> GetRoadType(bool isEnv,
                                                                  const std::vector<bool>& beside);
    static Engine::Color GetChangeColor(Engine::Color origCol, std::int32_t colType, float alpha);
    static std::int32_t GetLandTypeByColor(Engine::Color col1);

    // Layer-texture pixels addressed by cell (row 0 is the picture's top row).
    static Engine::Color GetColFromTex(const Engine::Texture* tex, std::int32_t x, std::int32_t y);
    static void SetColToTex(Engine::Texture* tex, std::int32_t x, std::int32_t y, Engine::Color col,
                            bool isApply);
    static void SetColToTexToRealPos(Engine::Texture* tex, std::int32_t x, std::int32_t y, Engine::Color col,
                                     bool isApply);
    static Engine::Color GetColFromLandPos(const Engine::Texture* tex, std::int32_t x, std::int32_t y);
    // The stored form of a colour written by the setters above (whole-picture repaints write it directly).
    static Engine::Color32 ToPixel(Engine::Color col);
    // SetColToTexToRealPos of every cell x0 … x1 of row y with one stored colour (wide brushes).
    static void FillRowToTexToRealPos(Engine::Texture* tex, std::int32_t x0, std::int32_t x1, std::int32_t y,
                                      Engine::Color32 px);

    static std::shared_ptr<Engine::Texture> LoadTextureByPath(const std::string& path);
    // <data>/Res/<path>.<ex>, named after the file, repeating wrap; null when it cannot be read.
    static std::shared_ptr<Engine::Texture> LoadUIResTexture(const std::string& path, const std::string& ex);
    // Every <ex> picture under the folder (sub-folders included), named after the file; none when empty.
    static std::optional<std::vector<std::shared_ptr<Engine::Texture>>> LoadAssetPathTextures(
        const std::string& path, const std::string& ex);
    static std::optional<std::vector<std::shared_ptr<Engine::Texture>>> LoadEditorTextures(
        const std::string& path, const std::string& ex);
    static std::optional<std::vector<std::shared_ptr<Engine::Texture>>> LoadEditorTexture(
        const std::string& path, const std::string& ex);
    static std::shared_ptr<Engine::Sprite> LoadUIResSprite(const std::string& path, const std::string& ex);
    static std::optional<std::vector<std::shared_ptr<Engine::Sprite>>> LoadEditorSprites(
        const std::string& path, const std::string& ex);
    // A picture under <data>/Res/rawtexture/ with repeating wrap.
    static std::shared_ptr<Engine::Texture> LoadEditorResourcesTexture(const std::string& path,
                                                                       const std::string& ex);
    // Puts `child` under `parent` with local position zero and local scale one.
    static void SetParent(Engine::SceneObject* child, Engine::SceneObject* parent);
    static std::string GetRoadTemplateRoot();
    static std::string GetUnitRootPath();
    static std::string GetBuildingConfigRootPath() { return GetUnitRootPath() + "/building/"; }
    static std::string GetDockConfigRootPath() { return GetUnitRootPath() + "/dock/"; }
    static std::string GetHillConfigRootPath() { return GetUnitRootPath() + "/hill/"; }
    static std::string GetBuildingConfigPath(std::string_view idName);
    static std::string GetDockConfigPath(std::string_view idName);
    static std::string GetHillConfigPath(std::string_view idName);

    static std::shared_ptr<Engine::Mesh> CreateMeshByPoints(const std::array<Engine::Vec3, 4>& verts);
    static std::shared_ptr<Engine::Mesh> CreateMeshByPointsClip(const std::array<Engine::Vec3, 4>& verts,
                                                                std::int32_t clipX, std::int32_t clipY);
    // Puts the quad on `go` (a mesh filter is added when missing, a renderer when a texture needs one). With
    // a texture the renderer gets a new "Unlit/Transparent" material showing it; without one it keeps its
    // material. A tiling other than (1, 1) becomes the main texture's tiling of whichever material it then
    // has.
    static void InitImgObject(Engine::SceneObject* go, std::shared_ptr<Engine::Mesh> mesh,
                              std::shared_ptr<Engine::Texture> tex, float tilingX, float tilingY);

  private:
    static inline std::int32_t maxWidth_ = 1000;
    static inline std::int32_t maxHeight_ = 1000;
    static inline std::int32_t realWidth_ = 1005;
    static inline std::int32_t realHeight_ = 1005;
};

}  // namespace VorlinMapEditor
