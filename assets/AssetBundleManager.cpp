/*
 * Opens bundles from a path or file URL and shares each one by path under a reference count.
 * Creating an entry reads the file; a handle's IsDone, polled on later frames, opens the bundle,
 * and only then does Bundle return it. The count starts at 1 for the manager's own hold, so 1
 * means no user is left. An entry unloaded while its create request is still running waits in
 * NoDoneAssetBundleDic, which all managers share, until it is asked for again or a Clear finds it
 * finished.
 */
#include "assets/AssetBundleManager.h"

#include <fstream>
#include <iterator>

#include "engine/loop/Time.h"
#include "engine/platform/SafeFile.h"
#include "foundation/LoggerHelper.h"

namespace Zentho::Sys {

using Zentho::util::LoggerHelper;

// Reads the file at once but reports done a frame later: made on frame 100, it is done on 101. A
// failure becomes done in the same way, with error set and no bytes.
AssetBundleManager::UrlDownload::UrlDownload(std::string u) : url(std::move(u)) {
    doneFrame = Engine::Time::frameCount() + 1;
    if (url.rfind("file://", 0) == 0) {
        std::string file = url.substr(7);
        // "file:///C:/x" names a drive path; "file:///x" an absolute one.
        if (file.size() > 3 && file[0] == '/' && file[2] == ':') file = file.substr(1);
        std::string why;
        bytes = Engine::SafeFile::ReadBytes(file, Engine::SafeFile::ReadKind::Asset, &why);
        if (!bytes) error = why.empty() ? "cannot read " + file : why;
    } else {
        error = "unsupported URL " + url;
    }
}

bool AssetBundleManager::UrlDownload::isDone() const {
    return Engine::Time::frameCount() >= doneFrame;
}

// Opens a new bundle from the bytes on every call, so CheckIsDone calls it once and keeps the
// result.
std::shared_ptr<Engine::Bundle> AssetBundleManager::UrlDownload::assetBundle() const {
    if (!isDone() || !bytes) return nullptr;
    return Engine::Bundle::OpenFromMemory(*bytes, nullptr, url);
}

AssetBundleManager::AssetBundleRef::AssetBundleRef(std::string path, ClearOnSceneSwitch clear)
    : path_(std::move(path)), clearOnSceneSwitch_(clear) {
    std::string url = path_.find("://") == std::string::npos ? "file:///" + path_ : path_;
    w = std::make_shared<UrlDownload>(url);
}

bool AssetBundleManager::AssetBundleRef::Release() {
    // One user brings the count to 2, so the last release leaves 1 and unloads.
    if (--refCount_ <= 1) {
        Unload(UnloadInstances::No);
        return true;
    }
    return false;
}

bool AssetBundleManager::AssetBundleRef::CheckIsDone() {
    if (wwwIsDone) return assetBundleReq_ ? assetBundleReq_->isDone() : true;
    if (!w || !w->isDone()) return false;
    assetBundle_ = w->assetBundle();
    // Set even when the bundle did not open, so a bad file is not tried again: the entry is done
    // and Bundle returns null.
    wwwIsDone = true;
    return true;
}

void AssetBundleManager::AssetBundleRef::Unload(UnloadInstances unloadInstances) {
    const bool all = unloadInstances == UnloadInstances::Yes;
    if (assetBundleReq_) {
        if (auto b = assetBundleReq_->assetBundle()) b->Unload(all);
        if (!assetBundleReq_->isDone()) {
            // The entry is parked with its request kept, so this returns before the resets below.
            NoDoneAssetBundleDic.try_emplace(path_, shared_from_this());
            return;
        }
    }
    if (assetBundle_) assetBundle_->Unload(all);
    assetBundle_.reset();
    assetBundleReq_.reset();
}

std::shared_ptr<Engine::Bundle> AssetBundleManager::AssetBundleData::Bundle() const {
    if (ref_->assetBundle_) return ref_->assetBundle_;
    if (ref_->assetBundleReq_ && ref_->assetBundleReq_->isDone()) return ref_->assetBundleReq_->assetBundle();
    return nullptr;
}

AssetBundleManager::AssetBundleData AssetBundleManager::CreateAssetBundle(const std::string& path,
                                                                          ProgressFunc progress) {
    return createAssetBundle(path, std::move(progress), ClearOnSceneSwitch::Yes);
}

AssetBundleManager::AssetBundleData AssetBundleManager::CreateAssetBundleThatDoNotClearOnSceneSwitch(
    const std::string& path, ProgressFunc progress) {
    return createAssetBundle(path, std::move(progress), ClearOnSceneSwitch::No);
}

// The clear setting and the progress call apply to a new entry only; an existing one keeps the
// setting it was made with.
AssetBundleManager::AssetBundleData AssetBundleManager::createAssetBundle(const std::string& path,
                                                                          ProgressFunc progress,
                                                                          ClearOnSceneSwitch clear) {
    if (auto it = assetBundleMaps_.find(path); it != assetBundleMaps_.end()) {
        it->second->AddRef();
        return AssetBundleData(it->second);
    }
    // A parked entry is taken back into use instead of opening the same path twice.
    if (auto it = NoDoneAssetBundleDic.find(path); it != NoDoneAssetBundleDic.end() && it->second) {
        auto ref = it->second;
        NoDoneAssetBundleDic.erase(it);
        assetBundleMaps_[path] = ref;
        ref->AddRef();
        return AssetBundleData(ref);
    }
    auto ref = std::make_shared<AssetBundleRef>(path, clear);
    if (progress) {
        auto slash = ref->w->url.rfind('/');
        progress(slash == std::string::npos ? ref->w->url : ref->w->url.substr(slash + 1));
    }
    assetBundleMaps_[path] = ref;
    ref->AddRef();
    return AssetBundleData(ref);
}

void AssetBundleManager::DestoryAssetBundle(const std::string& path) {
    auto it = assetBundleMaps_.find(path);
    if (it == assetBundleMaps_.end()) return;
    if (--it->second->refCount_ <= 1) {
        it->second->Unload(UnloadInstances::No);
        assetBundleMaps_.erase(it);
    }
}

void AssetBundleManager::Clear(UnloadInstances unloadInstances) {
    std::map<std::string, std::shared_ptr<AssetBundleRef>> kept;
    for (auto& [path, ref] : assetBundleMaps_) {
        if (unloadInstances == UnloadInstances::No) {
            if (ref->clearOnSceneSwitch_ == ClearOnSceneSwitch::No) {
                kept[path] = ref;
                continue;
            }
            // A scene switch does not take a bundle from a user who still holds it; it is logged
            // and kept. With UnloadInstances::Yes every entry is unloaded whatever its count.
            if (ref->refCount_ > 1) {
                LoggerHelper::Error("Bundle ref not 1" + path, true);
                kept[path] = ref;
                continue;
            }
            ref->Unload(UnloadInstances::No);
        } else {
            ref->Unload(UnloadInstances::Yes);
        }
    }
    assetBundleMaps_ = std::move(kept);
    for (auto it = NoDoneAssetBundleDic.begin(); it != NoDoneAssetBundleDic.end();) {
        auto ref = it->second;
        if (ref && ref->CheckIsDone()) {
            // Finished parked entries leave the table; unfinished ones wait for a later Clear.
            if (--ref->refCount_ <= 1) ref->Unload(UnloadInstances::No);
            it = NoDoneAssetBundleDic.erase(it);
        } else {
            ++it;
        }
    }
}

void AssetBundleManager::loadAssetBundle(const std::string&,
                                         std::shared_ptr<Engine::BundleCreateRequest>& request,
                                         std::shared_ptr<Engine::Bundle>& bundle) {
    request.reset();
    bundle.reset();
}

void AssetBundleManager::loadAssetBundle(const std::vector<std::uint8_t>&, const std::string&,
                                         std::shared_ptr<Engine::BundleCreateRequest>& request,
                                         std::shared_ptr<Engine::Bundle>& bundle) {
    request.reset();
    bundle.reset();
}

}  // namespace Zentho::Sys
