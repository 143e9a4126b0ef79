#pragma once
// Small helpers of the asset loaders. `TextureLoader`: a reference-counted cache of textures loaded
// through the bundle loader, releasing textures unused for 30 s; `AtlasResMgr`: sprites by atlas and sprite
// name; `EditorAssetLoader`: the inside-UI loader, which finds nothing in a device build. Nothing in the
// client constructs a TextureLoader or calls AtlasResMgr; neither is bound to Lua. Main thread only.

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "runtime/ObjectArray.h"

namespace Engine {
class SceneObject;
class Sprite;
class Texture;
}  // namespace Engine

namespace Zentho::Sys {

class SubAssetLoader;
class TextureLoader;

using LoadTextureCallback = std::function<void(Engine::Texture*, TextureLoader*, const ObjectArray&)>;

class TextureLoader {
  public:
    static constexpr double GC_TIME = 30.0;
    static constexpr double GC_CHECK_TIME = 10.0;

    struct CacheItem {
        std::string id;
        std::shared_ptr<Engine::Texture> tex;
        std::int32_t refcnt = 0;
        double tm = 0;
        std::map<int, std::string> refs;  // target instance id -> its scene path (debugTextureRef only)
    };
    struct LoadingItem {
        LoadTextureCallback cb;
        ObjectArray p;
    };

    explicit TextureLoader(SubAssetLoader& loader) : _loader(&loader) {}

    void LoadTexture(const std::string& bundle, const std::string& asset, LoadTextureCallback callback,
                     ObjectArray args);
    void AddTexRef(Engine::Texture* texture, Engine::SceneObject* target);
    void ReleaseTex(Engine::Texture* texture, Engine::SceneObject* target);
    void TryGC();
    void Clear() {}
    void GetRefInfo(std::string& out) const;

    SubAssetLoader* _loader;
    std::map<std::string, std::shared_ptr<CacheItem>> _cache;
    std::map<int, std::shared_ptr<CacheItem>> _idCache;
    std::list<std::shared_ptr<CacheItem>> _cacheList;
    std::map<std::string, std::vector<LoadingItem>> _loading;
    double lastGCTm = 0;

  private:
    void OnLoaded(Engine::Object* asset, const ObjectArray& args);
};

class AtlasResMgr {
  public:
    static AtlasResMgr& Instance();
    static void DisposeClass();
    void setAtlas(const std::string& atlasName, const std::vector<std::shared_ptr<Engine::Sprite>>& sprites);
    Engine::Sprite* getAtlas(const std::string& atlasName, const std::string& spriteName) const;

    std::map<std::string, std::map<std::string, std::shared_ptr<Engine::Sprite>>> atlasDic;

  private:
    static inline std::unique_ptr<AtlasResMgr> instance_;
};

class EditorAssetLoader {
  public:
    static Engine::Object* LoadAssetInEditor(const std::string&, const std::string&, const std::string&) {
        return nullptr;
    }
    static Engine::Object* GetAssetByPath(const std::string&, const std::string&) { return nullptr; }
    static std::string GetVideoUrl(const std::string&) { return {}; }
};

}  // namespace Zentho::Sys
