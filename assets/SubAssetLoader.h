#pragma once
// The bundle loader of one sub-folder of the resource store ("ui"): reads the sub-folder's manifest,
// finds bundle files through the version database (package, local store, delivery pack, not yet
// downloaded), opens bundles with their dependencies synchronously or over frames within a 0.02 s budget,
// drives the load operations that hand assets to callbacks, and drains released bundles one per 0.03 s.
// The asset facade owns the one instance and calls Update once a frame. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/AssetBundleLoadOperation.h"
#include "assets/VerData.h"
#include "engine/core/Component.h"
#include "engine/loop/Stopwatch.h"
#include "engine/resources/Bundle.h"
#include "engine/routine/Routine.h"

namespace Engine {
class Shader;
class Sprite;
class Texture;
}  // namespace Engine

namespace Zentho::Sys {

class LoadedAssetBundle {
  public:
    explicit LoadedAssetBundle(std::shared_ptr<Engine::Bundle> bundle) : m_AssetBundle(std::move(bundle)) {}
    std::shared_ptr<Engine::Bundle> m_AssetBundle;
    bool isUnloadLoadedAssets = false;
};

struct AsyncLoading {
    bool used = false;
    std::shared_ptr<Engine::AssetBundleRequest> req;
    double tm = 0;
};

class SubAssetLoader {
  public:
    using ResPos = VerData::ResPos;
    using BundlePtr = std::shared_ptr<LoadedAssetBundle>;
    static constexpr const char* kAssetBundlesPath = "AssetBundles/";
    static constexpr double MAX_LOAD_TIME = 0.02;
    static constexpr int MAX_ASYNC_LOAD = 5;
    static constexpr double MAX_ASYNC_LOAD_TIME = 30.0;
    static constexpr double UNLOAD_INTERVAL = 0.03;
    static constexpr const char* kShaderBundle = "shader/shaders.vexa3d";

    explicit SubAssetLoader(std::string sub = "ui") : SubName(std::move(sub)) {}
    ~SubAssetLoader();

    void Initialize();
    // Drops every bundle and operation; callbacks still waiting are answered with none.
    void Dispose();
    void Update();
    // Every callback still waiting, taken out of the operations (which are dropped).
    std::vector<AssetBundleLoadAssetOperationFull::CallbackItem> TakePendingCallbacks();

    double LoadAsset(const std::string& bundle, const std::string& asset, const std::string& type,
                     LoadAssetCallback callback, ObjectArray args);
    double LoadSpriteAsync(const std::string& bundle, const std::string& asset, LoadAssetCallback callback,
                           ObjectArray args);
    std::shared_ptr<Engine::Object> LoadAssetSync(const std::string& bundle, const std::string& asset,
                                                  const std::string& type);
    std::shared_ptr<Engine::Sprite> LoadSpriteSync(const std::string& bundle, const std::string& asset);
    std::shared_ptr<Engine::Sprite> LoadSpriteSync(const std::string& bundle);
    std::shared_ptr<Engine::Sprite> LoadTextureSync(const std::string& bundle) {
        return LoadSpriteSync(bundle);
    }
    std::shared_ptr<Engine::Texture> LoadRawTextureSync(const std::string& bundle);
    void PreLoadSync(const std::vector<std::string>& names);
    std::shared_ptr<Engine::Bundle> PreloadSync(const std::string& bundle);
    bool CheckAssetInLocal(const std::string& bundle);
    std::optional<std::vector<std::string>> GetDepends(const std::string& bundle);
    BundlePtr GetLoadedAssetBundle(const std::string& bundle, std::string& error);
    std::shared_ptr<Engine::AssetBundleRequest> RequestAsyncLoad(
        const std::shared_ptr<Engine::Bundle>& bundle, const std::string& asset, const std::string& type);
    void AsyncLoadEnd(const std::shared_ptr<Engine::AssetBundleRequest>& req);
    void UnloadAssetBundle(const std::string& bundle, bool isUnloadLoadedAssets, bool isNow);
    void RemoveOperationCallBack(const std::string& bundle, double id);
    // True while Update walks the operations (their callbacks run then).
    bool inOperationPass() const { return inOperationPass_; }
    Engine::Shader* GetPreloadShader(const std::string& name);
    std::string GetVideoUrl(const std::string& fileName);

