/*
 * Draws integers, floats and disc points from one generator, seeded from random_device on first
 * use.
 */
#include "engine/core/Random.h"

#include <cmath>
#include <numbers>

namespace Engine {

std::mt19937& Random::engine() {
    static std::mt19937 e{std::random_device{}()};
    return e;
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    // The distribution includes both ends, so max - 1 keeps max out.
    std::uniform_int_distribution<int> d(min, max - 1);
    return d(engine());
}

float Random::Range(float min, float max) {
    if (max < min) std::swap(min, max);
    // Inclusive of max: draw on [0, 1] with the top value reachable.
    std::uniform_int_distribution<std::uint32_t> d(0, 1u << 24);
    // A float holds every integer up to 2^24 exactly, so t reaches 1.
    float t = static_cast<float>(d(engine())) / static_cast<float>(1u << 24);
    return min + (max - min) * t;
}

Vec2 Random::insideUnitCircle() {
    float a = Range(0.0f, 2.0f * std::numbers::pi_v<float>);
    // The square root spreads points evenly by area: a quarter of the draws land within radius
    // 0.5.
    float r = std::sqrt(Range(0.0f, 1.0f));
    return {r * std::cos(a), r * std::sin(a)};
}

}  // namespace Engine
