#pragma once
// The per-frame looper component: added by the Lua host to its own scene object, it drives the Lua beats
// and routines from the engine's Update, LateUpdate and FixedUpdate.

#include <memory>

#include "bind/Looper.h"
#include "engine/core/Component.h"
#include "engine/loop/Time.h"

namespace ZenthoBind {

class LuaLooper : public Engine::Component {
  public:
    void SetState(LuaState* state) { looper_ = state ? std::make_unique<Looper>(*state) : nullptr; }
    void Stop() {
        if (looper_) looper_->Stop();
        looper_.reset();
    }
    bool running() const { return looper_ && looper_->running(); }

    void Update() override {
        if (looper_)
            looper_->Update(static_cast<float>(Engine::Time::deltaTime()),
                            static_cast<float>(Engine::Time::unscaledDeltaTime()));
    }
    void LateUpdate() override {
        if (looper_) looper_->LateUpdate();
    }
    void FixedUpdate() override {
        if (looper_) looper_->FixedUpdate(static_cast<float>(Engine::Time::fixedDeltaTime()));
    }

  private:
    std::unique_ptr<Looper> looper_;
};

}  // namespace ZenthoBind
