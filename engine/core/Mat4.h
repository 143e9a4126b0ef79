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
    // Full point transform with the homogeneous divide.
    Vec3 MultiplyPoint(Vec3 p) const;
    // The general inverse; all zero when the matrix is singular.
    Mat4 Inverse() const;
};

}  // namespace Engine
