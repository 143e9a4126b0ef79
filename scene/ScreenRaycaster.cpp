/*
 * Turns a screen point into one physics query along the camera's ray; the overload without a
 * camera picks one and hands over to the other.
 */
#include "scene/ScreenRaycaster.h"

namespace Zentho {

bool ScreenRaycaster::Raycast(Engine::Vec2 screenPos, Engine::RaycastHit& hit) {
    if (!mCamera) mCamera = Engine::Camera::main();
    hit = {};
    return Raycast(mCamera.get(), screenPos, hit);
}

bool ScreenRaycaster::Raycast(const Engine::Camera* cam, Engine::Vec2 screenPos,
                              Engine::RaycastHit& hit) const {
    if (!cam) {
        hit = {};
        return false;
    }
    const Engine::Ray ray = cam->ScreenPointToRay(screenPos);
    // RayThickness is the full width of the beam, so a thickness of 1 casts a sphere of radius
    // 0.5.
    const auto found = RayThickness > 0
                           ? Engine::Physics::SphereCast(ray.origin, RayThickness * 0.5f, ray.direction,
                                                         1e30f, RaycastLayerMask)
                           : Engine::Physics::Raycast(ray.origin, ray.direction, 1e30f, RaycastLayerMask);
    hit = found.value_or(Engine::RaycastHit{});
    return found.has_value();
}

}  // namespace Zentho
