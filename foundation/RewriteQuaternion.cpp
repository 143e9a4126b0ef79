#include "foundation/RewriteQuaternion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Rewrite {
namespace {

constexpr float kRad2Deg = 57.29578f;
constexpr float kDeg2Rad = 0.0174532924f;

using Engine::Quat;
using Engine::Vec3;

Quat Scale(Quat q, float s) {
    return {q.x * s, q.y * s, q.z * s, q.w * s};
}
Quat Add(Quat a, Quat b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

Quat AxisRad(float rad, Vec3 axis) {
    float h = rad * 0.5f;
    float s = std::sin(h);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(h)};
}

// Euler angles in radians of the engine's Z-X-Y composition, not yet wrapped.
Vec3 EulerRad(Quat q) {
    float sinX = std::clamp(2.0f * (q.w * q.x - q.y * q.z), -1.0f, 1.0f);
    if (std::fabs(sinX) > 0.9999f) {
        float ex = std::copysign(1.5707964f, sinX);
        float ey = -std::atan2(2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
        return {ex, ey, 0};
    }
    return {std::asin(sinX),
            std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y)),
            std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z))};
}

float WrapOut(float deg) {
    if (deg < -0.0057295780f) deg += 360.0f;
    if (deg > 359.99426f) deg -= 360.0f;
    return deg;
}

Quat FromMatrixColumns(Vec3 r, Vec3 u, Vec3 f) {
    // Columns are the rotated x, y and z axes.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quat q;
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return Quaternion::Normalize(q);
}

}  // namespace

float Quaternion::Dot(Quat a, Quat b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

float Quaternion::Angle(Quat a, Quat b) {
    float d = Dot(a, b);
    if (d > 0.999999f) return 0;
    return 2.0f * std::acos(std::min(std::fabs(d), 1.0f)) * kRad2Deg;
}

Quat Quaternion::AngleAxis(float degrees, Vec3 axis) {
    return Quat::AngleAxis(degrees, axis);
}

Quat Quaternion::Euler(float x, float y, float z) {
    Quat qx = AxisRad(x * kDeg2Rad, {1, 0, 0});
    Quat qy = AxisRad(y * kDeg2Rad, {0, 1, 0});
    Quat qz = AxisRad(z * kDeg2Rad, {0, 0, 1});
    return qy * qx * qz;
}

Quat Quaternion::FromToRotation(Vec3 from, Vec3 to) {
    Vec3 f = from.Normalized(), t = to.Normalized();
    if (f == Vec3{} || t == Vec3{}) return Quat::Identity();
    float d = std::clamp(Vec3::Dot(f, t), -1.0f, 1.0f);
    if (d > 0.999999f) return Quat::Identity();
    if (d < -0.999999f) {
        // Opposite directions: half a turn about any axis square to `from`.
        Vec3 axis = Vec3::Cross({1, 0, 0}, f);
        if (axis.Magnitude() < 1e-6f) axis = Vec3::Cross({0, 1, 0}, f);
        return AxisRad(3.14159265f, axis.Normalized());
    }
    Vec3 axis = Vec3::Cross(f, t).Normalized();
    return AxisRad(std::acos(d), axis);
}

Quat Quaternion::Inverse(Quat a) {
    return a.Inverse();
}

Quat Quaternion::LerpUnclamped(Quat a, Quat b, float t) {
    if (Dot(a, b) < 0) b = Scale(b, -1);
    return Normalize(Add(Scale(a, 1 - t), Scale(b, t)));
}

Quat Quaternion::Lerp(Quat a, Quat b, float t) {
    return LerpUnclamped(a, b, std::clamp(t, 0.0f, 1.0f));
}

Quat Quaternion::SlerpUnclamped(Quat a, Quat b, float t) {
    float d = Dot(a, b);
    if (d < 0) {
        b = Scale(b, -1);
        d = -d;
    }
    if (d > 0.9995f) return LerpUnclamped(a, b, t);
    float theta = std::acos(std::min(d, 1.0f));
    float s = std::sin(theta);
    float wa = std::sin((1 - t) * theta) / s;
    float wb = std::sin(t * theta) / s;
    return Normalize(Add(Scale(a, wa), Scale(b, wb)));
}

Quat Quaternion::Slerp(Quat a, Quat b, float t) {
    return SlerpUnclamped(a, b, std::clamp(t, 0.0f, 1.0f));
}

Quat Quaternion::LookRotation(Vec3 forward, Vec3 upwards) {
    Vec3 f = forward.Normalized();
    if (f == Vec3{}) return Quat::Identity();
    Vec3 r = Vec3::Cross(upwards, f);
    if (r.Magnitude() < 1e-6f) return FromToRotation({0, 0, 1}, f);
    r = r.Normalized();
    Vec3 u = Vec3::Cross(f, r);
    return FromMatrixColumns(r, u, f);
}

Quat Quaternion::Normalize(Quat a) {
    float len = std::sqrt(Dot(a, a));
    if (len < std::numeric_limits<float>::denorm_min()) return Quat::Identity();
    return {a.x / len, a.y / len, a.z / len, a.w / len};
}

Quat Quaternion::RotateTowards(Quat from, Quat to, float maxDegreesDelta) {
    float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegreesDelta / angle));
}

void Quaternion::ToAngleAxis(Quat q, float& degrees, Vec3& axis) {
    Quat n = Normalize(q);
    float w = std::clamp(n.w, -1.0f, 1.0f);
    float rad = 2.0f * std::acos(w);
    float s = std::sqrt(std::max(0.0f, 1.0f - w * w));
    axis = s < 1e-6f ? Vec3{1, 0, 0} : Vec3{n.x / s, n.y / s, n.z / s};
    degrees = rad * kRad2Deg;
}

Engine::Vec3 Quaternion::ToEuler(Quat q) {
    Vec3 r = EulerRad(q);
    return {WrapOut(r.x * kRad2Deg), WrapOut(r.y * kRad2Deg), WrapOut(r.z * kRad2Deg)};
}

}  // namespace Rewrite
