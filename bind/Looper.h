#pragma once
// The per-frame looper: drives the Lua side's beats (UpdateBeat, LateUpdateBeat, FixedUpdateBeat) and its
// routines spread over frames. The host's looper component calls it from the engine's update hooks.

#include "bind/LuaState.h"

namespace ZenthoBind {

class Looper {
  public:
    explicit Looper(LuaState& state) : state_(&state) {}
    void Update(float deltaTime, float unscaledDeltaTime);
    void LateUpdate();
    void FixedUpdate(float fixedDeltaTime);
    // After Stop nothing reaches Lua any more.
    void Stop() { state_ = nullptr; }
    bool running() const { return state_ && !state_->closed(); }

  private:
    void Beat(int kind, float dt, float unscaled);
    LuaState* state_;
};

}  // namespace ZenthoBind
