#pragma once
// Integer (x, y) of a map cell, an offset or a chunk coordinate. Plain value, any thread.

#include <cstdint>

namespace VorlinMapEditor {

struct GridPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    GridPoint() = default;
    GridPoint(std::int32_t tx, std::int32_t ty) : x(tx), y(ty) {}
    friend bool operator==(GridPoint, GridPoint) = default;
};

}  // namespace VorlinMapEditor
