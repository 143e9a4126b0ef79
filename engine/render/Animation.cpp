/*
 * Advances animators, tween sequences and skeletal tracks by elapsed seconds. Component updates
 * without arguments take their step from Time, while a TweenSequence moves only when its owner
 * calls Step. Component clones carry the configured data but start without playback state.
 */
#include "engine/render/Animation.h"

#include <cmath>

#include "engine/loop/Time.h"

namespace Engine {

void AnimationClip::SampleAnimation(SceneObject* /*target*/, float time) {
    samples.push_back(time);
}

void Animator::Play(const std::string& state, int layer, float normalizedTime) {
    plays.push_back({state, layer, normalizedTime});
    if (!HasState(layer, state)) return;
    currentState = state;
    // normalizedTime is only recorded above; the state starts at 0 whatever it says.
    stateTime = 0;
}

void Animator::Update() {
    Update(static_cast<float>(Time::deltaTime()));
}

std::shared_ptr<Component> Animator::Clone() const {
    auto a = std::make_shared<Animator>();
    a->isInitialized = isInitialized;
    a->states = states;
    return a;
}

float TweenSequence::duration() const {
    float d = 0;
    for (const auto& t : tweens_) d += t.delay + t.duration;
    return d;
}

void TweenSequence::Rewind(bool includeDelay) {
    // With a first delay of 0.5, passing false starts elapsed_ at 0.5; the empty test guards
    // front().
    elapsed_ = includeDelay || tweens_.empty() ? 0 : tweens_.front().delay;
    complete_ = false;
    playing_ = false;
    ++rewinds_;
}

void TweenSequence::Restart(bool includeDelay) {
    elapsed_ = includeDelay || tweens_.empty() ? 0 : tweens_.front().delay;
    complete_ = false;
    playing_ = true;
    ++restarts_;
}

void TweenSequence::Step(float dt) {
    if (!playing_ || complete_) return;
    elapsed_ += dt;
    if (elapsed_ < duration()) return;
    elapsed_ = duration();
    // Set before the handler runs, so a Restart made inside it is not overwritten.
    complete_ = true;
    if (onComplete_) onComplete_();
}

TrackEntry* SkeletonAnimation::SetAnimation(int track, const std::string& name, bool loop) {
    auto it = animations.find(name);
    if (it == animations.end()) return nullptr;
    auto e = std::make_shared<TrackEntry>();
    e->animation = name;
    e->animationEnd = it->second;
    e->loop = loop;
    // Drops the track's earlier entry, so pointers handed out for it must no longer be used.
    tracks_[track] = e;
    return e.get();
}

TrackEntry* SkeletonAnimation::GetCurrent(int track) {
    auto it = tracks_.find(track);
    return it == tracks_.end() ? nullptr : it->second.get();
}

void SkeletonAnimation::Update() {
    Update(static_cast<float>(Time::deltaTime()));
}

void SkeletonAnimation::Update(float dt) {
    for (auto& [k, e] : tracks_) {
        e->trackTime += dt * e->timeScale;
        // Looping entries are not wrapped: a 2 second loop reads 5 after 5 seconds at timeScale 1.
        if (!e->loop && e->trackTime > e->animationEnd) e->trackTime = e->animationEnd;
    }
}

std::shared_ptr<Component> SkeletonAnimation::Clone() const {
    auto s = std::make_shared<SkeletonAnimation>();
    s->animations = animations;
    return s;
}

}  // namespace Engine
