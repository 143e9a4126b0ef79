#pragma once
// An empty message-receiving component: its start hook does nothing.

#include "engine/core/Component.h"

class ReceiveMessage : public Engine::Component {
  public:
    void Start() override {}
};