    // Members nothing in the client calls.
    std::shared_ptr<Engine::Bundle> LoadAssetBundleSync(const std::string& bundle);
    std::vector<std::shared_ptr<Engine::Object>> LoadAllAssetSync(const std::string& bundle,
                                                                  const std::string& type);
    bool CheckHasPreload(const std::string& bundle);
    BundlePtr GetToDelAssetBundle(const std::string& bundle) const;
    std::string removePrefix(const std::string& name) const;
    void testManiFest(const std::string& name);
    void OnLoadManifest(const std::shared_ptr<Engine::Object>& manifest);
    void OnWaitAssetLoaded(const ObjectArray& args);

    // Paths and positions (the asynchronous and the synchronous road).
    std::string GetAssetUrl(const std::string& bundle, ResPos& pos);
    std::string GetSyncAssetUrl(const std::string& bundle, ResPos& pos);

    std::string SubName;
    bool encryptPath = true;
    std::string pkgResBase, pkgFileBase, localResBase, localFileBase, assetPrefix;
    std::shared_ptr<Engine::AssetBundleManifest> m_Manifest;
    std::map<std::string, BundlePtr> preloadAssetBundles;
    std::map<std::string, BundlePtr> m_LoadedAssetBundles;
    // Insertion order matters to the budgeted creation pass.
    std::vector<std::pair<std::string, std::shared_ptr<Engine::BundleCreateRequest>>> m_abCreateDict;
    // Package files read whole (bytes, or none when the read failed); opened on the next Update.
    std::map<std::string, std::optional<std::vector<std::uint8_t>>> m_downFiles;
    std::map<std::string, std::string> m_DownloadingErrors;
    std::vector<std::shared_ptr<AssetBundleLoadOperation>> m_InProgressOperations;
    std::map<std::string, std::vector<std::string>> m_Dependencies;
    std::map<std::string, BundlePtr> toDelAsset;
    std::vector<std::string> pendingLoad;
    std::vector<std::string> m_Variants;
    Engine::Stopwatch stopWatch;
    std::int64_t maxLoadTicks = 0;
    std::optional<std::map<std::string, std::shared_ptr<Engine::Shader>>> preloadShaders;
    std::vector<AsyncLoading> asyncLoadList;
    std::int64_t lastLoadFramecount = -1;
    std::vector<std::string> waitToLoadBundles;
    std::vector<std::string> toDelAssetBundleList;
    std::map<std::string, bool> inLocalDict;
    // The component the unload drain runs on (the facade's); without one the queue waits.
    Engine::Component* routineHost = nullptr;
    // Set once a teardown is pending: deliveries stop, what still waits is answered by the teardown.
    bool stopping = false;

  private:
    void preparePath();
    // A bundle by name under the local or the package root (no version database); empty for a bad name.
    std::string OutsidePath(const std::string& bundle) const;
    void LoadManifest();
    void clearAllAssetBundle();
    std::string RemapVariantName(const std::string& name) const;
    bool GetIsInLocal(const std::string& name);
    std::shared_ptr<Engine::Bundle> LoadAssetBundleInternalSync(const std::string& name, bool loadDepend);
    void LoadAssetBundle(const std::string& name, bool isLoadingAssetBundleManifest);
    void LoadAssetBundleInternal(const std::string& name);
    void LoadDependencies(const std::string& name);
    void CheckNeedReLoad(const std::string& name);
    bool CreationInFlight(const std::string& name) const;
    void Add2OperationList(const std::string& bundle, const std::string& asset, const std::string& type,
                           LoadAssetCallback callback, ObjectArray args, double& id);
    std::shared_ptr<Engine::Bundle> OpenSync(const std::string& path, ResPos pos, std::string& error);
    BundlePtr TakeBack(const std::string& name);
    Engine::Routine CheckUnloadAssetBundle();
    bool drainRunning_ = false;
    bool inOperationPass_ = false;
    // Cache hits waiting for their answer: delivered by the next Update, so a hit asked from inside an
    // answer waits for the frame after (answered with none by a teardown).
    struct CachedAnswer {
        LoadAssetCallback callback;
        ObjectArray args;
        std::weak_ptr<Engine::Object> asset;
    };
    std::vector<CachedAnswer> cachedAnswers_;
    void DeliverCachedAnswers();
    // Operations made by callbacks during the pass; they join the list when it ends.
    std::vector<std::shared_ptr<AssetBundleLoadOperation>> addedDuringPass_;
};

}  // namespace Zentho::Sys
