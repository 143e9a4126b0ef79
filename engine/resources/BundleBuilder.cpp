/*
 * Turns named assets into bundle bytes, either through chained Add calls or from a JSON
 * description of a whole set of bundles. The Add calls append items to a list, and Build encodes
 * that list as a header, an entry table and the payloads. BuildFromJson works in phases: it checks
 * the description and collects the bundles in memory, compares their names with each other and
 * with the output folder, and only then stages the files and commits them together. The dependency
 * map gathered on the way feeds BuildManifest, which encodes its result through the same Build.
 */
#include "engine/resources/BundleBuilder.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <set>

#include "engine/platform/FileSet.h"
#include "engine/platform/SafeFile.h"

namespace Engine {

namespace {

std::vector<std::uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

// Appends the low n bytes of v, lowest first, whatever the host's byte order: 0x0102 with n = 4
// gives 02 01 00 00. Bits above those n bytes are dropped, and n may be at most 8, as a larger
// shift is undefined.
void PutLE(std::vector<std::uint8_t>& out, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A relative path that stays inside its folder.
bool SafeRelative(const std::string& p) {
    if (p.empty() || p.front() == '/' || p.front() == '\\' || p.find(':') != std::string::npos) return false;
    // Compares whole path parts, so "a..b" passes while "a/../b" is refused, even though it would
    // end up inside the folder.
    for (const auto& part : std::filesystem::path(p))
        if (part == "..") return false;
    return true;
}

// One spelling per name: "./a", "x/./a" and "x//a" are the file the loader asks for as "a" and "x/a". A name
// that is no file ("", ".", "a/") gives the empty string.
std::string NormalName(const std::string& n) {
    // Works on the text alone: the file need not exist and links are not followed. "a/.." becomes
    // "." and so counts as no file.
    std::string out = std::filesystem::path(n).lexically_normal().generic_string();
    if (out.empty() || out == "." || out.back() == '/') return {};
    return out;
}

// How deep a JSON value nests (a scalar 0), walked without recursion: a description nested 100,000 deep is
// measured, never dumped. Counting stops past `limit`.
int Nesting(const nlohmann::json& v, int limit) {
    // The root counts as level 1 if it is an object or a list, so {"a":[1]} measures 2. The
    // explicit stack holds pointers into v, which must not change during the walk.
    std::vector<std::pair<const nlohmann::json*, int>> todo{{&v, 1}};
    int deepest = 0;
    while (!todo.empty()) {
        // Copied, not bound by reference, because pop_back destroys the entry.
        auto [j, d] = todo.back();
        todo.pop_back();
        if (!j->is_structured()) continue;
        deepest = std::max(deepest, d);
        // The depth is recorded before this break, so a value that is too deep returns limit + 1
        // and the caller's "> limit" test sees it.
        if (d > limit) break;
        for (const auto& c : *j) todo.emplace_back(&c, d + 1);
    }
    return deepest;
}

// The deepest node of a template below its root, through "children" lists.
int NodeDepth(const nlohmann::json& root, int limit) {
    // The root is depth 0 and each "children" list adds one: {"children":[{"children":[{}]}]}
    // gives 2. As in Nesting, the result never passes limit + 1.
    std::vector<std::pair<const nlohmann::json*, int>> todo{{&root, 0}};
    int deepest = 0;
    while (!todo.empty()) {
        auto [n, d] = todo.back();
        todo.pop_back();
        deepest = std::max(deepest, d);
        if (d > limit) break;
        // A child that is not an object has already counted towards the depth; it just has no
        // children to follow.
        if (!n->is_object()) continue;
        if (auto c = n->find("children"); c != n->end() && c->is_array())
            for (const auto& child : *c) todo.emplace_back(&child, d + 1);
    }
    return deepest;
}

// What the loader reads of an asset's JSON: a node two levels (object, children list) below its parent, and
// a little room for its components' own values.
constexpr int kMaxDescriptionNesting = 2 * (kMaxTemplateDepth + 1) + 16;

// The first key of `o` outside `known`, if any.
std::optional<std::string> UnknownKey(const nlohmann::json& o,
                                      std::initializer_list<std::string_view> known) {
    // Looks at this level only, so nested objects need their own call. The key is cut to 64 bytes
    // to keep the error message short.
    for (const auto& [k, v] : o.items())
        if (std::find(known.begin(), known.end(), k) == known.end()) return k.substr(0, 64);
    return std::nullopt;
}

}  // namespace

BundleBuilder& BundleBuilder::Add(std::string name, AssetType type, std::vector<std::uint8_t> payload) {
    // Neither the name nor the payload is checked here, and a repeated name adds another item. The
    // order of the calls becomes the order in the bundle.
    items_.push_back({std::move(name), type, std::move(payload)});
    return *this;
}

BundleBuilder& BundleBuilder::AddText(std::string name, std::string_view text) {
    return Add(std::move(name), AssetType::Text, Bytes(text));
}

BundleBuilder& BundleBuilder::AddBytes(std::string name, std::vector<std::uint8_t> bytes) {
    return Add(std::move(name), AssetType::Bytes, std::move(bytes));
}

BundleBuilder& BundleBuilder::AddAudio(std::string name, std::vector<std::uint8_t> bytes) {
    return Add(std::move(name), AssetType::AudioClip, std::move(bytes));
}

BundleBuilder& BundleBuilder::AddTexture(std::string name, std::vector<std::uint8_t> image) {
    return Add(std::move(name), AssetType::Texture, std::move(image));
}

BundleBuilder& BundleBuilder::AddSprite(std::string name, std::vector<std::uint8_t> image,
                                        std::string_view spriteJson) {
    // Parsed before anything is added, so malformed JSON throws and leaves the item list as it
    // was.
    nlohmann::json j = spriteJson.empty() ? nlohmann::json::object() : nlohmann::json::parse(spriteJson);
    // Overwrites a "texture" given by the caller: the sprite has to point at the texture entry
    // added under the same name on the next line.
    j["texture"] = name;
    AddTexture(name, std::move(image));
    return Add(std::move(name), AssetType::Sprite, Bytes(j.dump()));
}

BundleBuilder& BundleBuilder::AddShader(std::string name, bool supported) {
    // The JSON takes its copy of the name in a statement of its own, before the name is moved into
    // the item.
    nlohmann::json j{{"name", name}, {"supported", supported}};
    return Add(std::move(name), AssetType::Shader, Bytes(j.dump()));
}

BundleBuilder& BundleBuilder::AddMaterial(std::string name, std::string_view shaderName) {
    nlohmann::json j{{"shader", std::string(shaderName)}};
    return Add(std::move(name), AssetType::Material, Bytes(j.dump()));
}

BundleBuilder& BundleBuilder::AddTemplate(std::string name, std::string_view templateJson) {
    // The text is stored as given, without parsing it; BuildFromJson does its depth checks before
    // it calls this.
    return Add(std::move(name), AssetType::Template, Bytes(templateJson));
}

// Layout: a 12-byte header, then per item a 4-byte name length, the name, a type byte, an 8-byte
// offset and an 8-byte size, then the payloads. One item "a" with 3 bytes of payload takes 12 + 22
// + 3 = 37 bytes; no items give the header alone.
std::vector<std::uint8_t> BundleBuilder::Build() const {
    std::vector<std::uint8_t> out = {'Z', 'B', 'N', 'D'};
    PutLE(out, 1, 4);
    PutLE(out, items_.size(), 4);
    // Offsets count from the start of the payload area, not of the file: payloads of 3 and 5 bytes
    // get 0 and 3. This holds only while the payload loop below keeps the table's order and adds
    // no padding.
    std::uint64_t offset = 0;
    for (const auto& it : items_) {
        PutLE(out, it.name.size(), 4);
        out.insert(out.end(), it.name.begin(), it.name.end());
        out.push_back(static_cast<std::uint8_t>(it.type));
        PutLE(out, offset, 8);
        PutLE(out, it.payload.size(), 8);
        offset += it.payload.size();
    }
    for (const auto& it : items_) out.insert(out.end(), it.payload.begin(), it.payload.end());
    return out;
}

bool BundleBuilder::Write(const std::filesystem::path& path, std::string* error) const {
    std::error_code ec;
    // The error code is not looked at: if the folder could not be made, opening the file fails,
    // and the stream test below reports it.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    auto bytes = Build();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        if (error) *error = "cannot write " + path.string();
        return false;
    }
    return true;
}

std::vector<std::uint8_t> BundleBuilder::BuildManifest(
    const std::map<std::string, std::vector<std::string>>& direct) {
    nlohmann::json bundles = nlohmann::json::object();
    for (const auto& [name, deps] : direct) {
        std::vector<std::string> all;
        // Starting with the bundle's own name keeps it out of its own list: with a -> b -> a, the
        // list for a is just b.
        std::set<std::string> seen{name};
        // Depth first, each dependency listed before its own: a -> [b, c] with b -> [d] gives b,
        // d, c for a. It is a std::function because the lambda has to call itself.
        std::function<void(const std::string&)> walk = [&](const std::string& b) {
            auto it = direct.find(b);
            // A name without an entry in the map stays in the list of whoever named it, but leads
            // no further.
            if (it == direct.end()) return;
            for (const auto& d : it->second) {
                if (!seen.insert(d).second) continue;
                all.push_back(d);
                walk(d);
            }
        };
        walk(name);
        bundles[name] = all;
    }
    nlohmann::json j{{"bundles", bundles}};
    BundleBuilder b;
    b.Add("AssetBundleManifest", AssetType::Manifest, Bytes(j.dump()));
    return b.Build();
}

std::filesystem::path BundleBuilder::ManifestSetPath(const std::filesystem::path& outDir,
                                                     const std::string& manifest) {
    // BuildFromJson uses this same function for the set it commits, so both sides agree on the
    // name: "ui" gives "ui.set" in outDir.
    return outDir / (manifest + ".set");
}

bool BundleBuilder::BuildFromJson(std::string_view description, const std::filesystem::path& baseDir,
                                  const std::filesystem::path& outDir, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    // The last argument turns parse exceptions off; malformed text comes back as a discarded
    // value, tested on the next line.
    auto j = nlohmann::json::parse(description.begin(), description.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return fail("the description is not a JSON object");
    // A key the tool does not know would be dropped silently (an asset built empty).
    if (auto k = UnknownKey(j, {"manifest", "bundles"})) return fail("unknown key \"" + *k + "\"");
    auto bundles = j.find("bundles");
    if (bundles == j.end() || !bundles->is_array()) return fail("\"bundles\" must be a list");
    std::string manifest = "ui";
    if (auto m = j.find("manifest"); m != j.end()) {
        if (!m->is_string()) return fail("\"manifest\" must be a string");
        manifest = m->get<std::string>();
    }
    // SafeRelative must see the raw name: normalizing first would turn "a/../b" into "b" and hide
    // the "..".
    if (!SafeRelative(manifest) || NormalName(manifest).empty())
        return fail("bad manifest name: " + manifest);
    manifest = NormalName(manifest);
    // The loader asks for bundles by lower-case name: another spelling would never be found.
    auto lowerCase = [](const std::string& n) {
        // The parameter is unsigned char because isupper is undefined for negative values, which a
        // plain char can hold in non-ASCII text.
        return std::none_of(n.begin(), n.end(), [](unsigned char c) { return std::isupper(c); });
    };
    if (!lowerCase(manifest)) return fail("the manifest name must be lower case: " + manifest);
    // A field that, when present, must have the given JSON type.
    auto wrongType = [](const nlohmann::json& o, const char* key, auto test) {
        // An absent key passes, so the callers can fall back to a default. The test is a pointer
        // to a member such as is_string, called on the found value.
        auto it = o.find(key);
        return it != o.end() && !((*it).*test)();
    };
    // Everything is checked and built in memory first: a bad description writes nothing.
    std::map<std::string, std::vector<std::string>> direct;
    // Keeps the description's order, while the map above sorts by name; both use the normalized
    // name.
    std::vector<std::pair<std::string, BundleBuilder>> built;
    for (const auto& bj : *bundles) {
        // The order of the tests matters: operator[] on a const object is undefined for a missing
        // key, so contains has to come first.
        if (!bj.is_object() || !bj.contains("name") || !bj["name"].is_string())
            return fail("a bundle without a name");
        std::string bname = bj["name"].get<std::string>();
        if (!SafeRelative(bname) || NormalName(bname).empty()) return fail("bad bundle name: " + bname);
        if (auto k = UnknownKey(bj, {"name", "deps", "assets"}))
            return fail(bname + ": unknown key \"" + *k + "\"");
        // Normalized before the comparisons below, so "x/./a" and "x/a" are caught as duplicates.
        bname = NormalName(bname);
        if (!lowerCase(bname)) return fail("bundle name must be lower case: " + bname);
        if (bname == manifest) return fail("bundle name is the manifest's: " + bname);
        if (direct.count(bname)) return fail("duplicate bundle name: " + bname);
        // Creates the entry even for a bundle without "deps", which is what the duplicate test
        // relies on and what gives the bundle an empty list in the manifest.
        auto& deps = direct[bname];
        if (auto d = bj.find("deps"); d != bj.end()) {
            if (!d->is_array()) return fail(bname + ": \"deps\" must be a list");
            for (const auto& x : *d) {
                if (!x.is_string()) return fail(bname + ": \"deps\" must hold names");
                std::string dep = NormalName(x.get<std::string>());
                // A name that normalizes to nothing, such as "a/", is kept as written. It can
                // match no bundle, so the check after the loop refuses it and quotes the user's
                // spelling.
                deps.push_back(dep.empty() ? x.get<std::string>() : dep);
            }
        }
        BundleBuilder b;
        if (auto a = bj.find("assets"); a != bj.end()) {
            if (!a->is_array()) return fail(bname + ": \"assets\" must be a list");
            for (const auto& aj : *a) {
                if (!aj.is_object() || !aj.contains("name") || !aj["name"].is_string())
                    return fail(bname + ": an asset without a name");
                std::string name = aj["name"].get<std::string>();
                const std::string where = bname + "/" + name + ": ";
                if (auto k = UnknownKey(aj, {"name", "type", "file", "text", "supported", "shader",
                                             "template", "rect", "pivot", "border", "pixelsPerUnit"}))
                    return fail(where + "unknown key \"" + *k + "\"");
                // Must run before any dump, which recurses. The asset is level 1, its template 2,
                // a children list 3 and a child 4, so a node at depth k sits at level 2 * (k + 1).
                if (Nesting(aj, kMaxDescriptionNesting) > kMaxDescriptionNesting)
                    return fail(where + "nested deeper than the loader reads (" +
                                std::to_string(kMaxDescriptionNesting) + " levels)");
                if (wrongType(aj, "type", &nlohmann::json::is_string))
                    return fail(where + "\"type\" must be a string");
                if (wrongType(aj, "file", &nlohmann::json::is_string))
                    return fail(where + "\"file\" must be a string");
                if (wrongType(aj, "text", &nlohmann::json::is_string))
                    return fail(where + "\"text\" must be a string");
                if (wrongType(aj, "supported", &nlohmann::json::is_boolean))
                    return fail(where + "\"supported\" must be true or false");
                if (wrongType(aj, "shader", &nlohmann::json::is_string))
                    return fail(where + "\"shader\" must be a string");
                // value() throws when a present key has another type, so the type checks above
                // have to come first; the same goes for "supported" and "shader" below.
                std::string type = aj.value("type", std::string("text"));
                std::vector<std::uint8_t> content;
                // "file" wins when "text" is given too; with neither, the content stays empty.
                if (auto f = aj.find("file"); f != aj.end()) {
                    std::string rel = f->get<std::string>();
                    if (!SafeRelative(rel)) return fail(where + "bad file path " + rel);
                    std::error_code fec;
                    // The error_code form reports a missing file as false instead of throwing, and
                    // a folder is refused here before the stream tries to open it.
                    if (!std::filesystem::is_regular_file(baseDir / rel, fec))
                        return fail(where + "cannot read " + rel + " (no regular file)");
                    std::ifstream in(baseDir / rel, std::ios::binary);
                    if (!in) return fail(where + "cannot read " + rel);
                    try {
                        // These iterators read the buffer directly, so an exception thrown by a
                        // failing read or by running out of memory lands here and becomes an
                        // ordinary error.
                        content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                    } catch (const std::exception&) {
                        return fail(where + "cannot read " + rel);
                    }
                } else if (auto t = aj.find("text"); t != aj.end()) {
                    content = Bytes(t->get<std::string>());
                }
                if (type == "text") {
                    b.Add(name, AssetType::Text, std::move(content));
                } else if (type == "bytes") {
                    b.AddBytes(name, std::move(content));
                } else if (type == "audio") {
                    b.AddAudio(name, std::move(content));
                } else if (type == "texture") {
                    b.AddTexture(name, std::move(content));
                } else if (type == "sprite") {
                    nlohmann::json opts = nlohmann::json::object();
                    // Only keys that are present are copied, so the sprite's JSON does not claim
                    // values the description left out.
                    for (const char* k : {"rect", "pivot", "border", "pixelsPerUnit"})
                        if (aj.contains(k)) opts[k] = aj[k];
                    b.AddSprite(name, std::move(content), opts.dump());
                } else if (type == "shader") {
                    // Shader, material and template take nothing from the content read above,
                    // though a "file" given for them must still be readable.
                    b.AddShader(name, aj.value("supported", true));
                } else if (type == "material") {
                    b.AddMaterial(name, aj.value("shader", std::string()));
                } else if (type == "template") {
                    auto t = aj.find("template");
                    if (t == aj.end() || !t->is_object()) return fail(where + "template must be an object");
                    // The nesting check above leaves room for component values, so it alone could
                    // let a few extra nodes through; this one counts nodes exactly.
                    if (NodeDepth(*t, kMaxTemplateDepth) > kMaxTemplateDepth)
                        return fail(where + "a node nested deeper than the loader builds (" +
                                    std::to_string(kMaxTemplateDepth) + " levels)");
                    b.AddTemplate(name, t->dump());
                } else {
                    return fail(where + "unknown asset type " + type);
                }
            }
        }
        built.emplace_back(bname, std::move(b));
    }
    // Runs once all bundles are known, so a bundle may depend on one listed after it.
    for (const auto& [bname, deps] : direct)
        for (const auto& d : deps)
            if (!direct.count(d)) return fail(bname + ": depends on undefined bundle " + d);
    // A name that is another's folder ("p" and "p/q") cannot both be files.
    std::vector<std::string> files{manifest};
    for (const auto& [bname, deps] : direct) files.push_back(bname);
    // Tries every ordered pair. "p" and "p/q" clash, but "p" and "pq" do not, because the
    // character after the prefix must be a slash.
    for (const auto& a : files)
        for (const auto& b : files)
            if (b.size() > a.size() && b.compare(0, a.size(), a) == 0 && b[a.size()] == '/')
                return fail(b + ": its folder " + a + " is also a bundle or the manifest");

    // The bundles and the manifest are one set: staged beside their names, then made current through the
    // set's journal (FileSet), so a kill leaves the last build or this one and the loader never reads
    // bundles of two builds under one manifest. Other files already in the output stay.
    std::filesystem::path dest = outDir.lexically_normal();
    // "out/" becomes "out". The upward walk below stops when it equals dest, and parent_path never
    // yields the form with the trailing slash.
    if (dest.filename().empty()) dest = dest.parent_path();
    std::error_code ec;
    for (const auto& name : files) {
        auto at = dest / name;
        if (std::filesystem::is_directory(at, ec)) return fail("cannot replace the folder " + at.string());
        // For out/p/q/r this tests out/p/q and out/p, then stops at out. The empty test ends the
        // walk when dest itself is empty.
        for (auto up = at.parent_path(); up != dest && !up.empty(); up = up.parent_path())
            if (std::filesystem::exists(up, ec) && !std::filesystem::is_directory(up, ec))
                return fail("cannot make the folder " + up.string() + ": a file has its name");
    }
    // A build killed after its commit point is finished first (its journal names its temporaries); then
    // the temporaries left by killed builds go (a live build's stay).
    const std::string setPath = ManifestSetPath(dest, manifest).string();
    if (std::string why; !FileSet::Finish(setPath, &why))
        return fail("an earlier build cannot be finished: " + why);
    // A set, so a folder shared by several bundles is swept once.
    std::set<std::filesystem::path> folders;
    for (const auto& name : files) folders.insert((dest / name).parent_path());
    for (const auto& f : folders) SafeFile::SweepDeadTemporaries(f);
    try {
        FileSet set(setPath);
        for (const auto& [bname, b] : built) {
            const auto bytes = b.Build();
            set.SaveBytes((dest / bname).string(), bytes);
        }
        set.SaveBytes((dest / manifest).string(), BuildManifest(direct));
        // Comes after the last SaveBytes, so the committed set holds every bundle and the
        // manifest; an exception before it skips the commit and is reported as an error.
        set.Commit();
    } catch (const std::exception& e) {
        return fail(std::string("cannot write the bundles: ") + e.what());
    }
    return true;
}

}  // namespace Engine
