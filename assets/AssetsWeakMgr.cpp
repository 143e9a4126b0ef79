/*
 * Remembers loaded main assets through weak references and tracks which bundles they depend on, so
 * that a sweep can unload bundles nobody uses any more. setMainAssets records an asset and its
 * dependency tokens, getMainAssets returns it while it is alive, and the sweep in checkGCFun drops
 * dead entries, releases their tokens and unloads bundles through the loader hooks. The tables sit
 * together in t_, which clearAllAssets empties; an empty t_ means the cache is shut down, and
 * lookups then find nothing.
 */
#include "assets/AssetsWeakMgr.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Texture.h"
#include "engine/resources/Bundle.h"
#include "foundation/LocalConfig.h"
#include "runtime/TimerManager2.h"
#include "runtime/lua/LuaManager.h"

namespace Zentho::Sys {

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool IsAtlas(const std::string& bundle) {
    return bundle.find("atlas/") != std::string::npos;
}

// A weak entry; one made for an object nothing owns is dead from the start.
std::weak_ptr<Engine::Object> WeakOf(Engine::Object* obj) {
    if (!obj) return {};
    return obj->weak_from_this();
}

// A template lives in the world whether used or not: it counts as alive while a copy, a caller or
// another holder keeps it.
Engine::Object* Live(const std::weak_ptr<Engine::Object>& w) {
    // The share taken here ends on return, so the raw pointer is only good while some other holder
    // keeps the object.
    auto p = w.lock();
    if (!p || p->destroyed() || Engine::Bundle::UnusedTemplate(p)) return nullptr;
    return p.get();
}

// Visits the parent before its children and overwrites last on each match, so the final match in
// that order wins; without a match last stays unchanged.
void Walk(Engine::Transform* t, const std::string& name, const std::string& clone,
          Engine::SceneObject*& last) {
    Engine::SceneObject* o = t->sceneObject();
    if (o && !o->destroyed() && (o->name() == name || o->name() == clone)) last = o;
    for (Engine::Transform* c : t->children()) Walk(c, name, clone, last);
}

}  // namespace

AssetsWeakMgr::LoaderHooks& AssetsWeakMgr::loaderHooks() {
    // Static to the function rather than part of the instance, so installed hooks survive
    // DisposeClass.
    static LoaderHooks hooks;
    return hooks;
}

AssetsWeakMgr& AssetsWeakMgr::Instance() {
    return *SharedInstance();
}

std::shared_ptr<AssetsWeakMgr> AssetsWeakMgr::SharedInstance() {
    // After DisposeClass the next call builds a fresh, empty cache. Shared ownership is needed
    // because checkGCFun locks weak_from_this.
    if (!instance_) instance_ = std::make_shared<AssetsWeakMgr>();
    return instance_;
}

void AssetsWeakMgr::DisposeClass() {
    if (!instance_) return;
    // A sweep timer left behind would call into the forgotten instance.
    Zentho::util::TimerManager2::DelTimer(
        Engine::Callback<void()>(instance_.get(), &AssetsWeakMgr::checkGCWrap));
    // A sweep under way holds its own share, so the reset alone would not tell it to stop; the
    // emptied tables do.
    instance_->clearAllAssets();
    instance_.reset();
}

// Engages the optional with an empty container, because a disengaged one is the cleared state in
// which names are no longer accepted.
AssetsWeakMgr::AssetsWeakMgr() : dynamicSceneAssetBundleName_(std::in_place) {
    InitData();
}

AssetsWeakMgr::~AssetsWeakMgr() = default;

void AssetsWeakMgr::InitData() {
    t_.emplace();
    // Indexing creates the empty inner tables. setMainAssets refuses a sub without one, and
    // HasLiveToken relies on the UI entry being there.
    for (const char* sub : {UI, RES}) {
        t_->assetsMap[sub];
        t_->dependenciesDic[sub];
        t_->dependenceReferenceAccount[sub];
    }
    t_->assetsSpriteMap[UI];
    isCheckGCIng_ = false;
    gameObjectNameLists_ = {"nodestroy", "UIRoot"};
}

