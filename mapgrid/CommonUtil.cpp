/*
 * Converts between cells, plane positions, world positions and cell indexes. A cell is first laid
 * out on a flat plane with column step w and row step h, then matrixNor carries it into the world;
 * matrixInv leads back. Both matrices and both steps are static and come from BuildProjection, so
 * that has to run before positions are converted. Indexes depend on the sizes given to SetMapSize,
 * and one issued under other sizes no longer names the same cell. The neighbour tables and the
 * view-field disc exist in two forms because odd columns are shifted by half a cell.
 */
#include "mapgrid/CommonUtil.h"

#include <cmath>
#include <cstdlib>

namespace VorlinMapEditor {

using Engine::Vec2;
using Engine::Vec3;

const std::array<GridPoint, 8> CommonUtil::dirs = {
    {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}}};
// Neighbours of a cell in an even column: the side columns are shifted down, so they touch it at
// rows y - 1 and y. The order runs clockwise on the plane, starting with the cell above.
const std::array<GridPoint, 6> CommonUtil::besideList1 = {
    {{0, -1}, {1, -1}, {1, 0}, {0, 1}, {-1, 0}, {-1, -1}}};
// The same order for an odd column, whose side neighbours are at rows y and y + 1.
const std::array<GridPoint, 6> CommonUtil::besideList2 = {
    {{0, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}}};
// The first six entries repeat besideList1 in order. The last four are the next cells out in the
// side columns: upper left, upper right, lower right, lower left.
const std::array<GridPoint, 10> CommonUtil::roadBesideList1 = {
    {{0, -1}, {1, -1}, {1, 0}, {0, 1}, {-1, 0}, {-1, -1}, {-1, -2}, {1, -2}, {1, 1}, {-1, 1}}};
