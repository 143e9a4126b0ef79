#pragma once
// A scale tween: eases its object's local scale between `from` and `to` over `duration` seconds of game
// time, forward or in reverse, while enabled. Finish callbacks run when a play reaches its end; a
// one-shot callback is dropped before it runs. Main thread only.

#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {

class ScaleTween : public Component {
  public:
    using Finished = Callback<void()>;

    Vec3 from{1, 1, 1};
    Vec3 to{1, 1, 1};
    float duration = 1;

    // Plays towards `to` (forward) or `from` (reverse) from the current point, enabling the tween.
    void PlayForward() { Play(true); }
    void PlayReverse() { Play(false); }
    // Back to `from` without touching the scale (a stopped tween that its owner reset by hand).
    void ResetToBeginning() {
        factor_ = 0;
        playing_ = false;
    }
    // 0 at `from`, 1 at `to`.
    float factor() const { return factor_; }
    bool forward() const { return forward_; }
    bool playing() const { return playing_; }

    void AddOnFinished(Finished f, bool oneShot);
    void RemoveOnFinished(const Finished& f);
    bool HasOnFinished(const Finished& f) const;

    void Update() override;
    std::shared_ptr<Component> Clone() const override;

  private:
    void Play(bool forward);
    void Apply();
    struct Entry {
        Finished fn;
        bool oneShot;
    };
    std::vector<Entry> finished_;
    float factor_ = 0;
    bool forward_ = true;
    bool playing_ = false;
};

}  // namespace Engine
