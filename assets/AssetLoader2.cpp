/*
 * Loads UI assets, package files, audio and shaders, and offers much of this to Lua scripts. One
 * scene component, made by Instance on first use, passes bundle work to a SubAssetLoader and
 * drives it from Update together with a queue of audio loads. Callbacks run inside that Update
 * pass, so a Dispose asked from one only marks the loader as stopping and forgets the facade; the
 * real teardown follows when the pass ends. Teardown collects the waiting callbacks, and they are
 * answered with null last, so one that loads again reaches a new facade.
 */
#include "assets/AssetLoader2.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "assets/AssetsWeakMgr.h"
#include "assets/LocalFiles.h"
#include "assets/PadAssetLoader.h"
#include "assets/VerMgr.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/SafeFile.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/resources/Resources.h"
#include "foundation/AndroidUtil.h"
#include "foundation/DevSwitch.h"
#include "foundation/Diagnostics.h"
#include "foundation/FileUtilNew.h"
#include "foundation/GameObjectUtil.h"
#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"
#include "foundation/OutsideText.h"
#include "runtime/lua/LuaUtil.h"

#ifndef ZENTHO_LUA_ENCRYPT_KEY_DEFAULT
#define ZENTHO_LUA_ENCRYPT_KEY_DEFAULT ""
#endif

