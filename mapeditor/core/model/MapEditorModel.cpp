/*
 * Holds the open map's data: one flat array of cells with a presence bit for each, states and
 * counties, building and dock templates, placed buildings and docks, and decorations. One model
 * sits in a replaceable slot, and its size is mirrored into CommonUtil, whose index arithmetic the
 * lookups here use. A size must be set first, then InitGridDict opens the cell store, then cells
 * go in through AddGridInfo or EmplaceRun; changing a size closes the store again. River and
 * land-mask drawing codes are derived from a cell's own flag and its six neighbours' through a
 * shared 128-entry table. Buildings and docks are indexed by anchor cell, by covered cell and in a
 * list, and adding or removing one has to update all three.
 */
#include "mapeditor/core/model/MapEditorModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/platform/Log.h"
#include "mapeditor/core/model/LandDecorateItemData.h"
#include "mapgrid/CommonUtil.h"

namespace VorlinMapEditor {

namespace {
// The function-local static is built on first use, so the slot exists whenever Instance,
// CleanModel or Replace asks for it.
std::unique_ptr<MapEditorModel>& Slot() {
    static std::unique_ptr<MapEditorModel> instance;
    return instance;
}

// Rounds towards minus infinity, where integer division rounds towards zero. With a divisor of 10,
// x = -1 gives -1 and x = 9 gives 0, so margin cells do not share area 0 with the first cells of
// the map. The float step holds integers exactly up to 2^24.
std::int32_t FloorDiv(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(std::floor(static_cast<float>(a) / static_cast<float>(b)));
}
}  // namespace

const GridColdInfo GridEditorInfo::none_{};

// Written out by hand because the cold part sits behind a unique_ptr and needs a deep copy; a cell
// without one stays without. A field added to the cell must be added to this list too, or copies
// silently lose it.
GridEditorInfo::GridEditorInfo(const GridEditorInfo& o)
    : x(o.x),
      y(o.y),
      index(o.index),
      landType(o.landType),
      resType(o.resType),
      bigAreaIndex(o.bigAreaIndex),
      smallAreaIndex(o.smallAreaIndex),
      landMaskId(o.landMaskId),
      isHill(o.isHill),
      isRiver(o.isRiver),
      isRes(o.isRes),
      isDrawRiver(o.isDrawRiver),
      hasSetHill(o.hasSetHill),
      isBornPoint(o.isBornPoint),
      isSecBornPoint(o.isSecBornPoint),
      isRoad(o.isRoad),
      isOutside(o.isOutside),
      isBuilding(o.isBuilding),
      isDock(o.isDock),
      isOpenSpace(o.isOpenSpace),
      isDrawLandMask(o.isDrawLandMask),
      isYiJun(o.isYiJun),
      cold_(o.cold_ ? std::make_unique<GridColdInfo>(*o.cold_) : nullptr) {}

// Copies into a temporary and then moves from it, so an allocation that throws leaves the target
// unchanged. The assignment inside has to pick the move operator; with none available it would
// call itself without end.
GridEditorInfo& GridEditorInfo::operator=(const GridEditorInfo& o) {
    if (this != &o) *this = GridEditorInfo(o);
    return *this;
}

// Passing nullopt clears the drawn flag and overwrites the stored codes with four zeros, so no old
// codes linger behind a cleared flag.
void GridEditorInfo::SetRiverTypes(std::optional<std::array<std::int32_t, 4>> t) {
    isDrawRiver = t.has_value();
    StoreRiverTypes(t.value_or(std::array<std::int32_t, 4>{}));
}

void GridEditorInfo::SetLandMaskTypes(std::optional<std::array<std::int32_t, 4>> t) {
    isDrawLandMask = t.has_value();
    StoreLandMaskTypes(t.value_or(std::array<std::int32_t, 4>{}));
}

bool MapEditorModel::IsSizeInIndexRange(std::int64_t w, std::int64_t h) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    if (w <= 0 || h <= 0 || w > kMax || h > kMax) return false;
    // In 64 bits the product cannot overflow, as both sides are at most 2^31 + 7. For 1000 x 1000,
    // 1008 * 1008 = 1016064 is far below the limit of about 1.07 billion and passes; for 40000 x
    // 40000, 40008 * 40008 is about 1.6 billion and fails.
    std::int64_t rw = w + 8, rh = h + 8;
    // The largest margin index: (rw - 1) + rw·(rh - 1) + maxIndex, maxIndex = rw·rh + rw.
    return rw * rh <= (kMax - rw) / 2;
}

// Creates a default model on first use and again after CleanModel, so a reference kept across
// CleanModel or Replace may dangle. The slot is filled after the constructor returns, so a
// constructor that called Instance would recurse.
MapEditorModel& MapEditorModel::Instance() {
    auto& s = Slot();
    if (!s) s = std::make_unique<MapEditorModel>();
    return *s;
}

void MapEditorModel::CleanModel() {
    Slot().reset();
}

// Hands the previous model to the caller, who decides how long it lives and can put it back with a
// second call. A null argument leaves the slot empty for a moment, and Instance below then fills
// it with a default model.
std::unique_ptr<MapEditorModel> MapEditorModel::Replace(std::unique_ptr<MapEditorModel> next) {
    std::unique_ptr<MapEditorModel> old = std::move(Slot());
    Slot() = std::move(next);
    // Cell indexes follow the open model's size.
    MapEditorModel& m = Instance();
    // CommonUtil keeps one set of sizes, written by whichever model was constructed or resized
    // last. That may be neither this one nor the one just removed, so the sizes are published
    // again here.
    CommonUtil::SetMapSize(m.maxWidth_, m.maxHeight_, m.realWidth, m.realHeight);
    return old;
}

