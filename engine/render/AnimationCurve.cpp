/*
 * Builds keyed curves from bare points and samples them by cubic Hermite interpolation. Smooth
 * sorts the points and fills in the tangents; Evaluate finds the two keys around a time and blends
 * them. The search needs keys in ascending time, which Smooth ensures and the constructor leaves
 * to its caller.
 */
#include "engine/render/AnimationCurve.h"

#include <algorithm>
#include <utility>

namespace Engine {

AnimationCurve AnimationCurve::Smooth(const std::vector<std::pair<float, float>>& points) {
    std::vector<Keyframe> keys;
    keys.reserve(points.size());
    for (auto [t, v] : points) keys.push_back({t, v, 0, 0});
    std::sort(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    for (std::size_t i = 1; i + 1 < keys.size(); ++i) {
        float dt = keys[i + 1].time - keys[i - 1].time;
        // Neighbours (0, 0) and (2, 4) give a slope of 2; neighbours sharing one time give 0
        // instead of a division by zero.
        float slope = dt > 0 ? (keys[i + 1].value - keys[i - 1].value) / dt : 0;
        keys[i].inTangent = keys[i].outTangent = slope;
    }
    return AnimationCurve(std::move(keys));
}

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) return 0;
    if (time <= keys_.front().time) return keys_.front().value;
    if (time >= keys_.back().time) return keys_.back().value;
    auto hi = std::upper_bound(keys_.begin(), keys_.end(), time,
                               [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& b = *hi;
    const Keyframe& a = *(hi - 1);
    float dt = b.time - a.time;
    if (dt <= 0) return b.value;
    float s = (time - a.time) / dt;
    float s2 = s * s, s3 = s2 * s;
    float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    // Tangents are slopes per unit of time while s runs from 0 to 1, hence the factor dt. At s =
    // 0.5 the weights are 0.5, 0.125, 0.5 and -0.125.
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

}  // namespace Engine
