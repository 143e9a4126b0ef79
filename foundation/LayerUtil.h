#pragma once
// The client's layer numbers, its per-layer masks (readable and writable from Lua) and a few fixed camera
// masks.

#include <cstdint>
#include <initializer_list>

#include "engine/core/SceneObject.h"

namespace Zentho::util {

class LayerUtil {
  public:
    static constexpr int LayerDefault = 0;
    static constexpr int LayerUI = 5;
    static constexpr int LayerTile = 8;
    static constexpr int LayerSelect = 9;
    static constexpr int LayerNpc = 10;
    static constexpr int LayerMonster = 11;
    static constexpr int LayerPlayer = 12;
    static constexpr int TerrainLayer = 13;
    static constexpr int SceneEffectLayer = 14;
    static constexpr int ScenePendantLayer = 15;
    static constexpr int SceneModelLayer = 16;
    static constexpr int ScenePlant = 17;
    static constexpr int LayerShadowGround = 19;
    static constexpr int LayerSelf = 20;
    static constexpr int LayerTrigger = 21;
    static constexpr int LayerStory = 22;
    static constexpr int LayerUIHide = 23;
    static constexpr int LayerGameObjectHide = 24;
    static constexpr int LayerSkillEffect = 25;
    static constexpr int LayerModelNodeEffect = 26;
    static constexpr int LayerPhotographUI = 27;
    static constexpr int LayerARPlane = 28;
    static constexpr int LayerARSelf = 29;

    static inline std::int32_t Default = 1;
    static inline std::int32_t Tile = 256;
    static inline std::int32_t Npc = 1024;
    static inline std::int32_t Monster = 2048;
    static inline std::int32_t Player = 4096;
    static inline std::int32_t Terrain = 8192;
    static inline std::int32_t SceneEffect = 16384;
    static inline std::int32_t Pendant = 32768;
    static inline std::int32_t Model = 65536;
    static inline std::int32_t ShadowGround = 524288;
    static inline std::int32_t Trigger = 2097152;
    static inline std::int32_t Story = 4194304;
    static inline std::int32_t SceneGameObjectHide = 16777216;
    static inline std::int32_t ModelNodeEffect = 67108864;
    static inline std::int32_t PhotographUI = 134217728;
    static inline std::int32_t ARPlane = 268435456;
    static inline std::int32_t ARSelf = 536870912;

    // The object and every descendant, inactive ones included.
    static void SetLayer(Engine::SceneObject& obj, int layer);
    static std::int32_t GetNormalMapLayer() { return 102366721; }
    static std::int32_t GetNpcCamLayer() { return 67757056; }
    static std::int32_t GetSceneRoleLayer() { return 7168; }
    // The masks are added, not or-ed: a bit shared by two masks counts twice. Scripts may set any mask, so
    // the sum wraps in 32 bits as the game's own arithmetic does, never overflowing.
    static std::int32_t GetStoryLayerCullingMask() {
        std::uint32_t sum = 0;
        for (std::int32_t m : {Terrain, Story, Pendant, Model, SceneEffect, Default, ShadowGround})
            sum += static_cast<std::uint32_t>(m);
        return static_cast<std::int32_t>(sum);
    }
};

}  // namespace Zentho::util