MapEditorModel::MapEditorModel() {
    CommonUtil::SetMapSize(maxWidth_, maxHeight_, realWidth, realHeight);
}

// The margin is added on both sides, and the column range mapMinX .. mapMaxX is half open: the
// last stored column is mapMaxX - 1. Cells cannot be added again until InitGridDict has run.
void MapEditorModel::SetMaxWidth(std::int32_t v) {
    maxWidth_ = v;
    realWidth = v + 2 * CommonUtil::offsetWidth;
    mapMinX = -CommonUtil::offsetWidth;
    mapMaxX = v + CommonUtil::offsetWidth;
    // Cell positions depend on the size: the old cells cannot stay. Their storage stays for InitGridDict.
    DropCells();
    CommonUtil::SetMapSize(maxWidth_, maxHeight_, realWidth, realHeight);
}

void MapEditorModel::SetMaxHeight(std::int32_t v) {
    maxHeight_ = v;
    realHeight = v + 2 * CommonUtil::offsetHeight;
    mapMinY = -CommonUtil::offsetHeight;
    mapMaxY = v + CommonUtil::offsetHeight;
    DropCells();
    CommonUtil::SetMapSize(maxWidth_, maxHeight_, realWidth, realHeight);
}

// Opens an empty store for the current size. When storage is reused the slots still hold the
// previous map's cells, so present_ alone decides whether a slot counts; reading cells_ without
// that test would bring back old data.
void MapEditorModel::InitGridDict() {
    CommonUtil::SetMapSize(maxWidth_, maxHeight_, realWidth, realHeight);
    std::size_t n = static_cast<std::size_t>(std::max(0, mapMaxX - mapMinX)) *
                    static_cast<std::size_t>(std::max(0, mapMaxY - mapMinY));
    // A map of the same size reuses the storage in place: about 50 bytes a cell would otherwise be freed,
    // allocated and written again. A slot is reset when a cell is stored into it.
    if (cells_.size() != n) {
        std::vector<GridEditorInfo>().swap(cells_);  // the old storage goes before the new one is taken
        cells_.resize(n);
    }
    present_.assign(n, false);
    count_ = 0;
    hasDict_ = true;
}

// Leaves cells_ allocated and filled. With hasDict_ off and the presence bits gone, lookups by
// index return null even though the old contents are still in memory.
void MapEditorModel::DropCells() {
    hasDict_ = false;
    present_.clear();
    count_ = 0;
}

// The presence bits are dropped before the vector leaves, so nothing here still refers to it.
// Together with ReuseCellStorage this lets one model's allocation move to another.
std::vector<GridEditorInfo> MapEditorModel::TakeCellStorage() {
    DropCells();
    std::vector<GridEditorInfo> storage;
    storage.swap(cells_);
    return storage;
}

// The contents are treated as old slots, not as cells. InitGridDict keeps the allocation if its
// element count matches the new size and frees it otherwise.
void MapEditorModel::ReuseCellStorage(std::vector<GridEditorInfo>&& storage) {
    DropCells();
    cells_ = std::move(storage);
}

// Indexes come in two ranges. Cells of the map proper are numbered row by row from 0: on a map 10
// wide, index 23 is x = 3, y = 2. Margin cells are numbered over the whole real grid, shifted up
// by maxIndex: with offsets of 4, index maxIndex is the corner (-4, -4). Anything that fits
// neither range gives -1.
std::int32_t MapEditorModel::PositionOfIndex(std::int32_t index) const {
    if (index >= 0 && maxWidth_ > 0 && index < maxWidth_ * maxHeight_)
        return Position(index % maxWidth_, index / maxWidth_);
    std::int64_t p = static_cast<std::int64_t>(index) - maxIndex();
    if (p < 0 || p >= static_cast<std::int64_t>(realWidth) * realHeight) return -1;
    std::int32_t x = static_cast<std::int32_t>(p % realWidth) - CommonUtil::offsetWidth;
    std::int32_t y = static_cast<std::int32_t>(p / realWidth) - CommonUtil::offsetHeight;
    // Margin numbering of a cell of the map proper names no stored cell.
    if (!CommonUtil::CheckIsOutside(x, y)) return -1;
    return Position(x, y);
}

// The copy is made even if the cell is then refused; callers that no longer need their cell save
// it by moving it in.
bool MapEditorModel::AddGridInfo(const GridEditorInfo& info) {
    return AddGridInfo(GridEditorInfo(info));
}

bool MapEditorModel::AddGridInfo(GridEditorInfo&& info) {
    if (!hasDict_) return false;
    std::int32_t p = Position(info.x, info.y);
    // The index is compared as well as the position, which refuses a cell that was numbered under
    // another map size. Once stored, such a cell would be found by its coordinates but carry an
    // index that leads elsewhere.
    if (p < 0 || CommonUtil::GetIndex(info.x, info.y) != info.index) return false;
    // Storing over a present cell replaces it and leaves the count as it was.
    if (!present_[p]) ++count_;
    cells_[p] = std::move(info);
    present_[p] = true;
    return true;
}

