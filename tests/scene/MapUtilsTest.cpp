// Tile-grid maths: conversions both ways, packing, regions and offsets, and agreement with the editor grid.

#include <gtest/gtest.h>

#include <vector>

#include "mapgrid/CommonUtil.h"
#include "scene/MapUtils.h"

namespace {

using Tavok::IntVec2;
using Tavok::MapUtils;
using Tavok::RectInt;

// Checks the staggered tile grid, in which odd columns hang half a row lower than even ones, and
// the code that builds strips and meshes on it. The first tests convert tiles to world points and
// back, first with an identity matrix and hand-worked numbers, then against the editor's own
// static matrices. Later tests pack tile pairs into 64-bit keys and feed those keys to the region
// and mesh builders, whose corners follow from the same tile centres. World y falls as the row
// number rises, so a tile's top edge has the larger y.
TEST(MapUtils, IdentityGridBothWays) {
    const auto id = Engine::Mat4::Identity();
    const Engine::Vec2 cell{2, 1};
    struct Case {
        int x, y;
        Engine::Vec3 world;
    };
    const Case cases[] = {{0, 0, {0, 0, 0}},
                          {1, 0, {2, -0.5f, 0}},
                          {3, 2, {6, -2.5f, 0}},
                          {-1, 0, {-2, -0.5f, 0}},
                          {-2, -3, {-4, 3, 0}}};
    for (const auto& c : cases) {
        EXPECT_EQ(MapUtils::TileToWorld(id, cell, c.x, c.y), c.world) << c.x << "," << c.y;
        EXPECT_EQ(MapUtils::WorldToTile(id, cell, {c.world.x, c.world.y}), std::make_pair(c.x, c.y));
    }
    EXPECT_EQ(MapUtils::WorldToTile(id, cell, {0.9f, 0.49f}), std::make_pair(0, 0));
    EXPECT_EQ(MapUtils::WorldToTile(id, cell, {-1.0f, 0.5f}),
              std::make_pair(0, 0));  // left and top edges belong
    // Column 1 is centred on x = 2 and spans 1 to 3, and its row 0 runs from y = 0 down to -1, so
    // this point is its top left corner.
    EXPECT_EQ(MapUtils::WorldToTile(id, cell, {1.0f, 0.0f}), std::make_pair(1, 0));
}

TEST(MapUtils, TileToWorldMatchesTheEditorGrid) {
    using VorlinMapEditor::CommonUtil;
    // Runs before the reads of CommonUtil's static angles, matrices and cell size below.
    CommonUtil::BuildProjection();
    // The matrix is put together from two unit skews and a rotation, then compared entry by entry
    // with the one the editor holds.
    const auto m = MapUtils::GetCombinedMatrix(MapUtils::GetUnitSkewX(CommonUtil::ang1),
                                               MapUtils::GetUnitSkewY(CommonUtil::ang2), CommonUtil::rotaZ);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], CommonUtil::matrixNor.m[r][c], 1e-6) << r << c;
    const Engine::Vec2 cell{CommonUtil::w, CommonUtil::h};
    // The values mix odd, even and negative columns, because the half-row drop depends on the
    // parity of x and must hold below zero too.
    for (int x : {-7, -2, -1, 0, 1, 4, 33})
        for (int y : {-5, -1, 0, 2, 17}) {
            const Engine::Vec3 a = MapUtils::TileToWorld(CommonUtil::matrixNor, cell, x, y);
            const Engine::Vec3 b = CommonUtil::GetTranslatePosByXY(x, y);
            EXPECT_NEAR(a.x, b.x, 1e-3) << x << "," << y;
            EXPECT_NEAR(a.y, b.y, 1e-3) << x << "," << y;
            // The centre made with matrixNor goes back through matrixInv, so the two must undo
            // each other closely enough to land on the same tile.
            EXPECT_EQ(MapUtils::WorldToTile(CommonUtil::matrixInv, cell, {a.x, a.y}), std::make_pair(x, y));
        }
}

