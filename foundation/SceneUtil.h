#pragma once
// The two persistent scene roots under which the framework parks its long-lived objects: "nodestroySys"
// (kept for the whole run: the boot component, the frame pump, the touch control) and "nodestroy"
// (destroyed before every game restart: the asset loader's object). Plus the terrain height under a
// ground point and a recursive layer change. Main thread only.

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace Zentho::util {

class SceneUtil {
  public:
    SceneUtil() = delete;

    // Layers hit by the terrain line cast: layer 8 only.
    static inline int terrainMask = 256;
    // The roots; a destroyed root reads as none and the next add creates a fresh one.
    static inline Engine::WeakRef<Engine::SceneObject> noDestroy;
    static inline Engine::WeakRef<Engine::SceneObject> noDestroySys;

    // Creates "nodestroySys" when needed, then moves `obj` under it keeping its world placement.
    // A null object throws std::invalid_argument (after the root exists).
    static void AddToNoDestroySys(Engine::SceneObject* obj);
    static void ClearNoDestroySys();
    static void AddToNoDestroy(Engine::SceneObject* obj);
    static void ClearNoDestroy();

    // The y of the first terrain hit on the vertical line from (x, 66, z) to (x, -66, z), else `def`.
    static float GetTerrainHeight(float x, float z, float def);
    // GetTerrainHeight(pos.x, pos.z, def) + offset; the offset is added to the default too.
    static float GetTerrainHeight(Engine::Vec3 pos, float offset, float def);

    // Sets the layer of `obj` and of everything below it; nothing for null.
    static void ChangeLayers(Engine::SceneObject* obj, int layer);

  private:
    static Engine::SceneObject* Root(Engine::WeakRef<Engine::SceneObject>& field, const char* name);
};

}  // namespace Zentho::util
