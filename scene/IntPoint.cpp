/*
 * Arithmetic for integer grid points: interpolation and scaling work in float and come back
 * through Truncate, while the distance functions take 64-bit differences first and convert to
 * float only at the end.
 */
#include "scene/IntPoint.h"

#include <cmath>
#include <limits>

namespace Zentho::game::model {

const IntPoint IntPoint::zero{0, 0};

std::int32_t IntPoint::Truncate(double v) {
    // NaN has to be caught first, because it fails both range tests and would reach the cast.
    if (std::isnan(v)) return 0;
    constexpr double lo = std::numeric_limits<std::int32_t>::min(),
                     hi = std::numeric_limits<std::int32_t>::max();
    // Casting a double outside the int32 range is undefined behaviour, so both ends are cut off
    // before the cast. Inside the range, -2.7 becomes -2.
    if (v <= lo) return std::numeric_limits<std::int32_t>::min();
    if (v >= hi) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}

std::string IntPoint::ToString() const {
    return std::to_string(x) + "," + std::to_string(y);
}

IntPoint IntPoint::FromVector(Engine::Vec2 pt) {
    return {Truncate(pt.x), Truncate(pt.y)};
}

// The factor s is not clamped, so values outside 0 to 1 extrapolate. From 0 to 10, s = 0.25 gives
// 2.5 and so 2, while s = 1.5 gives 15.
IntPoint IntPoint::Lerp(IntPoint a, IntPoint b, float s) {
    const float fx = (1 - s) * static_cast<float>(a.x) + s * static_cast<float>(b.x);
    const float fy = (1 - s) * static_cast<float>(a.y) + s * static_cast<float>(b.y);
    return {Truncate(fx), Truncate(fy)};
}

IntPoint operator*(IntPoint a, float d) {
    return {IntPoint::Truncate(static_cast<float>(a.x) * d), IntPoint::Truncate(static_cast<float>(a.y) * d)};
}

namespace {
// Differences and squares in 64 bits: two int32 coordinates differ by up to 2^32 - 1.
std::int64_t D(std::int32_t a, std::int32_t b) {
    return static_cast<std::int64_t>(a) - b;
}
double Sum2(IntPoint p, IntPoint q) {
    auto sq = [](std::int64_t d) {
        const auto u = static_cast<std::uint64_t>(d < 0 ? -d : d);  // below 2^32, so u * u fits
        return u * u;
    };
    // Two squares together can pass 2^64: the sum goes to double.
    return static_cast<double>(sq(D(p.x, q.x))) + static_cast<double>(sq(D(p.y, q.y)));
}
}  // namespace

float IntPoint::distance(IntPoint to) const {
    return static_cast<float>(std::sqrt(Sum2(*this, to)));
}

// Leaves out the square root: for an offset of (3, 4) this is 25 where distance gives 5. Compare
// it with squared ranges.
float IntPoint::distance2(IntPoint to) const {
    return static_cast<float>(Sum2(*this, to));
}

// The larger of the two axis differences, so equal distances form a square: an offset of (3, -7)
// gives 7.
float IntPoint::skillDistance(IntPoint to) const {
    const auto ax = D(to.x, x), ay = D(to.y, y);
    const auto mx = ax < 0 ? -ax : ax, my = ay < 0 ? -ay : ay;
    return static_cast<float>(mx > my ? mx : my);
}

}  // namespace Zentho::game::model
