// Pictures from outside (avatars, bundles, the editor's brushes): the size probe and the decoder.
#include <cstdint>
#include <span>

#include "engine/render/Texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    (void)Engine::Texture::ImageSize(bytes);
    auto tex = Engine::Texture::Create(1, 1);
    (void)tex->LoadImage(bytes);
    return 0;
}