namespace Zentho::Sys {

using detail::FileExists;
using detail::Lower;
using detail::ReadWhole;
using Zentho::util::FileUtilNew;
using Zentho::util::LoggerHelper;

namespace {

// The environment variable wins over the built-in default. luaEncryptKey is filled from here once
// at program start, so a later change of the variable has no effect.
std::string DefaultLuaKey() {
    if (const char* env = std::getenv("ZENTHO_LUA_ENCRYPT_KEY")) return env;
    return ZENTHO_LUA_ENCRYPT_KEY_DEFAULT;
}

std::string Extension(const std::string& name) {
    auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : Lower(name.substr(dot));
}

template <class Fn>
void EachRenderer(Engine::SceneObject* go, Fn fn) {
    if (!IsAlive(go)) return;
    for (auto* r : go->GetComponentsInChildren<Engine::Renderer>(true)) fn(*r);
}

}  // namespace

std::string AssetLoader2::luaEncryptKey = DefaultLuaKey();

bool AssetLoader2::OutsideUI() {
    return Zentho::util::DevSwitch(LocalConfig::useOutsideUI, "useOutsideUI");
}

bool AssetLoader2::SafeName(const std::string& name) {
    return Zentho::util::IsSafeRelativePath(name);
}

// After a Dispose asked during a pass the stored reference is already empty, so this makes a
// second facade while the first is still finishing its Update.
AssetLoader2* AssetLoader2::Instance() {
    if (AssetLoader2* live = instance_.get()) return live;
    instance_.reset();
    auto* go = Engine::SceneObject::Create("Assetloader");
    Zentho::util::GameObjectUtil::AddToNoDestroy(*go);
    auto* c = go->AddComponent<AssetLoader2>();
    if (!c->uiLoader) c->Awake();
    instance_ = c;
    instanceId_ = c;
    return c;
}

bool AssetLoader2::HasInstance() {
    return instance_.alive();
}

void AssetLoader2::Awake() {
    // A second call must not replace a loader that already has callbacks waiting.
    if (uiLoader) return;
    uiLoader = std::make_unique<SubAssetLoader>("ui");
    uiLoader->routineHost = this;
    Initialize();
}

void AssetLoader2::Initialize() {
    instance_ = this;
    // Kept beside instance_ so that OnDestroy can tell the current facade from one already given
    // up.
    instanceId_ = this;
    if (!uiLoader) {
        uiLoader = std::make_unique<SubAssetLoader>("ui");
        uiLoader->routineHost = this;
    }
    uiLoader->SubName = "ui";
    bool outsideUI = OutsideUI();
    uiLoader->encryptPath = !outsideUI;
    if (LocalConfig::isPAD) PadAssetLoader::Instance().LoadRootPack();
    uiLoader->Initialize();
    InstallWeakCacheHooks();
}

void AssetLoader2::InstallWeakCacheHooks() {
    // The weak cache counts dependencies and unloads through the live facade's loader, asked at call time.
    auto& hooks = AssetsWeakMgr::loaderHooks();
    if (!hooks.dependencies)
        hooks.dependencies = [](const std::string& bundle) -> std::optional<std::vector<std::string>> {
            AssetLoader2* f = instance_.get();
            // No value means there is no loader or the bundle is unknown to it; a known bundle
            // without dependencies would give an empty list instead.
            if (!f || !f->uiLoader) return std::nullopt;
            auto it = f->uiLoader->m_Dependencies.find(bundle);
            if (it == f->uiLoader->m_Dependencies.end()) return std::nullopt;
            return it->second;
        };
    if (!hooks.unloadAssetBundle)
        hooks.unloadAssetBundle = [](const std::string& bundle, bool unloadLoaded, bool now) {
            AssetLoader2* f = instance_.get();
            if (f && f->uiLoader) f->uiLoader->UnloadAssetBundle(bundle, unloadLoaded, now);
        };
    if (!hooks.unloadUnusedAssets)
        hooks.unloadUnusedAssets = [] { Zentho::util::CollectUtil::UnloadUnusedAssets(); };
}

// Returns the waiting callbacks uncalled, so the caller can finish destroying before any of them
// runs. A second call finds no loader and an empty queue and returns an empty list.
AssetLoader2::Pending AssetLoader2::TearDown() {
    Pending pending;
    StopAllRoutines();
    if (uiLoader) {
        for (auto& item : uiLoader->TakePendingCallbacks())
            pending.emplace_back(std::move(item.callback), std::move(item.param));
        uiLoader->Dispose();
    }
    uiLoader.reset();
    for (auto& m : loadQueue) {
        // The callback and arguments are moved out first because the message's Dispose clears
        // them.
        if (auto* audio = dynamic_cast<LoadDynamicAudioMsg*>(m.get()))
            pending.emplace_back(std::move(audio->callback), std::move(audio->param));
        m->Dispose();
    }
    loadQueue.clear();
    return pending;
}

void AssetLoader2::Answer(Pending pending) {
    for (auto& [callback, param] : pending)
        if (callback) callback(nullptr, param);
}

void AssetLoader2::Dispose() {
    // Put off when the current facade runs the pass, or when none is current any more. A newer
    // facade made by a callback is not being walked, so it can be torn down at once.
    if (passDepth_ > 0 && (!instance_.get() || instance_.get() == passOwner_)) {
        // Asked from one of the facade's own callbacks: the pass keeps what it walks until it ends. The
        // facade is forgotten at once, so a load asked after this goes to the next facade.
        disposeAsked_ = true;
        if (AssetLoader2* inst = instance_.get()) {
            // Makes the delivery walks break off; the callbacks they leave are answered by Retire.
            if (inst->uiLoader) inst->uiLoader->stopping = true;
            instance_.reset();
            instanceId_ = nullptr;
        }
        return;
    }
    // Inside a pass the flag must stay, because it belongs to the facade that is running it.
    if (passDepth_ == 0) disposeAsked_ = false;
    Pending pending;
    if (AssetLoader2* inst = instance_.get()) {
        instance_.reset();
        // Cleared before the object is destroyed, so that an OnDestroy run by that takes its first
        // branch and does not dispose the cache a second time.
        instanceId_ = nullptr;
        pending = inst->TearDown();
        Engine::Object::DestroyImmediate(inst->sceneObject());
    }
    instance_.reset();
    // The cache goes before the callbacks run, so what they load is not thrown away with it.
    AssetsWeakMgr::DisposeClass();
    Answer(std::move(pending));
}

// The delayed half of Dispose, run by Update once its pass is over; inst is destroyed here.
void AssetLoader2::Retire(AssetLoader2* inst) {
    Pending pending = inst->TearDown();
    Engine::Object::DestroyImmediate(inst->sceneObject());
    // A facade made meanwhile keeps the cache it has been filling.
    if (!instance_.get()) AssetsWeakMgr::DisposeClass();
    Answer(std::move(pending));
}

void AssetLoader2::OnDestroy() {
    // The facade was already given up. If Dispose or Retire tore it down, this finds nothing left
    // to answer.
    if (instanceId_ != this) {
        Answer(TearDown());
        return;
    }
    // Destroyed with its root (a restart): the same as Dispose.
    instance_.reset();
    instanceId_ = nullptr;
    auto pending = TearDown();
    AssetsWeakMgr::DisposeClass();
    Answer(std::move(pending));
}

void AssetLoader2::Update() {
    // The destructor lowers the depth even when a callback throws. Only the outermost pass sets
    // and clears the owner, so a nested Update leaves it alone.
    struct Pass {
        explicit Pass(const AssetLoader2* self) {
            if (passDepth_++ == 0) passOwner_ = self;
        }
        ~Pass() {
            if (--passDepth_ == 0) passOwner_ = nullptr;
        }
    };
    {
        // The inner block ends the pass before disposeAsked_ is read below, where the depth must
        // be back to 0.
        Pass pass(this);
        if (uiLoader) uiLoader->Update();
        // Every queued audio load is answered: nothing else takes messages from the queue.
        for (std::size_t i = 0; i < loadQueue.size() && !disposeAsked_;) {
            auto* m = loadQueue[i].get();
            if (!m->CheckDone()) {
                ++i;
                continue;
            }
            // Taken off the queue before the callback, which may call LoadAudio and make the
            // vector reallocate. The index stays, as the erase moves the next message into its
            // place: with three queued and the first done, the second is now at 0. Requests added
            // by the callback are reached in the same loop.
            auto msg = std::move(loadQueue[i]);
            loadQueue.erase(loadQueue.begin() + static_cast<std::ptrdiff_t>(i));
            msg->NotifyEnd();
            msg->Dispose();
        }
    }
    // Nothing of this object is touched after this.
    if (passDepth_ == 0 && disposeAsked_) {
        disposeAsked_ = false;
        Retire(this);
    }
}

// Loads the asset as a template and returns a new copy of it. An asset that is missing or is not a
// scene object gives null, and a destroyed parent gives a copy without a parent.
Engine::SceneObject* AssetLoader2::LoadUI(const std::string& bundle, const std::string& asset,
                                          const std::string& type, Engine::SceneObject* parent) {
    if (bundle.empty() || asset.empty()) {
        LoggerHelper::Error("AssetLoader2.LoadUI,assetBundleName或者assetName为空", true);
        return nullptr;
    }
    auto* tmpl = dynamic_cast<Engine::SceneObject*>(loadUIObject(bundle, asset, type).get());
    if (!IsAlive(tmpl)) return nullptr;
    if (IsAlive(parent)) return Zentho::util::GameObjectUtil::Instantiate(*tmpl, parent->transform(), false);
    return Zentho::util::GameObjectUtil::Instantiate(*tmpl);
}

Engine::SceneObject* AssetLoader2::LuaLoadUI(const std::string& bundle, const std::string& asset,
                                             Engine::SceneObject* parent) {
    return LoadUI(bundle, asset, "GameObject", parent);
}

// Returns the loaded object itself and not a copy, unlike LoadUI, so the caller must not treat it
// as its own.
Engine::SceneObject* AssetLoader2::LuaLoadUIGameObject(const std::string& bundle, const std::string& asset) {
    if (bundle.empty()) {
        LoggerHelper::Error("LuaLoadUIGameObject assetBundleName nil", true);
        return nullptr;
    }
    if (asset.empty()) {
        LoggerHelper::Error("LuaLoadUIGameObject assetName nil", true);
        return nullptr;
    }
    if (!LocalConfig::useInsideUI && !CheckUIInLocal(bundle)) return nullptr;
    auto obj = LoadAssetSync(bundle, asset, "GameObject");
    auto* go = dynamic_cast<Engine::SceneObject*>(obj.get());
    return IsAlive(go) ? go : nullptr;
}

std::shared_ptr<Engine::Object> AssetLoader2::loadUIObject(const std::string& bundle,
                                                           const std::string& asset,
                                                           const std::string& type) {
    return uiLoader ? uiLoader->LoadAssetSync(bundle, asset, type) : nullptr;
}

std::shared_ptr<Engine::Object> AssetLoader2::LoadAssetSync(const std::string& bundle,
                                                            const std::string& asset,
                                                            const std::string& type) {
    return loadUIObject(bundle, asset, type);
}

// No value means the asset is missing or is not text; an empty text asset gives an empty string.
std::optional<std::string> AssetLoader2::LuaLoadText(const std::string& bundle, const std::string& asset) {
    auto t = std::dynamic_pointer_cast<Engine::TextAsset>(
        LoadAssetSync(bundle, asset, AssetsWeakMgr::kTextAssetType));
    if (!t) return std::nullopt;
    return t->text();
}

std::optional<std::vector<std::uint8_t>> AssetLoader2::LoadAssetBytes(const std::string& bundle,
                                                                      const std::string& asset) {
    auto t = std::dynamic_pointer_cast<Engine::TextAsset>(
        LoadAssetSync(bundle, asset, AssetsWeakMgr::kTextAssetType));
    if (!t) return std::nullopt;
    return t->bytes();
}

// The bundle name goes through Lower here and in the sprite and texture methods that take a bundle
// below, but the asset name is passed as given.
std::shared_ptr<Engine::Sprite> AssetLoader2::LoadUISprite(const std::string& bundle,
                                                           const std::string& asset) {
    return uiLoader ? uiLoader->LoadSpriteSync(Lower(bundle), asset) : nullptr;
}

std::shared_ptr<Engine::Sprite> AssetLoader2::LoadUISprite(const std::string& bundle) {
    return uiLoader ? uiLoader->LoadSpriteSync(Lower(bundle)) : nullptr;
}

std::shared_ptr<Engine::Sprite> AssetLoader2::LoadUITexture(const std::string& bundle) {
    return uiLoader ? uiLoader->LoadTextureSync(Lower(bundle)) : nullptr;
}

std::shared_ptr<Engine::Texture> AssetLoader2::LoadUIRawTexture(const std::string& bundle) {
    return uiLoader ? uiLoader->LoadRawTextureSync(Lower(bundle)) : nullptr;
}

void AssetLoader2::PreLoadUI(const std::vector<std::string>& bundles) {
    if (!LocalConfig::useInsideUI && uiLoader) uiLoader->PreLoadSync(bundles);
}

// The returned id can be given to RemoveUICallBack. With no loader the result is 0, an id that
// cancels nothing, and the callback is not called.
double AssetLoader2::LoadUIAsync(const std::string& bundle, const std::string& asset, const std::string& type,
                                 LoadAssetCallback callback, ObjectArray args) {
    if (!uiLoader) return 0;
    return uiLoader->LoadAsset(bundle, asset, type, std::move(callback), std::move(args));
}

double AssetLoader2::LoadUISpriteAsync(const std::string& bundle, const std::string& asset,
                                       LoadAssetCallback callback, ObjectArray args) {
    if (!uiLoader) return 0;
    return uiLoader->LoadSpriteAsync(Lower(bundle), asset, std::move(callback), std::move(args));
}

void AssetLoader2::RemoveUICallBack(const std::string& bundle, double id) {
    if (uiLoader) uiLoader->RemoveOperationCallBack(Lower(bundle), id);
}

bool AssetLoader2::CheckUIInLocal(const std::string& bundle) {
    if (OutsideUI() || LocalConfig::useInsideUI || bundle.empty()) return true;
    return uiLoader && uiLoader->CheckAssetInLocal(Lower(bundle));
}

std::optional<std::vector<std::string>> AssetLoader2::GetUIDepends(const std::string& bundle) {
    if (!uiLoader) return std::nullopt;
    return uiLoader->GetDepends(Lower(bundle));
}

AssetLoader2::ResPos AssetLoader2::GetResPos(const std::string& sub, const std::string& bundle) {
    return VerMgr::Instance()->GetResPos(sub, bundle);
}

std::string AssetLoader2::GetVideoUrl(const std::string& fileName) {
    if (fileName.empty() || LocalConfig::useInsideUI || !uiLoader) return {};
    return uiLoader->GetVideoUrl(fileName);
}

// Returns the path to read and sets pos to its kind. With the outside switch on, a file under res
// in the data root wins; if there is none, VerMgr decides.
std::string AssetLoader2::GetLuaRealPath(const std::string& path, ResPos& pos) {
    if (Zentho::util::DevSwitch(LocalConfig::useOutsideLua, "useOutsideLua")) {
        pos = ResPos::LOCAL;
        std::string outside = FileUtilNew::GetPersisitPath() + "/res/" + path;
        bool exist = SafeName(path) && FileExists(outside);
        LoggerHelper::Debug("GetLuaRealPath-get outside lua:" + outside +
                            ",exist:" + (exist ? "True" : "False"));
        if (exist) return outside;
    }
    return VerMgr::Instance()->GetRealPath(path, pos, false);
}

namespace {

// XORs data with the key repeated from position 0. The key is laid out once as a run of whole keys at
// least 256 bytes long, so the inner loop has no modulo and compiles to wide vector XORs.
void XorRepeating(std::span<std::uint8_t> data, std::string_view key) {
    const std::size_t n = key.size();
    // The key must not be empty, or this divides by zero; both callers test it. A 10-byte key
    // gives (256 + 9) / 10 = 26 copies, 260 bytes, and a 300-byte key gives one copy.
    const std::size_t reps = (256 + n - 1) / n;
    std::vector<std::uint8_t> pattern(n * reps);
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<std::uint8_t>(key[i % n]);
    const std::size_t run = pattern.size();
    std::uint8_t* d = data.data();
    const std::uint8_t* pat = pattern.data();
    std::size_t i = 0;
    // A run holds whole keys, so each block starts at key position 0. With a 260-byte run and 600
    // bytes of data, blocks start at 0 and 260, and the last loop does the 80 bytes from 520.
    for (; i + run <= data.size(); i += run)
        for (std::size_t j = 0; j < run; ++j) d[i + j] ^= pat[j];
    for (std::size_t j = 0; i + j < data.size(); ++j) d[i + j] ^= pat[j];
}

}  // namespace

// XOR with the same key undoes itself, so this both encodes and decodes. From 1,000,000 bytes up
// only some bytes are changed: 2,500,000 bytes give q = 2 and step = 5, so bytes 0, 5, 10 and so
// on. Anyone writing such data must use the same steps, because the length sets the pattern.
void AssetLoader2::XorRes(std::span<std::uint8_t> data, std::string_view key) {
    if (data.empty() || key.empty()) return;
    const std::size_t q = data.size() / 1'000'000;
    const std::size_t step = q * q + 1;
    if (step == 1) {
        XorRepeating(data, key);
        return;
    }
    // The key is indexed by position in the data, not by the number of bytes changed: at step 5
    // with a 7-byte key, data byte 10 takes key byte 3.
    for (std::size_t p = 0; p < data.size(); p += step)
        data[p] ^= static_cast<std::uint8_t>(key[p % key.size()]);
}

// Covers the whole data at every size, unlike XorRes, so the two cannot be swapped for large
// input.
void AssetLoader2::XorLua(std::span<std::uint8_t> data, std::string_view key) {
    if (data.empty() || key.empty()) return;
    XorRepeating(data, key);
}

std::vector<std::uint8_t> AssetLoader2::decodeRes(std::vector<std::uint8_t> data) const {
    XorRes(data, resEncryptKey);
    return data;
}

std::vector<std::uint8_t> AssetLoader2::decodeLua(std::vector<std::uint8_t> data, const std::string& path,
                                                  bool) {
    // Scripts that GetLuaRealPath took from the outside folder are returned as read, without XOR;
    // they are known by the folder in the path.
    if (LocalConfig::useOutsideLua &&
        path.find(FileUtilNew::GetPersisitPath() + "/res/") != std::string::npos) {
        LoggerHelper::Debug("GetLuaRealPath-decodeLua:" + path);
        return data;
    }
    XorLua(data, luaEncryptKey);
    return data;
}

std::optional<std::vector<std::uint8_t>> AssetLoader2::LoadBytesOutSide(const std::string& fileName) {
    if (!SafeName(fileName)) {
        LoggerHelper::Error("refused outside file name:" + fileName, true);
        return std::nullopt;
    }
    if (LocalConfig::isPAD) {
        try {
            return PadAssetLoader::Instance().LoadAssetBytesByPath(fileName);
        } catch (const std::exception& e) {
            LoggerHelper::Error(std::string("pad read failed:") + fileName + "," + e.what(), true);
            return std::nullopt;
        }
    }
    return Zentho::util::AndroidUtil::GetStreamAssetByte(fileName);
}

// A failed read and an empty file both give an empty string; use LoadBytesOutSide to tell them
// apart.
std::string AssetLoader2::LoadTxtOutSide(const std::string& fileName) {
    auto b = LoadBytesOutSide(fileName);
    return b ? std::string(b->begin(), b->end()) : std::string();
}

// Chosen by extension, then by platform: "a.png" gives ETC2_RGBA8 on Android, PVRTC_RGBA4 on the
// two Apple platforms and RGBA32 elsewhere. Other extensions, ".jpeg" included, give RGB565 on
// every platform.
std::string AssetLoader2::TextureFormatFor(const std::string& fileName, Engine::RuntimePlatform platform) {
    const std::string ext = Extension(fileName);
    const bool apple =
        platform == Engine::RuntimePlatform::IPhonePlayer || platform == Engine::RuntimePlatform::OSXEditor;
    if (ext == ".jpg") {
        if (platform == Engine::RuntimePlatform::Android) return "ETC2_RGB";
        return apple ? "PVRTC_RGB4" : "RGB565";
    }
    if (ext == ".png") {
        if (platform == Engine::RuntimePlatform::Android) return "ETC2_RGBA8";
        return apple ? "PVRTC_RGBA4" : "RGBA32";
    }
    return "RGB565";
}

std::shared_ptr<Engine::Sprite> AssetLoader2::LoadUITextureOutSide(const std::string& fileName) {
    // A cached sprite may have been destroyed since, so it is used only while alive; otherwise the
    // file is read again and the entry replaced.
    if (auto it = outsideTextureDict.find(fileName);
        it != outsideTextureDict.end() && IsAlive(it->second.get()))
        return it->second;
    auto bytes = LoadBytesOutSide(fileName);
    if (!bytes) return nullptr;
    auto tex = Engine::Texture::Create(2, 2);
    tex->SetName(fileName);
    outsideTextureFormats[fileName] = TextureFormatFor(fileName, Engine::Application::platform());
    tex->LoadImage(*bytes);
    auto sprite = Engine::Sprite::Create(
        tex, {0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())}, {0, 0});
    outsideTextureDict[fileName] = sprite;
    return sprite;
}

