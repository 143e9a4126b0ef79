/*
 * Reads a bundle container into an entry table plus one byte buffer, then builds assets from it on
 * demand. Opening goes through Parse, which checks the whole table before a Bundle is handed out,
 * so later payload access needs no checks. A load finds an entry, reuses the built object while it
 * is still alive, and otherwise decodes the raw bytes or JSON. Templates become scene objects
 * under one inactive root shared by the current world's bundles. Async requests do their waiting
 * by frame number, and Unload ends all loading from that bundle.
 */
#include "engine/resources/Bundle.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/loop/Time.h"
#include "engine/platform/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

namespace Engine {

namespace {

constexpr char kMagic[4] = {'Z', 'B', 'N', 'D'};
constexpr std::uint32_t kVersion = 1;
// name length + type + offset + size: the least an entry takes, so a claimed count is checked first.
constexpr std::size_t kMinEntry = 4 + 1 + 8 + 8;

// A cursor over bytes it does not own. pos never passes b.size(), so left() cannot wrap below
// zero; a read that does not fit returns false and leaves both pos and the output as they were.
struct Reader {
    std::span<const std::uint8_t> b;
    std::size_t pos = 0;
    std::size_t left() const { return b.size() - pos; }
    bool U8(std::uint8_t& v) {
        if (left() < 1) return false;
        v = b[pos++];
        return true;
    }
    // Puts the lowest byte first whatever the host's byte order: bytes 01 02 00 00 read as a
    // 32-bit value give 1 + 2 * 256 = 513.
    template <class T>
    bool LE(T& v) {
        if (left() < sizeof(T)) return false;
        v = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<T>(b[pos + i]) << (8 * i);
        pos += sizeof(T);
        return true;
    }
};

// Created on the first call, so a setter registered while other files' statics are still being
// initialised finds a live map.
std::map<std::string, Bundle::FieldSetter, std::less<>>& FieldSetters() {
    static std::map<std::string, Bundle::FieldSetter, std::less<>> s;
    return s;
}

// The last argument turns exceptions off: malformed text comes back as a discarded value, which
// becomes none here. Type errors on members can still throw later, when the members are read.
std::optional<nlohmann::json> ParseJson(std::span<const std::uint8_t> bytes) {
    auto j = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

// A missing key and a value that is not a number both give the default. This differs from
// json::value, which throws when the member exists with the wrong type.
float Num(const nlohmann::json& j, const char* key, float def) {
    auto it = j.find(key);
    return (it != j.end() && it->is_number()) ? it->get<float>() : def;
}

// The result has exactly n elements, so callers index it without checking. Missing or non-numeric
// items stay 0 and extra ones are ignored: with n = 3, [1, "x"] gives 1, 0, 0.
std::vector<float> Nums(const nlohmann::json& j, const char* key, std::size_t n) {
    std::vector<float> out(n, 0.0f);
    auto it = j.find(key);
    if (it == j.end() || !it->is_array()) return out;
    for (std::size_t i = 0; i < n && i < it->size(); ++i)
        if ((*it)[i].is_number()) out[i] = (*it)[i].get<float>();
    return out;
}

// Rebuilds one saved object and its children under `parent`; null when the description is not an object.
// A member of the wrong type throws nlohmann::json::type_error; `top` is the first object made by then, so
// the caller can take the half-built tree away.
SceneObject* BuildNode(const nlohmann::json& node, Transform* parent, int depth, SceneObject*& top) {
    // The root is depth 0, so 65 levels are built. A child below that, or one that is not an
    // object, is left out without failing its parent, since the recursive call's result is
    // ignored.
    if (!node.is_object() || depth > 64) return nullptr;
    std::string name = node.value("name", std::string("GameObject"));
    SceneObject* obj = SceneObject::Create(name);
    // Set only by the first object created. The rest of the tree hangs below it, so destroying it
    // after an exception removes every object made so far.
    if (!top) top = obj;
    // Parented before any component is added: for a template the parent chain leads to the
    // inactive root, and the components must not start out under an active one.
    if (parent) obj->transform()->SetParent(parent, false);
    auto p = Nums(node, "position", 3);
    obj->transform()->SetLocalPosition({p[0], p[1], p[2]});
    if (auto it = node.find("layer"); it != node.end() && it->is_number_integer())
        obj->SetLayer(it->get<int>());
    if (auto it = node.find("tag"); it != node.end() && it->is_string()) obj->SetTag(it->get<std::string>());
    if (auto it = node.find("components"); it != node.end() && it->is_array()) {
        for (const auto& c : *it) {
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) continue;
            std::string type = c["type"].get<std::string>();
            // Components are made by registered type name. An unknown name costs only that
            // component and a warning; the rest of the object is still built.
            Component* comp = obj->AddComponent(type);
            if (!comp) {
                Log::Warning("template " + name + ": unknown component type " + type);
                continue;
            }
            // The field map is passed on as JSON text, so setters need no parsed json type in
            // their signature. A type with no registered setter keeps its freshly constructed
            // values.
            if (auto f = c.find("fields"); f != c.end()) {
                auto s = FieldSetters().find(type);
                if (s != FieldSetters().end()) s->second(*comp, f->dump());
            }
        }
    }
    if (auto it = node.find("children"); it != node.end() && it->is_array())
        for (const auto& child : *it) BuildNode(child, obj->transform(), depth + 1, top);
    if (auto it = node.find("active"); it != node.end() && it->is_boolean()) obj->SetActive(it->get<bool>());
    return obj;
}

// Weak, so this variable does not keep the root alive; the world does. The world it was made in is
// remembered beside it, because a root belonging to another world must not be reused.
std::weak_ptr<Object> templateHolder;
World* templateHolderWorld = nullptr;

// The live world's template root, or null while there is none.
SceneObject* ExistingTemplateHolder() {
    // Three tests: the object still exists, it has not been destroyed while someone kept a share,
    // and it belongs to the current world. Failing any of them makes TemplateHolder create a new
    // root.
    auto live = templateHolder.lock();
    if (!live || !IsAlive(live.get()) || templateHolderWorld != World::Current()) return nullptr;
    return static_cast<SceneObject*>(live.get());
}

// The inactive root that holds the live world's templates.
SceneObject* TemplateHolder() {
    if (SceneObject* h = ExistingTemplateHolder()) return h;
    SceneObject* h = SceneObject::Create("[templates]");
    // Deactivated before it is returned, so nothing is ever built under it while it is active.
    h->SetActive(false);
    h->DontDestroyOnLoad();
    templateHolder = h->shared_from_this();
    templateHolderWorld = World::Current();
    return h;
}

// None means the file could not be opened. An empty file gives an empty vector, which Parse then
// refuses as bad magic.
std::optional<std::vector<std::uint8_t>> ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// Text and bytes answer to the same requested name, so a "TextAsset" request can return either.
// Names are compared exactly, including case.
bool AssetTypeMatches(AssetType type, std::string_view requested) {
    if (requested.empty() || requested == "Object") return true;
    switch (type) {
        case AssetType::Text:
        case AssetType::Bytes:
            return requested == "TextAsset";
        case AssetType::Template:
            return requested == "GameObject";
        case AssetType::Texture:
            return requested == "Texture2D" || requested == "Texture";
        case AssetType::Sprite:
            return requested == "Sprite";
        case AssetType::Shader:
            return requested == "Shader";
        case AssetType::Material:
            return requested == "Material";
        case AssetType::AudioClip:
            return requested == "AudioClip";
        case AssetType::Manifest:
            return requested == "AssetBundleManifest";
    }
    return false;
}

// The table has no manifest row, so "manifest" gives none here, although AssetTypeName returns
// that word.
std::optional<AssetType> AssetTypeFromName(std::string_view name) {
    static const std::pair<std::string_view, AssetType> kNames[] = {
        {"text", AssetType::Text},         {"bytes", AssetType::Bytes},     {"template", AssetType::Template},
        {"texture", AssetType::Texture},   {"sprite", AssetType::Sprite},   {"shader", AssetType::Shader},
        {"material", AssetType::Material}, {"audio", AssetType::AudioClip},
    };
    for (const auto& [n, t] : kNames)
        if (n == name) return t;
    return std::nullopt;
}

std::string_view AssetTypeName(AssetType type) {
    switch (type) {
        case AssetType::Text:
            return "text";
        case AssetType::Bytes:
            return "bytes";
        case AssetType::Template:
            return "template";
        case AssetType::Texture:
            return "texture";
        case AssetType::Sprite:
            return "sprite";
        case AssetType::Shader:
            return "shader";
        case AssetType::Material:
            return "material";
        case AssetType::AudioClip:
            return "audio";
        case AssetType::Manifest:
            return "manifest";
    }
    return "?";
}

// Returns the stored list without following it further. An unknown bundle and one without
// dependencies both give an empty list.
std::vector<std::string> AssetBundleManifest::GetAllDependencies(std::string_view bundle) const {
    auto it = deps_.find(bundle);
    return it == deps_.end() ? std::vector<std::string>{} : it->second;
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
    std::vector<std::string> out;
    for (const auto& [k, v] : deps_) out.push_back(k);
    return out;
}

// Asked for on frame 10 with asyncFrames 1, the request is done from frame 11 on; with asyncFrames
// 0 it is done at once.
bool BundleCreateRequest::isDone() const {
    return Time::frameCount() >= doneFrame_;
}

bool AssetBundleRequest::isDone() const {
    return Time::frameCount() >= doneFrame_;
}

// The load itself happens here, on the first call after the frame is reached, not when the request
// was made. The request holds the bundle weakly, so it gives null if the bundle has been dropped
// or unloaded meanwhile.
std::shared_ptr<Object> AssetBundleRequest::asset() const {
    if (!isDone()) return nullptr;
    auto b = bundle_.lock();
    if (!b) return nullptr;
    if (all_) {
        auto all = b->LoadAllAssets(type_);
        return all.empty() ? nullptr : all.front();
    }
    return b->LoadAsset(name_, type_);
}

// Failed loads are left out, so a single-asset request gives one element or none, never a null
// element.
std::vector<std::shared_ptr<Object>> AssetBundleRequest::allAssets() const {
    if (!isDone()) return {};
    auto b = bundle_.lock();
    if (!b) return {};
    if (all_) return b->LoadAllAssets(type_);
    auto a = b->LoadAsset(name_, type_);
    return a ? std::vector<std::shared_ptr<Object>>{a} : std::vector<std::shared_ptr<Object>>{};
}

// Only a bundle that Parse accepted was counted, and Unload has already taken its count back. Both
// flags are needed to keep openCount_ from dropping twice or for a rejected file.
Bundle::~Bundle() {
    if (counted_ && !unloaded_) --openCount_;
}

void Bundle::RegisterFieldSetter(std::string typeName, FieldSetter setter) {
    FieldSetters()[std::move(typeName)] = std::move(setter);
}

// Single entry point for all opens. Nothing is counted and the buffer is not moved into the bundle
// until each check has passed, so a failure just drops the partly filled object.
std::shared_ptr<Bundle> Bundle::Parse(std::vector<std::uint8_t> bytes, std::string name, std::string* error) {
    auto fail = [&](std::string why) -> std::shared_ptr<Bundle> {
        if (error) *error = name + ": " + why;
        return nullptr;
    };
    Reader r{bytes};
    // 12 bytes are the magic, the version and the count, so the two reads below cannot fail and
    // their results need no test.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), kMagic, 4) != 0) return fail("bad magic");
    r.pos = 4;
    std::uint32_t version = 0, count = 0;
    r.LE(version);
    r.LE(count);
    if (version != kVersion) return fail("unsupported version " + std::to_string(version));
    // Checked before reserve, so a huge claimed count cannot cause a huge allocation. Dividing
    // avoids the overflow a multiplication could have: with 100 bytes left, at most 100 / 21 = 4
    // entries are accepted.
    if (count > r.left() / kMinEntry) return fail("entry count beyond the file");
    std::shared_ptr<Bundle> b(new Bundle());
    b->SetName(name);
    b->entries_.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t len = 0;
        // The length is compared with the bytes left before the name is copied, which keeps the
        // copy and the cursor inside the buffer.
        if (!r.LE(len) || len > r.left()) return fail("entry name past the end");
        std::string n(reinterpret_cast<const char*>(bytes.data() + r.pos), len);
        r.pos += len;
        std::uint8_t type = 0;
        Entry e{std::move(n), AssetType::Text, 0, 0};
        if (!r.U8(type) || !r.LE(e.offset) || !r.LE(e.size)) return fail("entry table past the end");
        // Keeps the cast below within the enum's values, which the switches over AssetType rely
        // on.
        if (type < 1 || type > static_cast<std::uint8_t>(AssetType::Manifest))
            return fail("unknown asset type");
        e.type = static_cast<AssetType>(type);
        b->entries_.push_back(std::move(e));
    }
    b->payloadStart_ = r.pos;
    const std::uint64_t payload = r.left();
    // The offset is tested first so that payload - e.offset cannot wrap, and the sum offset +
    // size, which could, is never formed. With a payload of 100 and offset 90, size 10 passes and
    // 11 fails.
    for (const auto& e : b->entries_)
        if (e.offset > payload || e.size > payload - e.offset)
            return fail("entry " + e.name + " past the end");
    // Must come after the last use of the reader, which looks into this same buffer. Offsets stay
    // valid because they are positions, not pointers.
    b->data_ = std::move(bytes);
    b->counted_ = true;
    ++openCount_;
    return b;
}

std::shared_ptr<Bundle> Bundle::Open(const std::string& path, std::string* error) {
    auto bytes = ReadWhole(path);
    if (!bytes) {
        if (error) *error = path + ": cannot read";
        return nullptr;
    }
    return Parse(std::move(*bytes), path, error);
}

std::shared_ptr<Bundle> Bundle::OpenFromMemory(std::vector<std::uint8_t> bytes, std::string* error,
                                               std::string name) {
    return Parse(std::move(bytes), std::move(name), error);
}

std::shared_ptr<BundleCreateRequest> Bundle::OpenAsync(const std::string& path) {
    auto req = std::make_shared<BundleCreateRequest>();
    // The file is read and parsed during this call; only the reporting waits. error() is therefore
    // filled at once, while assetBundle() stays null until the request is done.
    req->bundle_ = Open(path, &req->error_);
    req->doneFrame_ = Time::frameCount() + asyncFrames_;
    return req;
}

std::shared_ptr<BundleCreateRequest> Bundle::OpenFromMemoryAsync(std::vector<std::uint8_t> bytes) {
    auto req = std::make_shared<BundleCreateRequest>();
    req->bundle_ = OpenFromMemory(std::move(bytes), &req->error_);
    req->doneFrame_ = Time::frameCount() + asyncFrames_;
    return req;
}

// The first match in file order wins. Entries may share a name, so the type decides between a
// sprite and its texture; an empty type takes whichever comes first. The pointer is valid until
// Unload clears the entries.
const Bundle::Entry* Bundle::Find(std::string_view name, std::string_view type) const {
    for (const auto& e : entries_)
        if (e.name == name && AssetTypeMatches(e.type, type)) return &e;
    return nullptr;
}

// Parse has proved that the range fits. The span looks into data_, so it must not be kept past
// Unload.
std::span<const std::uint8_t> Bundle::Payload(const Entry& e) const {
    return std::span<const std::uint8_t>(data_).subspan(payloadStart_ + e.offset, e.size);
}

std::shared_ptr<Object> Bundle::Build(const Entry& e) {
    auto bytes = Payload(e);
    switch (e.type) {
        case AssetType::Text:
        case AssetType::Bytes:
            // The bytes are copied, so the asset stays usable after the bundle drops its buffer.
            return std::make_shared<TextAsset>(e.name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        case AssetType::AudioClip:
            return std::make_shared<AudioClip>(e.name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        case AssetType::Texture: {
            // The 1 by 1 size is only a starting point; LoadImage replaces it with the decoded
            // image's size.
            auto t = Texture::Create(1, 1);
            if (!t->LoadImage(bytes)) return nullptr;
            t->SetName(e.name);
            return t;
        }
        default:
            break;
    }
    auto j = ParseJson(bytes);
    if (!j || !j->is_object()) return nullptr;
    // Declared outside the try block so that the handler can still reach a template tree that was
    // being built when a member threw.
    SceneObject* made = nullptr;
    try {
        return BuildFromJson(e, *j, made);
    } catch (const nlohmann::json::exception& ex) {
        // A member of the wrong type: no asset, and nothing half-built left in the world.
        if (made && IsAlive(made)) Object::DestroyImmediate(made);
        Log::Error("bundle " + name() + ": asset " + e.name + " has a bad payload: " + ex.what());
        return nullptr;
    }
}

std::shared_ptr<Object> Bundle::BuildFromJson(const Entry& e, const nlohmann::json& json,
                                              SceneObject*& made) {
    const nlohmann::json* j = &json;
    switch (e.type) {
        case AssetType::Sprite: {
            // Without a "texture" member the sprite's own name is used; asking for "Texture2D"
            // keeps that lookup from finding the sprite itself. Going through LoadAsset lets
            // sprites cut from one texture share it.
            auto tex =
                std::dynamic_pointer_cast<Texture>(LoadAsset(j->value("texture", e.name), "Texture2D"));
            if (!tex) return nullptr;
            // Nums gives four zeros for a missing rect, so the key's presence is tested separately
            // to fall back to the full texture.
            auto r = Nums(*j, "rect", 4);
            Rect rect{r[0], r[1], r[2], r[3]};
            if (!j->contains("rect"))
                rect = {0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())};
            auto p = Nums(*j, "pivot", 2);
            auto bd = Nums(*j, "border", 4);
            auto s = Sprite::Create(tex, rect, {p[0], p[1]}, Num(*j, "pixelsPerUnit", 100),
                                    {bd[0], bd[1], bd[2], bd[3]});
            s->SetName(e.name);
            return s;
        }
        case AssetType::Shader:
            return std::make_shared<Shader>(j->value("name", e.name), j->value("supported", true));
        case AssetType::Material: {
            // The bundle's own shader is preferred over the engine's registry. If neither has the
            // name, the material is still made, with a null shader.
            std::shared_ptr<Shader> shader;
            std::string sname = j->value("shader", std::string());
            if (!sname.empty()) {
                if (const Entry* se = Find(sname, "Shader"))
                    shader = std::dynamic_pointer_cast<Shader>(LoadAsset(se->name, "Shader"));
                if (!shader)
                    if (Shader* found = Shader::Find(sname))
                        shader = std::static_pointer_cast<Shader>(found->shared_from_this());
            }
            return std::make_shared<Material>(e.name, shader);
        }
        case AssetType::Manifest: {
            // One dependency value that is not an array rejects the whole manifest, while items
            // that are not strings are just skipped. A bundle with an empty list still gets its
            // key, so GetAllAssetBundles names it.
            std::map<std::string, std::vector<std::string>> deps;
            auto it = j->find("bundles");
            if (it == j->end() || !it->is_object()) return nullptr;
            for (const auto& [k, v] : it->items()) {
                if (!v.is_array()) return nullptr;
                auto& list = deps[k];
                for (const auto& d : v)
                    if (d.is_string()) list.push_back(d.get<std::string>());
            }
            return std::make_shared<AssetBundleManifest>(std::move(deps));
        }
        case AssetType::Template: {
            if (!World::Current()) {
                Log::Error("template " + e.name + " needs a running player");
                return nullptr;
            }
            // Built under the dormant holder, so the template's own components never wake or run: only
            // the copies Instantiate makes do.
            SceneObject* root = BuildNode(*j, TemplateHolder()->transform(), 0, made);
            if (!root) return nullptr;
            // Templates live across scene loads until their bundle destroys them.
            root->DontDestroyOnLoad();
            return root->shared_from_this();
        }
        default:
            return nullptr;
    }
}

// A lockable pointer is not enough: an object can be destroyed in the world while someone still
// holds a share, and it must then be built anew.
std::shared_ptr<Object> Bundle::Loaded(std::size_t idx) const {
    auto it = loaded_.find(idx);
    if (it == loaded_.end()) return nullptr;
    auto obj = it->second.lock();
    return IsAlive(obj.get()) ? obj : nullptr;
}

// True only for a direct child of the template root, not for objects deeper inside a template. It
// uses the existing root and never creates one just to answer.
bool Bundle::IsTemplate(const Object* obj) {
    auto* so = dynamic_cast<const SceneObject*>(obj);
    if (!so) return false;
    SceneObject* holder = ExistingTemplateHolder();
    Transform* parent = so->transform()->parent();
    return holder && parent && parent->sceneObject() == holder;
}

// The count works only if the caller holds exactly one share, and it is passed by reference so as
// not to add another. World plus caller makes 2; a third holder makes 3, so the template counts as
// used.
bool Bundle::UnusedTemplate(const std::shared_ptr<Object>& held) {
    auto* obj = dynamic_cast<SceneObject*>(held.get());
    if (!obj || held.use_count() > 2) return false;  // more than the world's share and the caller's
    SceneObject* holder = ExistingTemplateHolder();
    Transform* parent = obj->transform()->parent();
    return holder && parent && parent->sceneObject() == holder;
}

std::shared_ptr<Object> Bundle::LoadAsset(std::string_view name, std::string_view type) {
    if (unloaded_) return nullptr;
    const Entry* e = Find(name, type);
    if (!e) return nullptr;
    // Entries lie in one vector, so the pointer difference is the index. Keying by index keeps
    // entries of the same name apart in loaded_.
    std::size_t idx = static_cast<std::size_t>(e - entries_.data());
    if (auto held = Loaded(idx)) return held;
    auto obj = Build(*e);
    // Only a weak pointer is stored. A failed build is not recorded, so the next request for it
    // tries again.
    if (obj) loaded_[idx] = obj;
    return obj;
}

std::shared_ptr<AssetBundleRequest> Bundle::LoadAssetAsync(std::string_view name, std::string_view type) {
    auto req = std::make_shared<AssetBundleRequest>();
    // Needs a bundle owned by a shared_ptr, which holds because Parse is the only place that
    // creates one. The name is not looked up yet; an unknown one shows as a null asset once the
    // request is done.
    req->bundle_ = std::static_pointer_cast<Bundle>(shared_from_this());
    req->name_ = std::string(name);
    req->type_ = std::string(type);
    req->doneFrame_ = Time::frameCount() + asyncFrames_;
    return req;
}

// Results follow file order, and entries that fail to build are skipped, so the list can be
// shorter than the number of matches.
std::vector<std::shared_ptr<Object>> Bundle::LoadAllAssets(std::string_view type) {
    std::vector<std::shared_ptr<Object>> out;
    if (unloaded_) return out;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (!AssetTypeMatches(entries_[i].type, type)) continue;
        // Asked by index so that two entries of one name (a sprite and its texture) both load.
        std::shared_ptr<Object> obj = Loaded(i);
        if (!obj && (obj = Build(entries_[i]))) {
            loaded_[i] = obj;
        }
        if (obj) out.push_back(obj);
    }
    return out;
}

std::shared_ptr<AssetBundleRequest> Bundle::LoadAllAssetsAsync(std::string_view type) {
    // The name stays empty and is not used: the request checks all_ first and then loads by type
    // alone.
    auto req = LoadAssetAsync({}, type);
    req->all_ = true;
    return req;
}

// A name shared by several entries is listed once, at its first position in the file.
std::vector<std::string> Bundle::AssetNames() const {
    std::vector<std::string> out;
    for (const auto& e : entries_)
        if (std::find(out.begin(), out.end(), e.name) == out.end()) out.push_back(e.name);
    return out;
}

void Bundle::Unload(bool unloadAllLoadedObjects) {
    // Makes a second call harmless; otherwise openCount_ would go down twice for one bundle.
    if (unloaded_) return;
    unloaded_ = true;
    if (counted_) --openCount_;
    for (auto& [i, weak] : loaded_) {
        // This lock is the caller's share that UnusedTemplate counts, so no further copy of the
        // pointer may be taken before that test.
        auto obj = weak.lock();
        if (!IsAlive(obj.get())) continue;
        // A template only the world holds would otherwise stay in it for good.
        if (unloadAllLoadedObjects || UnusedTemplate(obj)) Object::DestroyImmediate(obj.get());
    }
    loaded_.clear();
    // Clearing alone keeps the vector's capacity; shrink_to_fit asks for the memory back. With the
    // entries gone too, AssetNames gives an empty list from here on.
    data_.clear();
    data_.shrink_to_fit();
    entries_.clear();
}

}  // namespace Engine
