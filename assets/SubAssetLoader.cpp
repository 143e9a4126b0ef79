/*
 * Turns bundle and asset names into engine objects, either at once or through callbacks on a later
 * frame. An open bundle's record sits in the loaded, preloaded or to-be-unloaded table, and a name
 * wanted again while it waits for unloading is taken back instead of reopened. On the asynchronous
 * road LoadAsset queues an operation and starts the opens, and Update turns finished opens into
 * loaded records before it runs the operations. Names in m_DownloadingErrors are not opened again
 * on that road until Initialize clears them. Initialize has to come first, since it sets the path
 * roots and the manifest that both roads depend on.
 */
#include "assets/SubAssetLoader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "assets/AssetLoader2.h"
#include "assets/AssetsWeakMgr.h"
#include "assets/CdnMarker.h"
#include "assets/LocalFiles.h"
#include "assets/PadAssetLoader.h"
#include "assets/VerMgr.h"
#include "engine/loop/Time.h"
#include "engine/platform/Log.h"
#include "engine/render/Texture.h"
#include "foundation/DevSwitch.h"
#include "foundation/FileUtilNew.h"
#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"
#include "runtime/CSEventTool.h"
#include "runtime/TimerManager2.h"

namespace Zentho::Sys {

using detail::FileExists;
using detail::Lower;
using detail::ReadWhole;
using Zentho::util::FileUtilNew;
using Zentho::util::LoggerHelper;

namespace {

// The asset named by a bundle name's last path segment up to its first ".".
std::string MainAssetName(const std::string& bundle) {
    // Both kinds of slash count, and the cut is at the first dot, so "icon/coin.small.x" gives
    // "coin". A name with neither slash nor dot comes back whole.
    auto slash = bundle.find_last_of("/\\");
    std::string file = slash == std::string::npos ? bundle : bundle.substr(slash + 1);
    auto dot = file.find('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

// Turns a throwing read into an empty result, which Update later records as a failed open, so the
// exception does not escape through the load call that asked for the bytes.
std::optional<std::vector<std::uint8_t>> PadBytes(const std::string& path) {
    try {
        return PadAssetLoader::Instance().LoadAssetBytesByUrl(path);
    } catch (const std::exception& e) {
        LoggerHelper::Error(std::string("pad read failed:") + path + "," + e.what(), true);
        return std::nullopt;
    }
}

constexpr const char* kNoManifest =
    "Please initialize AssetBundleManifest by calling AssetBundleManager.Initialize()";
constexpr const char* kOpenFail = "LoadFromFileFail";

// debugRes takes bundles from outside the version database: a developer-build switch.
bool DebugResOn() {
    return Zentho::util::DevSwitch(AssetLoader2::debugRes, "debugRes");
}

}  // namespace

SubAssetLoader::~SubAssetLoader() {
    Dispose();
}

// The paths must be set before LoadManifest, which looks for the manifest's bundle through them.
// The old manifest is dropped first, so when the new one cannot be read m_Manifest stays null and
// later asynchronous requests are parked in pendingLoad.
void SubAssetLoader::Initialize() {
    m_DownloadingErrors.clear();
    m_Manifest.reset();
    clearAllAssetBundle();
    preparePath();
    LoadManifest();
}

// The callbacks are taken out first and run only after the tables are empty, so one that calls
// back into the loader meets the cleared state. They run from local lists, which such a call
// cannot change under the loop.
void SubAssetLoader::Dispose() {
    auto pending = TakePendingCallbacks();
    m_abCreateDict.clear();
    m_downFiles.clear();
    clearAllAssetBundle();
    for (auto& item : pending)
        if (item.callback) item.callback(nullptr, item.param);
    // Taken only after the loop above, so cache hits queued by those callbacks are answered here
    // as well.
    auto cached = std::move(cachedAnswers_);
    cachedAnswers_.clear();
    for (auto& a : cached)
        if (a.callback) a.callback(nullptr, a.args);
}

// Both lists are gathered, as an operation made during the pass may not have joined the main one
// yet. The sort by index gives one order across operations; without it the callbacks would come
// out grouped by bundle.
std::vector<AssetBundleLoadAssetOperationFull::CallbackItem> SubAssetLoader::TakePendingCallbacks() {
    std::vector<AssetBundleLoadAssetOperationFull::CallbackItem> out;
    auto ops = std::move(m_InProgressOperations);
    m_InProgressOperations.clear();
    for (auto& op : addedDuringPass_) ops.push_back(op);
    addedDuringPass_.clear();
    for (auto& op : ops)
        if (auto* full = dynamic_cast<AssetBundleLoadAssetOperationFull*>(op.get())) full->TakeCallbacks(out);
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
    return out;
}

// The roots end in a slash because bundle names are appended to them directly.
void SubAssetLoader::preparePath() {
    std::string platform = VerHelper::Instance().GetPlatformFolder();
    pkgResBase = FileUtilNew::GetStreamingPath() + "/" + kAssetBundlesPath + platform + "/" + SubName + "/";
    pkgFileBase = pkgResBase;
    localResBase = FileUtilNew::GetPersisitPath() + "/res/" + SubName + "/";
    localFileBase = localResBase;
    assetPrefix = std::string(kAssetBundlesPath) + platform + "/" + SubName + "/";
    // The budget in stopwatch ticks: at 10,000,000 ticks per second, 0.02 s gives 200,000.
    maxLoadTicks = static_cast<std::int64_t>(static_cast<double>(stopWatch.Frequency()) * MAX_LOAD_TIME);
}

// Tries the developer's local file first, then the version database, or the plain folders when
// encryptPath is off. pos tells the caller how to open the result, so the two must be used
// together; an empty path means there is nothing to open now.
std::string SubAssetLoader::GetAssetUrl(const std::string& bundle, ResPos& pos) {
    if (DebugResOn()) {
        std::string p = (std::filesystem::path(FileUtilNew::GetPersisitPath()) / SubName / bundle).string();
        LoggerHelper::Debug("try read local file:" + p);
        if (AssetLoader2::SafeName(bundle) && FileExists(p)) {
            LoggerHelper::Debug("read local file:" + p);
            pos = ResPos::LOCAL;
            return p;
        }
    }
    if (encryptPath) return VerMgr::Instance()->GetAssetUrl(SubName, bundle, pos);
    pos = ResPos::ORIG;
    return OutsidePath(bundle);
}

std::string SubAssetLoader::GetSyncAssetUrl(const std::string& bundle, ResPos& pos) {
    if (DebugResOn()) {
        std::string p = FileUtilNew::GetPersisitPath() + "/res/" + SubName + "/" + bundle;
        if (AssetLoader2::SafeName(bundle) && FileExists(p)) {
            LoggerHelper::Debug("read local file:" + p);
            pos = ResPos::LOCAL;
            return p;
        }
    }
    if (encryptPath) return VerMgr::Instance()->GetSyncAssetUrl(SubName, bundle, pos);
    pos = ResPos::ORIG;
    return OutsidePath(bundle);
}

std::string SubAssetLoader::OutsidePath(const std::string& bundle) const {
    // The name becomes a path below the two roots.
    if (!AssetLoader2::SafeName(bundle)) {
        LoggerHelper::Error("bad bundle name:" + bundle, true);
        return {};
    }
    // A local copy wins over the packaged one. The package path is returned without a check, so a
    // file missing from both places shows up only when the open fails.
    if (FileExists(localResBase + bundle)) return localResBase + bundle;
    return pkgResBase + bundle;
}

std::shared_ptr<Engine::Bundle> SubAssetLoader::OpenSync(const std::string& path, ResPos pos,
                                                         std::string& error) {
    // Only package bundles come from the delivery pack; a local copy is opened by path on that
    // build too. The pack call gives no reason for a failure, so a fixed text is set here.
    if (LocalConfig::isPAD && pos == ResPos::ORIG) {
        auto bundle = PadAssetLoader::Instance().LoadAssetBundleByUrl(path);
        if (!bundle) error = "not in the delivery pack";
        return bundle;
    }
    return Engine::Bundle::Open(path, &error);
}

void SubAssetLoader::LoadManifest() {
    ResPos pos = ResPos::NULL_;
    // The manifest sits in a bundle named like the sub-folder itself, so for "ui" the bundle asked
    // for is "ui".
    std::string path = GetAssetUrl(SubName, pos);
    // The manifest is not on the device. m_Manifest stays null, which keeps asynchronous requests
    // parked and makes LoadAssetSync return null.
    if (pos != ResPos::ORIG && pos != ResPos::LOCAL) {
        CdnMarker::Write(LocalConfig::GetCdnNum());
        return;
    }
    if (path.empty()) return;
    std::string error;
    auto bundle = OpenSync(path, pos, error);
    if (!bundle) {
        LoggerHelper::Error("LoadManifest fail:" + SubName + "," + path, true);
        return;
    }
    auto manifest = std::dynamic_pointer_cast<Engine::AssetBundleManifest>(
        bundle->LoadAsset("AssetBundleManifest", "AssetBundleManifest"));
    // The bundle is closed but the objects loaded from it are kept, since the manifest goes on
    // being used after this.
    bundle->Unload(false);
    if (!manifest) {
        LoggerHelper::Error("LoadManifest loadasset fail:" + SubName + "," + path, true);
        return;
    }
    // Set before the event goes out, so that a listener can already load. The parked names are
    // replayed afterwards; LoadAsset queued their operations when they were asked for, so only the
    // opening of the bundles is left to start.
    m_Manifest = manifest;
    CSEventTool::SendMain(AssetLoader2::LOAD_MANIFEST_READY, {std::string(SubName)});
    auto pending = std::move(pendingLoad);
    pendingLoad.clear();
    for (const auto& n : pending) LoadAssetBundle(n, false);
}

void SubAssetLoader::OnLoadManifest(const std::shared_ptr<Engine::Object>& obj) {
    auto manifest = std::dynamic_pointer_cast<Engine::AssetBundleManifest>(obj);
    if (!manifest) {
        LoggerHelper::Error("load manifest error", true);
        return;
    }
    m_Manifest = manifest;
    CSEventTool::Send(AssetLoader2::LOAD_MANIFEST_READY, {std::string(SubName)});
    auto pending = std::move(pendingLoad);
    pendingLoad.clear();
    for (const auto& n : pending) LoadAssetBundle(n, false);
}

void SubAssetLoader::OnWaitAssetLoaded(const ObjectArray& args) {
    if (args.empty()) return;
    // The first argument must hold a std::string. With any other type, a C string included, the
    // cast gives null and the call does nothing.
    const auto* name = std::any_cast<std::string>(&args[0]);
    if (!name) return;
    std::erase(waitToLoadBundles, *name);
    LoadAssetBundle(*name, false);
}

// Picks the variant whose suffix stands earliest in m_Variants. With "icon.hd" and "icon.sd" in
// the manifest and m_Variants of hd, sd, the name "icon.sd" becomes "icon.hd". Suffixes not listed
// in m_Variants are passed over, and if none fits, or the name is not a variant at all, it comes
// back unchanged.
std::string SubAssetLoader::RemapVariantName(const std::string& name) const {
    if (!m_Manifest) return name;
    auto variants = m_Manifest->GetAllAssetBundlesWithVariant();
    if (std::find(variants.begin(), variants.end(), name) == variants.end()) return name;
    auto base = name.substr(0, name.find('.'));
    std::string best = name;
    std::size_t bestIdx = m_Variants.size();
    for (const auto& v : variants) {
        auto dot = v.find('.');
        if (v.substr(0, dot) != base || dot == std::string::npos) continue;
        auto it = std::find(m_Variants.begin(), m_Variants.end(), v.substr(dot + 1));
        auto idx = static_cast<std::size_t>(it - m_Variants.begin());
        if (it != m_Variants.end() && idx < bestIdx) {
            bestIdx = idx;
            best = v;
        }
    }
    return best;
}

// Returns none for an empty name, for a missing manifest and for a bundle without dependencies, so
// callers cannot tell these apart. Lists that are not empty are cached with their variant names
// already chosen, so a later change of m_Variants does not reach them. GetLoadedAssetBundle reads
// this cache directly.
std::optional<std::vector<std::string>> SubAssetLoader::GetDepends(const std::string& bundle) {
    if (bundle.empty()) {
        LoggerHelper::Error("SubAssetLoader.GetDepends assetBundleName nil", true);
        return std::nullopt;
    }
    if (!m_Manifest) return std::nullopt;
    if (auto it = m_Dependencies.find(bundle); it != m_Dependencies.end()) return it->second;
    auto deps = m_Manifest->GetAllDependencies(bundle);
    if (deps.empty()) return std::nullopt;
    for (auto& d : deps) d = RemapVariantName(d);
    m_Dependencies[bundle] = deps;
    return deps;
}

// Only positive answers are cached. A remote bundle is looked up again on each call, which is how
// a finished download gets noticed.
bool SubAssetLoader::GetIsInLocal(const std::string& name) {
    if (name.empty() || inLocalDict.count(name)) return true;
    auto pos = VerMgr::Instance()->GetResPos(SubName, name);
    if (pos == ResPos::REMOTE_RES || pos == ResPos::REMOTE_DATA) return false;
    inLocalDict[name] = true;
    return true;
}

// A bundle counts as local only when its dependencies do too. Without a manifest the dependencies
// are unknown and the bundle alone decides.
bool SubAssetLoader::CheckAssetInLocal(const std::string& bundle) {
    if (!GetIsInLocal(bundle)) return false;
    if (auto deps = GetDepends(bundle))
        for (const auto& d : *deps)
            if (!GetIsInLocal(d)) return false;
    return true;
}

// Rescues a record from the unload queue. Its name may still stand in toDelAssetBundleList; the
// drain then finds no record under it in toDelAsset and leaves the bundle open.
SubAssetLoader::BundlePtr SubAssetLoader::TakeBack(const std::string& name) {
    auto it = toDelAsset.find(name);
    if (it == toDelAsset.end()) return nullptr;
    auto rec = it->second;
    toDelAsset.erase(it);
    m_LoadedAssetBundles[name] = rec;
    return rec;
}

std::shared_ptr<Engine::Bundle> SubAssetLoader::LoadAssetBundleInternalSync(const std::string& name,
                                                                            bool loadDepend) {
    if (auto it = m_LoadedAssetBundles.find(name); it != m_LoadedAssetBundles.end())
        return it->second->m_AssetBundle;
    if (auto it = preloadAssetBundles.find(name); it != preloadAssetBundles.end())
        return it->second->m_AssetBundle;
    // The list from GetAllDependencies is taken as complete, so each dependency is opened with
    // loadDepend false and the recursion goes one level deep. A dependency that fails to open is
    // logged but does not stop the bundle that needs it.
    auto openDeps = [&] {
        if (!m_Manifest) {
            LoggerHelper::Error(kNoManifest, true);
            return;
        }
        if (auto deps = GetDepends(name))
            for (const auto& d : *deps)
                if (d != name) LoadAssetBundleInternalSync(d, false);
    };
    // The bundle itself is still open, but its dependencies may have been drained in the meantime,
    // so they are opened again if needed.
    if (auto rec = TakeBack(name)) {
        if (loadDepend) openDeps();
        return rec->m_AssetBundle;
    }
    if (loadDepend) openDeps();
    ResPos pos = ResPos::NULL_;
    std::string path = GetSyncAssetUrl(name, pos);
    if (path.empty()) {
        LoggerHelper::Error("failed to get url:" + name + ",url:" + path, true);
        return nullptr;
    }
    std::string error;
    auto bundle = OpenSync(path, pos, error);
    if (!bundle) {
        LoggerHelper::Error("failed to load assetbundle from file,assetBundleName:" + name + ".url:" + path,
                            true);
        return nullptr;
    }
    m_LoadedAssetBundles[name] = std::make_shared<LoadedAssetBundle>(bundle);
    return bundle;
}

std::shared_ptr<Engine::Bundle> SubAssetLoader::LoadAssetBundleSync(const std::string& bundle) {
    return LoadAssetBundleInternalSync(RemapVariantName(bundle), true);
}

std::shared_ptr<Engine::Object> SubAssetLoader::LoadAssetSync(const std::string& bundle,
                                                              const std::string& asset,
                                                              const std::string& type) {
    // A live hit is returned before the manifest is looked at, so it works even without one. The
    // lookup and the later setMainAssets call both use the name as given, not the variant name, so
    // that they agree on the key.
    if (auto* hit = AssetsWeakMgr::Instance().getMainAssets(SubName, bundle, asset, type); IsAlive(hit))
        return hit->shared_from_this();
    if (!m_Manifest) return nullptr;
    // Drops an asynchronous open of this name still under way. Otherwise Update would later store
    // its result over the record made by the synchronous open below.
    std::erase_if(m_abCreateDict, [&](const auto& e) { return e.first == bundle; });
    auto b = LoadAssetBundleInternalSync(RemapVariantName(bundle), true);
    if (!b) return nullptr;
    auto obj = b->LoadAsset(asset, type);
    // Text assets are always loaded afresh: recording one would hide the bundle's main asset.
    if (type != AssetsWeakMgr::kTextAssetType)
        AssetsWeakMgr::Instance().setMainAssets(SubName, bundle, obj.get(), asset, type);
    if (!obj) LoggerHelper::Error("load sprite failed:" + bundle + ",sprite:" + asset, true);
    return obj;
}

std::shared_ptr<Engine::Sprite> SubAssetLoader::LoadSpriteSync(const std::string& bundle,
                                                               const std::string& asset) {
    // An asset that loads but is not a sprite comes out of the cast as null.
    return std::dynamic_pointer_cast<Engine::Sprite>(
        LoadAssetSync(bundle, asset, AssetsWeakMgr::kSpriteType));
}

std::shared_ptr<Engine::Sprite> SubAssetLoader::LoadSpriteSync(const std::string& bundle) {
    return LoadSpriteSync(bundle, MainAssetName(bundle));
}

std::shared_ptr<Engine::Texture> SubAssetLoader::LoadRawTextureSync(const std::string& bundle) {
    return std::dynamic_pointer_cast<Engine::Texture>(
        LoadAssetSync(bundle, MainAssetName(bundle), "Texture2D"));
}

std::vector<std::shared_ptr<Engine::Object>> SubAssetLoader::LoadAllAssetSync(const std::string& bundle,
                                                                              const std::string& type) {
    if (!m_Manifest) return {};
    auto b = LoadAssetBundleInternalSync(RemapVariantName(bundle), true);
    if (!b) {
        LoggerHelper::Error("failed to load bundle:" + bundle, true);
        return {};
    }
    auto all = b->LoadAllAssets(type);
    // The bundle goes to the unload queue with its assets kept, so the returned objects stay
    // usable after it is closed. A preloaded bundle is not affected.
    UnloadAssetBundle(bundle, false, false);
    return all;
}

// Returns the id that RemoveOperationCallBack takes, or 0 when no operation was made. A cache hit
// is answered by the next Update, while an empty, "0" or "null" asset name is answered with null
// inside this call, so callers must be ready for the callback to run before they have the return
// value.
double SubAssetLoader::LoadAsset(const std::string& bundleName, const std::string& asset,
                                 const std::string& type, LoadAssetCallback callback, ObjectArray args) {
    if (auto* hit = AssetsWeakMgr::Instance().getMainAssets(SubName, bundleName, asset, type); IsAlive(hit)) {
        cachedAnswers_.push_back({std::move(callback), std::move(args), hit->shared_from_this()});
        return 0;
    }
    if (asset.empty() || asset == "0" || asset == "null") {
        if (callback) callback(nullptr, args);
        return 0;
    }
    std::string bundle = Lower(bundleName);
    // Whichever way is taken, the operation is still queued below. A bundle not yet on the device
    // is only noted here, once per name; its open is started when GetLoadedAssetBundle is asked
    // for it after the download.
    if (!m_Manifest) {
        pendingLoad.push_back(bundle);
    } else if (CheckAssetInLocal(bundle)) {
        LoadAssetBundle(bundle, false);
    } else if (std::find(waitToLoadBundles.begin(), waitToLoadBundles.end(), bundle) ==
               waitToLoadBundles.end()) {
        waitToLoadBundles.push_back(bundle);
    }
    double id = 0;
    Add2OperationList(bundle, asset, type, std::move(callback), std::move(args), id);
    return id;
}

double SubAssetLoader::LoadSpriteAsync(const std::string& bundle, const std::string& asset,
                                       LoadAssetCallback callback, ObjectArray args) {
    if (asset == "null") LoggerHelper::Debug("load null");
    return LoadAsset(bundle, asset, AssetsWeakMgr::kSpriteType, std::move(callback), std::move(args));
}

// Requests for one bundle share one operation: asking for assets x and y of bundle "a" gives one
// operation with two callbacks. A new sprite operation goes to the front of the list, so Update
// reaches it before those already waiting.
void SubAssetLoader::Add2OperationList(const std::string& bundle, const std::string& asset,
                                       const std::string& type, LoadAssetCallback callback, ObjectArray args,
                                       double& id) {
    for (auto* list : {&m_InProgressOperations, &addedDuringPass_}) {
        for (auto& op : *list) {
            if (op->GetAssetBundleName() == bundle) {
                id = op->AddCallback(std::move(callback), asset, type, std::move(args));
                return;
            }
        }
    }
    auto op = std::make_shared<AssetBundleLoadAssetOperationFull>(bundle, SubName);
    op->loader = this;
    id = op->AddCallback(std::move(callback), asset, type, std::move(args));
    // Made from a callback: it runs from the next frame, not twice or early in this pass.
    if (inOperationPass_)
        addedDuringPass_.push_back(op);
    else if (type == AssetsWeakMgr::kSpriteType)
        m_InProgressOperations.insert(m_InProgressOperations.begin(), op);
    else
        m_InProgressOperations.push_back(op);
}

bool SubAssetLoader::CreationInFlight(const std::string& name) const {
    return std::any_of(m_abCreateDict.begin(), m_abCreateDict.end(),
                       [&](const auto& e) { return e.first == name; });
}

// The bundle's own open is started before those of its dependencies. That order is harmless,
// because GetLoadedAssetBundle holds the bundle back until its dependencies are open or have
// failed.
void SubAssetLoader::LoadAssetBundle(const std::string& nameIn, bool isLoadingAssetBundleManifest) {
    if (isLoadingAssetBundleManifest) {
        LoadAssetBundleInternal(nameIn);
        return;
    }
    std::string name = RemapVariantName(nameIn);
    LoadAssetBundleInternal(name);
    LoadDependencies(name);
}

void SubAssetLoader::LoadDependencies(const std::string& name) {
    if (!m_Manifest) {
        LoggerHelper::Error(kNoManifest, true);
        return;
    }
    if (auto deps = GetDepends(name))
        for (const auto& d : *deps)
            if (!d.empty()) LoadAssetBundleInternal(d);
}

// Starts at most one open per name. Loaded, preloaded, in-flight and failed names return early,
// and one waiting for unloading is taken back.
void SubAssetLoader::LoadAssetBundleInternal(const std::string& name) {
    if (m_LoadedAssetBundles.count(name) || preloadAssetBundles.count(name)) return;
    if (TakeBack(name)) return;
    if (CreationInFlight(name) || m_DownloadingErrors.count(name)) return;
    ResPos pos = ResPos::NULL_;
    std::string path = GetAssetUrl(name, pos);
    if (path.empty()) {
        LoggerHelper::Error("failed to get url:" + name, true);
        // A bundle the database does not know is recorded like a failed open: the waiting operations are
        // answered and the line is not repeated. One still to be downloaded is opened once it is local.
        if (VerData::IsOnDevice(pos)) m_DownloadingErrors[name] = "failed to get url";
        return;
    }
    if (pos == ResPos::ORIG && !AssetLoader2::resEncryptKey.empty()) {
        // The name enters m_abCreateDict only at the next Update, so CreationInFlight does not see
        // it yet. This check is what prevents a second read until then.
        if (m_downFiles.count(name)) return;
        // Opened from its bytes unchanged, as the package bundle is not scrambled by that key.
        m_downFiles[name] = LocalConfig::isPAD ? PadBytes(path) : ReadWhole(path);
        return;
    }
    if (LocalConfig::isPAD && pos == ResPos::ORIG) {
        auto req = PadAssetLoader::Instance().LoadAssetBundleByUrlAsync(path);
        if (!req) {
            LoggerHelper::Warning(name + "ab=null,not in the delivery pack", true);
            m_DownloadingErrors[name] = kOpenFail;
            return;
        }
        m_abCreateDict.emplace_back(name, std::move(req));
        return;
    }
    m_abCreateDict.emplace_back(name, Engine::Bundle::OpenAsync(path));
}

// Reached each time a missing bundle is asked for. It looks the path up afresh, so a bundle that
// was not on the device before is opened once its download is there.
void SubAssetLoader::CheckNeedReLoad(const std::string& name) {
    if (!CreationInFlight(name) && !m_DownloadingErrors.count(name)) LoadAssetBundleInternal(name);
}

// Null with error set means the bundle failed for good; null with error untouched means it is not
// ready and should be asked for again later.
SubAssetLoader::BundlePtr SubAssetLoader::GetLoadedAssetBundle(const std::string& name, std::string& error) {
    if (auto it = m_DownloadingErrors.find(name); it != m_DownloadingErrors.end()) {
        error = it->second;
        return nullptr;
    }
    BundlePtr candidate;
    if (auto it = preloadAssetBundles.find(name); it != preloadAssetBundles.end())
        candidate = it->second;
    else if (auto it2 = m_LoadedAssetBundles.find(name); it2 != m_LoadedAssetBundles.end())
        candidate = it2->second;
    else
        candidate = TakeBack(name);
    if (!candidate) {
        CheckNeedReLoad(name);
        return nullptr;
    }
    // A failed dependency is skipped, so the bundle is handed out without it instead of waiting
    // forever. The first one that is merely missing is requested and ends the check, leaving the
    // rest to the next call.
    if (auto it = m_Dependencies.find(name); it != m_Dependencies.end()) {
        for (const auto& d : it->second) {
            if (d.empty() || m_DownloadingErrors.count(d)) continue;
            if (preloadAssetBundles.count(d) || m_LoadedAssetBundles.count(d)) continue;
            if (TakeBack(d)) continue;
            CheckNeedReLoad(d);
            return nullptr;
        }
    }
    return candidate;
}

// Starts at most one asset load per frame, in one of five slots. Null means there was no bundle,
// this frame's turn is used up or every slot is busy; in the last two cases the caller can try
// again on a later frame.
std::shared_ptr<Engine::AssetBundleRequest> SubAssetLoader::RequestAsyncLoad(
    const std::shared_ptr<Engine::Bundle>& bundle, const std::string& asset, const std::string& type) {
    std::int64_t frame = Engine::Time::frameCount();
    if (lastLoadFramecount >= frame || !bundle) return nullptr;
    double now = Engine::Time::time();
    if (asyncLoadList.size() < static_cast<std::size_t>(MAX_ASYNC_LOAD)) asyncLoadList.resize(MAX_ASYNC_LOAD);
    for (auto& slot : asyncLoadList) {
        // A slot held for more than 30 s is given away even though its request never ended: one
        // taken at 100 s can be reused once the time is past 130 s. This keeps lost requests from
        // blocking the slots for good.
        if (slot.used && now - slot.tm <= MAX_ASYNC_LOAD_TIME) continue;
        slot.tm = now;
        slot.used = true;
        slot.req = bundle->LoadAssetAsync(asset, type);
        lastLoadFramecount = frame;
        return slot.req;
    }
    return nullptr;
}

// A request whose slot has been given to another matches nothing here, so ending it late does not
// free the new holder's slot.
void SubAssetLoader::AsyncLoadEnd(const std::shared_ptr<Engine::AssetBundleRequest>& req) {
    for (auto& slot : asyncLoadList)
        if (slot.req == req) {
            slot.req.reset();
            slot.used = false;
        }
}

void SubAssetLoader::DeliverCachedAnswers() {
    if (cachedAnswers_.empty()) return;
    auto due = std::move(cachedAnswers_);
    cachedAnswers_.clear();
    for (std::size_t i = 0; i < due.size(); ++i) {
        if (stopping) {
            // The teardown answers what is left, in order.
            cachedAnswers_.insert(cachedAnswers_.begin(), std::make_move_iterator(due.begin() + i),
                                  std::make_move_iterator(due.end()));
            return;
        }
        // Only a weak reference was kept, so an asset destroyed since the hit is answered with
        // null. The lock keeps a live one from going away while its callback runs.
        auto asset = due[i].asset.lock();
        if (due[i].callback) due[i].callback(IsAlive(asset.get()) ? asset.get() : nullptr, due[i].args);
    }
}

// The order lets work flow through within one frame: bytes read earlier become open requests,
// finished requests become loaded bundles, and the operations then run against those bundles.
void SubAssetLoader::Update() {
    DeliverCachedAnswers();
    // Started after the cached answers, so the time spent in their callbacks does not count
    // against the opening budget.
    stopWatch = Engine::Stopwatch::StartNew();
    maxLoadTicks = static_cast<std::int64_t>(static_cast<double>(stopWatch.Frequency()) * MAX_LOAD_TIME);
    for (auto it = m_downFiles.begin(); it != m_downFiles.end();) {
        if (it->second)
            m_abCreateDict.emplace_back(it->first,
                                        Engine::Bundle::OpenFromMemoryAsync(std::move(*it->second)));
        else
            m_DownloadingErrors[it->first] = kOpenFail;
        it = m_downFiles.erase(it);
    }
    for (std::size_t i = 0; i < m_abCreateDict.size();) {
        auto& [name, req] = m_abCreateDict[i];
        if (!req->isDone() || req->progress() < 1.0f) {
            ++i;
            continue;
        }
        auto bundle = req->assetBundle();
        // Copied out before the erase, which leaves the references name and req pointing at the
        // wrong entry or past the end.
        std::string n = name;
        std::string error = req->error();
        m_abCreateDict.erase(m_abCreateDict.begin() + static_cast<std::ptrdiff_t>(i));
        if (!bundle) {
            LoggerHelper::Warning(n + "ab=null" + (error.empty() ? "" : "," + error), true);
            m_DownloadingErrors[n] = kOpenFail;
            continue;
        }
        m_LoadedAssetBundles[n] = std::make_shared<LoadedAssetBundle>(bundle);
        // Checked only after a bundle has been stored, so at least one finished bundle gets
        // through each frame however slow it was. The others stay in the list for the next frame.
        if (stopWatch.ElapsedTicks() > maxLoadTicks) break;
    }
    inOperationPass_ = true;
    for (std::size_t i = 0; i < m_InProgressOperations.size() && !stopping;) {
        // A copy of the pointer keeps the operation alive while its callbacks run. They may change
        // the list, so a finished operation is searched for again below and not erased by its
        // index.
        auto op = m_InProgressOperations[i];
        if (!op->Update()) {
            auto it = std::find(m_InProgressOperations.begin(), m_InProgressOperations.end(), op);
            if (it != m_InProgressOperations.end()) m_InProgressOperations.erase(it);
        } else {
            ++i;
        }
    }
    inOperationPass_ = false;
    // Callbacks asked during the pass join their operations now, to be delivered from the next frame.
    for (auto& op : m_InProgressOperations)
        if (auto* full = dynamic_cast<AssetBundleLoadAssetOperationFull*>(op.get()))
            full->CheckDelayAddList();
    for (auto& op : addedDuringPass_) {
        auto* full = dynamic_cast<AssetBundleLoadAssetOperationFull*>(op.get());
        if (full) full->CheckDelayAddList();
        // The type of the first callback decides the place of the whole operation. As each sprite
        // operation goes to the very front, two made in the order a, b end up as b, a.
        bool sprite = full && !full->callbacks.empty() &&
                      full->callbacks.begin()->second.m_Type == AssetsWeakMgr::kSpriteType;
        if (sprite)
            m_InProgressOperations.insert(m_InProgressOperations.begin(), op);
        else
            m_InProgressOperations.push_back(op);
    }
    addedDuringPass_.clear();
    if (stopping) return;
    // One drain runs at a time. Without routineHost the bundles stay in toDelAsset, where TakeBack
    // can still find them.
    if (toDelAssetBundleList.empty() && !toDelAsset.empty() && routineHost && !drainRunning_)
        routineHost->StartRoutine(CheckUnloadAssetBundle());
    if (toDelAsset.empty() && AssetsWeakMgr::HasInstance()) AssetsWeakMgr::Instance().Urgent(false);
}

// Works through the names queued when it starts; bundles released later wait for the next drain
// that Update starts. Ten bundles take about 0.3 s at one per interval, while in urgent mode the
// wait is skipped and they go in one step.
Engine::Routine SubAssetLoader::CheckUnloadAssetBundle() {
    drainRunning_ = true;
    for (const auto& [name, rec] : toDelAsset) toDelAssetBundleList.push_back(name);
    while (!toDelAssetBundleList.empty()) {
        std::string name = toDelAssetBundleList.front();
        if (auto it = toDelAsset.find(name); it != toDelAsset.end()) {
            if (it->second->m_AssetBundle)
                it->second->m_AssetBundle->Unload(it->second->isUnloadLoadedAssets);
            toDelAsset.erase(it);
        }
        toDelAssetBundleList.erase(toDelAssetBundleList.begin());
        if (AssetsWeakMgr::HasInstance() && AssetsWeakMgr::Instance().Urgent()) continue;
        co_await Engine::WaitSeconds{UNLOAD_INTERVAL};
    }
    drainRunning_ = false;
}

// Preloaded bundles are never released here, and dependencies are left alone. A bundle already
// queued is first taken back, so a repeated call can change its flag or close it at once. With
// isNow the loaded assets go too, whatever isUnloadLoadedAssets says.
void SubAssetLoader::UnloadAssetBundle(const std::string& bundle, bool isUnloadLoadedAssets, bool isNow) {
    if (preloadAssetBundles.count(bundle)) return;
    TakeBack(bundle);
    auto it = m_LoadedAssetBundles.find(bundle);
    if (it == m_LoadedAssetBundles.end()) return;
    auto rec = it->second;
    m_LoadedAssetBundles.erase(it);
    if (isNow) {
        if (rec->m_AssetBundle) rec->m_AssetBundle->Unload(true);
        return;
    }
    rec->isUnloadLoadedAssets = isUnloadLoadedAssets;
    toDelAsset[bundle] = rec;
}

void SubAssetLoader::RemoveOperationCallBack(const std::string& bundle, double id) {
    // Also an operation made by a callback of the running pass: it waits in addedDuringPass_.
    for (auto* list : {&m_InProgressOperations, &addedDuringPass_})
        for (auto& op : *list)
            if (op->GetAssetBundleName() == bundle) op->RemoveCallBack(id);
}

void SubAssetLoader::PreLoadSync(const std::vector<std::string>& names) {
    for (const auto& n : names) PreloadSync(Lower(n));
}

// Moves the record into the preload table, where UnloadAssetBundle does not touch it. Only the
// bundle itself is kept this way; its dependencies stay in the loaded table. For one already
// preloaded there is no loaded record to move, so its assets are not requested a second time.
std::shared_ptr<Engine::Bundle> SubAssetLoader::PreloadSync(const std::string& bundle) {
    if (!CheckAssetInLocal(bundle)) {
        Engine::Log::Info("不在本地的UI资源：" + bundle);
        return nullptr;
    }
    auto b = LoadAssetBundleInternalSync(bundle, true);
    if (auto it = m_LoadedAssetBundles.find(bundle); it != m_LoadedAssetBundles.end()) {
        preloadAssetBundles[bundle] = it->second;
        m_LoadedAssetBundles.erase(it);
        if (b) b->LoadAllAssetsAsync();
    }
    return b;
}

Engine::Shader* SubAssetLoader::GetPreloadShader(const std::string& name) {
    if (!preloadShaders) {
        // Created before the bundle is opened, so the attempt is made only once. If it fails the
        // table stays empty and every name falls through to Shader::Find.
        preloadShaders.emplace();
        auto sw = Engine::Stopwatch::StartNew();
        auto b = LoadAssetBundleInternalSync(kShaderBundle, true);
        if (b) {
            for (const auto& obj : b->LoadAllAssets("Shader")) {
                auto shader = std::dynamic_pointer_cast<Engine::Shader>(obj);
                if (!shader) continue;
                // With two shaders of the same name the first one is kept and the second is only
                // logged.
                if (!preloadShaders->emplace(shader->name(), shader).second)
                    Engine::Log::Error("材质名称重复：" + shader->name());
            }
            LoggerHelper::Debug("load shader tm:" + std::to_string(sw.ElapsedMilliseconds()) + "," +
                                std::to_string(Engine::Time::frameCount()));
            auto rec = m_LoadedAssetBundles.count(kShaderBundle) ? m_LoadedAssetBundles[kShaderBundle]
                                                                 : std::make_shared<LoadedAssetBundle>(b);
            preloadAssetBundles[kShaderBundle] = std::make_shared<LoadedAssetBundle>(rec->m_AssetBundle);
        }
    }
    if (auto it = preloadShaders->find(name); it != preloadShaders->end()) return it->second.get();
    return Engine::Shader::Find(name);
}

std::string SubAssetLoader::GetVideoUrl(const std::string& fileName) {
    ResPos pos = ResPos::NULL_;
    // The whole name is lowercased, so "Intro.mp4" is looked up as "movie/intro.mp4". The position
    // is dropped, and an empty result means no path was found.
    return GetSyncAssetUrl(Lower("movie/" + fileName), pos);
}

// More than a query: a bundle that is loaded or waiting for unloading is moved into the preload
// table, which from then on protects it from UnloadAssetBundle.
bool SubAssetLoader::CheckHasPreload(const std::string& bundle) {
    if (preloadAssetBundles.count(bundle)) return true;
    BundlePtr rec;
    if (auto it = m_LoadedAssetBundles.find(bundle); it != m_LoadedAssetBundles.end()) {
        rec = it->second;
        m_LoadedAssetBundles.erase(it);
    } else if (auto it2 = toDelAsset.find(bundle); it2 != toDelAsset.end()) {
        rec = it2->second;
        toDelAsset.erase(it2);
    }
    if (!rec) return false;
    preloadAssetBundles[bundle] = rec;
    return true;
}

SubAssetLoader::BundlePtr SubAssetLoader::GetToDelAssetBundle(const std::string& bundle) const {
    auto it = toDelAsset.find(bundle);
    return it == toDelAsset.end() ? nullptr : it->second;
}

// Cuts by length without comparing the text, so the name must really start with assetPrefix. With
// the prefix "AssetBundles/X/ui/", 18 characters long, "AssetBundles/X/ui/icon/a" gives "icon/a";
// a name no longer than the prefix gives an empty string.
std::string SubAssetLoader::removePrefix(const std::string& name) const {
    return name.size() <= assetPrefix.size() ? std::string() : name.substr(assetPrefix.size());
}

void SubAssetLoader::testManiFest(const std::string& name) {
    if (m_Manifest) (void)m_Manifest->GetAllDependencies(name);
}

// Closes the bundles but leaves the assets loaded from them alive, so objects already handed out
// survive both Initialize and Dispose.
void SubAssetLoader::clearAllAssetBundle() {
    for (auto* table : {&toDelAsset, &m_LoadedAssetBundles, &preloadAssetBundles}) {
        for (auto& [name, rec] : *table)
            if (rec->m_AssetBundle) rec->m_AssetBundle->Unload(false);
        table->clear();
    }
}

}  // namespace Zentho::Sys