std::shared_ptr<Engine::Texture> AssetLoader2::LoadUIRawTextureOutSide(const std::string& fileName) {
    if (auto it = outsideRawTextureDict.find(fileName);
        it != outsideRawTextureDict.end() && IsAlive(it->second.get()))
        return it->second;
    if (!SafeName(fileName)) {
        LoggerHelper::Error("refused outside file name:" + fileName, true);
        return nullptr;
    }
    auto bytes = Zentho::util::AndroidUtil::GetStreamAssetByte(fileName);
    if (!bytes) return nullptr;
    auto tex = Engine::Texture::Create(2, 2);
    tex->SetName(fileName);
    outsideTextureFormats[fileName] = TextureFormatFor(fileName, Engine::Application::platform());
    tex->LoadImage(*bytes);
    outsideRawTextureDict[fileName] = tex;
    return tex;
}

std::optional<std::string> AssetLoader2::LoadRes(const std::string& path) {
    return Engine::Resources::LoadText(path);
}

Engine::Shader* AssetLoader2::GetShaderByName(const std::string& name) {
    if (uiLoader) return uiLoader->GetPreloadShader(name);
    return Engine::Shader::Find(name);
}

// A shader that is not found is remembered as null too, so its name is looked up once and later
// calls return null.
Engine::Shader* AssetLoader2::GetShader(const std::string& name) {
    if (auto it = shaders.find(name); it != shaders.end()) return it->second;
    Engine::Shader* s = Engine::Shader::Find(name);
    shaders[name] = s;
    return s;
}

