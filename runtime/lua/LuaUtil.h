#pragma once
// The static toolbox the Lua scripts call for what they cannot do themselves: conversions, scene-tree
// lookups, hashing and Base64, the "test_"-prefixed preferences, the Lua path rule and the file-reading
// road, logging, sending a server command, asset loads and device queries. Most members forward to other
// parts; those of higher layers (asset facade, version database, channel facade, background downloader)
// are reached through LuaServices, which those layers fill in at boot. Main thread only.

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace ZenthoLua {

using Bytes = std::vector<std::uint8_t>;

// Seams to the layers above the runtime. Each has a stand-in default, noted per member.
struct LuaServices {
    // AssetLoader2.GetLuaRealPath(path, ref kind). Default: a file under the data root (kind 2), else the
    // package as "jar://" + path (kind 1); `useOutsideLua` is honoured in developer builds only.
    std::function<std::string(const std::string& path, int& kind)> getLuaRealPath;
    // VerMgr.GetRealPath(path). Default: getLuaRealPath with the kind dropped.
    std::function<std::string(const std::string& path)> getRealPath;
    // PadAssetLoader.LoadAssetBytesByPath. Default: none (no delivery pack).
    std::function<std::optional<Bytes>(const std::string& path)> padLoad;
    // AssetLoader2.resEncryptKey, decodeRes and decodeLua. Defaults: empty key, bytes unchanged.
    std::function<std::string()> resEncryptKey;
    std::function<Bytes(Bytes)> decodeRes;
    std::function<Bytes(Bytes, const std::string& path, bool flag)> decodeLua;
    // Asset facade loads (default: none) and the unload of one asset (default: nothing).
    std::function<Engine::SceneObject*(const std::any& bundle, const std::string& name)> loadAsset;
    std::function<Engine::SceneObject*(const std::string& bundle, const std::string& asset)> loadUI;
    std::function<std::optional<std::string>(const std::string& bundle, const std::string& asset)>
        luaLoadText;
    std::function<std::optional<Bytes>(const std::string& bundle, const std::string& asset)> loadAssetBytes;
    std::function<void(Engine::Object*)> unloadAsset;
    std::function<void()> unloadUnusedAssets;
    // A bundle handed to LuaBehaviour.OnInit: unloads it with its loaded objects.
    std::function<void(const std::any& bundle)> unloadBundle;
    // HomeMgr.SetBuglyData and SilentDownloadMgr.maxDownRate. Defaults: nothing.
    std::function<void(const std::string& key, const std::string& value)> setBuglyData;
    std::function<void(double rate)> setSilentDownRate;
};

class LuaUtil {
  public:
    static LuaServices& services();

    // Conversions. Int/Long/Float take a Lua number or a decimal text; failures throw std::invalid_argument
    // or std::out_of_range (a Lua error for Lua callers).
    using NumberOrText = std::variant<double, std::string>;
    static std::int32_t Int(const NumberOrText& v);
    static std::int64_t Long(const NumberOrText& v);
    static float Float(const NumberOrText& v);
    static int RandomInt(int min, int max);
    static float Random(float min, float max);
    static std::string Uid(const std::string& s);
    static std::int64_t GetTime();
    static bool IsNumeric(const std::optional<std::string>& s);
    static bool IsNumber(const std::string& s);

    // Scene objects and components.
    static Engine::Component* GetOrCreate(Engine::SceneObject& obj, const std::string& typeName);
    static Engine::SceneObject* Child(const Engine::Transform& t, const std::string& path);
    static Engine::SceneObject* Child(const Engine::Transform& t, int index);
    static Engine::SceneObject* Peer(const Engine::Transform& t, const std::string& path);
    static void ClearChild(Engine::Transform* t);
    static Engine::Component* GetInParent(const Engine::Transform& t, const std::string& typeName);
    static Engine::Component* AddComponent(Engine::SceneObject& obj, const std::string& assembly,
                                           const std::string& className);
    static void PrepareFont(Engine::Text& text, const std::string& str, int size);
    static void SetColdMask(Engine::Image* image, int fillMethod);
    static void UnloadAsset(Engine::Object* obj);
    static void SetBackgroundLoadingPriority(int priority);
    // For framework code: a new T after destroying every T already there (none for none).
    template <class T>
    static T* Add(Engine::SceneObject* obj) {
        if (!obj) return nullptr;
        for (T* old : obj->GetComponents<T>()) Engine::Object::DestroyImmediate(old);
        return obj->AddComponent<T>();
    }
    template <class T>
    static T* Add(Engine::Transform* t) {
        return t ? Add<T>(t->sceneObject()) : nullptr;
    }
    // The T on the descendant at `path`, or none.
    template <class T>
    static T* Get(const Engine::SceneObject* obj, const std::string& path) {
        if (!obj) return nullptr;
        Engine::Transform* c = obj->transform()->Find(path);
        return c ? c->sceneObject()->GetComponent<T>() : nullptr;
    }
    // The variant taking a component does not tolerate a missing descendant (throws).
    template <class T>
    static T* Get(const Engine::Component& from, const std::string& path) {
        Engine::Transform* c = from.transform()->Find(path);
        if (!c) throw std::runtime_error("no child at " + path);
        return c->sceneObject()->GetComponent<T>();
    }

    // Text, hashing and preferences.
    static std::string Encode(const std::string& text);
    static std::string Decode(const std::string& base64);
    static std::string HashToMD5Hex(const std::string& text);
    static std::string md5(const std::string& text) { return HashToMD5Hex(text); }
    // Throws std::runtime_error("md5file() fail, error:" + message).
    static std::string md5file(const std::string& path);
    static std::string GetKey(const std::string& key) { return "test_" + key; }
    static std::int32_t GetInt(const std::string& key);
    static std::string GetString(const std::string& key);
    static bool HasKey(const std::string& key);
    static void SetInt(const std::string& key, std::int32_t value);
    static void SetString(const std::string& key, const std::string& value);
    static void RemoveData(const std::string& key);
    static void copyText(const std::string& text);

    // Paths, files and Lua files.
    static std::string LuaPath(const std::string& moduleName, int& kind);
    // The module rule alone: "ui.main.MainView" and "ui/main/MainView.lua" give "lua/ui/main/MainView.lua".
    static std::string LuaModulePath(const std::string& moduleName);
    static std::string GetLuaRealPath(const std::string& path, int& kind);
    static std::string GetRealPath(const std::string& path);
    static std::optional<Bytes> LoadLuaBytes(const std::string& path);
    // As LoadLuaBytes, but a missing file throws (a Lua error).
    static Bytes ReadFile(const std::string& path);
    static std::optional<std::string> GetFileText(const std::string& path);
    static std::string GetRelativePath();
    static std::string AppContentPath();
    static std::string SearchLuaPath(const std::string& fileName);
    static void AddLuaPath(const std::string& folder);
    static void RemoveLuaPath(const std::string& folder);
    static std::string LuaWrapPath();
    static int CheckRuntimeFile();
    static inline std::vector<std::string> luaPaths;

    // Logging, commands, assets and services.
    static void Log(const std::string& text);
    static void LogWarning(const std::string& text);
    static void LogError(const std::string& text, bool flag = false);
    static void reportBIData(const std::string& text);
    static Engine::SceneObject* LoadAsset(const std::any& bundle, const std::string& name);
    static Engine::SceneObject* LoadPrefab(const std::string& name);
    static void ClearMemory();
    static void SetBuglyKey(const std::string& key, const std::string& value);
    static void SetSilentDownRate(int rate);
    static bool NetAvailable();
    static bool IsWifi();
    static bool isApplePlatform();
};

// The second toolbox: by-name messages, Lua callbacks with bytes or JSON, device queries, the notch height
// and text, bytes and byte grids from asset bundles.
class LuaHelper {
  public:
    static inline bool hasGetNotchHeight = false;
    static inline int realNotchHeight = 0;

    static void GameObjectSendMessage(Engine::SceneObject& obj, const std::string& method,
                                      const std::any& value, bool needReceiver);
    static int GetNotchHeight();
    static std::optional<std::string> GetTextContent(const std::string& bundle, const std::string& asset);
    static std::optional<Bytes> GetBytes(const std::string& bundle, const std::string& asset);
    // Keys row * 10000 + column, each holding `count` bytes taken row-major from the start; none when
    // the asset has fewer than width * height * count bytes.
    static std::optional<std::map<int, Bytes>> GetByteList(const std::string& bundle,
                                                           const std::string& asset, int width, int height,
                                                           int count);
    static std::optional<std::map<int, Bytes>> ByteGrid(const Bytes& bytes, int width, int height, int count);
};

}  // namespace ZenthoLua