// Creates the cells x0 .. x1 - 1 of row y in one go and returns the first, with the rest following
// it in memory. It is all or nothing: an empty range, an end outside the grid or a single cell
// already present gives null and changes nothing. Checking the two ends is enough because a row is
// contiguous.
GridEditorInfo* MapEditorModel::EmplaceRun(std::int32_t y, std::int32_t x0, std::int32_t x1) {
    if (!hasDict_ || x0 >= x1 || Position(x0, y) < 0 || Position(x1 - 1, y) < 0) return nullptr;
    auto p = static_cast<std::size_t>(Position(x0, y));
    auto n = static_cast<std::size_t>(x1 - x0);
    auto held = present_.begin() + static_cast<std::ptrdiff_t>(p);
    if (std::find(held, held + static_cast<std::ptrdiff_t>(n), true) != held + static_cast<std::ptrdiff_t>(n))
        return nullptr;
    std::fill(held, held + static_cast<std::ptrdiff_t>(n), true);
    count_ += x1 - x0;
    GridEditorInfo* run = cells_.data() + p;
    // GridEditorInfo(x, y) with the index worked out here: the sizes are read once, not once a cell.
    const std::int32_t w = CommonUtil::maxWidth(), h = CommonUtil::maxHeight();
    const bool rowInside = y >= 0 && y < h;
    // The part of a margin cell's index that is the same along the row, so that only x is added in
    // the loop. It is kept in 64 bits so the intermediate product cannot overflow.
    const std::int64_t margin =
        std::int64_t(CommonUtil::offsetWidth) +
        std::int64_t(CommonUtil::realWidth()) * (std::int64_t(y) + CommonUtil::offsetHeight) +
        CommonUtil::maxIndex();
    for (std::int32_t x = x0; x < x1; ++x) {
        GridEditorInfo* slot = run + (x - x0);
        // The slot may hold a cell of an earlier map. Destroying it releases its cold part, and
        // constructing anew restores each default before the position is filled in.
        std::destroy_at(slot);
        GridEditorInfo* g = std::construct_at(slot);
        g->x = x;
        g->y = y;
        bool inside = rowInside && x >= 0 && x < w;
        // On a map 100 wide, (5, 2) gets 205. A cell left or right of the map, or in a row above
        // or below it, gets the margin number instead, in agreement with PositionOfIndex.
        g->index = inside ? static_cast<std::int32_t>(x + std::int64_t(y) * w)
                          : static_cast<std::int32_t>(margin + x);
        g->isOutside = !inside;
    }
    return run;
}

// The pointer goes straight into the cell array, so it must not be kept across a size change,
// InitGridDict or TakeCellStorage.
GridEditorInfo* MapEditorModel::GetGridInfoByIndex(std::int32_t index) {
    if (!hasDict_) return nullptr;
    std::int32_t p = PositionOfIndex(index);
    return (p >= 0 && present_[p]) ? &cells_[p] : nullptr;
}

// Counts reserved capacity rather than cells in use, with presence at one bit a cell. The cold
// parts, which are allocated apart, are not included.
std::size_t MapEditorModel::CellStorageBytes() const {
    return cells_.capacity() * sizeof(GridEditorInfo) + present_.capacity() / 8;
}

// The area point is numbered as if it were a cell, so the result depends on the map width: area
// (2, 3) on a map 100 wide is 302. Area numbers therefore do not survive a change of width.
std::int32_t MapEditorModel::GetAreaIndexByXY(std::int32_t x, std::int32_t y) const {
    GridPoint p = GetAreaPointByXY(x, y);
    return CommonUtil::GetIndex(p.x, p.y);
}

std::int32_t MapEditorModel::GetSaveAreaIndexByXY(std::int32_t x, std::int32_t y) const {
    return CommonUtil::GetIndex(FloorDiv(x, saveMapAreaSize), FloorDiv(y, saveMapAreaSize));
}

GridPoint MapEditorModel::GetAreaPointByXY(std::int32_t x, std::int32_t y) const {
    return {FloorDiv(x, areaSize), FloorDiv(y, areaSize)};
}

GridPoint MapEditorModel::GetAreaPointByPos(Engine::Vec3 pos) const {
    GridPoint c = CommonUtil::GetPointByPos({pos.x, pos.y});
    return GetAreaPointByXY(c.x, c.y);
}

// The message tells which step failed: no cell, no state (with its id), or no county (with both
// ids). Unnamed areas give empty text around the comma.
std::string MapEditorModel::GetAreaInfoByXY(std::int32_t x, std::int32_t y) {
    GridEditorInfo* g = GetGridInfoByXY(x, y);
    if (!g) return "没有区域信息";
    auto big = GetBigAreaById(g->bigAreaIndex);
    if (!big) return "没有区域信息:" + std::to_string(g->bigAreaIndex);
    auto small = big->GetSmallArea(g->smallAreaIndex);
    if (!small)
        return "没有区域信息:" + std::to_string(g->bigAreaIndex) + "," + std::to_string(g->smallAreaIndex);
    return big->name.value_or("") + "," + small->name.value_or("");
}

// Covers the map proper and leaves the margin cells' land type as it is. Without the hook nothing
// changes.
void MapEditorModel::RefreshGridLandType() {
    if (!hooks.getGridEdgeType) return;
    for (std::int32_t x = 0; x < maxWidth_; ++x)
        for (std::int32_t y = 0; y < maxHeight_; ++y)
            if (GridEditorInfo* g = GetGridInfoByXY(x, y)) g->landType = hooks.getGridEdgeType(x, y);
}

