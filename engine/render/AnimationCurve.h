#pragma once
// A curve of keys (time, value) evaluated by cubic Hermite segments, as shakes and tweens sample it.
// Before the first key and after the last the curve holds the end values. Value type; any thread.

#include <vector>

namespace Engine {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
};

class AnimationCurve {
  public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {}
    // Keys from (time, value) pairs with smooth tangents: an inner key takes the slope between its
    // neighbours, the two end keys are flat.
    static AnimationCurve Smooth(const std::vector<std::pair<float, float>>& points);
    float Evaluate(float time) const;
    const std::vector<Keyframe>& keys() const { return keys_; }
    int length() const { return static_cast<int>(keys_.size()); }

  private:
    std::vector<Keyframe> keys_;  // ascending time
};

}  // namespace Engine
