#pragma once
// An object template asset: what the editor asset hook hands out for a ".prefab" path. Instantiate makes a
// new top-level scene object named after the template and lets the builder add its components and children.
// Placeholder templates of the editor are registered under their project paths in EditorAssets. Main thread.

#include <functional>
#include <string>

#include "engine/core/Object.h"

namespace Engine {

class SceneObject;

class ObjectTemplate : public Object {
  public:
    using Builder = std::function<void(SceneObject&)>;
    explicit ObjectTemplate(std::string name, Builder build = {}) : build_(std::move(build)) {
        SetName(std::move(name));
    }
    // Needs a live Player, as every scene object does.
    SceneObject* Instantiate() const;
    // How many objects this template made (tests count creations).
    int made() const { return made_; }

  private:
    Builder build_;
    mutable int made_ = 0;
};

}  // namespace Engine