const std::array<GridPoint, 10> CommonUtil::roadBesideList2 = {
    {{0, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {1, -1}, {1, 2}, {-1, 2}}};
// A closed ring two columns out to either side, for a centre in an even column;
// bornPointBesidePoints2 has the same outline for an odd one. The shift of the side columns
// explains row -3 here against row 3 there.
const std::array<GridPoint, 16> CommonUtil::bornPointBesidePoints1 = {{{-1, -3},
                                                                       {0, -2},
                                                                       {1, -3},
                                                                       {2, -2},
                                                                       {2, -1},
                                                                       {2, 0},
                                                                       {2, 1},
                                                                       {2, 2},
                                                                       {1, 2},
                                                                       {0, 2},
                                                                       {-1, 2},
                                                                       {-2, 2},
                                                                       {-2, 1},
                                                                       {-2, 0},
                                                                       {-2, -1},
                                                                       {-2, -2}}};
const std::array<GridPoint, 16> CommonUtil::bornPointBesidePoints2 = {{{-1, -2},
                                                                       {0, -2},
                                                                       {1, -2},
                                                                       {2, -2},
                                                                       {2, -1},
                                                                       {2, 0},
                                                                       {2, 1},
                                                                       {2, 2},
                                                                       {1, 3},
                                                                       {0, 2},
                                                                       {-1, 3},
                                                                       {-2, 2},
                                                                       {-2, 1},
                                                                       {-2, 0},
                                                                       {-2, -1},
                                                                       {-2, -2}}};

void MapPoint::SetXY(std::int32_t tx, std::int32_t ty) {
    x = tx;
    y = ty;
    index = CommonUtil::GetIndex(tx, ty);
    // Clearing the text makes GetShowStr rebuild it. Code that writes x or y directly would leave
    // both the index and the text stale.
    showStr.clear();
}

void MapPoint::SetIndex(std::int32_t val) {
    index = val;
    GridPoint p = CommonUtil::GetXYByIndex(val);
    x = p.x;
    y = p.y;
    showStr.clear();
}

// Builds the text on first use, such as "(3,2)", and keeps it. The reference is to the member
// itself, so a later SetXY or SetIndex changes what it shows.
const std::string& MapPoint::GetShowStr() {
    if (showStr.empty()) {
        showStr.push_back('(');
        showStr += std::to_string(x);
        showStr += ',';
        showStr += std::to_string(y);
        showStr += ')';
    }
    return showStr;
}

void CommonUtil::SetMapSize(std::int32_t maxWidth, std::int32_t maxHeight, std::int32_t realWidth,
                            std::int32_t realHeight) {
    maxWidth_ = maxWidth;
    maxHeight_ = maxHeight;
    realWidth_ = realWidth;
    realHeight_ = realHeight;
}

void CommonUtil::UseProjection(const MapProjection& p) {
    ang1 = p.ang1;
    ang2 = p.ang2;
    rotaZ = p.rotaZ;
    targetWidth = p.targetWidth;
    targetHeight = p.targetHeight;
    // The matrices, w and h are cached results, so new parameters have no effect until they are
    // rebuilt.
    BuildProjection();
}

// The world point half a targetHeight below a cell's centre reverts to a corner of its plane
// rectangle, which gives half of w and h. With the default angles and targetHeight 100 this comes
// to about 110 and 89.4. targetWidth takes no part. The product of the two tangents must not be 1,
// or the shear has no inverse.
void CommonUtil::BuildProjection() {
    constexpr float kDeg2Rad = 0.017453292f;
    Engine::Mat4 shear = Engine::Mat4::Identity();
    shear.m[0][1] = std::tan(ang1 * kDeg2Rad);
    shear.m[1][0] = std::tan(ang2 * kDeg2Rad);
    Engine::Mat4 rot = Engine::Mat4::Rotate(Engine::Quat::Euler(0, 0, rotaZ));
    matrixNor = rot * shear;
    matrixInv = matrixNor.Inverse();
    Vec2 v = RevertPos({0, -targetHeight / 2});
    w = std::fabs(2 * v.x);
    h = std::fabs(2 * v.y);
}

// Rows grow downwards, hence the negative y. Cell (1, 2) lies at (w, -2.5h), the extra half being
// the shift of odd columns.
Vec3 CommonUtil::GetPosByXY(std::int32_t x, std::int32_t y) {
    float shift = IsEven(x) ? 0.0f : h / 2;
    return {w * static_cast<float>(x), -h * static_cast<float>(y) - shift, 0};
}

Vec3 CommonUtil::GetPosByXY2(std::int32_t x, std::int32_t y) {
    return {w * static_cast<float>(x), -h * static_cast<float>(y), 0};
}

Vec3 CommonUtil::GetPosByXY(float cw, float ch, std::int32_t x, std::int32_t y) {
    float fx = static_cast<float>(x), fy = static_cast<float>(y);
    Vec3 p{cw / 2 * (fx - fy), -ch / 2 * (fx + fy), 0};
    if (!IsEven(x)) p = p + Vec3{-cw / 4, -ch / 4, 0};
    return p;
}

Vec3 CommonUtil::TranslatePos(Vec3 origPos) {
    return matrixNor.MultiplyPoint(origPos);
}

Vec3 CommonUtil::GetTranslatePosByXY(std::int32_t x, std::int32_t y) {
    return TranslatePos(GetPosByXY(x, y));
}

Vec3 CommonUtil::GetTranslatePosByXY2(std::int32_t x, std::int32_t y) {
    return TranslatePos(GetPosByXY2(x, y));
}

// Counts in the unshifted layout of GetPosByXY2, with landTexMul steps to a cell side. At its
// value of 1 the result is that of GetPointByPos for the large map.
GridPoint CommonUtil::GetPointByPosLand(Vec2 position) {
    Vec2 p = RevertPos(position);
    std::int32_t x = FloorToInt((p.x + w / 2) / (w / static_cast<float>(landTexMul)));
    std::int32_t y = FloorToInt((h / 2 - p.y) / (h / static_cast<float>(landTexMul)));
    return {x, y};
}

GridPoint CommonUtil::GetXYByIndex(std::int32_t index) {
    // Integer floor division: a float quotient loses cells once indexes pass 2^24.
    if (maxWidth_ <= 0) return {};
    std::int32_t y = index / maxWidth_;
    // Division truncates towards zero, so negative indexes need one row less: at width 1000, index
    // -1 becomes (999, -1). Margin cells do not come back from their GetIndex number.
    if (index % maxWidth_ != 0 && index < 0) --y;
    return {index - maxWidth_ * y, y};
}

// Numbers cells column by column, unlike GetIndex: on a 1000 by 1000 map (3, 2) is 3002 here and
// 2003 there. Cells outside the map start from maxIndex() to keep clear of the inner numbers,
// which relies on the real sizes being no smaller than the map's.
std::int32_t CommonUtil::GetResIndex(std::int32_t x, std::int32_t y) {
    if (x >= 0 && y >= 0 && x < maxWidth_ && y < maxHeight_)
        return static_cast<std::int32_t>(y + static_cast<std::int64_t>(x) * maxHeight_);
    std::int64_t i = static_cast<std::int64_t>(y) + offsetHeight +
                     static_cast<std::int64_t>(realHeight_) * (static_cast<std::int64_t>(x) + offsetWidth) +
                     maxIndex();
    return static_cast<std::int32_t>(i);
}

float CommonUtil::GetSortIndex(std::int32_t x, std::int32_t y) {
    // Columns outweigh rows: at width 1000, row 999 adds 999.999, just short of the 1000 for the
    // next column. The negative divisor makes later cells smaller.
    double k = y * 1.001 + static_cast<double>(static_cast<std::int64_t>(x) * maxWidth_);
    return static_cast<float>(k) / -100000.0f;
}

std::string CommonUtil::getBigAreaAndSmallArea(std::int32_t bigAndSmallArea) {
    std::string s = "洲";
    s += std::to_string(getBigArea(bigAndSmallArea));
    s += "郡";
    // The low ten bits hold the second number and the next ten the first, so 5 * 1024 + 7 prints 5
    // and 7.
    s += std::to_string(bigAndSmallArea & 1023);
    return s;
}

std::vector<GridPoint> CommonUtil::GetViewFieldList(std::int32_t range, bool isEven) {
    std::vector<GridPoint> list;
    if (range < 0) return list;
    list.reserve(static_cast<std::size_t>(3 * range * range + 3 * range + 1));
    for (std::int32_t i = -range; i <= range; ++i) {
        // A column loses one cell for each step from the centre, so range 1 gives 2 + 3 + 2 = 7
        // cells. Around an odd column the odd offsets move down one row: rows 0 and 1 in place of
        // -1 and 0.
        std::int32_t n = 2 * range + 1 - std::abs(i);
        std::int32_t shift = isEven ? 0 : (i & 1);
        for (std::int32_t j = 0; j < n; ++j) list.emplace_back(i, j - n / 2 + shift);
    }
    return list;
}

std::vector<GridPoint> CommonUtil::GetBornPointBeside1() {
    return {bornPointBesidePoints1.begin(), bornPointBesidePoints1.end()};
}

std::vector<GridPoint> CommonUtil::GetBornPointBeside2() {
    return {bornPointBesidePoints2.begin(), bornPointBesidePoints2.end()};
}

std::optional<std::string> CommonUtil::getIdNameByLandType(std::string_view origin, std::int32_t landType) {
    std::string base(origin);
    std::size_t end = base.size();
    std::size_t d = end;
    while (d > 0 && base[d - 1] >= '0' && base[d - 1] <= '9') --d;
    // A suffix is cut only when digits follow "_l", so type 3 turns "a_l2" into "a_l3" but "a2"
    // into "a2_l3". Testing d >= 2 first keeps both reads inside the string.
    if (d < end && d >= 2 && base[d - 2] == '_' && base[d - 1] == 'l') base.resize(d - 2);
    if (landType == 2) return base + "_l2";
    if (landType == 3) return base + "_l3";
    return std::nullopt;
}

}  // namespace VorlinMapEditor