// The key's list owns the token while dependenciesDic only watches it, so the token expires once
// the last dependent key is released. Repeats are counted: recording one key twice with the same
// bundle gives two list entries and a count of 2, and one release takes both off. Needs t_ to be
// set.
void AssetsWeakMgr::AddDependency(const std::string& key, const std::string& depBundle) {
    auto& tokens = t_->dependenciesDic[UI];
    auto token = tokens[depBundle].lock();
    if (!token) {
        token = std::make_shared<BundleAssets>(UI, depBundle);
        tokens[depBundle] = token;
    }
    t_->mainAssetDependences[key].push_back(token);
    t_->dependenceReferenceAccount[UI][depBundle] += 1;
}

void AssetsWeakMgr::setMainAssets(const std::string& sub, const std::string& bundleName,
                                  Engine::Object* asset, const std::string& assetName,
                                  const std::string& type) {
    if (sub.empty() || !t_) return;
    auto subIt = t_->assetsMap.find(sub);
    if (subIt == t_->assetsMap.end()) return;
    const std::string bundle = Lower(bundleName);
    if (IsAtlas(bundle)) {
        // Atlas assets are kept per asset, as one bundle holds several: "atlas/icons" and "star"
        // give "atlas/icons_star". Only the bundle part is lowercased.
        const std::string key = bundle + "_" + assetName;
        t_->atlasDic[key] = WeakOf(asset);
        t_->mainAssetDependences[key];
        AddDependency(key, bundle);
        return;
    }
    Engine::Object* main = asset;
    // The sprite goes into its own table and its texture becomes the main asset, so the sweep
    // judges the bundle by the texture. An asset that is no sprite leaves a dead main entry.
    if (type == kSpriteType) {
        t_->assetsSpriteMap[UI][bundle] = WeakOf(asset);
        auto* sprite = dynamic_cast<Engine::Sprite*>(asset);
        main = sprite ? sprite->texture().get() : nullptr;
    }
    subIt->second[bundle] = WeakOf(main);
    if (sub != UI || !loaderHooks().dependencies) return;
    auto deps = loaderHooks().dependencies(bundle);
    if (!deps) return;
    t_->mainAssetDependences[bundle];
    for (const auto& dep : *deps) AddDependency(bundle, dep);
}

Engine::Object* AssetsWeakMgr::getMainAssets(const std::string& sub, const std::string& bundleName,
                                             const std::string& assetName, const std::string& type) {
    // Text assets are never answered from the cache. A null result does not tell an unknown asset
    // from a dead one.
    if (sub.empty() || type == kTextAssetType || !t_) return nullptr;
    const std::string bundle = Lower(bundleName);
    if (IsAtlas(bundle)) {
        auto it = t_->atlasDic.find(bundle + "_" + assetName);
        return it == t_->atlasDic.end() ? nullptr : Live(it->second);
    }
    auto& tables = type == kSpriteType ? t_->assetsSpriteMap : t_->assetsMap;
    auto subIt = tables.find(type == kSpriteType ? std::string(UI) : sub);
    if (subIt == tables.end()) return nullptr;
    auto it = subIt->second.find(bundle);
    return it == subIt->second.end() ? nullptr : Live(it->second);
}

void AssetsWeakMgr::setMainAssetsToNullByHandle(const std::string& sub, const std::string& bundle) {
    if (!t_) return;
    auto subIt = t_->assetsMap.find(sub);
    // Emptied, not erased: the sweep walks the recorded names, so a UI entry must remain for its
    // bundle to be unloaded and its dependencies released.
    if (subIt != t_->assetsMap.end()) subIt->second[Lower(bundle)] = WeakObj{};
}

