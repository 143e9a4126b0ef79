#pragma once
// A camera component: orthographic or perspective projection data and the screen/world conversions the
// editor needs. Screen points are pixels with y up from the bottom edge; an orthographic camera converts a
// screen point to the world at its near clip plane, in front of it along its local +z. Main thread.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {

class Camera : public Component {
  public:
    bool orthographic = true;
    float orthographicSize = 5;  // half the view height in world units
    float fieldOfView = 60;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    float depth = 0;
    int cullingMask = -1;

    // The screen point (x, y in pixels; z ignored for orthographic cameras, the distance otherwise).
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    // Pixels with y up; z is the distance in front of the camera.
    Vec3 WorldToScreenPoint(Vec3 world) const;
    Vec3 WorldToViewportPoint(Vec3 world) const;
    float aspect() const;
};

}  // namespace Engine
