// Offset-column grid: indexes with the margin, projection round trips, view-field discs and the neighbour
// tables they must contain.
#include "mapgrid/CommonUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace VorlinMapEditor {
namespace {

// CommonUtil keeps its angles, target size, derived cell size and map size in static fields, so
// each test starts by setting them again. BuildProjection comes after the fields it reads. The map
// is 100 x 80 cells, and 108 x 88 with a margin of 4 cells on each side.
struct GridFixture : ::testing::Test {
    void SetUp() override {
        CommonUtil::ang1 = 36.1f;
        CommonUtil::ang2 = 0;
        CommonUtil::rotaZ = -26.67254f;
        CommonUtil::targetWidth = 200;
        CommonUtil::targetHeight = 100;
        CommonUtil::BuildProjection();
        CommonUtil::SetMapSize(100, 80, 108, 88);
    }
};

// Cells on the map count along rows, y * 100 + x. Margin cells count over the whole 108-wide grid
// from its corner (-4, -4), on top of 9612, so they cannot clash with map indexes, which end at
// 7999. Cell (-1, 5) is 9612 + (5 + 4) * 108 + (-1 + 4) = 10587. GetResIndex runs down columns
// instead: y + x * 80 on the map.
TEST_F(GridFixture, IndexesInsideAndInTheMargin) {
    struct Case {
        int x, y, index;
    } cases[] = {{3, 2, 203}, {-4, -4, 9612}, {-1, 5, 10587}, {100, 0, 10148}, {0, 0, 0}, {99, 79, 7999}};
    for (const auto& c : cases) EXPECT_EQ(CommonUtil::GetIndex(c.x, c.y), c.index) << c.x << "," << c.y;
    EXPECT_EQ(CommonUtil::maxIndex(), 9612);
    EXPECT_EQ(CommonUtil::GetResIndex(3, 2), 2 + 3 * 80);
    EXPECT_EQ(CommonUtil::GetResIndex(-1, 5), 9 + 88 * 3 + 9612);
}

TEST_F(GridFixture, IndexToCellDividesInIntegers) {
    EXPECT_EQ(CommonUtil::GetXYByIndex(203), (GridPoint{3, 2}));
    // Past 2^24 a float quotient rounds to the next row; integer division keeps the cell.
    CommonUtil::SetMapSize(9999, 9999, 10007, 10007);
    // This is 16798319, one less than 9999 * 1680. A float has no odd numbers up there and rounds
    // it to 16798320, which divides to row 1680 instead of 1679.
    int index = 9998 + 9999 * 1679;
    EXPECT_EQ(CommonUtil::GetXYByIndex(index), (GridPoint{9998, 1679}));
}

// In C++ -1 % 2 is -1, so a parity check that compares the remainder with 1 would take column -1
// as even. Odd columns sit half a cell lower in the plane, so a wrong parity misplaces a whole
// margin column. Margin cells have an index but still count as outside.
TEST_F(GridFixture, ParityAndPlaneLayout) {
    EXPECT_FALSE(CommonUtil::IsEven(-1));
    EXPECT_FALSE(CommonUtil::IsEven(-3));
    EXPECT_TRUE(CommonUtil::IsEven(-4));
    Engine::Vec3 p = CommonUtil::GetPosByXY(-1, 0);
    EXPECT_FLOAT_EQ(p.x, -CommonUtil::w);
    EXPECT_FLOAT_EQ(p.y, -CommonUtil::h / 2);
    EXPECT_TRUE(CommonUtil::CheckIsOutside(-1, 0));
    EXPECT_TRUE(CommonUtil::CheckIsOutside(100, 0));
    EXPECT_FALSE(CommonUtil::CheckIsOutside(99, 79));
}

TEST_F(GridFixture, ProjectionDerivesCellSize) {
    // Expected values from the shear-then-rotate formula evaluated in double precision by a separate script.
    struct Case {
        float targetHeight, w, h;
    } cases[] = {
        {100, 110.050536f, 89.358663f}, {200, 220.101072f, 178.717326f}, {50, 55.025268f, 44.679331f}};
    // The cell size is stored, not worked out on reading, so a changed targetHeight takes effect
    // with BuildProjection. Both sides grow in step with it: 200 gives twice the w and h of 100,
    // while targetWidth stays at 200.
    for (const auto& c : cases) {
        CommonUtil::targetHeight = c.targetHeight;
        CommonUtil::BuildProjection();
        EXPECT_NEAR(CommonUtil::w, c.w, 1e-3f) << c.targetHeight;
        EXPECT_NEAR(CommonUtil::h, c.h, 1e-3f) << c.targetHeight;
    }
    CommonUtil::targetHeight = 100;
    CommonUtil::BuildProjection();
    // A cell's world position goes back to its plane position.
    Engine::Vec3 plane = CommonUtil::GetPosByXY(7, 3);
    Engine::Vec2 back =
        CommonUtil::RevertPos({CommonUtil::TranslatePos(plane).x, CommonUtil::TranslatePos(plane).y});
    EXPECT_NEAR(back.x, plane.x, 1e-2f);
    EXPECT_NEAR(back.y, plane.y, 1e-2f);
}

// Each way of placing a cell has its own way back: GetTranslatePosByXY goes with false,
// GetTranslatePosByXY2 with true. The cells mix even and odd columns, negative ones and both sides
// of the margin, where parity and rounding towards zero would show.
TEST_F(GridFixture, WorldRoundTripsForEvenOddAndMarginCells) {
    GridPoint cells[] = {{0, 0}, {1, 0}, {2, 7}, {3, 7}, {-1, 5}, {-4, -4}, {103, 83}, {57, 31}, {100, 0}};
    for (GridPoint c : cells) {
        Engine::Vec3 wp = CommonUtil::GetTranslatePosByXY(c.x, c.y);
        EXPECT_EQ(CommonUtil::GetPointByPos({wp.x, wp.y}, false), c) << c.x << "," << c.y;
        Engine::Vec3 wp2 = CommonUtil::GetTranslatePosByXY2(c.x, c.y);
        EXPECT_EQ(CommonUtil::GetPointByPos({wp2.x, wp2.y}, true), c) << c.x << "," << c.y;
    }
    // An odd column's detail-view centre read as overview lands half a row off: the flag matters.
    Engine::Vec3 odd = CommonUtil::GetTranslatePosByXY(3, 7);
    Engine::Vec3 oddCorner =
        CommonUtil::TranslatePos(CommonUtil::GetPosByXY(3, 7) + Engine::Vec3{0, -CommonUtil::h * 0.25f, 0});
    EXPECT_EQ(CommonUtil::GetPointByPos({odd.x, odd.y}, false), (GridPoint{3, 7}));
    EXPECT_EQ(CommonUtil::GetPointByPos({oddCorner.x, oddCorner.y}, true), (GridPoint{3, 8}));
}

// Negative fractions must go down, not towards zero: -2.001 gives -3, where a plain cast gives -2.
// Converting a float outside the int range is undefined in C++, so such values stop at the limits
// and NaN gives 0.
TEST(GridFloor, MatchesFloorAndSaturates) {
    for (float v : {0.0f, -0.0f, 0.5f, -0.5f, -1.0f, 1.0f, 2.999f, -2.001f, 16777215.0f, -16777217.0f, 1e9f,
                    -1e9f, -2147483648.0f})
        EXPECT_EQ(CommonUtil::FloorToInt(v), static_cast<std::int64_t>(std::floor(v))) << v;
    EXPECT_EQ(CommonUtil::FloorToInt(3e9f), INT32_MAX);
    EXPECT_EQ(CommonUtil::FloorToInt(-3e9f), INT32_MIN);
    EXPECT_EQ(CommonUtil::FloorToInt(std::nanf("")), 0);
}

// The result is the map cell itself, with no margin added: (5, 9), not (9, 13).
TEST_F(GridFixture, LandPixelCountsFromCellZero) {
    Engine::Vec3 wp = CommonUtil::GetTranslatePosByXY2(5, 9);
    EXPECT_EQ(CommonUtil::GetPointByPosLand({wp.x, wp.y}), (GridPoint{5, 9}));
}

// A disc of radius r on this grid holds the centre and rings of 6, 12, 18... cells, so radius 2
// has 1 + 6 + 12 = 19 = 3 * 4 + 3 * 2 + 1. The side columns reach rows -1 and 0 from an even
// column but 0 and 1 from an odd one, so the list must be chosen by the centre's parity. The exact
// compare also fixes the order, by column and then row.
TEST_F(GridFixture, ViewFieldSizesAndContents) {
    for (int r : {0, 1, 2, 5}) {
        for (bool even : {true, false}) {
            EXPECT_EQ(CommonUtil::GetViewFieldList(r, even).size(),
                      static_cast<size_t>(3 * r * r + 3 * r + 1));
        }
    }
    std::vector<GridPoint> even1 = {{-1, -1}, {-1, 0}, {0, -1}, {0, 0}, {0, 1}, {1, -1}, {1, 0}};
    std::vector<GridPoint> odd1 = {{-1, 0}, {-1, 1}, {0, -1}, {0, 0}, {0, 1}, {1, 0}, {1, 1}};
    EXPECT_EQ(CommonUtil::GetViewFieldList(1, true), even1);
    EXPECT_EQ(CommonUtil::GetViewFieldList(1, false), odd1);
    EXPECT_EQ(CommonUtil::GetViewFieldList(0, true), (std::vector<GridPoint>{{0, 0}}));
    auto contains = [](const std::vector<GridPoint>& l, GridPoint p) {
        return std::find(l.begin(), l.end(), p) != l.end();
    };
    auto e2 = CommonUtil::GetViewFieldList(2, true), o2 = CommonUtil::GetViewFieldList(2, false);
    for (GridPoint p : CommonUtil::besideList1) EXPECT_TRUE(contains(e2, p));
    for (GridPoint p : CommonUtil::besideList2) EXPECT_TRUE(contains(o2, p));
}

TEST_F(GridFixture, AreaTextsAndLandVariantNames) {
    EXPECT_EQ(CommonUtil::getBigAreaAndSmallArea(3 * 1024 + 5), "洲3郡5");
    EXPECT_EQ(CommonUtil::getBigArea(3 * 1024 + 5), 3);
    // A trailing "_l" with digits is replaced, however many digits there are; a capital L or a
    // missing number does not count, and the suffix is then appended. Land type 1 has no variant
    // name and gives nullopt.
    struct Case {
        const char* origin;
        int landType;
        std::optional<std::string> result;
    } cases[] = {{"house_l2", 3, "house_l3"},    {"house", 3, "house_l3"},     {"house_l12", 2, "house_l2"},
                 {"house_L2", 2, "house_L2_l2"}, {"house_l", 2, "house_l_l2"}, {"house", 1, std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(CommonUtil::getIdNameByLandType(c.origin, c.landType), c.result);
}

TEST_F(GridFixture, SortKeyAndMapPoint) {
    // The first argument weighs 100 and the second 1.001, so here the key is 203.003 / -100000.
    // Larger cells sort further negative.
    EXPECT_FLOAT_EQ(CommonUtil::GetSortIndex(2, 3), static_cast<float>(3 * 1.001 + 200) / -100000.0f);
    MapPoint mp;
    mp.SetIndex(203);
    EXPECT_EQ(mp.x, 3);
    EXPECT_EQ(mp.y, 2);
    EXPECT_EQ(mp.GetShowStr(), "(3,2)");
    // SetIndex and SetXY each refresh the other form, so the index and the coordinates of a
    // MapPoint agree after either call, in the margin too.
    mp.SetXY(-1, 5);
    EXPECT_EQ(mp.index, 10587);
}

TEST_F(GridFixture, BornPointRingsAreCopies) {
    auto r1 = CommonUtil::GetBornPointBeside1();
    ASSERT_EQ(r1.size(), 16u);
    EXPECT_EQ(r1[0], (GridPoint{-1, -3}));
    EXPECT_EQ(CommonUtil::GetBornPointBeside2()[8], (GridPoint{1, 3}));
    // Changing the returned list must not reach the shared table, or later callers would get 15
    // points.
    r1.erase(r1.begin());
    EXPECT_EQ(CommonUtil::GetBornPointBeside1().size(), 16u);
}

}  // namespace
}  // namespace VorlinMapEditor