// Packs the cell's flag into bit 0 and its neighbours' into bits 1 to 6, in table order. A
// neighbour that is absent or off the grid counts as the cell itself, so no edge is drawn towards
// nothing: a lone river cell gives 127, a lone clear one 0. The neighbour table depends on the
// column's parity.
template <class Flag>
std::uint32_t MapEditorModel::QuarterKey(std::int32_t x, std::int32_t y, std::size_t p, Flag flag) const {
    const auto& table = CommonUtil::IsEven(x) ? CommonUtil::besideList1 : CommonUtil::besideList2;
    const std::int32_t w = mapMaxX - mapMinX;
    const bool self = flag(cells_[p]);
    std::uint32_t key = self;
    for (std::size_t i = 0; i < 6; ++i) {
        const GridPoint d = table[i];
        const std::int32_t nx = x + d.x, ny = y + d.y;
        bool f = self;
        // The bounds test must come before the position arithmetic. One step left of the first
        // column would otherwise land on the last cell of the row above.
        if (nx >= mapMinX && nx < mapMaxX && ny >= mapMinY && ny < mapMaxY) {
            const auto q = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(p) + d.x +
                                                    static_cast<std::ptrdiff_t>(d.y) * w);
            if (present_[q]) f = flag(cells_[q]);
        }
        key |= static_cast<std::uint32_t>(f) << (i + 1);
    }
    return key;
}

namespace {
// The river rule of one cell for each of the 128 keys of QuarterKey, worked out once from GetRiverType.
struct QuarterPick {
    bool draw = false;
    std::array<std::int32_t, 4> types{};
};
// Built once on first use and then read by single-cell and row-wise checks alike, which keeps
// their results the same. Entries that are skipped keep draw = false and four zeros, so storing
// one also erases old codes.
const std::array<QuarterPick, 128>& QuarterPicks() {
    static const std::array<QuarterPick, 128> picks = [] {
        std::array<QuarterPick, 128> t{};
        for (std::uint32_t key = 0; key < t.size(); ++key) {
            const bool self = key & 1;
            // No neighbour flag set (missing ones read as the cell) and the cell itself clear: nothing drawn.
            if (!self && key == 0) continue;
            std::vector<bool> flags(6);
            for (std::size_t i = 0; i < 6; ++i) flags[i] = (key >> (i + 1)) & 1;
            // The first code says whether anything is drawn and the next four are the quarter
            // types, so no result or a first code of 0 or less leaves the entry blank.
            auto codes = CommonUtil::GetRiverType(self, flags);
            if (!codes || (*codes)[0] <= 0) continue;
            t[key] = {true, {(*codes)[1], (*codes)[2], (*codes)[3], (*codes)[4]}};
        }
        return t;
    }();
    return picks;
}
bool IsRiver(const GridEditorInfo& g) {
    return g.isRiver;
}
bool HasLandMask(const GridEditorInfo& g) {
    return g.landMaskId > 0;
}
}  // namespace

// Recomputes this one cell. After a change to isRiver the six neighbours have different keys too,
// so the caller has to check them as well.
void MapEditorModel::CheckOneGridRiver(std::int32_t x, std::int32_t y) {
    GridEditorInfo* r = GetGridInfoByXY(x, y);
    if (!r) return;
    const QuarterPick& q =
        QuarterPicks()[QuarterKey(x, y, static_cast<std::size_t>(Position(x, y)), IsRiver)];
    r->isDrawRiver = q.draw;
    r->StoreRiverTypes(q.types);
}

