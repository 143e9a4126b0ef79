#pragma once
// A physics ray (or, with a thickness, a sphere cast) from a camera through a screen point, for the gesture
// components. Main thread only.

#include <cstdint>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Camera.h"
#include "engine/render/Physics.h"

namespace Zentho {

class ScreenRaycaster {
  public:
    Engine::WeakRef<Engine::Camera> mCamera;  // filled with the main camera on first use
    std::int32_t RaycastLayerMask = 256;
    float RayThickness = 0;
    bool VisualizeRaycasts = true;

    // False (and a cleared hit) when there is no camera or nothing is hit.
    bool Raycast(Engine::Vec2 screenPos, Engine::RaycastHit& hit);
    bool Raycast(const Engine::Camera* cam, Engine::Vec2 screenPos, Engine::RaycastHit& hit) const;
};

}  // namespace Zentho
