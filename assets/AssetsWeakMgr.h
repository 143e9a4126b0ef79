#pragma once
// The weak asset cache: per bundle, the main asset last loaded from it, held weakly, and per dependency
// bundle how many main assets were loaded on top of it. A periodic sweep hands bundles whose main asset
// nobody holds any more to the bundle loader's unload queue, and releases dependencies no live main asset
// needs. The bundle loader plugs in through `loaderHooks` (its dependency lists and its unload request).
// Main thread only: the sweep runs from the millisecond timer heap's pump or from Lua.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace Engine {
class SceneObject;
}

namespace Zentho::Sys {

// A dependency token: alive while at least one main asset's dependency list holds it.
class BundleAssets {
  public:
    BundleAssets(std::string sub, std::string bundle)
        : subName(std::move(sub)), bundleName(std::move(bundle)) {}
    std::string subName;
    std::string bundleName;
};

class AssetsWeakMgr : public std::enable_shared_from_this<AssetsWeakMgr> {
  public:
    static constexpr const char* UI = "ui";
    static constexpr const char* RES = "res";
    // Asset type names the cache treats specially.
    static constexpr const char* kSpriteType = "Sprite";
    static constexpr const char* kTextAssetType = "TextAsset";

    // What the cache needs of the bundle loader; unset hooks do nothing.
    struct LoaderHooks {
        // The loader's dependency list of a bundle ("m_Dependencies"), none while it does not hold one.
        std::function<std::optional<std::vector<std::string>>(const std::string& bundle)> dependencies;
        // UnloadAssetBundle(bundle, unloadLoadedAssets, now): queues the bundle for unloading.
        std::function<void(const std::string& bundle, bool unloadLoadedAssets, bool now)> unloadAssetBundle;
        // The engine's sweep of unused assets (low-memory mode).
        std::function<void()> unloadUnusedAssets;
    };
    static LoaderHooks& loaderHooks();

    static AssetsWeakMgr& Instance();
    // The instance as Lua holds it (weakly), made when missing.
    static std::shared_ptr<AssetsWeakMgr> SharedInstance();
    // Drops every table, removes the sweep timer and forgets the instance.
    static void DisposeClass();
    static bool HasInstance() { return static_cast<bool>(instance_); }

    AssetsWeakMgr();
    ~AssetsWeakMgr();

    void InitData();
    void setMainAssets(const std::string& sub, const std::string& bundle, Engine::Object* asset,
                       const std::string& assetName, const std::string& type);
    Engine::Object* getMainAssets(const std::string& sub, const std::string& bundle,
                                  const std::string& assetName, const std::string& type);
    void setMainAssetsToNullByHandle(const std::string& sub, const std::string& bundle);
    void clearAllMainResAssetByHandle();
    // Drops every table but the root names; until InitData the cache's operations do nothing.
    void clearAllAssets();
    void addGameObjectName(const std::string& name);
    void addDynamicSceneAssetBundleName(const std::string& bundle);
    void StartCheckGC();
    void checkGC(bool urgent);
    void checkGCWrap();

    bool Urgent() const { return _urgent; }
    void Urgent(bool v) { _urgent = v; }
    bool isUnloadLoadedAssets = false;
    bool isMustNoZero = true;
    double CheckGCTime = 60000;
    double CheckGCTimeLoeMemory = 20000;
    bool isCheckGCIng() const { return isCheckGCIng_; }

    // For tests and diagnostics: a dependency bundle's count (none when it has no entry), whether it has a
    // live token, the number of tokens a main asset holds, and the live-copy search of the low-memory pass.
    std::optional<int> DependenceCount(const std::string& sub, const std::string& bundle) const;
    bool HasLiveToken(const std::string& bundle) const;
    int DependencyListSize(const std::string& key) const;
    const std::vector<std::string>& gameObjectNameLists() const { return gameObjectNameLists_; }
    Engine::SceneObject* FindInAnyScene(const std::string& name) const;

  private:
    using WeakObj = std::weak_ptr<Engine::Object>;
    struct Tables {
        std::map<std::string, std::map<std::string, WeakObj>> assetsMap;
        std::map<std::string, std::map<std::string, WeakObj>> assetsSpriteMap;
        std::map<std::string, WeakObj> atlasDic;
        std::map<std::string, std::map<std::string, std::weak_ptr<BundleAssets>>> dependenciesDic;
        std::map<std::string, std::vector<std::shared_ptr<BundleAssets>>> mainAssetDependences;
        std::map<std::string, std::map<std::string, int>> dependenceReferenceAccount;
    };

    void checkGCFun();
    void ReleaseDependencies(const std::string& key);
    void AddDependency(const std::string& key, const std::string& depBundle);
    void Unload(const std::string& bundle);

    std::optional<Tables> t_;
    std::optional<std::map<std::string, bool>> dynamicSceneAssetBundleName_;
    std::vector<std::string> gameObjectNameLists_;
    bool isCheckGCIng_ = false;
    bool _urgent = false;

    static inline std::shared_ptr<AssetsWeakMgr> instance_;
};

}  // namespace Zentho::Sys