// Changes only materials whose shader is named orig. If dest is not found the material keeps its
// shader.
void AssetLoader2::ReplaceShader(Engine::SceneObject* go, const std::string& orig, const std::string& dest) {
    EachRenderer(go, [&](Engine::Renderer& r) {
        auto visit = [&](const std::shared_ptr<Engine::Material>& m) {
            if (!m || !m->shader() || m->shader()->name() != orig) return;
            if (Engine::Shader* s = GetShader(dest))
                m->SetShader(std::static_pointer_cast<Engine::Shader>(s->shared_from_this()));
        };
        // A material in both lists is visited twice; the second time its shader no longer has the
        // old name and it is passed over. Changing a shared material shows on every renderer that
        // uses it.
        for (auto& m : r.materials) visit(m);
        for (auto& m : r.sharedMaterials) visit(m);
    });
}

// Replaces every shader whatever its name, except on particle systems; a material that has no
// shader is left without one.
void AssetLoader2::ReplaceShader(Engine::SceneObject* go, const std::string& shaderName) {
    EachRenderer(go, [&](Engine::Renderer& r) {
        if (r.isParticleSystem) return;
        auto visit = [&](const std::shared_ptr<Engine::Material>& m) {
            if (!m || !m->shader()) return;
            if (Engine::Shader* s = GetShader(shaderName))
                m->SetShader(std::static_pointer_cast<Engine::Shader>(s->shared_from_this()));
        };
        for (auto& m : r.materials) visit(m);
        for (auto& m : r.sharedMaterials) visit(m);
    });
}