// Lowers the counts while the tokens still exist, then erases the list, which may expire them. An
// unknown key is ignored, so a second release cannot count down twice.
void AssetsWeakMgr::ReleaseDependencies(const std::string& key) {
    auto it = t_->mainAssetDependences.find(key);
    if (it == t_->mainAssetDependences.end()) return;
    for (const auto& token : it->second) {
        auto& counts = t_->dependenceReferenceAccount[token->subName];
        auto c = counts.find(token->bundleName);
        if (c != counts.end()) c->second -= 1;
    }
    t_->mainAssetDependences.erase(it);
}

void AssetsWeakMgr::Unload(const std::string& bundle) {
    if (loaderHooks().unloadAssetBundle) loaderHooks().unloadAssetBundle(bundle, isUnloadLoadedAssets, false);
}

void AssetsWeakMgr::clearAllMainResAssetByHandle() {
    if (!LocalConfig::isLowMemroy || !t_) return;
    auto& res = t_->assetsMap[RES];
    if (dynamicSceneAssetBundleName_) {
        for (const auto& [name, flag] : *dynamicSceneAssetBundleName_) res[name] = WeakObj{};
        dynamicSceneAssetBundleName_->clear();
    }
    auto copy = res;
    for (const auto& [bundle, weak] : copy) {
        auto* obj = dynamic_cast<Engine::SceneObject*>(Live(weak));
        if (!obj) continue;
        // An object or clone of that name under one of the known roots counts as in use, and its
        // entry stays.
        if (FindInAnyScene(obj->name())) continue;
        res[bundle] = WeakObj{};
        ReleaseDependencies(bundle);
    }
}

void AssetsWeakMgr::clearAllAssets() {
    t_.reset();
    dynamicSceneAssetBundleName_.reset();
    isCheckGCIng_ = false;
}

void AssetsWeakMgr::addGameObjectName(const std::string& name) {
    // Duplicates are skipped; the order matters, since FindInAnyScene searches the roots in
    // sequence.
    if (std::find(gameObjectNameLists_.begin(), gameObjectNameLists_.end(), name) ==
        gameObjectNameLists_.end())
        gameObjectNameLists_.push_back(name);
}

void AssetsWeakMgr::addDynamicSceneAssetBundleName(const std::string& bundle) {
    if (LocalConfig::isLowMemroy && dynamicSceneAssetBundleName_)
        (*dynamicSceneAssetBundleName_)[bundle] = true;
}

void AssetsWeakMgr::StartCheckGC() {
    double interval = LocalConfig::isLowMemroy ? CheckGCTimeLoeMemory : CheckGCTime;
    // NaN has no period (and no defined cast): the mode's default is used.
    if (std::isnan(interval)) interval = LocalConfig::isLowMemroy ? 20000 : 60000;
    // Clamped before the cast, as converting an out-of-range double is undefined: 0.2 becomes 1 ms
    // and 1e12 becomes 2147483647.
    auto ms = static_cast<std::int32_t>(std::clamp(interval, 1.0, 2147483647.0));
    Engine::Callback<void()> handler(this, &AssetsWeakMgr::checkGCWrap);
    // Removing the earlier timer first makes a repeated call restart the period instead of adding
    // a second sweep.
    Zentho::util::TimerManager2::DelTimer(handler);
    Zentho::util::TimerManager2::AddTimer(static_cast<std::uint32_t>(ms), ms, handler);
}

void AssetsWeakMgr::checkGC(bool urgent) {
    _urgent = urgent;
    if (!isCheckGCIng_) checkGCFun();
}

void AssetsWeakMgr::checkGCWrap() {
    _urgent = false;
    if (!isCheckGCIng_) checkGCFun();
}

