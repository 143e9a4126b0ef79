#pragma once
// A slider's value within its range; the version-check screen's progress bar.

#include <algorithm>
#include <memory>

#include "engine/core/Component.h"

namespace Engine {

class Slider : public Component {
  public:
    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    void SetRange(float min, float max) {
        min_ = min;
        max_ = max < min ? min : max;
        SetValue(value_);
    }
    float value() const { return value_; }
    // Clamped to the range.
    void SetValue(float v) { value_ = std::clamp(v, min_, max_); }
    std::shared_ptr<Component> Clone() const override {
        auto c = std::make_shared<Slider>();
        c->min_ = min_, c->max_ = max_, c->value_ = value_;
        return c;
    }

  private:
    float min_ = 0, max_ = 1, value_ = 0;
};

}  // namespace Engine
