#pragma once
// The engine's one shared random source. Tests seed it for repeatable results.

#include <cstdint>
#include <random>

#include "engine/core/Math.h"

namespace Engine {

class Random {
  public:
    static void InitState(std::uint32_t seed) { engine().seed(seed); }
    // Integer in [min, max); min when max <= min.
    static int Range(int min, int max);
    // Float in [min, max].
    static float Range(float min, float max);
    static float value() { return Range(0.0f, 1.0f); }
    static Vec2 insideUnitCircle();

  private:
    static std::mt19937& engine();
};

}  // namespace Engine