// Gives the same result as CheckOneGridRiver for the cells in the spans, where spans[k] is the
// inclusive column range of row y0 + k and lo > hi means an empty row. The callback runs in
// ascending order for one row more on each side: with y0 = 10 and three spans, for rows 9 to 13.
// It must set the flags of the row it is given, and not change rows already passed, as those have
// been read.
void MapEditorModel::CheckRiverRows(std::int32_t y0,
                                    const std::vector<std::pair<std::int32_t, std::int32_t>>& spans,
                                    const std::function<void(std::int32_t row)>& beforeRow) {
    const auto n = static_cast<std::int32_t>(spans.size());
    // Each row's river flags are read once, into a window of three rows of states (0 clear, 1 river,
    // 2 no cell), just after `beforeRow` has set them; each cell then takes its neighbours from the window.
    // State row i is row y0 - 1 + i; ring row k needs state rows k, k + 1 and k + 2 at its columns ± 1.
    std::vector<std::pair<std::int32_t, std::int32_t>> need(static_cast<std::size_t>(n) + 2, {1, 0});
    std::int32_t c0 = mapMaxX, c1 = mapMinX - 1;
    for (std::int32_t k = 0; k < n; ++k) {
        auto [lo, hi] = spans[static_cast<std::size_t>(k)];
        lo = std::max(lo, mapMinX);
        hi = std::min(hi, mapMaxX - 1);
        if (lo > hi) continue;
        for (std::int32_t i = k; i <= k + 2; ++i) {
            auto& nd = need[static_cast<std::size_t>(i)];
            // {1, 0} marks a row nothing needs yet. Otherwise the range grows to cover both
            // demands, including any gap between them.
            nd = nd.first > nd.second ? std::pair{lo - 1, hi + 1}
                                      : std::pair{std::min(nd.first, lo - 1), std::max(nd.second, hi + 1)};
        }
        c0 = std::min(c0, lo - 1);
        c1 = std::max(c1, hi + 1);
    }
    // Decided before the first callback, so cells must already exist when the call is made. The
    // callbacks still run when there is nothing to compute.
    const bool cells = hasDict_ && count_ > 0 && c0 <= c1;
    const std::int32_t w = cells ? c1 - c0 + 1 : 0;
    // One spare byte before the rows, so that a neighbour's pointer one column left stays inside.
    std::vector<std::uint8_t> window(3 * static_cast<std::size_t>(w) + 1);
    // Three consecutive state rows fall into three different slots, and row i overwrites row i -
    // 3, which no later ring row needs.
    auto slot = [&](std::int32_t i) { return window.data() + 1 + static_cast<std::size_t>(i % 3) * w; };
    // The neighbour tables as (state row 0 … 2, column offset).
    std::array<std::array<std::pair<std::int32_t, std::int32_t>, 6>, 2> nb;
    for (std::size_t i = 0; i < 6; ++i) {
        nb[0][i] = {CommonUtil::besideList1[i].y + 1, CommonUtil::besideList1[i].x};
        nb[1][i] = {CommonUtil::besideList2[i].y + 1, CommonUtil::besideList2[i].x};
    }
    const auto& picks = QuarterPicks();
    for (std::int32_t i = 0; i < n + 2; ++i) {
        const std::int32_t row = y0 - 1 + i;
        if (beforeRow) beforeRow(row);
        if (!cells) continue;
        auto [a, b] = need[static_cast<std::size_t>(i)];
        std::uint8_t* st = slot(i);
        for (std::int32_t c = a; c <= b; ++c) {
            std::int32_t p = Position(c, row);
            st[c - c0] = p >= 0 && present_[static_cast<std::size_t>(p)]
                             ? cells_[static_cast<std::size_t>(p)].isRiver
                             : 2;
        }
        // Ring row k can be worked out once state row k + 2 is read, so the first two passes just
        // fill the window. With y0 = 10, cells of row 10 are written after row 11 has been read.
        if (i < 2) continue;
        const std::int32_t k = i - 2, y = y0 + k;
        auto [lo, hi] = spans[static_cast<std::size_t>(k)];
        lo = std::max(lo, mapMinX);
        hi = std::min(hi, mapMaxX - 1);
        if (lo > hi || y < mapMinY || y >= mapMaxY) continue;
        const std::uint8_t* rows[3] = {slot(k), slot(k + 1), slot(k + 2)};
        // Per column parity, the six neighbours' states of column x sit at at[parity][t][x - c0].
        const std::uint8_t* at[2][6];
        for (std::size_t par = 0; par < 2; ++par)
            for (std::size_t t = 0; t < 6; ++t) at[par][t] = rows[nb[par][t].first] + nb[par][t].second;
        // Positions along a row are consecutive, so p can advance together with x. Position is
        // valid here because lo and y were clipped to the grid above.
        auto p = static_cast<std::size_t>(Position(lo, y));
        for (std::int32_t x = lo; x <= hi; ++x, ++p) {
            const std::uint32_t self = rows[1][x - c0];
            if (self == 2) continue;
            // x & 1 is 1 for odd columns, negative ones in the margin included, and so picks the
            // same table as the IsEven test in QuarterKey.
            const std::uint8_t* const* n6 = at[static_cast<std::size_t>(x & 1)];
            std::uint32_t key = self;
            for (std::size_t t = 0; t < 6; ++t) {
                const std::uint32_t v = n6[t][x - c0];
                // For states 0 and 1 the low bit is the flag. For 2 the low bit is 0 and the
                // shifted bit takes over the value of self: v = 2 with self = 1 gives 1, with self
                // = 0 gives 0.
                key |= ((v & 1) | ((v >> 1) & self)) << (t + 1);  // no cell: as the cell itself
            }
            const QuarterPick& q = picks[key];
            cells_[p].isDrawRiver = q.draw;
            cells_[p].StoreRiverTypes(q.types);
        }
    }
}

// Uses the river's table with another flag. Any positive mask id counts as set, so neighbours with
// different ids join without an edge between them.
void MapEditorModel::CheckOneGridLandMask(std::int32_t x, std::int32_t y) {
    GridEditorInfo* r = GetGridInfoByXY(x, y);
    if (!r) return;
    const QuarterPick& q =
        QuarterPicks()[QuarterKey(x, y, static_cast<std::size_t>(Position(x, y)), HasLandMask)];
    r->isDrawLandMask = q.draw;
    r->StoreLandMaskTypes(q.types);
}

void MapEditorModel::CheckOneGridEnv(std::int32_t x, std::int32_t y) {
    CheckOneGridRiver(x, y);
    if (hooks.checkOneGridRoad) hooks.checkOneGridRoad(x, y);
}

// Includes the margin cells. The order of the cells does not matter, since the check reads isRiver
// and writes just the drawn flag and codes.
void MapEditorModel::RePrintAllRiver() {
    for (std::int32_t x = mapMinX; x < mapMaxX; ++x)
        for (std::int32_t y = mapMinY; y < mapMaxY; ++y) CheckOneGridRiver(x, y);
}

// Takes ready codes instead of deriving them, and leaves isRiver alone. A later CheckOneGridRiver
// on the cell replaces them. An index without a cell is ignored.
void MapEditorModel::AddOneRiver(std::int32_t index, const std::array<std::int32_t, 4>& riverType) {
    if (GridEditorInfo* g = GetGridInfoByIndex(index)) g->SetRiverTypes(riverType);
}