bool AssetLoader2::CheckShader(const Engine::Shader* shader, const std::string& name) {
    return IsAlive(shader) && shader->name() == name;
}

// Only logs the shaders that are not supported; no material is changed.
void AssetLoader2::checkShaders(Engine::SceneObject* go) {
    EachRenderer(go, [&](Engine::Renderer& r) {
        auto visit = [&](const std::shared_ptr<Engine::Material>& m) {
            if (!m || !m->shader() || m->shader()->isSupported()) return;
            LoggerHelper::Debug("check shader:" + m->shader()->name() +
                                ",issupport:False,obj:" + r.sceneObject()->name() + ",go:" + go->name());
        };
        for (auto& m : r.materials) visit(m);
        for (auto& m : r.sharedMaterials) visit(m);
    });
}

void AssetLoader2::checkSceneShaders() {
    for (auto* root : Engine::SceneObject::Roots())
        EachRenderer(root, [&](Engine::Renderer& r) {
            auto visit = [&](const std::shared_ptr<Engine::Material>& m) {
                if (!m || !m->shader() || m->shader()->isSupported()) return;
                LoggerHelper::Debug("check scene shader:" + m->shader()->name() +
                                    ",issupport:False,obj:" + r.sceneObject()->name());
            };
            for (auto& m : r.materials) visit(m);
            for (auto& m : r.sharedMaterials) visit(m);
        });
}

