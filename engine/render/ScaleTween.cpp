/*
 * Steps a factor between 0 and 1 on each update, writes the blended scale, and runs the finish
 * callbacks once the factor reaches the end it was heading for.
 */
#include "engine/render/ScaleTween.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/loop/Time.h"

namespace Engine {

void ScaleTween::Play(bool forward) {
    forward_ = forward;
    playing_ = true;
    SetEnabled(true);
}

void ScaleTween::AddOnFinished(Finished f, bool oneShot) {
    finished_.push_back({std::move(f), oneShot});
}

void ScaleTween::RemoveOnFinished(const Finished& f) {
    std::erase_if(finished_, [&](const Entry& e) { return e.fn == f; });
}

bool ScaleTween::HasOnFinished(const Finished& f) const {
    return std::any_of(finished_.begin(), finished_.end(), [&](const Entry& e) { return e.fn == f; });
}

void ScaleTween::Apply() {
    transform()->SetLocalScale(from + (to - from) * factor_);
}

void ScaleTween::Update() {
    if (!playing_) return;
    float step = duration > 0 ? static_cast<float>(Time::deltaTime()) / duration : 1.0f;
    factor_ = std::clamp(factor_ + (forward_ ? step : -step), 0.0f, 1.0f);
    Apply();
    // Exact comparison works because clamp returns the bound itself.
    if (factor_ != (forward_ ? 1.0f : 0.0f)) return;
    playing_ = false;
    // Callbacks run from a copy, after playing_ is cleared and one-shots are dropped, so they may
    // add or remove callbacks or start a new play.
    auto pass = finished_;
    std::erase_if(finished_, [](const Entry& e) { return e.oneShot; });
    for (auto& e : pass)
        if (e.fn) e.fn();
}

std::shared_ptr<Component> ScaleTween::Clone() const {
    auto c = std::make_shared<ScaleTween>();
    c->from = from;
    c->to = to;
    c->duration = duration;
    return c;
}

}  // namespace Engine