void MapEditorModel::AddOneLandEdge(std::int32_t index, std::int32_t landMaskId,
                                    const std::array<std::int32_t, 4>& types) {
    if (GridEditorInfo* g = GetGridInfoByIndex(index)) {
        g->landMaskId = landMaskId;
        g->SetLandMaskTypes(types);
    }
}

void MapEditorModel::AddOneRoad(std::int32_t index, const RoadResData& data) {
    if (GridEditorInfo* g = GetGridInfoByIndex(index)) {
        g->isRoad = true;
        g->StoreRoadData(data);
    }
}

// ---- states and counties ----

void MapEditorModel::SetBigAreas(std::map<std::int32_t, std::shared_ptr<BigAreaData>> aDict) {
    // The map and the list share the same objects: the map serves lookup by id, the list serves
    // display order. Any change has to be made to both.
    areaDict = std::move(aDict);
    bigAreaList.emplace();
    for (auto& [k, v] : *areaDict) bigAreaList->push_back(v);
    SortBigArea();
}

void MapEditorModel::AddBigArea(std::shared_ptr<BigAreaData> data) {
    if (!areaDict) areaDict.emplace();
    if (!bigAreaList) bigAreaList.emplace();
    // A taken id is logged and refused before either container is touched, so the first state with
    // that id stays.
    if (areaDict->contains(data->id)) {
        Engine::Log::Error("区域id已经存在：" + std::to_string(data->id));
        return;
    }
    (*areaDict)[data->id] = data;
    bigAreaList->push_back(std::move(data));
    SortBigArea();
}

void MapEditorModel::SortBigArea() {
    if (!bigAreaList || bigAreaList->size() <= 1) return;
    SortById(*bigAreaList);
}

std::shared_ptr<BigAreaData> MapEditorModel::GetBigAreaById(std::int32_t id) const {
    if (!areaDict) return nullptr;
    auto it = areaDict->find(id);
    return it == areaDict->end() ? nullptr : it->second;
}

// The lowest id within 1 to 999: with ids 0, 5 and 12 it is 5. Ids outside that range are never
// returned here.
std::shared_ptr<BigAreaData> MapEditorModel::GetFirstBigArea() const {
    if (!areaDict) return nullptr;
    auto it = areaDict->lower_bound(1);
    return (it == areaDict->end() || it->first > 999) ? nullptr : it->second;
}

// Fills gaps first: with 1, 2 and 4 in use the answer is 3. When all 999 are taken it is -1, which
// callers must test for.
std::int32_t MapEditorModel::GetNextAreaId() const {
    if (!areaDict || areaDict->empty()) return 1;
    for (std::int32_t i = 1; i <= 999; ++i)
        if (!areaDict->contains(i)) return i;
    return -1;
}

void MapEditorModel::AddSmallArea(std::int32_t id, std::shared_ptr<SmallAreaData> data) {
    auto big = GetBigAreaById(id);
    if (!big) {
        // The county keeps its state id: it was never added.
        Engine::Log::Error("想添加到的大区域数据不存在:" + std::to_string(id));
        return;
    }
    // The state id is set on the county before it is handed over, because RemoveSmallArea later
    // finds the owner through it.
    data->bigAreaId = id;
    big->AddSmallArea(std::move(data));
}

std::shared_ptr<SmallAreaData> MapEditorModel::GetSmallArea(std::int32_t bigId, std::int32_t smallId) const {
    auto big = GetBigAreaById(bigId);
    return big ? big->GetSmallArea(smallId) : nullptr;
}

void MapEditorModel::RemoveSmallArea(const std::shared_ptr<SmallAreaData>& data) {
    if (!data) return;
    if (auto big = GetBigAreaById(data->bigAreaId)) big->RemoveSmallArea(data);
}

// The map entry goes by id and the list entry by pointer, so pass the object held here and not a
// copy with the same id.
void MapEditorModel::RemoveBigArea(const std::shared_ptr<BigAreaData>& data) {
    if (!data) return;
    if (areaDict) areaDict->erase(data->id);
    if (bigAreaList) {
        auto it = std::find(bigAreaList->begin(), bigAreaList->end(), data);
        if (it != bigAreaList->end()) {
            bigAreaList->erase(it);
            SortBigArea();
        }
    }
}

// ---- buildings and docks ----

void MapEditorModel::AddOneBuildInfo(std::shared_ptr<BuildingInfoData> data) {
    // A template with the same name replaces the earlier one, and one without a name is kept under
    // the empty string.
    if (!buildingInfoDict) buildingInfoDict.emplace();
    (*buildingInfoDict)[data->idName.value_or("")] = std::move(data);
}

void MapEditorModel::AddOneDockInfo(std::shared_ptr<DockInfoData> data) {
    if (!dockInfoDict) dockInfoDict.emplace();
    (*dockInfoDict)[data->idName.value_or("")] = std::move(data);
}

std::shared_ptr<BuildingInfoData> MapEditorModel::GetBuildingInfo(const std::string& idName) const {
    if (!buildingInfoDict) return nullptr;
    auto it = buildingInfoDict->find(idName);
    return it == buildingInfoDict->end() ? nullptr : it->second;
}

std::shared_ptr<DockInfoData> MapEditorModel::GetDockInfo(const std::string& idName) const {
    if (!dockInfoDict) return nullptr;
    auto it = dockInfoDict->find(idName);
    return it == dockInfoDict->end() ? nullptr : it->second;
}