// Each permission is good for one run: the flag is cleared before the unload, and further calls do
// nothing until it is set again.
void AssetLoader2::UnloadUnusedAssets() {
    if (!canUnloadUnusedAssets) return;
    canUnloadUnusedAssets = false;
    Zentho::util::CollectUtil::UnloadUnusedAssets();
}

void AssetLoader2::DumpUIAsset() {
    // Under the data root: every file the client writes stays there.
    std::string path = FileUtilNew::GetPersisitPath() + "/uidata.txt";
    std::string text, error;
    for (const auto& n : uiLoadAb) text.append(n).append("\n");
    if (!Engine::SafeFile::WriteAtomic(path, text, &error)) LoggerHelper::Error(error, false);
}

// Only queues the request. Update's loop later reads the file and calls back, with null if that
// fails.
void AssetLoader2::LoadAudio(const std::string& path, LoadAssetCallback callback, ObjectArray args) {
    auto msg = std::make_unique<LoadDynamicAudioMsg>();
    msg->path = path;
    msg->parent = this;
    msg->callback = std::move(callback);
    msg->param = std::move(args);
    loadQueue.push_back(std::move(msg));
}

void AssetLoader2::Add2FirstLoadDict(CheckLoadAssetData data) {
    // Copied before the move, since the key would otherwise be read from an object already
    // emptied.
    auto name = data.assetBundleName;
    firstLoadDataDict[name].push_back(std::move(data));
}

