/*
 * Converts between tiles and the world plane, works out tile rectangles and builds flat meshes
 * that cover sets of tiles. Screen corners go through the inverse matrix to tiles and are merged
 * into one rectangle; for meshes, tiles go through the forward matrix and become quads. Tile sets
 * travel as packed 64-bit ids, whose sort order places the tiles of a column side by side, and
 * GetRegions depends on that to join them into strips. Nothing is kept between calls.
 */
#include "scene/MapUtils.h"

#include <algorithm>
#include <cmath>

#include "mapgrid/CommonUtil.h"

namespace Tavok {

namespace {
constexpr float kDeg2Rad = 0.017453292f;
using Grid = VorlinMapEditor::CommonUtil;

// The corners come as top left, top right, bottom left, bottom right. The triangles are b, c, a
// and b, d, c, which wind the same way. Indices start at the current vertex count, so a second
// quad uses 5, 6, 4, 5, 7, 6.
void AddQuad(std::vector<Engine::Vec3>& v, std::vector<int>& t, std::vector<Engine::Vec3>& n, Engine::Vec3 a,
             Engine::Vec3 b, Engine::Vec3 c, Engine::Vec3 d) {
    const int i = static_cast<int>(v.size());
    v.insert(v.end(), {a, b, c, d});
    t.insert(t.end(), {i + 1, i + 2, i, i + 1, i + 3, i + 2});
    n.insert(n.end(), 4, Engine::Vec3{0, 0, 1});
}

void SetMesh(Engine::Mesh& mesh, std::vector<Engine::Vec3> v, std::vector<int> t,
             std::vector<Engine::Vec3> n) {
    mesh.Clear();
    mesh.vertices = std::move(v);
    mesh.triangles = std::move(t);
    mesh.normals = std::move(n);
    // Bounds are computed from the vertices, so this has to follow their assignment.
    mesh.RecalculateBounds();
}
}  // namespace

// The angle is in degrees: 0 gives no skew, 45 gives about 1, and the value grows without limit
// towards 90.
float MapUtils::GetUnitSkewX(float angleFromY) {
    return std::tan(angleFromY * kDeg2Rad);
}
float MapUtils::GetUnitSkewY(float angleFromX) {
    return std::tan(angleFromX * kDeg2Rad);
}

Engine::Mat4 MapUtils::GetSkewMatrix(float skewX, float skewY) {
    Engine::Mat4 m = Engine::Mat4::Identity();
    m.m[0][1] = skewX;
    m.m[1][0] = skewY;
    return m;
}

Engine::Mat4 MapUtils::GetRotationMatrix(float angleZ) {
    return Engine::Mat4::Rotate(Engine::Quat::Euler(0, 0, angleZ));
}

// The right-hand factor acts first. Matrix products do not commute, so swapping the two would
// shear along axes that are already rotated.
Engine::Mat4 MapUtils::GetCombinedMatrix(float skewX, float skewY, float angleZ) {
    return GetRotationMatrix(angleZ) * GetSkewMatrix(skewX, skewY);
}

RectInt MapUtils::ClampTileRect(RectInt r, std::int32_t width, std::int32_t height) {
    // std::clamp needs its low bound not to exceed the high one. A width of 0 would give -1 as the
    // high bound, so it is raised to 0 and both edges become 0.
    auto clamp = [](std::int32_t v, std::int32_t hi) { return std::clamp(v, 0, std::max(hi, 0)); };
    // A rectangle wholly outside collapses onto the border instead of becoming empty: with width
    // 10, columns 12 to 15 become 9 to 9.
    return {clamp(r.xMin, width - 1), clamp(r.yMin, height - 1), clamp(r.xMax, width - 1),
            clamp(r.yMax, height - 1)};
}

// A Rect holds an origin and a size, so the far edges are compared and then turned back into a
// size. {0, 0, 2, 2} with {5, 1, 1, 1} gives {0, 0, 6, 2}.
Engine::Rect MapUtils::Encapsulate(Engine::Rect a, Engine::Rect b) {
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const float x1 = std::max(a.xMax(), b.xMax()), y1 = std::max(a.yMax(), b.yMax());
    return {x0, y0, x1 - x0, y1 - y0};
}

RectInt MapUtils::Encapsulate(RectInt a, RectInt b) {
    return {std::min(a.xMin, b.xMin), std::min(a.yMin, b.yMin), std::max(a.xMax, b.xMax),
            std::max(a.yMax, b.yMax)};
}

RectInt MapUtils::GetTileRect(const Engine::Mat4& inverse, Engine::Vec2 cell, Engine::Vec3 topLeft,
                              Engine::Vec3 topRight, Engine::Vec3 bottomRight, Engine::Vec3 bottomLeft) {
    // Starts inside out, so the first corner sets all four edges.
    RectInt r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    // The plane is turned against the screen, so which corner gives the smallest or largest tile
    // depends on the matrix; all four are tried.
    for (Engine::Vec3 c : {topLeft, topRight, bottomRight, bottomLeft}) {
        const auto [x, y] = WorldToTile(inverse, cell, {c.x, c.y});
        r.xMin = std::min(r.xMin, x);
        r.yMin = std::min(r.yMin, y);
        r.xMax = std::max(r.xMax, x);
        r.yMax = std::max(r.yMax, y);
    }
    return r;
}

// Makes one quad per column, from the top of row yMin to the bottom of row yMax, because
// neighbouring columns are half a row apart and cannot share one. Columns 2 to 4 give three quads
// and twelve vertices; xMin above xMax gives an empty mesh.
void MapUtils::BuildRectangleMesh(Engine::Mesh& mesh, RectInt rect, const Engine::Mat4& matrix,
                                  Engine::Vec2 cell) {
    std::vector<Engine::Vec3> v, n;
    std::vector<int> t;
    const float hw = cell.x / 2, hh = cell.y / 2;
    // A 64-bit counter lets the loop end when xMax is INT32_MAX, where a 32-bit one would
    // overflow.
    for (std::int64_t x = rect.xMin; x <= rect.xMax; ++x) {
        const auto tx = static_cast<std::int32_t>(x);
        const Engine::Vec3 top = TileToWorld(matrix, cell, tx, rect.yMin);
        const Engine::Vec3 bottom = TileToWorld(matrix, cell, tx, rect.yMax);
        // The half cell is added after the matrix has been applied, so the quads stay parallel to
        // the world axes whatever the rotation.
        AddQuad(v, t, n, {top.x - hw, top.y + hh, 0}, {top.x + hw, top.y + hh, 0},
                {bottom.x - hw, bottom.y - hh, 0}, {bottom.x + hw, bottom.y - hh, 0});
    }
    SetMesh(mesh, std::move(v), std::move(t), std::move(n));
}

// Joins vertically adjacent tiles into strips to save quads: rows 4, 5, 6 and 8 of one column give
// two regions, 4 to 6 and 8 alone. regionOf remembers which region each sorted tile went into.
std::vector<MapUtils::MeshRegion> MapUtils::GetRegions(std::vector<std::int64_t>& tiles,
                                                       const Engine::Mat4& matrix, Engine::Vec2 cell) {
    std::sort(tiles.begin(), tiles.end());
    std::vector<MeshRegion> regions;
    std::vector<std::uint32_t> regionOf(tiles.size());
    const float hw = cell.x / 2, hh = cell.y / 2;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const std::int64_t packed = tiles[i];
        const std::int32_t x = GetUncompressedTileX(packed), y = GetUncompressedTileY(packed);
        const Engine::Vec3 c = TileToWorld(matrix, cell, x, y);
        const Engine::Vec3 tl{c.x - hw, c.y + hh, 0}, tr{c.x + hw, c.y + hh, 0};
        const Engine::Vec3 bl{c.x - hw, c.y - hh, 0}, br{c.x + hw, c.y - hh, 0};
        // The tile above is the previous distinct id when it is one less. Row 0's upper neighbour (-1) sorts
        // after it, so it never counts as already placed: such a column makes two strips.
        std::int64_t found = -1;
        // INT32_MIN is excluded because y - 1 would overflow.
        if (y != 0 && y != INT32_MIN) {
            // Steps back over repeats of the same id, so that a tile listed twice still finds the
            // one above it.
            std::size_t j = i;
            while (j > 0 && tiles[j - 1] == packed) --j;
            if (j > 0 && tiles[j - 1] == GetCompressedTilePos(x, y - 1))
                found = static_cast<std::int64_t>(j - 1);
        }
        if (found >= 0) {
            const std::uint32_t r = regionOf[static_cast<std::size_t>(found)];
            // Only the bottom edge moves down; the top corners stay those of the first tile in the
            // strip.
            regions[r].BottomLeft = bl;
            regions[r].BottomRight = br;
            regionOf[i] = r;
        } else {
            regionOf[i] = static_cast<std::uint32_t>(regions.size());
            regions.push_back({tl, tr, bl, br});
        }
    }
    return regions;
}

