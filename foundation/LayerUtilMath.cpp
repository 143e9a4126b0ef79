/*
 * Sets layers over a whole hierarchy and supplies the trigonometry, plane rotation and random
 * values of MathUtil. Cos and Sin keep each angle's result in a static map, which AxesTransfer
 * shares by calling them. The maps have no lock, so these calls must not overlap on several
 * threads.
 */
#include <map>

#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "foundation/LayerUtil.h"
#include "foundation/MathUtil.h"

namespace Zentho::util {
namespace {
// 0.01745329 as a float on purpose, not the exact pi / 180.
constexpr float kDegToRad = 0.01745329f;
std::map<float, float>& CosMemo() {
    static std::map<float, float> m;
    return m;
}
std::map<float, float>& SinMemo() {
    static std::map<float, float> m;
    return m;
}
}  // namespace

void LayerUtil::SetLayer(Engine::SceneObject& obj, int layer) {
    obj.SetLayer(layer);
    for (Engine::Transform* child : obj.transform()->children()) SetLayer(*child->sceneObject(), layer);
}

float MathUtil::Cos(float degrees) {
    auto [it, added] = CosMemo().try_emplace(degrees, 0.0f);
    // Only a newly inserted angle is computed, replacing the 0 placeholder; 90 and 450 are
    // separate entries.
    if (added) it->second = std::cos(degrees * kDegToRad);
    return it->second;
}

float MathUtil::Sin(float degrees) {
    auto [it, added] = SinMemo().try_emplace(degrees, 0.0f);
    if (added) it->second = std::sin(degrees * kDegToRad);
    return it->second;
}

void MathUtil::ResetMemoForTests() {
    CosMemo().clear();
    SinMemo().clear();
}

std::size_t MathUtil::memoSize() {
    return CosMemo().size() + SinMemo().size();
}

Engine::Vec3 MathUtil::AxesTransfer(Engine::Vec3 v, float degrees) {
    float c = Cos(degrees), s = Sin(degrees);
    // Turns x towards z and drops the height: (1, 5, 0) by 90 degrees gives about (0, 0, 1).
    return {v.x * c - v.z * s, 0, v.x * s + v.z * c};
}

Engine::Vec2 MathUtil::AxesTransfer2(Engine::Vec2 v, float degrees) {
    float r = degrees * kDegToRad;
    float c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.y * c + v.x * s};
}

Engine::Vec3 MathUtil::RandPos(Engine::Vec3 position, float accuracy) {
    // Accuracy 0 gives a radius of 0.3 and 1 gives 0.6; the offset stays in the xz plane.
    float r = 0.3f * accuracy + 0.3f;
    Engine::Vec2 p = Engine::Random::insideUnitCircle();
    return position + Engine::Vec3{p.x * r, 0, p.y * r};
}

int MathUtil::RandomInt(int min, int max) {
    return Engine::Random::Range(min, max);
}
float MathUtil::RandomFloat(float min, float max) {
    return Engine::Random::Range(min, max);
}

}  // namespace Zentho::util
