#pragma once
// A scene component whose start and per-frame hooks do nothing. It stays because scenes may name it;
// nothing in the framework adds it.

#include "engine/core/Component.h"

namespace Zentho::service {

class TimeScaler : public Engine::Component {
  public:
    void Start() override {}
    void Update() override {}
};

}  // namespace Zentho::service