TEST(MapUtils, PackingOffsetsAndClamps) {
    struct Pack {
        int x, y;
    };
    // Negative and extreme values show that neither half of the key disturbs the other.
    for (const Pack p : {Pack{-1, -2}, Pack{0, 0}, Pack{INT32_MIN, INT32_MAX}, Pack{INT32_MAX, INT32_MIN}}) {
        const auto packed = MapUtils::GetCompressedTilePos(p.x, p.y);
        EXPECT_EQ(MapUtils::GetUncompressedTilePos(packed), (IntVec2{p.x, p.y}));
    }
    // An independent packing: x in the high half, y's bit pattern in the low half.
    EXPECT_EQ(static_cast<std::uint64_t>(MapUtils::GetCompressedTilePos(-1, -2)), 0xFFFFFFFFFFFFFFFEull);
    // The low half is 32 set bits and the high half stays 1. A sign-extended y would spill into
    // the high half and lose x.
    EXPECT_EQ(MapUtils::GetCompressedTilePos(1, -1), 0x1FFFFFFFFll);
    // A step to the next column goes half a row down in the world. From odd column 3 that means
    // row 4 (y from -3.5 to -4); from even column 4 the row number stays 3 (y from -3 to -3.5).
    EXPECT_EQ(MapUtils::GetTilePosFromOffset(3, 3, {1, 0}), (IntVec2{4, 4}));
    EXPECT_EQ(MapUtils::GetTilePosFromOffset(4, 3, {1, 0}), (IntVec2{5, 3}));
    EXPECT_EQ(MapUtils::GetTilePosFromOffset(4, 3, {-1, 2}), (IntVec2{3, 5}));
    // The upper bounds are the last valid indices, so a 10 by 15 map clamps to 9 and 14.
    EXPECT_EQ(MapUtils::ClampTileRect({-3, 2, 12, 20}, 10, 15), (RectInt{0, 2, 9, 14}));
    EXPECT_EQ(MapUtils::Encapsulate(RectInt{0, 0, 2, 2}, RectInt{-1, 1, 1, 5}), (RectInt{-1, 0, 2, 5}));
    // This overload takes position and size rather than two corners: x covers -1 to 2 and y covers
    // 0 to 5, hence width 3 and height 5.
    const Engine::Rect f = MapUtils::Encapsulate(Engine::Rect{0, 0, 2, 2}, Engine::Rect{-1, 1, 1, 4});
    EXPECT_EQ(f, (Engine::Rect{-1, 0, 3, 5}));
}

TEST(MapUtils, RegionsAreVerticalStrips) {
    const auto id = Engine::Mat4::Identity();
    const Engine::Vec2 cell{2, 1};
    std::vector<std::int64_t> tiles;
    // The tiles are given out of order, yet rows 2 to 4 of column 5 must still join into one
    // strip.
    for (auto [x, y] : {std::pair{6, 3}, {5, 4}, {5, 2}, {5, 3}})
        tiles.push_back(MapUtils::GetCompressedTilePos(x, y));
    const auto regions = MapUtils::GetRegions(tiles, id, cell);
    // Stops the test here on a wrong count, since the checks below index both regions.
    ASSERT_EQ(regions.size(), 2u);
    // Column 5 (odd, half a row lower): top of row 2 at -2 - 0.5 + 0.5, bottom of row 4 at -4.5 - 0.5.
    EXPECT_EQ(regions[0].TopLeft, (Engine::Vec3{9, -2, 0}));
    EXPECT_EQ(regions[0].BottomRight, (Engine::Vec3{11, -5, 0}));
    EXPECT_EQ(regions[1].TopLeft, (Engine::Vec3{11, -2.5f, 0}));
    EXPECT_EQ(regions[1].BottomLeft, (Engine::Vec3{11, -3.5f, 0}));
    // Row -1 sorts after row 0 within its column, so the two start separate strips.
    std::vector<std::int64_t> edge{MapUtils::GetCompressedTilePos(2, 0),
                                   MapUtils::GetCompressedTilePos(2, -1)};
    // In the packed key row -1 has the low half 0xFFFFFFFF, so it is not the successor of row 0
    // even though the tiles touch in the world.
    EXPECT_EQ(MapUtils::GetRegions(edge, id, cell).size(), 2u);

    Engine::Mesh mesh;
    MapUtils::BuildMesh(mesh, tiles, id, cell);
    EXPECT_EQ(mesh.vertices.size(), 8u);
    // Each strip has four vertices of its own, so the second strip repeats the first one's indices
    // plus 4.
    EXPECT_EQ(mesh.triangles, (std::vector<int>{1, 2, 0, 1, 3, 2, 5, 6, 4, 5, 7, 6}));
    // The same mesh is filled again. Columns 0 to 2 inclusive give three strips of four vertices,
    // and a count of 12 shows that the earlier 8 were replaced, not added to.
    MapUtils::BuildRectangleMesh(mesh, {0, 0, 2, 1}, id, cell);
    ASSERT_EQ(mesh.vertices.size(), 12u);
    EXPECT_EQ(mesh.vertices[4],
              (Engine::Vec3{1, 0, 0}));  // column 1's top left: centre (2, -0.5) + (-1, 0.5)
    EXPECT_EQ(mesh.vertices[7], (Engine::Vec3{3, -2, 0}));  // its bottom right: row 1 at -1.5, minus 0.5
    EXPECT_EQ(mesh.normals[11], (Engine::Vec3{0, 0, 1}));
    // The four world corners fall in columns 0 and 2 and rows 0 and 3. Both columns are even, so
    // no half-row shift enters.
    EXPECT_EQ(MapUtils::GetTileRect(id, cell, {0, 0, 0}, {4, 0, 0}, {4, -3, 0}, {0, -3, 0}),
              (RectInt{0, 0, 2, 3}));
}

}  // namespace
