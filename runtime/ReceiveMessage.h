#pragma once
// An empty message-receiving component: its start hook does nothing. It stays because scenes may name
// it; nothing in the framework registers with it.

#include "engine/core/Component.h"

class ReceiveMessage : public Engine::Component {
  public:
    void Start() override {}
};
