// A video's subtitle text ("seconds|line" a line) as the media player takes it.
#include <cstdint>
#include <string_view>

#include "engine/media/MediaPlayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Engine::MediaPlayer player;
    player.EnableSubtitles(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
