#pragma once
// An animator as data: the state names of each layer and the last state played. Main thread only.

#include <map>
#include <set>
#include <string>

#include "engine/core/Component.h"

namespace Engine {

class Animator : public Component {
  public:
    void AddState(const std::string& name, int layer = 0) { states_[layer].insert(name); }
    bool HasState(int layer, const std::string& name) const {
        auto it = states_.find(layer);
        return it != states_.end() && it->second.contains(name);
    }
    void Play(const std::string& state, int layer = 0) { playing_[layer] = state; }
    std::string playing(int layer = 0) const {
        auto it = playing_.find(layer);
        return it == playing_.end() ? std::string() : it->second;
    }
    std::shared_ptr<Component> Clone() const override {
        auto c = std::make_shared<Animator>();
        c->states_ = states_;
        return c;
    }

  private:
    std::map<int, std::set<std::string>> states_;
    std::map<int, std::string> playing_;
};

}  // namespace Engine
