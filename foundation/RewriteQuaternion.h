#pragma once
// Rotation maths for the Lua scripts without engine objects: the binding reads quaternion and vector
// tables, calls these, and hands the results back as plain numbers. Conventions are the engine's (Euler
// angles applied Z, X, then Y; forward +Z, up +Y); all arithmetic in 32-bit floats. Main thread only.

#include "engine/core/Math.h"

namespace Rewrite {

class Quaternion {
  public:
    using Quat = Engine::Quat;
    using Vec3 = Engine::Vec3;

    // Degrees between two rotations; q and -q are 0 apart.
    static float Angle(Quat a, Quat b);
    static float Dot(Quat a, Quat b);
    static Quat AngleAxis(float degrees, Vec3 axis);
    static Quat Euler(float x, float y, float z);
    static Quat FromToRotation(Vec3 from, Vec3 to);
    static Quat Inverse(Quat a);
    static Quat Lerp(Quat a, Quat b, float t);
    static Quat LerpUnclamped(Quat a, Quat b, float t);
    static Quat Slerp(Quat a, Quat b, float t);
    static Quat SlerpUnclamped(Quat a, Quat b, float t);
    static Quat LookRotation(Vec3 forward, Vec3 upwards = {0, 1, 0});
    // Unit length; the identity below the smallest positive float.
    static Quat Normalize(Quat a);
    static Quat RotateTowards(Quat from, Quat to, float maxDegreesDelta);
    static void ToAngleAxis(Quat q, float& degrees, Vec3& axis);
    // Each angle in [0, 360), apart from values within 0.0057 degrees of either end.
    static Vec3 ToEuler(Quat q);
};

}  // namespace Rewrite