// Does the whole load in its first call and is done on every path, so a refused name or unreadable
// file ends with a null result and is still answered.
bool LoadDynamicAudioMsg::CheckDone() {
    if (started) return true;
    started = true;
    // The name comes from a script: a file below the package folder, never absolute or climbing out of it.
    if (!AssetLoader2::SafeName(path)) {
        LoggerHelper::Warning(
            "load audio error:not a name below the package folder: " + Zentho::util::QuoteOutside(path),
            true);
        return true;
    }
    const std::string file = Zentho::util::FileUtilNew::GetStreamingPath() + "/" + path;
    std::string why;
    auto bytes = ReadWhole(file, &why);
    if (!bytes) {
        LoggerHelper::Warning("load audio error:cannot read " + (why.empty() ? file : why), true);
        return true;
    }
    result = std::make_shared<Engine::AudioClip>(path, std::move(*bytes));
    return true;
}

// The message owns the clip and Update disposes the message right after this, so a callback that
// keeps the clip must take a shared reference of its own.
void LoadDynamicAudioMsg::NotifyEnd() {
    if (callback) {
        callback(result.get(), param);
    } else {
        result.reset();
    }
}

void LoadDynamicAudioMsg::Dispose() {
    result.reset();
    callback = nullptr;
    param.clear();
}

