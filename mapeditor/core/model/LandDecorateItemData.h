#pragma once
// One placed ground decoration.

#include <cstdint>

namespace VorlinMapEditor {

struct LandDecorateItemData {
    std::int32_t decorateId = 0;
    float posX = 0, posY = 0;
    float angle = 0;
    float scale = 0;
    float mirror = 1;
};

}  // namespace VorlinMapEditor
