#pragma once
// The UI button: click listeners called in the order they were added when the button is clicked
// (tests and the event system call Click). A non-interactable button ignores clicks.

#include <memory>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"

namespace Engine {

class Button : public Component {
  public:
    using ClickHandler = Callback<void()>;
    bool interactable = true;
    std::shared_ptr<Component> Clone() const override {
        auto c = std::make_shared<Button>();
        c->interactable = interactable;
        return c;
    }

    void AddListener(ClickHandler handler) { listeners_.push_back(std::move(handler)); }
    void RemoveListener(const ClickHandler& handler) { std::erase(listeners_, handler); }
    void RemoveAllListeners() { listeners_.clear(); }
    int listenerCount() const { return static_cast<int>(listeners_.size()); }
    // Runs the listeners of this moment; listeners added during the pass wait for the next click.
    void Click() {
        if (!interactable || !isActiveAndEnabled()) return;
        auto pass = listeners_;
        for (auto& l : pass)
            if (l) l();
    }

  private:
    std::vector<ClickHandler> listeners_;
};

}  // namespace Engine