// Services that go through Instance make a facade if there is none, so a script call after Dispose
// can bring up a new one.
void AssetLoader2::InstallLuaServices() {
    auto& s = ZenthoLua::LuaUtil::services();
    s.getLuaRealPath = [](const std::string& path, int& kind) {
        ResPos pos = static_cast<ResPos>(kind);
        std::string p = GetLuaRealPath(path, pos);
        kind = static_cast<int>(pos);
        return p;
    };
    s.getRealPath = [](const std::string& path) { return VerMgr::Instance()->GetRealPath(path, false); };
    s.padLoad = [](const std::string& path) -> std::optional<ZenthoLua::Bytes> {
        try {
            return PadAssetLoader::Instance().LoadAssetBytesByPath(path);
        } catch (const std::exception& e) {
            LoggerHelper::Error(std::string("pad read failed:") + path + "," + e.what(), true);
            return std::nullopt;
        }
    };
    s.resEncryptKey = [] { return resEncryptKey; };
    s.decodeRes = [](ZenthoLua::Bytes b) { return Instance()->decodeRes(std::move(b)); };
    s.decodeLua = [](ZenthoLua::Bytes b, const std::string& path, bool deploy) {
        return decodeLua(std::move(b), path, deploy);
    };
    s.loadUI = [](const std::string& bundle, const std::string& asset) {
        return Instance()->LoadUI(bundle, asset, "GameObject");
    };
    s.luaLoadText = [](const std::string& bundle, const std::string& asset) {
        return Instance()->LuaLoadText(bundle, asset);
    };
    s.loadAssetBytes = [](const std::string& bundle, const std::string& asset) {
        return Instance()->LoadAssetBytes(bundle, asset);
    };
    s.unloadUnusedAssets = [] { Instance()->UnloadUnusedAssets(); };
    s.loadAsset = [](const std::any& bundle, const std::string& name) -> Engine::SceneObject* {
        // The pointer form of any_cast gives null for another type instead of throwing; a null
        // bundle pointer is caught as well.
        const auto* b = std::any_cast<std::shared_ptr<Engine::Bundle>>(&bundle);
        if (!b || !*b) return nullptr;
        return dynamic_cast<Engine::SceneObject*>((*b)->LoadAsset(name, "GameObject").get());
    };
    s.unloadBundle = [](const std::any& bundle) {
        if (const auto* b = std::any_cast<std::shared_ptr<Engine::Bundle>>(&bundle); b && *b)
            (*b)->Unload(true);
    };
    s.unloadAsset = [](Engine::Object* obj) {
        // Scene objects are destroyed by their own road; an asset object is dropped from memory.
        if (IsAlive(obj) && !dynamic_cast<Engine::SceneObject*>(obj)) Engine::Object::DestroyImmediate(obj);
    };
}

// Must clear the same services that InstallLuaServices sets: one left behind could still call
// Instance and make a facade after shutdown.
void AssetLoader2::UninstallLuaServices() {
    auto& s = ZenthoLua::LuaUtil::services();
    s.getLuaRealPath = nullptr;
    s.getRealPath = nullptr;
    s.padLoad = nullptr;
    s.resEncryptKey = nullptr;
    s.decodeRes = nullptr;
    s.decodeLua = nullptr;
    s.loadUI = nullptr;
    s.luaLoadText = nullptr;
    s.loadAssetBytes = nullptr;
    s.unloadUnusedAssets = nullptr;
    s.loadAsset = nullptr;
    s.unloadBundle = nullptr;
    s.unloadAsset = nullptr;
}

}  // namespace Zentho::Sys
