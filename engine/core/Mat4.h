#pragma once
// Float 4x4 matrix for points as column vectors (m[row][col]); the map grid builds its plane <-> world
// projection with it. float32 arithmetic on purpose: the grid's cell picks depend on it.

#include "engine/core/Math.h"

namespace Engine {

struct Mat4 {
    float m[4][4] = {};

    static Mat4 Identity();
    static Mat4 Rotate(Quat q);
    friend Mat4 operator*(const Mat4& a, const Mat4& b);
    // Full point transform with the homogeneous divide (skipped when the divisor is exactly 1, which gives
    // the same floats). Inline: the map grid's cell pick calls it per pointer sample and per cell.
    Vec3 MultiplyPoint(Vec3 p) const {
        float x = m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3];
        float y = m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3];
        float z = m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3];
        float w = m[3][0] * p.x + m[3][1] * p.y + m[3][2] * p.z + m[3][3];
        if (w == 1) return {x, y, z};
        if (w == 0) return {};
        w = 1.0f / w;
        return {x * w, y * w, z * w};
    }
    // The general inverse; all zero when the matrix is singular.
    Mat4 Inverse() const;
};

}  // namespace Engine
