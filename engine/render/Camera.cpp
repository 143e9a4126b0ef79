/*
 * Converts points between world space, viewport space (0 to 1 across the image) and screen pixels,
 * and finds and caches the main camera. The viewport conversions do the real work, using half the
 * view's height and width at the point's depth; the screen versions only multiply or divide by the
 * pixel size. That size is read again on each call, so a new target takes effect at once.
 */
#include "engine/render/Camera.h"

#include <cmath>
#include <numbers>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/Screen.h"
#include "engine/render/ImageEffects.h"
#include "engine/render/Texture.h"

namespace Engine {

namespace {
WeakRef<Camera> g_main;

float TanHalfFov(float fovDeg) {
    return std::tan(fovDeg * 0.5f * std::numbers::pi_v<float> / 180.0f);
}
}  // namespace

Camera* Camera::main() {
    // The weak reference yields null once the camera is gone, which leads to the search by name. A
    // failed search leaves the cache empty, so the next call searches again.
    if (auto* c = g_main.get()) return c;
    g_main = {};
    if (auto* obj = SceneObject::Find("Main Camera"))
        if (auto* c = obj->GetComponent<Camera>()) g_main = WeakRef<Camera>(c);
    return g_main.get();
}

int Camera::pixelWidth() const {
    if (targetRenderTexture) return targetRenderTexture->width;
    return targetTexture ? targetTexture->width() : Screen::width();
}

int Camera::pixelHeight() const {
    if (targetRenderTexture) return targetRenderTexture->height;
    return targetTexture ? targetTexture->height() : Screen::height();
}

float Camera::aspect() const {
    int h = pixelHeight();
    // A target of zero height counts as square, which avoids dividing by zero.
    return h > 0 ? static_cast<float>(pixelWidth()) / static_cast<float>(h) : 1.0f;
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
    const Transform* t = transform();
    Vec3 local = t->rotation().Inverse() * (world - t->position());
    // A perspective view widens with depth, an orthographic one does not. With a 90 degree field
    // of view, z = 10 and aspect 2, halfH is 10 and halfW is 20, so local.x = 10 lands at viewport
    // x 0.75.
    float halfH = orthographic ? orthographicSize : TanHalfFov(fieldOfView) * local.z;
    float halfW = halfH * aspect();
    // A perspective point level with the camera (z = 0) has no projection; it is reported at the
    // centre of the view.
    if (halfH == 0 || halfW == 0) return {0.5f, 0.5f, local.z};
    return {(local.x / halfW + 1) * 0.5f, (local.y / halfH + 1) * 0.5f, local.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    Vec3 v = WorldToViewportPoint(world);
    return {v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z};
}

Vec3 Camera::ViewportToWorldPoint(Vec3 viewport) const {
    const Transform* t = transform();
    float halfH = orthographic ? orthographicSize : TanHalfFov(fieldOfView) * viewport.z;
    float halfW = halfH * aspect();
    // The reverse mapping: viewport x 0.75 becomes 0.5 of the half width, which is 10 when halfW
    // is 20.
    Vec3 local{(viewport.x * 2 - 1) * halfW, (viewport.y * 2 - 1) * halfH, viewport.z};
    return t->position() + t->rotation() * local;
}

Vec3 Camera::ScreenToViewportPoint(Vec3 screen) const {
    float w = static_cast<float>(pixelWidth()), h = static_cast<float>(pixelHeight());
    return {w > 0 ? screen.x / w : 0, h > 0 ? screen.y / h : 0, screen.z};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ScreenPointToRay(Vec2 screen) const {
    const Transform* t = transform();
    Vec3 nearPoint = ScreenToWorldPoint({screen.x, screen.y, nearClipPlane});
    // Perspective rays fan out from the camera through the near-plane point; orthographic rays all
    // run along the camera's forward axis.
    Vec3 dir = orthographic ? t->rotation() * Vec3{0, 0, 1} : nearPoint - t->position();
    float len = dir.Magnitude();
    return {nearPoint, len > 0 ? dir * (1.0f / len) : Vec3{0, 0, 1}};
}

std::shared_ptr<Component> Camera::Clone() const {
    auto c = std::make_shared<Camera>();
    c->orthographic = orthographic;
    c->orthographicSize = orthographicSize;
    c->fieldOfView = fieldOfView;
    c->nearClipPlane = nearClipPlane;
    c->farClipPlane = farClipPlane;
    c->depth = depth;
    c->cullingMask = cullingMask;
    // Both targets are shared with the clone, not duplicated, and the raw pointer carries no
    // ownership.
    c->targetTexture = targetTexture;
    c->targetRenderTexture = targetRenderTexture;
    return c;
}

}  // namespace Engine
