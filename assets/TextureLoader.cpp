/*
 * Caches textures by bundle and asset name, counts their users, and keeps sprites in a map by
 * atlas and sprite name. A request is answered from the cache or queued under its key until
 * OnLoaded stores the texture and calls the waiters back. Users pair AddTexRef with ReleaseTex,
 * and TryGC, which has to be called regularly, destroys textures that stay at count zero. The key
 * map, the instance id map and the list share the same items.
 */
#include "assets/TextureLoader.h"

#include "assets/AssetLoader2.h"
#include "assets/SubAssetLoader.h"
#include "engine/core/SceneObject.h"
#include "engine/loop/Time.h"
#include "engine/render/Texture.h"
#include "foundation/LoggerHelper.h"

namespace Zentho::Sys {

using Zentho::util::LoggerHelper;

namespace {

// Collects names from the target up to its root, then joins them in reverse: a Button under Panel
// under Root gives "/Root/Panel/Button".
std::string ScenePath(Engine::SceneObject* target) {
    std::vector<std::string> names;
    for (Engine::Transform* t = target->transform(); t; t = t->parent())
        names.push_back(t->sceneObject()->name());
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) path += "/" + *it;
    return path;
}

}  // namespace

void TextureLoader::LoadTexture(const std::string& bundle, const std::string& asset,
                                LoadTextureCallback callback, ObjectArray args) {
    const std::string key = bundle + "#" + asset;
    if (auto it = _cache.find(key); it != _cache.end()) {
        // A cached texture may have been destroyed elsewhere; its item is then dropped and the
        // load starts over.
        if (IsAlive(it->second->tex.get())) {
            if (callback) callback(it->second->tex.get(), this, args);
            return;
        }
        _cacheList.remove(it->second);
        _cache.erase(it);
    }
    // The first request for a key starts the load, and a second one made meanwhile joins its list.
    // The waiter is queued before LoadAsset runs, so OnLoaded finds it even if the answer comes at
    // once.
    auto [waiting, fresh] = _loading.try_emplace(key);
    waiting->second.push_back({std::move(callback), std::move(args)});
    if (!fresh) return;
    _loader->LoadAsset(bundle, asset, "Texture2D", LoadAssetCallback(this, &TextureLoader::OnLoaded), {key});
}

void TextureLoader::OnLoaded(Engine::Object* asset, const ObjectArray& args) {
    if (args.empty()) return;
    const auto* key = std::any_cast<std::string>(&args[0]);
    if (!key) return;
    auto waiting = _loading.find(*key);
    if (waiting == _loading.end()) return;
    // The waiters are moved out and the key erased before a callback runs, since a callback may
    // request the same key and change _loading.
    auto items = std::move(waiting->second);
    _loading.erase(waiting);
    auto* tex = dynamic_cast<Engine::Texture*>(asset);
    if (!IsAlive(tex)) {
        // A failed load answers its waiters instead of leaving them, and later callers, waiting.
        for (auto& w : items)
            if (w.cb) w.cb(nullptr, this, w.p);
        return;
    }
    auto item = std::make_shared<CacheItem>();
    item->id = *key;
    item->tex = std::static_pointer_cast<Engine::Texture>(tex->shared_from_this());
    // The item starts at count zero, so this time opens its grace period: a waiter has GC_TIME to
    // call AddTexRef.
    item->tm = Engine::Time::time();
    _cache[*key] = item;
    _idCache[tex->GetInstanceID()] = item;
    _cacheList.push_back(item);
    for (auto& w : items)
        if (w.cb) w.cb(tex, this, w.p);
}

void TextureLoader::AddTexRef(Engine::Texture* texture, Engine::SceneObject* target) {
    auto it = texture ? _idCache.find(texture->GetInstanceID()) : _idCache.end();
    if (it == _idCache.end()) {
        LoggerHelper::Warning("texture is not in cache:" + (texture ? texture->name() : std::string("null")),
                              true);
        return;
    }
    // The count rises with each call, while refs holds one path per target: two calls for one
    // target give a count of 2 and one path.
    ++it->second->refcnt;
    if (AssetLoader2::debugTextureRef && IsAlive(target))
        it->second->refs.try_emplace(target->GetInstanceID(), ScenePath(target));
}

void TextureLoader::ReleaseTex(Engine::Texture* texture, Engine::SceneObject* target) {
    auto it = texture ? _idCache.find(texture->GetInstanceID()) : _idCache.end();
    if (it == _idCache.end()) {
        LoggerHelper::Warning("texture is not in cache:" + (texture ? texture->name() : std::string("null")),
                              true);
        return;
    }
    auto& item = *it->second;
    // Idle time is measured from the moment the last user leaves, not from the load.
    if (--item.refcnt == 0) item.tm = Engine::Time::time();
    if (target) item.refs.erase(target->GetInstanceID());
}

void TextureLoader::TryGC() {
    const double now = Engine::Time::time();
    if (now - lastGCTm <= GC_CHECK_TIME) return;
    lastGCTm = now;
    for (auto it = _cacheList.begin(); it != _cacheList.end();) {
        // This copy keeps the item alive after the map and the list let go of it; its texture is
        // still needed below.
        auto item = *it;
        // An item released at 100 survives a pass at 125, as 25 is within 30, and is dropped by
        // one at 136.
        if (item->refcnt != 0 || now - item->tm <= GC_TIME) {
            ++it;
            continue;
        }
        _cache.erase(item->id);
        it = _cacheList.erase(it);
        if (IsAlive(item->tex.get())) {
            _idCache.erase(item->tex->GetInstanceID());
            Engine::Object::DestroyImmediate(item->tex.get());
        }
    }
}

void TextureLoader::GetRefInfo(std::string& out) const {
    for (const auto& item : _cacheList) {
        out += item->id + ",count=" + std::to_string(item->refcnt) + ":\n";
        for (const auto& [id, path] : item->refs) out += path + "\n";
    }
}

AtlasResMgr& AtlasResMgr::Instance() {
    if (!instance_) instance_ = std::make_unique<AtlasResMgr>();
    return *instance_;
}

void AtlasResMgr::DisposeClass() {
    // The next Instance() call builds an empty manager, so a reference taken before this must not
    // be used again.
    instance_.reset();
}

void AtlasResMgr::setAtlas(const std::string& atlasName,
                           const std::vector<std::shared_ptr<Engine::Sprite>>& sprites) {
    auto it = atlasDic.find(atlasName);
    if (it != atlasDic.end())
        LoggerHelper::Debug("atlasDic.ContainsKey(atlasName):" + atlasName);
    else
        it = atlasDic.emplace(atlasName, std::map<std::string, std::shared_ptr<Engine::Sprite>>{}).first;
    // Sprites merge into an atlas that is already there: a repeated name replaces the earlier
    // sprite, and null entries are skipped.
    for (const auto& s : sprites)
        if (s) it->second[s->name()] = s;
}

// The map keeps ownership. Unless someone else also holds the sprite, the pointer is good only
// until the sprite is replaced or the manager disposed.
Engine::Sprite* AtlasResMgr::getAtlas(const std::string& atlasName, const std::string& spriteName) const {
    auto it = atlasDic.find(atlasName);
    if (it == atlasDic.end()) return nullptr;
    auto s = it->second.find(spriteName);
    return s == it->second.end() ? nullptr : s->second.get();
}

}  // namespace Zentho::Sys
