#pragma once
// A camera of the headless engine: projection settings and the conversions between world, viewport and
// screen points (screen pixels, y up from the bottom; the pixel size is the target texture's, else the
// screen's). Nothing is drawn. `main()` is the object "Main Camera", looked up again once the cached one
// is destroyed or gone. Main thread only.

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace Engine {

class RenderTexture;
class Texture;

struct Ray {
    Vec3 origin;
    Vec3 direction;  // unit length
};

class Camera : public Component {
  public:
    bool orthographic = false;
    float orthographicSize = 5;
    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    float depth = 0;
    int cullingMask = -1;
    // Where the camera renders; none renders to the screen.
    std::shared_ptr<Texture> targetTexture;
    // An off-screen target from the temporary pool (ImageEffects.h); when set it is the one rendered to.
    RenderTexture* targetRenderTexture = nullptr;
    static Camera* main();

    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    // z of a screen or viewport point is the distance along the camera's forward axis.
    Vec3 WorldToScreenPoint(Vec3 world) const;
    Vec3 WorldToViewportPoint(Vec3 world) const;
    Vec3 ViewportToWorldPoint(Vec3 viewport) const;
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    Vec3 ScreenToViewportPoint(Vec3 screen) const;
    Ray ScreenPointToRay(Vec2 screen) const;

    std::shared_ptr<Component> Clone() const override;
};

}  // namespace Engine
