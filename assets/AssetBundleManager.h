#pragma once
// The legacy bundle manager: opens a bundle from a path or URL through a URL download, hands out counted
// handles, and unloads an entry when its last handle is released or a scene switch clears it. Nothing in
// the client creates one and it is not bound to Lua. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/resources/Bundle.h"

namespace Zentho::Sys {

class AssetBundleManager {
  public:
    enum class ClearOnSceneSwitch { No = 0, Yes = 1 };
    enum class UnloadInstances { No = 0, Yes = 1 };
    using ProgressFunc = std::function<void(const std::string& fileName)>;

    // The engine's URL download of a bundle file: file URLs are read whole on the first frame after the
    // request; other schemes fail (no network road in this build).
    struct UrlDownload {
        explicit UrlDownload(std::string u);
        bool isDone() const;
        std::string url;
        std::int64_t doneFrame = 0;
        std::shared_ptr<Engine::Bundle> assetBundle() const;
        std::string error;
        std::optional<std::vector<std::uint8_t>> bytes;
    };

    class AssetBundleRef : public std::enable_shared_from_this<AssetBundleRef> {
      public:
        AssetBundleRef(std::string path, ClearOnSceneSwitch clear);
        const std::string& Path() const { return path_; }
        std::int32_t RefCount() const { return refCount_; }
        ClearOnSceneSwitch clearOnSceneSwitch() const { return clearOnSceneSwitch_; }
        void AddRef() { ++refCount_; }
        bool Release();
        bool CheckIsDone();
        void Unload(UnloadInstances unloadInstances);

        std::string path_;
        std::shared_ptr<UrlDownload> w;
        bool wwwIsDone = false;
        std::shared_ptr<Engine::Bundle> assetBundle_;
        std::shared_ptr<Engine::BundleCreateRequest> assetBundleReq_;
        std::int32_t refCount_ = 1;
        ClearOnSceneSwitch clearOnSceneSwitch_ = ClearOnSceneSwitch::Yes;
    };

    // The handle given to users.
    class AssetBundleData {
      public:
        explicit AssetBundleData(std::shared_ptr<AssetBundleRef> ref) : ref_(std::move(ref)) {}
        std::shared_ptr<Engine::Bundle> Bundle() const;
        bool IsDone() const { return ref_->CheckIsDone(); }
        bool IsValid() const { return ref_->CheckIsDone(); }
        const std::string& Path() const { return ref_->Path(); }

      private:
        std::shared_ptr<AssetBundleRef> ref_;
    };

    AssetBundleData CreateAssetBundle(const std::string& path, ProgressFunc progress = nullptr);
    AssetBundleData CreateAssetBundleThatDoNotClearOnSceneSwitch(const std::string& path,
                                                                 ProgressFunc progress);
    AssetBundleData createAssetBundle(const std::string& path, ProgressFunc progress,
                                      ClearOnSceneSwitch clear);
    void DestoryAssetBundle(const std::string& path);
    void Clear(UnloadInstances unloadInstances);
    static void loadAssetBundle(const std::string& path,
                                std::shared_ptr<Engine::BundleCreateRequest>& request,
                                std::shared_ptr<Engine::Bundle>& bundle);
    static void loadAssetBundle(const std::vector<std::uint8_t>& bytes, const std::string& path,
                                std::shared_ptr<Engine::BundleCreateRequest>& request,
                                std::shared_ptr<Engine::Bundle>& bundle);

    std::map<std::string, std::shared_ptr<AssetBundleRef>> assetBundleMaps_;
    static inline std::map<std::string, std::shared_ptr<AssetBundleRef>> NoDoneAssetBundleDic;
};

}  // namespace Zentho::Sys
