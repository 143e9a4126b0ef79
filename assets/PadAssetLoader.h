#pragma once
// The single reader of the delivery pack "pad" (the package keeps its files there when LocalConfig.isPAD
// is set): hands out a package file's bytes by its package-relative path. Callers strip "jar://" from a
// version-database path first. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/resources/Bundle.h"
#include "engine/resources/DeliveryPack.h"

namespace Zentho::Sys {

class PadAssetLoader {
  public:
    static PadAssetLoader& Instance();

    // Starts retrieving "pad" and waits, within a bound, until the request is done. A retrieval that fails
    // or does not finish is logged; reads then give none.
    void LoadRootPack();
    // Removes every occurrence of the streaming-assets path followed by "/".
    std::string GetPathByUrl(const std::string& path) const;
    // The asset's bytes (empty for an asset of size 0); none before LoadRootPack or for a path the pack
    // does not hold. Errors opening or reading the pack's file throw std::runtime_error.
    std::optional<std::vector<std::uint8_t>> LoadAssetBytesByPath(const std::string& path) const;
    std::optional<std::vector<std::uint8_t>> LoadAssetBytesByUrl(const std::string& path) const {
        return LoadAssetBytesByPath(GetPathByUrl(path));
    }
    // A resource bundle opened from the asset's bytes: null when there are none (a read error of the pack
    // is logged and also gives null). The async forms read the bytes at once and start the open.
    std::shared_ptr<Engine::Bundle> LoadAssetBundleByPath(const std::string& path) const;
    std::shared_ptr<Engine::Bundle> LoadAssetBundleByUrl(const std::string& path) const {
        return LoadAssetBundleByPath(GetPathByUrl(path));
    }
    std::shared_ptr<Engine::BundleCreateRequest> LoadAssetBundleByPathAsync(const std::string& path) const;
    std::shared_ptr<Engine::BundleCreateRequest> LoadAssetBundleByUrlAsync(const std::string& path) const {
        return LoadAssetBundleByPathAsync(GetPathByUrl(path));
    }
    // The engine's persistent data path followed directly by "pad". Nothing in the client uses it.
    std::string GetPadPath() const;

    std::shared_ptr<Engine::PackRequest> root;
    // How long LoadRootPack waits: slices of waitSliceMs, at most waitSlices of them.
    int waitSlices = 300;
    int waitSliceMs = 100;
};

}  // namespace Zentho::Sys