// Registers the building under its anchor, maps each covered cell to that anchor and appends it to
// the list. The cells' own isBuilding flag and pointer are not set here. The keys are cell
// indexes, so they hold for the current map size.
std::shared_ptr<MapBuildingData> MapEditorModel::AddBuilding(std::int32_t x, std::int32_t y,
                                                             std::vector<GridPoint> area,
                                                             std::shared_ptr<BuildingInfoData> data,
                                                             std::string configId) {
    auto b = std::make_shared<MapBuildingData>();
    b->id = GetBuildingId();
    b->x = x;
    b->y = y;
    b->SetData(std::move(data));
    b->area = std::move(area);
    b->configId = configId;
    std::int32_t a = CommonUtil::GetIndex(x, y);
    if (!buildingDict) buildingDict.emplace();
    (*buildingDict)[a] = b;
    if (!buildingGridDict) buildingGridDict.emplace();
    for (GridPoint c : *b->area) (*buildingGridDict)[CommonUtil::GetIndex(c)] = a;
    if (!buildingList) buildingList.emplace();
    // Runs before the new building joins the list, so it cannot match itself. A repeated id is
    // reported, yet the building is still added.
    for (const auto& other : *buildingList)
        if (other->configId == b->configId) Engine::Log::Error("建筑configId重复:" + configId);
    buildingList->push_back(b);
    return b;
}

// Land and river cells both lead to the anchor. Docks may overlap: the dock added last takes the
// shared cell, while dockCellRefs_ counts how many claims each cell has so that removal knows when
// it is free.
std::shared_ptr<MapDockData> MapEditorModel::AddDock(std::int32_t x, std::int32_t y,
                                                     std::vector<GridPoint> area,
                                                     std::vector<GridPoint> river,
                                                     std::shared_ptr<DockInfoData> data,
                                                     std::string configId) {
    auto d = std::make_shared<MapDockData>();
    d->id = GetDockId();
    d->x = x;
    d->y = y;
    d->SetData(std::move(data));
    d->area = std::move(area);
    d->river = std::move(river);
    d->configId = configId;
    std::int32_t a = CommonUtil::GetIndex(x, y);
    if (!dockDict) dockDict.emplace();
    if (auto it = dockDict->find(a); it != dockDict->end())
        Engine::Log::Error("码头坐标重复：坐标" + std::to_string(a) +
                           ",configId1:" + it->second->configId.value_or("") + ",configId2:" + configId);
    (*dockDict)[a] = d;
    if (!dockGridDict) dockGridDict.emplace();
    // A cell that stands in both lists is counted twice. Removal walks both lists too, so the
    // count still comes down to zero.
    for (const auto* cells : {&*d->area, &*d->river})
        for (GridPoint c : *cells) {
            std::int32_t i = CommonUtil::GetIndex(c);
            (*dockGridDict)[i] = a;
            ++dockCellRefs_[i];
        }
    if (!dockList) dockList.emplace();
    for (const auto& other : *dockList)
        if (other->configId == d->configId) Engine::Log::Error("码头configId重复：" + configId);
    dockList->push_back(d);
    return d;
}

// Goes from the cell to the anchor and from there to the building, so any covered cell finds it.
// The raw pointer is owned by the model and must not outlive the building's removal.
MapBuildingData* MapEditorModel::GetMapBuildingDataByXY(std::int32_t x, std::int32_t y) {
    if (!buildingGridDict || !buildingDict) return nullptr;
    auto g = buildingGridDict->find(CommonUtil::GetIndex(x, y));
    if (g == buildingGridDict->end()) return nullptr;
    auto b = buildingDict->find(g->second);
    return b == buildingDict->end() ? nullptr : b->second.get();
}

MapDockData* MapEditorModel::GetMapDockDataByXY(std::int32_t x, std::int32_t y) {
    if (!dockGridDict || !dockDict) return nullptr;
    auto g = dockGridDict->find(CommonUtil::GetIndex(x, y));
    if (g == dockGridDict->end()) return nullptr;
    auto d = dockDict->find(g->second);
    return d == dockDict->end() ? nullptr : d->second.get();
}

void MapEditorModel::RemoveOneMapBuilding(const std::shared_ptr<MapBuildingData>& data) {
    if (!data) return;
    std::int32_t a = CommonUtil::GetIndex(data->x, data->y);
    if (buildingDict) {
        auto it = buildingDict->find(a);
        // A later building on the same anchor has replaced the entry, so it is erased just when it
        // still holds this object.
        if (it != buildingDict->end() && it->second == data) buildingDict->erase(it);
    }
    if (data->area)
        for (GridPoint c : *data->area) {
            if (buildingGridDict) buildingGridDict->erase(CommonUtil::GetIndex(c));
            if (GridEditorInfo* g = GetGridInfoByXY(c.x, c.y)) {
                g->isBuilding = false;
                g->StoreBuilding(nullptr);
            }
        }
    if (buildingList) std::erase(*buildingList, data);
}