void MapUtils::BuildMesh(Engine::Mesh& mesh, std::vector<std::int64_t>& tiles, const Engine::Mat4& matrix,
                         Engine::Vec2 cell) {
    std::vector<Engine::Vec3> v, n;
    std::vector<int> t;
    for (const MeshRegion& r : GetRegions(tiles, matrix, cell))
        AddQuad(v, t, n, r.TopLeft, r.TopRight, r.BottomLeft, r.BottomRight);
    SetMesh(mesh, std::move(v), std::move(t), std::move(n));
}

// The column goes into the high 32 bits and the row into the low ones, so (1, 2) becomes
// 4294967298. The row passes through uint32 first, because a negative one would otherwise spread
// its sign bits over the column.
std::int64_t MapUtils::GetCompressedTilePos(std::int32_t tileX, std::int32_t tileY) {
    const std::uint64_t bits = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(tileX)) << 32) |
                               static_cast<std::uint32_t>(tileY);
    return static_cast<std::int64_t>(bits);
}

IntVec2 MapUtils::GetUncompressedTilePos(std::int64_t p) {
    return {GetUncompressedTileX(p), GetUncompressedTileY(p)};
}

// The shift is done unsigned, and the last cast brings back the sign of a negative column.
std::int32_t MapUtils::GetUncompressedTileX(std::int64_t p) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(p) >> 32));
}

std::int32_t MapUtils::GetUncompressedTileY(std::int64_t p) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(p)));
}

IntVec2 MapUtils::GetTilePosFromOffset(std::int32_t cx, std::int32_t cy, IntVec2 offset) {
    // Added as unsigned so that coordinates near the int32 limits wrap instead of overflowing,
    // which is undefined for signed integers.
    IntVec2 r{
        static_cast<std::int32_t>(static_cast<std::uint32_t>(cx) + static_cast<std::uint32_t>(offset.x)),
        static_cast<std::int32_t>(static_cast<std::uint32_t>(cy) + static_cast<std::uint32_t>(offset.y))};
    // Holds when the centre column is odd and the target even. The odd centre already sits half a
    // row lower, so one more row keeps the shape: offset (1, 0) leads from (2, 5) to (3, 5) and
    // from (3, 5) to (4, 6), half a row down both times.
    if ((r.x & 1) == 0 && (offset.x & 1) != 0)
        r.y = static_cast<std::int32_t>(static_cast<std::uint32_t>(r.y) + 1u);
    return r;
}

}  // namespace Tavok
