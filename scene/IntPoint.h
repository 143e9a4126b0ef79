#pragma once
// An integer grid point, copied by value; reached from Lua. Float-to-int conversions truncate towards zero
// and saturate at the int32 range (NaN gives 0); distances sum in 64 bits so large coordinates stay exact.

#include <cstdint>
#include <string>

#include "engine/core/Math.h"

namespace Zentho::game::model {

struct IntPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;

    IntPoint() = default;
    IntPoint(std::int32_t px, std::int32_t py) : x(px), y(py) {}
    static const IntPoint zero;

    IntPoint clone() const { return *this; }
    std::string ToString() const;
    friend bool operator==(IntPoint, IntPoint) = default;

    static IntPoint FromVector(Engine::Vec2 pt);
    static IntPoint Lerp(IntPoint a, IntPoint b, float scale);
    friend IntPoint operator*(IntPoint a, float d);

    float distance(IntPoint to) const;
    float distance2(IntPoint to) const;
    float skillDistance(IntPoint to) const;

    // Truncation towards zero, saturated at the int32 range; NaN gives 0.
    static std::int32_t Truncate(double v);
};

}  // namespace Zentho::game::model
