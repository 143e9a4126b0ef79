#pragma once
// Writes bundle files (see Bundle.h for the layout) and a sub-folder's manifest bundle. Used by the
// zentho-bundle tool and by tests that build their fixtures on the fly. Any thread; no engine state.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/resources/Bundle.h"

namespace Engine {

class BundleBuilder {
  public:
    BundleBuilder& Add(std::string name, AssetType type, std::vector<std::uint8_t> payload);
    BundleBuilder& AddText(std::string name, std::string_view text);
    BundleBuilder& AddBytes(std::string name, std::vector<std::uint8_t> bytes);
    BundleBuilder& AddAudio(std::string name, std::vector<std::uint8_t> bytes);
    // PNG or JPEG bytes.
    BundleBuilder& AddTexture(std::string name, std::vector<std::uint8_t> image);
    // A texture entry and a sprite over it, both under `name`; `spriteJson` may give "rect", "pivot",
    // "border" and "pixelsPerUnit" (an empty text: the whole texture, pivot at the lower left).
    BundleBuilder& AddSprite(std::string name, std::vector<std::uint8_t> image,
                             std::string_view spriteJson = {});
    BundleBuilder& AddShader(std::string name, bool supported = true);
    BundleBuilder& AddMaterial(std::string name, std::string_view shaderName);
    // A saved subtree: {"name", "active", "layer", "tag", "position", "components": [{"type", "fields"}],
    // "children": [...]}.
    BundleBuilder& AddTemplate(std::string name, std::string_view templateJson);

    std::vector<std::uint8_t> Build() const;
    // Writes the bundle, creating its folders; false with `error` set when the disk refuses.
    bool Write(const std::filesystem::path& path, std::string* error = nullptr) const;

    // The manifest bundle for bundles given with their direct dependencies: each bundle's list is the
    // transitive closure (cycles end where they meet), in first-reached order, without the bundle itself.
    static std::vector<std::uint8_t> BuildManifest(
        const std::map<std::string, std::vector<std::string>>& direct);

    // Builds every bundle of a JSON description and the manifest into `outDir`:
    //   {"manifest": "ui", "bundles": [{"name": "prefab/a.vexa3d", "deps": [...], "assets": [
    //       {"name": "a", "type": "text|bytes|texture|sprite|shader|material|template|audio",
    //        "text": "...", "file": "relative/path", "template": {...}, "shader": "...", "supported": true,
    //        "rect": [...], "pivot": [...], "border": [...], "pixelsPerUnit": 100}]}]}
    // Files are read relative to `baseDir`; bundle names and files must be relative without "..". Bundle
    // names are lower case, unique and not the manifest's; deps name bundles of the description; every
    // field has its JSON type. A description that breaks a rule fails naming it, and writes nothing.
    // The output is one set (FileSet): its manifest "<manifest>.set" beside the manifest bundle lists every
    // bundle of the build with its size and digest; a reader checks the set through it.
    static bool BuildFromJson(std::string_view description, const std::filesystem::path& baseDir,
                              const std::filesystem::path& outDir, std::string* error = nullptr);
    static std::filesystem::path ManifestSetPath(const std::filesystem::path& outDir,
                                                 const std::string& manifest);

  private:
    struct Item {
        std::string name;
        AssetType type;
        std::vector<std::uint8_t> payload;
    };
    std::vector<Item> items_;
};

}  // namespace Engine
