#include "engine/render/Camera.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/platform/Screen.h"

namespace Engine {

namespace {
// Half the view's height in world units at distance d.
float HalfHeight(const Camera& c, float d) {
    if (c.orthographic) return c.orthographicSize;
    return d * std::tan(c.fieldOfView * 0.5f * 0.017453292f);
}
}  // namespace

float Camera::aspect() const {
    return Screen::height() > 0 ? static_cast<float>(Screen::width()) / static_cast<float>(Screen::height())
                                : 1.0f;
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    float d = orthographic ? nearClipPlane : screen.z;
    float hh = HalfHeight(*this, d);
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    float nx = w > 0 ? (screen.x / w) * 2 - 1 : 0;
    float ny = h > 0 ? (screen.y / h) * 2 - 1 : 0;
    return sceneObject()->transform()->TransformPoint({nx * hh * aspect(), ny * hh, d});
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
    Vec3 local = sceneObject()->transform()->InverseTransformPoint(world);
    float hh = HalfHeight(*this, local.z);
    if (hh == 0) return {0.5f, 0.5f, local.z};
    return {(local.x / (hh * aspect()) + 1) * 0.5f, (local.y / hh + 1) * 0.5f, local.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    Vec3 v = WorldToViewportPoint(world);
    return {v.x * static_cast<float>(Screen::width()), v.y * static_cast<float>(Screen::height()), v.z};
}

}  // namespace Engine
