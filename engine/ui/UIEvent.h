#pragma once
// The toolkit's listener list: the callbacks a widget (a click, a value change, an edit) or a font
// (texture rebuilt) calls when that happens, in the order they were added. Filled and called on the main
// thread only.

#include <vector>

#include "engine/core/Callback.h"

namespace Engine {

// A toolkit event: listeners called in the order they were added; a pass sees the listeners of its start.
template <class... A>
class UIEvent {
  public:
    using Listener = Callback<void(A...)>;
    void AddListener(Listener l) { listeners_.push_back(std::move(l)); }
    void RemoveListener(const Listener& l) { std::erase(listeners_, l); }
    void RemoveAllListeners() { listeners_.clear(); }
    int listenerCount() const { return static_cast<int>(listeners_.size()); }
    void Invoke(A... args) const {
        auto pass = listeners_;
        for (auto& l : pass)
            if (l) l(args...);
    }

  private:
    std::vector<Listener> listeners_;
};

}  // namespace Engine
