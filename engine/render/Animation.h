#pragma once
// Animation data holders of the headless engine: animation clips sampled onto objects, an animator with
// named states and triggers, tween sequences and skeletal tracks. Nothing is drawn; each holder records
// what was asked of it and steps on Time, so previews and tests read the state directly. Main thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace Engine {

class SceneObject;

class AnimationClip : public Object {
  public:
    AnimationClip(std::string name = {}, float length = 1) : Object(std::move(name)), length(length) {}
    float length = 1;
    // Times at which the clip was sampled, in order.
    std::vector<float> samples;
    void SampleAnimation(SceneObject* target, float time);
};

class Animator : public Component {
  public:
    bool isInitialized = true;
    std::set<std::string> states;  // state names of layer 0
    struct PlayCall {
        std::string state;
        int layer = 0;
        float normalizedTime = 0;
    };
    std::vector<PlayCall> plays;
    std::vector<std::string> triggers;  // set, in order
    std::string currentState;
    float stateTime = 0;

    // Only layer 0 holds states here.
    void AddState(const std::string& name, int layer = 0) {
        if (layer == 0) states.insert(name);
    }
    bool HasState(int layer, const std::string& name) const { return layer == 0 && states.count(name) > 0; }
    // A state's id: 32-bit FNV-1a of its name.
    static int StringToHash(std::string_view name) {
        std::uint32_t h = 2166136261u;
        for (unsigned char c : name) h = (h ^ c) * 16777619u;
        return static_cast<int>(h);
    }
    // Unknown states are recorded but do not change the current state.
    void Play(const std::string& state, int layer = 0, float normalizedTime = 0);
    void SetTrigger(const std::string& name) { triggers.push_back(name); }
    void Update() override;
    void Update(float dt) { stateTime += dt; }
    std::shared_ptr<Component> Clone() const override;
};

// One tween: a delay then a duration, stepped by its sequence.
struct Tween {
    float delay = 0;
    float duration = 0;
};

// A tween-animation component of a scene object: the tween it adds to a sequence.
class TweenAnimation : public Component {
  public:
    Tween tween;
    std::shared_ptr<Component> Clone() const override {
        auto c = std::make_shared<TweenAnimation>();
        c->tween = tween;
        return c;
    }
};

class TweenSequence {
  public:
    void Append(Tween t) { tweens_.push_back(t); }
    void OnComplete(std::function<void()> f) { onComplete_ = std::move(f); }
    // Back to the start; `includeDelay` false keeps the first tween's delay counted as run.
    void Rewind(bool includeDelay = true);
    void Restart(bool includeDelay = true);
    void Pause() { playing_ = false; }
    void Play() { playing_ = true; }
    // Advances by dt seconds; the completion handler runs once when the end is reached.
    void Step(float dt);
    float elapsed() const { return elapsed_; }
    float duration() const;
    bool isComplete() const { return complete_; }
    bool isPlaying() const { return playing_; }
    int rewinds() const { return rewinds_; }
    int restarts() const { return restarts_; }
    const std::vector<Tween>& tweens() const { return tweens_; }

  private:
    std::vector<Tween> tweens_;
    std::function<void()> onComplete_;
    float elapsed_ = 0;
    bool complete_ = false;
    bool playing_ = true;
    int rewinds_ = 0, restarts_ = 0;
};

// Skeletal tracks: an entry per track plays one named animation of the skeleton's data.
struct TrackEntry {
    std::string animation;
    float animationEnd = 0;
    float trackTime = 0;
    float mixDuration = 0;
    float timeScale = 1;  // 0 pauses the entry
    bool loop = false;
};

class SkeletonAnimation : public Component {
  public:
    std::map<std::string, float> animations;  // name -> duration, seconds
    bool HasAnimation(const std::string& name) const { return animations.count(name) > 0; }
    // None for an unknown animation (the track is left as it was).
    TrackEntry* SetAnimation(int track, const std::string& name, bool loop);
    void ClearTracks() { tracks_.clear(); }
    TrackEntry* GetCurrent(int track);
    std::size_t trackCount() const { return tracks_.size(); }
    void Update() override;
    void Update(float dt);
    std::shared_ptr<Component> Clone() const override;

  private:
    std::map<int, std::shared_ptr<TrackEntry>> tracks_;
};

}  // namespace Engine
