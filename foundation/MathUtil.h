#pragma once
// Memoised sine and cosine of degrees, ground-plane rotations, a random point around a position and
// random numbers for the scripts. Main thread only (the memo tables and the engine random source).

#include "engine/core/Math.h"

namespace Zentho::util {

class MathUtil {
  public:
    static float Cos(float degrees);
    static float Sin(float degrees);
    static Engine::Vec3 AxesTransfer(Engine::Vec3 v, float degrees);
    static Engine::Vec2 AxesTransfer2(Engine::Vec2 v, float degrees);
    static float Cross(Engine::Vec3 a, Engine::Vec3 b) { return a.x * b.z - a.z * b.x; }
    static Engine::Vec3 RandPos(Engine::Vec3 position, float accuracy);
    static int RandomInt(int min, int max);
    static float RandomFloat(float min, float max);
    static std::size_t memoSize();
    static void ResetMemoForTests();
};

}  // namespace Zentho::util
