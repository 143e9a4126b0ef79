/*
 * Passes each rotation call straight to the matching Engine::Quat operation, with the arguments in
 * the same order and no state, checks or conversions of its own, so edge cases are decided by the
 * engine.
 */
#include "foundation/RewriteQuaternion.h"

// Every operation is the engine's own, so scripts and scene objects turn by the same numbers.
namespace Rewrite {

float Quaternion::Angle(Quat a, Quat b) {
    return Quat::Angle(a, b);
}

float Quaternion::Dot(Quat a, Quat b) {
    return Quat::Dot(a, b);
}

// The return type is spelled out because the class's Quat alias is not in scope until after the
// "Quaternion::" qualifier.
Engine::Quat Quaternion::AngleAxis(float degrees, Vec3 axis) {
    return Quat::AngleAxis(degrees, axis);
}

Engine::Quat Quaternion::Euler(float x, float y, float z) {
    return Quat::Euler(x, y, z);
}

Engine::Quat Quaternion::FromToRotation(Vec3 from, Vec3 to) {
    return Quat::FromToRotation(from, to);
}

Engine::Quat Quaternion::Inverse(Quat a) {
    return a.Inverse();
}

Engine::Quat Quaternion::Lerp(Quat a, Quat b, float t) {
    return Quat::Lerp(a, b, t);
}

Engine::Quat Quaternion::LerpUnclamped(Quat a, Quat b, float t) {
    return Quat::LerpUnclamped(a, b, t);
}

Engine::Quat Quaternion::Slerp(Quat a, Quat b, float t) {
    return Quat::Slerp(a, b, t);
}

Engine::Quat Quaternion::SlerpUnclamped(Quat a, Quat b, float t) {
    return Quat::SlerpUnclamped(a, b, t);
}

Engine::Quat Quaternion::LookRotation(Vec3 forward, Vec3 upwards) {
    return Quat::LookRotation(forward, upwards);
}

Engine::Quat Quaternion::Normalize(Quat a) {
    return Quat::Normalize(a);
}

Engine::Quat Quaternion::RotateTowards(Quat from, Quat to, float maxDegreesDelta) {
    return Quat::RotateTowards(from, to, maxDegreesDelta);
}

// Both results come back through the reference parameters; the quaternion is a copy, so the
// caller's value stays unchanged.
void Quaternion::ToAngleAxis(Quat q, float& degrees, Vec3& axis) {
    q.ToAngleAxis(degrees, axis);
}

Engine::Vec3 Quaternion::ToEuler(Quat q) {
    return q.EulerAngles();
}

}  // namespace Rewrite
