// The bundle reader on arbitrary bytes: an open either fails with an error text or yields a bundle whose
// text, bytes, manifest and sprite-less assets load without touching memory outside the file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/resources/Bundle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto b = Engine::Bundle::OpenFromMemory(std::vector<std::uint8_t>(data, data + size), &error);
    if (!b) return 0;
    for (const auto& name : b->AssetNames()) {
        for (const char* type :
             {"TextAsset", "AssetBundleManifest", "Shader", "Material", "AudioClip", "Texture2D"})
            b->LoadAsset(name, type);
    }
    b->Unload(true);
    return 0;
}
