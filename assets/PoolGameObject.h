#pragma once
// Components and records that go with asset loading: the pool marker that returns its object to a pool
// (or destroys it) on disposal, the pool contract, the delayed self-release, two named scene-data
// dictionaries and the plain load records. The template holder is foundation's PrefabReference.
// Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "foundation/PrefabReference.h"
#include "foundation/SerializableDictionary.h"
#include "runtime/ObjectArray.h"

namespace Zentho::Sys {

using PrefabReference = Zentho::util::PrefabReference;

// The pool contract; no class of the client implements it, a pool plugs in through PoolGameObject.pool.
class IObjectPool {
  public:
    virtual ~IObjectPool() = default;
    virtual Engine::SceneObject* Spawn(const std::string& id) = 0;
    virtual void AddPrefab(const std::string& id, Engine::SceneObject* prefab) = 0;
    virtual void Despawn(Engine::SceneObject* obj) = 0;
    virtual void OnDestroy(Engine::SceneObject* obj) = 0;
    virtual void Clear() = 0;
    std::function<void(Engine::SceneObject*)> OnSpawned;
    std::function<void(Engine::SceneObject*)> OnDespawned;
};

class PoolGameObject : public Engine::Component, public Zentho::util::PooledObject {
  public:
    std::shared_ptr<IObjectPool> pool;
    float idleTm = 0;
    std::function<void(PoolGameObject*, bool)> disposeHandler;
    std::string path;

    // Back to the pool when there is one, else the object is destroyed; then disposeHandler(this, false).
    void Dispose() override { DoDispose(); }
    void OnDestroy() override;

  private:
    void DoDispose();
};

class AutoReleaseObject : public Engine::Component {
  public:
    AutoReleaseObject();
    std::function<void()> m_OnFinish;

    // After `time` seconds of game time "Release" runs by name; a later call replaces the callback, and
    // the first release that falls due runs the latest one, once.
    void AutoReleaseSelf(double time, std::function<void()> onFinish);
    void Release();

  private:
    bool released_ = false;
};

class StringGODict : public SerializableDictionary<std::string, Engine::WeakRef<Engine::SceneObject>> {};
class StringBehaviourDict : public SerializableDictionary<std::string, Engine::WeakRef<Engine::Component>> {};

// The callback of an asynchronous asset load: the asset or none, and the caller's argument list.
using LoadAssetCallback = Engine::Callback<void(Engine::Object*, const ObjectArray&)>;

struct CheckLoadAssetData {
    std::string assetBundleName;
    std::string assetName;
    std::string type;
    LoadAssetCallback callback;
    ObjectArray param;
};

struct LoadSceneData {
    std::string assetBundleName;
    std::string sceneName;
    bool isAddtive = false;
    bool loadOnly = false;
};

struct AssetBundleModelData {
    std::string assetBundleName;
    std::string assetName;
};

}  // namespace Zentho::Sys

namespace Assets::Scripts::res {
class PrefabReference2 {};
}  // namespace Assets::Scripts::res
