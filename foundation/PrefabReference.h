#pragma once
// What a clone carries to keep its object template referenced (so the asset cache's weak entries do not
// drop a template still in use), and the two seams through which GameObjectUtil reaches components of
// higher layers: the Lua-bound UI behaviour holds the template itself, and pooled objects return to their
// pool instead of being destroyed.

#include <memory>

#include "engine/core/Component.h"

namespace Zentho::util {

class PrefabReference : public Engine::Component {
  public:
    std::shared_ptr<Engine::Object> prefab;  // written by GameObjectUtil.Instantiate, never read
    std::shared_ptr<Engine::Component> Clone() const override {
        auto c = std::make_shared<PrefabReference>();
        c->prefab = prefab;
        return c;
    }
};

// Implemented by components that keep their own template reference (LuaBehaviour.prefabRef).
class PrefabRefHolder {
  public:
    virtual ~PrefabRefHolder() = default;
    virtual void SetPrefabRef(std::shared_ptr<Engine::Object> prefab) = 0;
};

// Implemented by the pool's marker component (PoolGameObject): hands the object back to its pool.
class PooledObject {
  public:
    virtual ~PooledObject() = default;
    virtual void Dispose() = 0;
};

}  // namespace Zentho::util
