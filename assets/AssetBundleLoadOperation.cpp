/*
 * Serves the callbacks waiting on one bundle, one stage per Update: the check that the bundle is
 * on the device, the wait for the loader to open it, then the assets. The ui sub name loads its
 * assets at once in the second stage, while others use async requests polled each frame. During a
 * walk over the callbacks isUpdating is set, so new requests go to delayAddList and cancels to
 * cancelledDuringDelivery_, and no entry joins or leaves the table until the walk is over. When a
 * callback disposes the facade, the walks stop and TakeCallbacks hands over what is left.
 */
#include "assets/AssetBundleLoadOperation.h"

#include "assets/AssetLoader2.h"
#include "assets/AssetsWeakMgr.h"
#include "assets/SubAssetLoader.h"
#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"

namespace Zentho::Sys {

using Zentho::util::LoggerHelper;

// Raised before use, so the first id is 1 and 0 stays free to mean no request.
double AssetBundleLoadAssetOperationFull::index = 0;

namespace {

// Turns the cache's raw pointer into an owning one; a null or destroyed object gives null, and
// syncLoadAllAsset then loads it from the bundle.
std::shared_ptr<Engine::Object> Shared(Engine::Object* o) {
    return IsAlive(o) ? o->shared_from_this() : nullptr;
}

std::string Describe(const std::shared_ptr<Engine::Object>& o) {
    return o ? o->name() : std::string("null");
}

}  // namespace

AssetBundleLoadAssetOperationFull::AssetBundleLoadAssetOperationFull(std::string bundleName,
                                                                     std::string subName) {
    m_AssetBundleName = std::move(bundleName);
    subname = std::move(subName);
}

double AssetBundleLoadAssetOperationFull::AddCallback(LoadAssetCallback callback,
                                                      const std::string& assetName, const std::string& type,
                                                      ObjectArray param) {
    index += 1;
    CallbackItem item{index, std::move(callback), std::move(param), assetName, type, nullptr};
    // Asked from a callback of this pass (this operation's or another's): it runs from the next frame,
    // even when this operation's turn in the pass is still to come.
    if (isUpdating || (loader && loader->inOperationPass()))
        delayAddList.push_back(std::move(item));
    else
        callbacks[index] = std::move(item);
    return index;
}

void AssetBundleLoadAssetOperationFull::RemoveCallBack(double id) {
    if (!(id > 0)) return;  // NaN too: it would break the ordered table
    // The delivery walk owns the table: a cancel made from inside a callback is recorded and skipped.
    if (isUpdating && callbacks.count(id))
        cancelledDuringDelivery_.insert(id);
    else
        callbacks.erase(id);
    // No callback runs while delayAddList is walked, so a delayed request can be erased at once,
    // even during delivery.
    std::erase_if(delayAddList, [id](const CallbackItem& c) { return c.index == id; });
}

std::shared_ptr<Engine::Object> AssetBundleLoadAssetOperationFull::GetAsset() {
    if (m_Request && m_Request->isDone()) return m_Request->asset();
    return nullptr;
}

// A name containing "version" counts as local without a lookup; after that only the ui sub name
// can pass, through either switch or the loader's own check.
bool AssetBundleLoadAssetOperationFull::CheckIsLocal() {
    if (m_AssetBundleName.empty()) return false;
    if (m_AssetBundleName.find(CheckIsLocal_VERSION) != std::string::npos) return true;
    if (subname != CheckIsLocal_UI) return false;
    if (AssetLoader2::OutsideUI() || LocalConfig::useInsideUI) return true;
    return loader && loader->CheckAssetInLocal(m_AssetBundleName);
}

// The call that finds the bundle local does nothing more, so opening starts with the next Update.
// With useInsideUI set the local check is skipped.
bool AssetBundleLoadAssetOperationFull::Update() {
    if (!LocalConfig::useInsideUI && !isLocal) {
        isLocal = CheckIsLocal();
        return true;
    }
    if (!isLoadedAssetBundle) return updateLoadAb();
    return updateLoadAsset();
}

void AssetBundleLoadAssetOperationFull::FailAll(const std::string& error) {
    if (!failLogged_)
        LoggerHelper::Error("failed to get assetbundle :" + m_AssetBundleName + "," + error, true);
    failLogged_ = true;
    isUpdating = true;
    std::vector<double> done;
    for (auto& [id, item] : callbacks) {
        if (Stopping()) break;
        // Ids are collected here and erased after the loop, because erasing the current map entry
        // would break the iteration.
        done.push_back(id);
        if (cancelledDuringDelivery_.count(id)) continue;
        auto callback = item.callback;
        auto param = item.param;
        if (callback) callback(nullptr, param);
    }
    for (double id : done) callbacks.erase(id);
    // Covers cancelled ids the walk did not reach. With ids 1, 2 and 3, if callback 1 cancels 3
    // and disposes the facade, the loop stops at 2: 3 goes here and 2 stays for the teardown to
    // answer.
    for (double id : cancelledDuringDelivery_) callbacks.erase(id);
    cancelledDuringDelivery_.clear();
    // Requests added by those callbacks are answered the same way next frame.
    CheckDelayAddList();
    isUpdating = false;
}

bool AssetBundleLoadAssetOperationFull::updateLoadAb() {
    if (!loader) return false;
    auto record = loader->GetLoadedAssetBundle(m_AssetBundleName, m_DownloadingError);
    if (!record) {
        // A failed open stays failed until the loader is initialised again: answer instead of waiting.
        if (!m_DownloadingError.empty()) {
            FailAll(m_DownloadingError);
            // What is in the table now was added by the callbacks just answered or left by a stop;
            // it keeps the operation alive.
            return !callbacks.empty();
        }
        return true;
    }
    // Tested before the null bundle check, since syncLoadAllAsset answers with none by itself when
    // there is no bundle. isLoadedAssetBundle stays false here, so later ui requests come through
    // this branch again.
    if (subname == CheckIsLocal_UI) {
        isUpdating = true;
        syncLoadAllAsset(record->m_AssetBundle);
        CheckDelayAddList();
        isUpdating = false;
        return !callbacks.empty();
    }
    if (!record->m_AssetBundle) {
        FailAll("no bundle");
        return false;
    }
    isLoadedAssetBundle = true;
    assetBundle = record->m_AssetBundle;
    if (callbacks.empty()) return true;
    isUpdating = true;
    for (auto& [id, item] : callbacks) {
        // Requests are shared by asset name: if ids 4 and 5 both want "icon", 4 starts the load
        // and 5 finds it. A null request is not stored, so updateLoadAsset asks again.
        if (!isLoadingRequest.count(item.assetName))
            if (auto req = loader->RequestAsyncLoad(assetBundle, item.assetName, item.m_Type))
                isLoadingRequest[item.assetName] = req;
    }
    CheckDelayAddList();
    isUpdating = false;
    return true;
}

// isUpdating must be set by the caller, so that a cancel from a callback is recorded instead of
// erasing an entry under the loop.
void AssetBundleLoadAssetOperationFull::syncLoadAllAsset(const std::shared_ptr<Engine::Bundle>& bundle) {
    std::vector<double> done;
    for (auto& [id, item] : callbacks) {
        // A callback may dispose the facade: the rest are answered by its teardown.
        if (Stopping()) break;
        done.push_back(id);
        if (cancelledDuringDelivery_.count(id)) continue;
        // Owns the object until the callback returns, as the callback gets only a raw pointer.
        std::shared_ptr<Engine::Object> asset;
        if (bundle) {
            // Asked afresh each time: a callback may have dropped the cache.
            auto& weak = AssetsWeakMgr::Instance();
            asset = Shared(weak.getMainAssets(subname, m_AssetBundleName, item.assetName, item.m_Type));
            if (!asset) {
                asset = bundle->LoadAsset(item.assetName, item.m_Type);
                if (asset && item.m_Type != AssetsWeakMgr::kTextAssetType)
                    weak.setMainAssets(subname, m_AssetBundleName, asset.get(), item.assetName, item.m_Type);
            }
            if (!asset)
                LoggerHelper::Error("failed to syncLoadAsset:" + m_AssetBundleName + "." + item.assetName,
                                    true);
        }
        LoggerHelper::Debug("loadaynsc success:" + m_AssetBundleName + "." + item.assetName + "," +
                            Describe(asset));
        auto callback = item.callback;
        auto param = item.param;
        if (callback) callback(asset.get(), param);
    }
    for (double id : done) callbacks.erase(id);
    for (double id : cancelledDuringDelivery_) callbacks.erase(id);
    cancelledDuringDelivery_.clear();
}

bool AssetBundleLoadAssetOperationFull::Stopping() const {
    return loader && loader->stopping;
}

void AssetBundleLoadAssetOperationFull::TakeCallbacks(std::vector<CallbackItem>& out) {
    for (auto& [id, item] : callbacks)
        if (!cancelledDuringDelivery_.count(id)) out.push_back(std::move(item));
    for (auto& item : delayAddList) out.push_back(std::move(item));
    callbacks.clear();
    delayAddList.clear();
    cancelledDuringDelivery_.clear();
}

bool AssetBundleLoadAssetOperationFull::updateLoadAsset() {
    if (callbacks.empty()) return !delayAddList.empty();
    isUpdating = true;
    std::vector<double> done;
    for (auto& [id, item] : callbacks) {
        if (Stopping()) break;
        if (cancelledDuringDelivery_.count(id)) continue;
        if (!item.m_Request) {
            if (!isLoadingRequest.count(item.assetName))
                if (auto req = loader->RequestAsyncLoad(assetBundle, item.assetName, item.m_Type))
                    isLoadingRequest[item.assetName] = req;
            // Finished requests stay in isLoadingRequest, so a later callback for the same asset
            // is answered in the walk that first sees it.
            if (auto it = isLoadingRequest.find(item.assetName); it != isLoadingRequest.end())
                item.m_Request = it->second;
        }
        if (item.m_Request && item.m_Request->isDone()) {
            loader->AsyncLoadEnd(item.m_Request);
            auto asset = item.m_Request->asset();
            if (item.m_Type != AssetsWeakMgr::kTextAssetType)
                AssetsWeakMgr::Instance().setMainAssets(subname, m_AssetBundleName, asset.get(),
                                                        item.assetName, item.m_Type);
            done.push_back(id);
            auto callback = item.callback;
            auto param = item.param;
            if (callback) callback(asset.get(), param);
        }
    }
    for (double id : done) callbacks.erase(id);
    for (double id : cancelledDuringDelivery_) callbacks.erase(id);
    cancelledDuringDelivery_.clear();
    CheckDelayAddList();
    isUpdating = false;
    return true;
}

// Within this class it is called after the walk, so a request made by a callback waits for the
// next one. Ids only grow, so moved entries sort after older ones.
void AssetBundleLoadAssetOperationFull::CheckDelayAddList() {
    for (auto& item : delayAddList) {
        double id = item.index;
        callbacks[id] = std::move(item);
    }
    delayAddList.clear();
}

}  // namespace Zentho::Sys
