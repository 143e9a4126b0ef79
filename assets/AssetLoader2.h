#pragma once
// The asset facade: the single entry through which the client and its Lua scripts load object templates,
// sprites, textures, text and bytes from bundles (synchronously or with a callback id), plain files of the
// package, shaders and video paths, and the Lua-file path rule with the two unscramble routines. A scene
// component on the persistent object "Assetloader": it owns the bundle loader of "ui", steps it once a
// frame and hosts its unload drain; its frame step also pumps the queued audio loads. Main thread only.
//
// The XOR scrambling of package and Lua files is obfuscation, not security. Neither key is ever logged.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/PoolGameObject.h"
#include "assets/SubAssetLoader.h"
#include "assets/VerData.h"
#include "engine/core/Component.h"
#include "engine/platform/Application.h"

namespace Engine {
class SceneObject;
class Shader;
class Sprite;
class Texture;
class AudioClip;
}  // namespace Engine

namespace Zentho::Sys {

class AssetLoader2;

// One step of a queued load: CheckDone until true, then NotifyEnd and Dispose.
class LoadMsg {
  public:
    virtual ~LoadMsg() = default;
    virtual bool CheckDone() = 0;
    virtual void Dispose() = 0;
    virtual void NotifyEnd() = 0;
};

// A queued audio load: the file read whole on the first CheckDone, its bytes kept as the clip.
class LoadDynamicAudioMsg : public LoadMsg {
  public:
    bool CheckDone() override;
    void Dispose() override;
    void NotifyEnd() override;

    std::string path;
    AssetLoader2* parent = nullptr;
    LoadAssetCallback callback;
    ObjectArray param;
    bool started = false;  // the read has run (the stand-in of the running web request `w`)
    std::shared_ptr<Engine::AudioClip> result;
};

class AssetLoader2 : public Engine::Component {
  public:
    using ResPos = VerData::ResPos;
    static constexpr const char* LOAD_MANIFEST_READY = "assetloader.load.manifest.ready";
    static constexpr const char* UNLOAD_BUNDLE = "assetloader.load.unload.bundle";

    static AssetLoader2* Instance();
    static bool HasInstance();
    // Stops the drain, disposes the loader, destroys "Assetloader", forgets the instance; always drops
    // the weak asset cache. Loads still waiting are answered with none. Asked for during the frame step
    // (from a load callback) it takes effect when the step ends.
    static void Dispose();

    static inline bool debugRes = false;
    static inline bool debugTextureRef = false;
    static inline std::string resEncryptKey;
    // The built-in default comes from the ZENTHO_LUA_ENCRYPT_KEY environment variable over the CMake
    // cache value of the same name.
    static std::string luaEncryptKey;

    // Fills LuaUtil's seams (Lua path, pack reads, keys, unscramble, asset loads) from this facade.
    static void InstallLuaServices();
    static void UninstallLuaServices();

    void Initialize();
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // Synchronous bundle assets.
    Engine::SceneObject* LoadUI(const std::string& bundle, const std::string& asset, const std::string& type,
                                Engine::SceneObject* parent = nullptr);
    Engine::SceneObject* LuaLoadUI(const std::string& bundle, const std::string& asset,
                                   Engine::SceneObject* parent);
    Engine::SceneObject* LuaLoadUIGameObject(const std::string& bundle, const std::string& asset);
    std::shared_ptr<Engine::Object> loadUIObject(const std::string& bundle, const std::string& asset,
                                                 const std::string& type);
    std::shared_ptr<Engine::Object> LoadAssetSync(const std::string& bundle, const std::string& asset,
                                                  const std::string& type);
    std::optional<std::string> LuaLoadText(const std::string& bundle, const std::string& asset);
    std::optional<std::vector<std::uint8_t>> LoadAssetBytes(const std::string& bundle,
                                                            const std::string& asset);
    std::shared_ptr<Engine::Sprite> LoadUISprite(const std::string& bundle, const std::string& asset);
    std::shared_ptr<Engine::Sprite> LoadUISprite(const std::string& bundle);
    std::shared_ptr<Engine::Sprite> LoadUITexture(const std::string& bundle);
    std::shared_ptr<Engine::Texture> LoadUIRawTexture(const std::string& bundle);
    void PreLoadUI(const std::vector<std::string>& bundles);

    // Asynchronous bundle assets: a callback id (0: answered without an operation).
    double LoadUIAsync(const std::string& bundle, const std::string& asset, const std::string& type,
                       LoadAssetCallback callback, ObjectArray args);
    double LoadUISpriteAsync(const std::string& bundle, const std::string& asset, LoadAssetCallback callback,
                             ObjectArray args);
    void RemoveUICallBack(const std::string& bundle, double id);

