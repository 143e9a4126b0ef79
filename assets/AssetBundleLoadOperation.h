#pragma once
// Load operations: one per bundle name with waiting callbacks. An operation waits until its bundle and
// dependencies are on the device and opened by the bundle loader, then hands each requested asset to its
// callback with the caller's argument list. Callback ids are shared by every operation of the process.
// A bundle whose open failed ends its operation: each waiting callback is answered once with none.
// Main thread only; the loader calls Update once a frame until it returns false.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "assets/PoolGameObject.h"
#include "engine/core/Object.h"
#include "engine/resources/Bundle.h"
#include "runtime/ObjectArray.h"

namespace Zentho::Sys {

class SubAssetLoader;

class AssetBundleLoadOperation {
  public:
    virtual ~AssetBundleLoadOperation() = default;
    // True while the operation has work left.
    virtual bool Update() = 0;
    virtual double AddCallback(LoadAssetCallback, const std::string& /*assetName*/,
                               const std::string& /*type*/, ObjectArray /*param*/) {
        return 0;
    }
    virtual void RemoveCallBack(double /*index*/) {}
    const std::string& GetAssetBundleName() const { return m_AssetBundleName; }

    SubAssetLoader* loader = nullptr;
    std::string m_AssetBundleName;
    std::string key;
    ObjectArray param;
    bool isLocal = false;
};

class AssetBundleLoadAssetOperation : public AssetBundleLoadOperation {
  public:
    virtual std::shared_ptr<Engine::Object> GetAsset() = 0;
};

class AssetBundleLoadAssetOperationFull : public AssetBundleLoadAssetOperation {
  public:
    static constexpr const char* CheckIsLocal_UI = "ui";
    static constexpr const char* CheckIsLocal_RES = "res";
    static constexpr const char* CheckIsLocal_VERSION = "version";

    struct CallbackItem {
        double index = 0;
        LoadAssetCallback callback;
        ObjectArray param;
        std::string assetName;
        std::string m_Type;
        std::shared_ptr<Engine::AssetBundleRequest> m_Request;
    };

    AssetBundleLoadAssetOperationFull(std::string bundleName, std::string subName);

    bool Update() override;
    double AddCallback(LoadAssetCallback callback, const std::string& assetName, const std::string& type,
                       ObjectArray param) override;
    // Removes a pending id (also one added during delivery); an id cancelled while the operation is
    // delivering is skipped by that walk. Ids of 0 or below do nothing.
    void RemoveCallBack(double index) override;
    std::shared_ptr<Engine::Object> GetAsset() override;
    // Moves every callback still waiting (added during delivery too) into `out`, leaving none.
    void TakeCallbacks(std::vector<CallbackItem>& out);
    // Moves callbacks added during the loader's operation pass in; they are delivered from the next pass.
    void CheckDelayAddList();

    // The last id handed out, process-wide.
    static double index;

    std::string m_DownloadingError;
    std::string m_Type;
    std::shared_ptr<Engine::AssetBundleRequest> m_Request;
    bool isLoadedAssetBundle = false;
    std::shared_ptr<Engine::Bundle> assetBundle;
    std::string subname;
    std::map<double, CallbackItem> callbacks;
    std::vector<CallbackItem> delayAddList;
    std::map<std::string, std::shared_ptr<Engine::AssetBundleRequest>> isLoadingRequest;
    bool isUpdating = false;

  private:
    bool CheckIsLocal();
    bool updateLoadAb();
    bool updateLoadAsset();
    void syncLoadAllAsset(const std::shared_ptr<Engine::Bundle>& bundle);
    void FailAll(const std::string& error);
    bool Stopping() const;
    std::set<double> cancelledDuringDelivery_;
    bool failLogged_ = false;
};

}  // namespace Zentho::Sys
