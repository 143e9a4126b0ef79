#pragma once
// Resource bundles: our own container file of named assets. Layout (little-endian):
//   "ZBND", u32 version (1), u32 entry count,
//   per entry: u32 name length, name bytes, u8 asset type, u64 payload offset, u64 payload size,
//   then the payload area (offsets count from its start).
// Text, bytes and audio clips are raw payloads; a texture is PNG/JPEG bytes; sprites, shaders, materials,
// templates and the manifest are JSON. The manifest bundle holds one asset, "AssetBundleManifest".
// Opening checks every count and offset against the bytes present; a bad file fails its open with an
// error text and never crashes. Async opens and asset loads finish on a later frame (Time::frameCount).
// Main thread only (templates become scene objects of the live world, held under an inactive root so that
// their components stay dormant until Instantiate copies them).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/audio/Audio.h"
#include "engine/core/Object.h"

namespace Engine {

class Component;
class SceneObject;

enum class AssetType : std::uint8_t {
    Text = 1,
    Bytes = 2,
    Template = 3,
    Texture = 4,
    Sprite = 5,
    Shader = 6,
    Material = 7,
    AudioClip = 8,
    Manifest = 9,
};

// The asset-type names callers ask for: "TextAsset" (text and bytes), "GameObject", "Texture2D",
// "Sprite", "Shader", "Material", "AudioClip", "AssetBundleManifest"; "" or "Object" matches any type.
bool AssetTypeMatches(AssetType type, std::string_view requested);
std::optional<AssetType> AssetTypeFromName(std::string_view name);
std::string_view AssetTypeName(AssetType type);

// A text or bytes asset.
class TextAsset : public Object {
  public:
    TextAsset(std::string name, std::vector<std::uint8_t> bytes)
        : Object(std::move(name)), bytes_(std::move(bytes)) {}
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::string text() const { return {bytes_.begin(), bytes_.end()}; }

  private:
    std::vector<std::uint8_t> bytes_;
};

// The dependency lists of one sub-folder's bundles (already transitive, as the builder stores them).
class AssetBundleManifest : public Object {
  public:
    explicit AssetBundleManifest(std::map<std::string, std::vector<std::string>> deps)
        : Object("AssetBundleManifest"), deps_(deps.begin(), deps.end()) {}
    std::vector<std::string> GetAllDependencies(std::string_view bundle) const;
    std::vector<std::string> GetAllAssetBundles() const;
    std::vector<std::string> GetAllAssetBundlesWithVariant() const { return {}; }

  private:
    std::map<std::string, std::vector<std::string>, std::less<>> deps_;
};

class Bundle;

// A running asynchronous open: done once a later frame has begun.
class BundleCreateRequest {
  public:
    bool isDone() const;
    float progress() const { return isDone() ? 1.0f : 0.0f; }
    // The bundle once done; null when the open failed (see error()).
    std::shared_ptr<Bundle> assetBundle() const { return isDone() ? bundle_ : nullptr; }
    const std::string& error() const { return error_; }

  private:
    friend class Bundle;
    std::int64_t doneFrame_ = 0;
    std::shared_ptr<Bundle> bundle_;
    std::string error_;
};

// A running asynchronous asset load.
class AssetBundleRequest {
  public:
    bool isDone() const;
    float progress() const { return isDone() ? 1.0f : 0.0f; }
    std::shared_ptr<Object> asset() const;
    std::vector<std::shared_ptr<Object>> allAssets() const;

  private:
    friend class Bundle;
    std::int64_t doneFrame_ = 0;
    std::weak_ptr<Bundle> bundle_;
    std::string name_;
    std::string type_;
    bool all_ = false;
};

class Bundle : public Object {
  public:
    // None with `error` set for a missing file or a malformed one.
    static std::shared_ptr<Bundle> Open(const std::string& path, std::string* error = nullptr);
    static std::shared_ptr<Bundle> OpenFromMemory(std::vector<std::uint8_t> bytes,
                                                  std::string* error = nullptr, std::string name = "memory");
    static std::shared_ptr<BundleCreateRequest> OpenAsync(const std::string& path);
    static std::shared_ptr<BundleCreateRequest> OpenFromMemoryAsync(std::vector<std::uint8_t> bytes);

    // The named asset of a type (see AssetTypeMatches), built on first load and handed out again while
    // someone holds it; null for a missing name, a wrong type, a payload that does not decode, or after
    // Unload. The bundle never keeps alive what it handed out (a template lives in the world; one that only
    // the world holds counts as unused).
    std::shared_ptr<Object> LoadAsset(std::string_view name, std::string_view type = {});
    std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string_view name, std::string_view type = {});
    std::vector<std::shared_ptr<Object>> LoadAllAssets(std::string_view type = {});
    std::shared_ptr<AssetBundleRequest> LoadAllAssetsAsync(std::string_view type = {});
    std::vector<std::string> AssetNames() const;
    // Drops the payload; with `unloadAllLoadedObjects` also destroys every asset taken from the bundle,
    // without it only the templates nothing uses any more.
    void Unload(bool unloadAllLoadedObjects);
    bool unloaded() const { return unloaded_; }

    // Frames an async request waits before it is done (default 1: the next frame). A test seam.
    static void SetAsyncFrames(int frames) { asyncFrames_ = frames < 0 ? 0 : frames; }
    static int asyncFrames() { return asyncFrames_; }
    // True for a bundle's template (a scene object under the dormant template root) that only the world
    // still holds: no copy, caller or other holder keeps it. `held` is a share the caller took to ask.
    static bool UnusedTemplate(const std::shared_ptr<Object>& held);
    // True for a bundle's template: an asset, though a scene object (the Lua binding holds it as one).
    static bool IsTemplate(const Object* obj);
    // Bundles opened and not yet unloaded, process-wide (for tests and diagnostics).
    static int openCount() { return openCount_; }

    // Applies a template's saved field map to a component rebuilt from a type name.
    using FieldSetter = std::function<void(Component&, const std::string& json)>;
    static void RegisterFieldSetter(std::string typeName, FieldSetter setter);

    ~Bundle() override;

  private:
    struct Entry {
        std::string name;
        AssetType type;
        std::uint64_t offset;
        std::uint64_t size;
    };
    Bundle() = default;
    static std::shared_ptr<Bundle> Parse(std::vector<std::uint8_t> bytes, std::string name,
                                         std::string* error);
    const Entry* Find(std::string_view name, std::string_view type) const;
    std::shared_ptr<Object> Build(const Entry& e);
    // The JSON-described kinds; throws nlohmann::json::exception for a member of the wrong type, with
    // `made` the first scene object built by then.
    std::shared_ptr<Object> BuildFromJson(const Entry& e, const nlohmann::json& j, SceneObject*& made);
    std::span<const std::uint8_t> Payload(const Entry& e) const;

    std::vector<std::uint8_t> data_;
    std::size_t payloadStart_ = 0;
    std::vector<Entry> entries_;
    std::shared_ptr<Object> Loaded(std::size_t idx) const;
    std::map<std::size_t, std::weak_ptr<Object>> loaded_;  // entry index -> built asset
    bool unloaded_ = false;
    bool counted_ = false;

    static inline int asyncFrames_ = 1;
    static inline int openCount_ = 0;
};

}  // namespace Engine