void AssetsWeakMgr::checkGCFun() {
    if (!t_) return;
    // A finaliser run by the collection may dispose the cache (or the facade, which disposes it): the
    // share keeps this alive to the end of the pass, and a cleared table ends the pass.
    auto keep = weak_from_this().lock();
    // Keeps checkGC and the timer from starting a nested pass while Lua or a hook runs, so each
    // exit below must clear it.
    isCheckGCIng_ = true;
    if (LocalConfig::isLowMemroy) {
        if (auto* host = ZenthoLua::LuaManager::Instance(); host && host->lua() && !host->lua()->closed())
            host->LuaGC();
        if (t_ && loaderHooks().unloadUnusedAssets) loaderHooks().unloadUnusedAssets();
        if (!t_) {
            isCheckGCIng_ = false;
            return;
        }
    }
    // Taken only after the check above, because clearing t_ would leave these references dangling.
    auto& ui = t_->assetsMap[UI];
    auto& tokens = t_->dependenciesDic[UI];
    auto liveToken = [&](const std::string& bundle) {
        auto it = tokens.find(bundle);
        return it != tokens.end() && !it->second.expired();
    };
    // Walks a copy, since entries are erased on the way. A dead bundle that others still depend on
    // loses its entry but is not unloaded here; the token loop does that later.
    for (const auto& [bundle, weak] : std::map<std::string, WeakObj>(ui)) {
        if (Live(weak)) continue;
        if (!liveToken(bundle)) Unload(bundle);
        ui.erase(bundle);
        ReleaseDependencies(bundle);
    }
    // Only releases tokens. With two sprites of one atlas recorded the count is 2; once both die
    // it is 0, the token expires and the loop below unloads the bundle.
    for (const auto& [key, weak] : std::map<std::string, WeakObj>(t_->atlasDic)) {
        if (Live(weak)) continue;
        t_->atlasDic.erase(key);
        ReleaseDependencies(key);
    }
    // Runs last so that tokens expired by the two loops above are handled in the same pass.
    auto& counts = t_->dependenceReferenceAccount[UI];
    for (const auto& [bundle, weak] : std::map<std::string, std::weak_ptr<BundleAssets>>(tokens)) {
        bool candidate = weak.expired();
        // Without isMustNoZero a count of zero or a missing count is enough, even if the token is
        // still held.
        if (!candidate && !isMustNoZero) {
            auto c = counts.find(bundle);
            candidate = c == counts.end() || c->second <= 0;
        }
        if (!candidate) continue;
        auto main = ui.find(bundle);
        // A live main asset keeps its bundle loaded even when nothing depends on it.
        if (main != ui.end() && Live(main->second)) continue;
        if (auto c = counts.find(bundle); c != counts.end()) c->second = 0;
        tokens.erase(bundle);
        Unload(bundle);
    }
    isCheckGCIng_ = false;
}

// Empty when the bundle was never counted or the tables are cleared, whereas 0 means it was
// counted and released.
std::optional<int> AssetsWeakMgr::DependenceCount(const std::string& sub, const std::string& bundle) const {
    if (!t_) return std::nullopt;
    auto s = t_->dependenceReferenceAccount.find(sub);
    if (s == t_->dependenceReferenceAccount.end()) return std::nullopt;
    auto c = s->second.find(bundle);
    if (c == s->second.end()) return std::nullopt;
    return c->second;
}

bool AssetsWeakMgr::HasLiveToken(const std::string& bundle) const {
    if (!t_) return false;
    auto& tokens = t_->dependenciesDic.at(UI);
    auto it = tokens.find(bundle);
    return it != tokens.end() && !it->second.expired();
}

int AssetsWeakMgr::DependencyListSize(const std::string& key) const {
    if (!t_) return 0;
    auto it = t_->mainAssetDependences.find(key);
    return it == t_->mainAssetDependences.end() ? 0 : static_cast<int>(it->second.size());
}

Engine::SceneObject* AssetsWeakMgr::FindInAnyScene(const std::string& name) const {
    // Instances may carry the clone suffix, so "Shop" also matches "Shop(Clone)". The first root
    // with a match decides.
    const std::string clone = name + "(Clone)";
    for (const auto& rootName : gameObjectNameLists_) {
        Engine::SceneObject* root = Engine::SceneObject::Find(rootName);
        if (!root || root->destroyed()) continue;
        Engine::SceneObject* last = nullptr;
        Walk(root->transform(), name, clone, last);
        if (last) return last;
    }
    return nullptr;
}

}  // namespace Zentho::Sys