    // Location queries.
    bool CheckUIInLocal(const std::string& bundle);
    std::optional<std::vector<std::string>> GetUIDepends(const std::string& bundle);
    ResPos GetResPos(const std::string& sub, const std::string& bundle);
    std::string GetVideoUrl(const std::string& fileName);
    static std::string GetLuaRealPath(const std::string& path, ResPos& pos);

    // Unscramble routines, in place; both are their own inverse.
    std::vector<std::uint8_t> decodeRes(std::vector<std::uint8_t> data) const;
    static std::vector<std::uint8_t> decodeLua(std::vector<std::uint8_t> data, const std::string& path = {},
                                               bool deploy = false);
    static void XorRes(std::span<std::uint8_t> data, std::string_view key);
    static void XorLua(std::span<std::uint8_t> data, std::string_view key);

    // Plain files of the package (names are checked: relative, no "..").
    std::shared_ptr<Engine::Sprite> LoadUITextureOutSide(const std::string& fileName);
    std::shared_ptr<Engine::Texture> LoadUIRawTextureOutSide(const std::string& fileName);
    std::optional<std::vector<std::uint8_t>> LoadBytesOutSide(const std::string& fileName);
    std::string LoadTxtOutSide(const std::string& fileName);
    std::optional<std::string> LoadRes(const std::string& path);
    // The texture format an outside image is created in (recorded only; the stand-in keeps 32-bit pixels).
    static std::string TextureFormatFor(const std::string& fileName, Engine::RuntimePlatform platform);

    // Shaders.
    Engine::Shader* GetShaderByName(const std::string& name);
    Engine::Shader* GetShader(const std::string& name);
    void ReplaceShader(Engine::SceneObject* go, const std::string& orig, const std::string& dest);
    void ReplaceShader(Engine::SceneObject* go, const std::string& shaderName);
    void ReplaceShader(Engine::SceneObject*) {}
    void ReplaceSceneShader() {}
    static bool CheckShader(const Engine::Shader* shader, const std::string& name);

    // Diagnostics (not reachable from Lua): debug lines for materials whose shader the device lacks.
    void checkShaders(Engine::SceneObject* go);
    void checkSceneShaders();

    void UnloadUnusedAssets();
    void SetMainUIAb(const std::string& name) { curMainAb = name; }
    void DumpUIAsset();
    void AddUIAb(const std::string&) {}
    void recordUseAb(const std::string&) {}
    void LoadAudio(const std::string& path, LoadAssetCallback callback, ObjectArray args);
    void Add2FirstLoadDict(CheckLoadAssetData data);

    // A name from Lua or data that may be joined to a root: relative, no "..", no NUL.
    static bool SafeName(const std::string& name);
    // LocalConfig.useOutsideUI as honoured: developer builds only.
    static bool OutsideUI();

    std::unique_ptr<SubAssetLoader> uiLoader;
    bool encryptPath = true;
    bool canUnloadUnusedAssets = false;
    std::string curMainAb;
    std::vector<std::string> uiLoadAb;
    std::map<std::string, std::shared_ptr<Engine::Sprite>> outsideTextureDict;
    std::map<std::string, std::shared_ptr<Engine::Texture>> outsideRawTextureDict;
    std::map<std::string, std::string> outsideTextureFormats;  // file name -> format it was created in
    std::map<std::string, Engine::Shader*> shaders;
    std::vector<std::unique_ptr<LoadMsg>> loadQueue;
    std::map<std::string, std::vector<CheckLoadAssetData>> firstLoadDataDict;

  private:
    using Pending = std::vector<std::pair<LoadAssetCallback, ObjectArray>>;
    Pending TearDown();
    // Fills the weak cache's loader hooks that are not set yet.
    static void InstallWeakCacheHooks();
    static void Answer(Pending pending);
    static inline int passDepth_ = 0;  // frame steps under way (a callback may ask for Dispose)
    static inline bool disposeAsked_ = false;
    static inline const AssetLoader2* passOwner_ = nullptr;  // the facade whose frame step is under way
    // Ends a facade whose Dispose waited for its frame step.
    static void Retire(AssetLoader2* inst);
    // Weak: a world torn down without Dispose leaves no dangling instance.
    static inline Engine::WeakRef<AssetLoader2> instance_;
    static inline const AssetLoader2* instanceId_ = nullptr;  // identity only, never dereferenced
};

}  // namespace Zentho::Sys
