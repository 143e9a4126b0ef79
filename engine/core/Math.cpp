/*
 * Implements the quaternion operations: building from axes, Euler angles or directions, converting
 * back, and interpolating. AngleAxis is the base of Euler, and the interpolation paths end in
 * Normalize, so rounding does not pile up in the length. Directions or axes too short to normalise
 * give the identity instead of NaN.
 */
#include "engine/core/Math.h"

#include <algorithm>
#include <limits>

namespace Engine {

namespace {
constexpr float kDeg2Rad = 0.0174532924f;
constexpr float kRad2Deg = 57.29578f;

// Brings an angle into [0, 360); values within 0.0057 degrees of either end are left alone.
float Wrap360(float deg) {
    // Adds or removes one turn at most, which is enough for the asin and atan2 results passed in:
    // -90 becomes 270, while -0.001 stays as it is.
    if (deg < -0.0057295780f) deg += 360.0f;
    if (deg > 359.99426f) deg -= 360.0f;
    return deg;
}

Quat Scaled(Quat q, float s) {
    return {q.x * s, q.y * s, q.z * s, q.w * s};
}
Quat Added(Quat a, Quat b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
}  // namespace

Quat Quat::AngleAxis(float degrees, Vec3 axis) {
    Vec3 n = axis.Normalized();
    // Normalized returns zero for an axis of length 1e-5 or less, which names no direction to turn
    // about.
    if (n == Vec3{}) return Identity();
    float half = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::Euler(float xDeg, float yDeg, float zDeg) {
    // Rotation order Z, then X, then Y: q = qy * qx * qz.
    Quat qx = AngleAxis(xDeg, {1, 0, 0});
    Quat qy = AngleAxis(yDeg, {0, 1, 0});
    Quat qz = AngleAxis(zDeg, {0, 0, 1});
    // The rightmost factor acts on a vector first, hence z at the end.
    return qy * qx * qz;
}

Vec3 Quat::EulerAngles() const {
    // Inverse of Euler(): rows of the rotation matrix for the Y-X-Z composition.
    float sinX = 2.0f * (w * x - y * z);
    // Rounding can push the value just past 1, where asin would return NaN.
    sinX = std::clamp(sinX, -1.0f, 1.0f);
    float ex, ey, ez;
    // 0.9999 is reached at about 89.2 degrees of x. Beyond it the y and z turns share nearly the
    // same axis, so only their combination can be recovered.
    if (std::fabs(sinX) > 0.9999f) {
        // Gimbal lock: x is +-90 and the whole remaining turn goes to y.
        ex = std::copysign(90.0f, sinX);
        ey = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z)) * kRad2Deg;
        ez = 0;
    } else {
        ex = std::asin(sinX) * kRad2Deg;
        ey = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y)) * kRad2Deg;
        ez = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z)) * kRad2Deg;
    }
    return {Wrap360(ex), Wrap360(ey), Wrap360(ez)};
}

float Quat::Angle(Quat a, Quat b) {
    float d = Dot(a, b);
    // Rotations less than about 0.16 degrees apart count as equal, and RotateTowards relies on
    // this exact zero to finish on its target.
    if (d > 0.999999f) return 0;
    return 2.0f * std::acos(std::min(std::fabs(d), 1.0f)) * kRad2Deg;
}

Quat Quat::Normalize(Quat q) {
    float len = std::sqrt(Dot(q, q));
    if (len < std::numeric_limits<float>::denorm_min()) return Identity();
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}

Quat Quat::FromToRotation(Vec3 from, Vec3 to) {
    Vec3 f = from.Normalized(), t = to.Normalized();
    if (f == Vec3{} || t == Vec3{}) return Identity();
    float d = Vec3::Dot(f, t);
    if (d >= 1.0f - 1e-6f) return Identity();
    if (d <= -1.0f + 1e-6f) {
        // Opposite directions: half a turn about any axis at right angles to `from`.
        Vec3 axis = Vec3::Cross({1, 0, 0}, f);
        // The cross product with x vanishes when `from` lies along x, so y is used instead.
        if (axis.Magnitude() < 1e-4f) axis = Vec3::Cross({0, 1, 0}, f);
        return AngleAxis(180.0f, axis);
    }
    Vec3 c = Vec3::Cross(f, t);
    // Cross product and 1 + dot are in the ratio of the half angle's sine and cosine. At 90
    // degrees they are 1 and 1, which normalise to 0.7071 each.
    return Normalize({c.x, c.y, c.z, 1.0f + d});
}

Quat Quat::LookRotation(Vec3 forward, Vec3 upwards) {
    Vec3 f = forward.Normalized();
    if (f == Vec3{}) return Identity();
    Vec3 r = Vec3::Cross(upwards, f);
    if (r.Magnitude() < 1e-6f) return FromToRotation({0, 0, 1}, f);  // up along forward
    r = r.Normalized();
    Vec3 u = Vec3::Cross(f, r);
    // Rotation matrix with columns r, u, f to a quaternion.
    float m00 = r.x, m01 = u.x, m02 = f.x, m10 = r.y, m11 = u.y, m12 = f.y, m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quat q;
    // Each branch divides by four times a component that is large enough for the case at hand. The
    // identity has trace 3, so s is 4 and w is 1; a half turn has trace -1 and w 0, so dividing by
    // w would fail there.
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
    return Normalize(q);
}

Quat Quat::LerpUnclamped(Quat a, Quat b, float t) {
    if (Dot(a, b) < 0) b = Scaled(b, -1.0f);  // the short way round
    return Normalize(Added(Scaled(a, 1.0f - t), Scaled(b, t)));
}

Quat Quat::Lerp(Quat a, Quat b, float t) {
    return LerpUnclamped(a, b, std::clamp(t, 0.0f, 1.0f));
}

Quat Quat::SlerpUnclamped(Quat a, Quat b, float t) {
    float d = Dot(a, b);
    if (d < 0) {
        b = Scaled(b, -1.0f);
        d = -d;
    }
    // Below about 1.8 degrees between the quaternions, sin(theta) gets too small to divide by, and
    // the linear blend is nearly the same.
    if (d > 0.9995f) return LerpUnclamped(a, b, t);
    float theta = std::acos(std::min(d, 1.0f));
    float s = std::sin(theta);
    return Normalize(Added(Scaled(a, std::sin((1.0f - t) * theta) / s), Scaled(b, std::sin(t * theta) / s)));
}

Quat Quat::Slerp(Quat a, Quat b, float t) {
    return SlerpUnclamped(a, b, std::clamp(t, 0.0f, 1.0f));
}

Quat Quat::RotateTowards(Quat from, Quat to, float maxDegreesDelta) {
    float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    // With 90 degrees to go and a limit of 30, t is 1/3. The cap at 1 prevents overshooting, and a
    // negative limit gives a negative t.
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegreesDelta / angle));
}

void Quat::ToAngleAxis(float& angleDegrees, Vec3& axis) const {
    Quat q = Normalize(*this);
    // q and -q are the same rotation; taking w >= 0 keeps the reported angle within 0 to 180
    // degrees.
    if (q.w < 0) q = Scaled(q, -1.0f);
    float w = std::min(q.w, 1.0f);
    angleDegrees = 2.0f * std::acos(w) * kRad2Deg;
    float s = std::sqrt(std::max(0.0f, 1.0f - w * w));
    // With almost no turn the axis is undefined, so x stands in for it.
    axis = s < 1e-6f ? Vec3{1, 0, 0} : Vec3{q.x / s, q.y / s, q.z / s};
}

}  // namespace Engine