void MapEditorModel::RemoveOneMapDock(const std::shared_ptr<MapDockData>& data) {
    if (!data) return;
    std::int32_t a = CommonUtil::GetIndex(data->x, data->y);
    // The dock leaves the anchor map before its cells are handled. The search for another covering
    // dock below would otherwise find the one being removed.
    if (dockDict) {
        auto it = dockDict->find(a);
        if (it != dockDict->end() && it->second == data) dockDict->erase(it);
    }
    if (dockList) std::erase(*dockList, data);
    for (const auto* cells : {&data->area, &data->river}) {
        if (!*cells) continue;
        for (GridPoint c : **cells) {
            std::int32_t i = CommonUtil::GetIndex(c);
            auto ref = dockCellRefs_.find(i);
            // Two docks on a cell give a count of 2; removing one brings it to 1, and the cell
            // stays a dock cell and passes to the other. At 0 the branches below clear it.
            if (ref != dockCellRefs_.end() && --ref->second > 0) {
                // Another dock still covers the cell: point the cell at it.
                if (dockGridDict && dockDict) {
                    for (const auto& [anchor, other] : *dockDict) {
                        auto covers = [&](const std::optional<std::vector<GridPoint>>& l) {
                            return l && std::find(l->begin(), l->end(), c) != l->end();
                        };
                        if (covers(other->area) || covers(other->river)) {
                            (*dockGridDict)[i] = anchor;
                            // The cell's pointer is moved on if it refers to the dock being
                            // removed; a cell that already points at another dock keeps it.
                            if (GridEditorInfo* g = GetGridInfoByXY(c.x, c.y); g && g->dock() == data.get())
                                g->StoreDock(other.get());
                            break;
                        }
                    }
                }
                continue;
            }
            if (ref != dockCellRefs_.end()) dockCellRefs_.erase(ref);
            if (dockGridDict) dockGridDict->erase(i);
            if (GridEditorInfo* g = GetGridInfoByXY(c.x, c.y)) {
                g->isDock = false;
                g->StoreDock(nullptr);
            }
        }
    }
}

namespace {
// Reads each number once, sorts number and pointer pairs, and writes the pointers back. Numbers 3,
// 0, 3 become 0, 3, 3 with the two 3s in their former order.
template <class T>
void SortByConfigId(std::vector<std::shared_ptr<T>>& list) {
    // Stable: equal numbers (non-numbers count as 0) keep their order.
    std::vector<std::pair<std::int32_t, std::shared_ptr<T>>> keyed;
    keyed.reserve(list.size());
    // std::move is a mere cast here; the pointer is taken when the pair is built, after
    // GetConfigIdNum has returned, so the order of the two arguments does not matter.
    for (auto& e : list) keyed.emplace_back(e->GetConfigIdNum(), std::move(e));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    list.clear();
    for (auto& [k, e] : keyed) list.push_back(std::move(e));
}
}  // namespace

void MapEditorModel::SortBuildingList() {
    if (buildingList) SortByConfigId(*buildingList);
}

void MapEditorModel::SortDockList() {
    if (dockList) SortByConfigId(*dockList);
}

bool MapEditorModel::CheckBuildingConfigIdIsExist(const std::string& id) const {
    if (!buildingList) return false;
    return std::any_of(buildingList->begin(), buildingList->end(),
                       [&](const auto& b) { return b->configId == id; });
}

bool MapEditorModel::CheckDockConfigIdExist(const std::string& id) const {
    if (!dockDict || dockDict->empty()) return false;
    return std::any_of(dockDict->begin(), dockDict->end(),
                       [&](const auto& d) { return d.second->configId == id; });
}

// ---- decorations ----

void MapEditorModel::SetDecorateList(std::vector<LandDecorateItemData> list) {
    decorateList_ = std::move(list);
}

void MapEditorModel::AddOneDecorateData(const LandDecorateItemData& data) {
    if (!decorateList_) decorateList_.emplace();
    decorateList_->push_back(data);
}

void MapEditorModel::ClearDecorateList() {
    // Leaves an empty list in place, which differs from the unset state before any list was given.
    decorateList_.emplace();
}

// ---- byte-field check ----

std::optional<std::string> MapEditorModel::CheckByteFields() {
    // Stops at the first cell with a problem, in storage order. Slots that are not present are
    // skipped, since they may hold values from an earlier map.
    if (hasDict_)
        for (std::size_t p = 0; p < cells_.size(); ++p)
            if (present_[p])
                if (auto wide = ByteFieldProblem(cells_[p])) return wide;
    return std::nullopt;
}

// Names the first field whose value does not fit 0 to 255, with the cell's coordinates: a
// bigAreaIndex of 300 at (12, 7) ends in "bigAreaIndex=300 (12,7)".
std::optional<std::string> MapEditorModel::NameByteFieldProblem(const GridEditorInfo& g) {
    auto wide = [](std::int32_t v) { return v < 0 || v > 255; };
    struct Field {
        const char* name;
        std::int32_t value;
        // False where the value does not count for this cell, so it is not reported: a resType of
        // 300 on a hill passes, as does a mask id on a cell whose mask is not drawn.
        bool used;
    } fields[] = {{"bigAreaIndex", g.bigAreaIndex, true},
                  {"smallAreaIndex", g.smallAreaIndex, true},
                  {"landType", g.landType, true},
                  {"resType", g.resType, g.isRes && !g.isHill},
                  {"landMaskId", g.landMaskId, g.isDrawLandMask && g.landMaskId > 0},
                  {"roadData.resID", g.roadData() ? g.roadData()->resID : 0, g.isRoad && g.roadData()}};
    for (const Field& f : fields)
        if (f.used && wide(f.value))
            return std::string("字段超出字节范围:") + f.name + "=" + std::to_string(f.value) + " (" +
                   std::to_string(g.x) + "," + std::to_string(g.y) + ")";
    return std::nullopt;
}

}  // namespace VorlinMapEditor
