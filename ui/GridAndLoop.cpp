/*
 * Lays out a small pool of item objects over a long data list, moving and refilling them as the
 * view scrolls. RePosition runs the first layout in a fixed order: SetUp, CollectPool, DataValues,
 * UpdateSelect, then WarpContentByRange, which reads the scroll position the earlier steps left.
 * After that WrapContent answers scroll events by jumping items across the view, while Update runs
 * deferred layouts and eases towards easeValue_. An item's data index is derived from its local
 * position through RealIndexAt, so position is the state these paths share. Refills may call back
 * into the grid, so a walk stops once pass_ reports it ended.
 */
#include "ui/GridAndLoop.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/loop/Time.h"
#include "engine/platform/Log.h"

using Engine::RectTransform;
using Engine::Transform;
using Engine::Vec2;
using Engine::Vec3;

namespace {
// Rounds up, so a partly filled line counts as a line: 7 entries by 3 give 9 / 3 = 3. The sum is
// widened first because a + b - 1 can pass the int range.
int CeilDiv(int a, int b) {
    return b <= 0 ? 0 : static_cast<int>((std::int64_t{a} + b - 1) / b);
}
// Lua can make any cell count or size: products are taken in 64 bits and saturate at the int range.
int Saturate(double v) {
    // NaN comes from a zero cell size (0 / 0) and would pass through the clamp unchanged; casting
    // it, or a value outside the int range, is undefined.
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::clamp(v, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}
float Times(int a, int b) {
    return static_cast<float>(static_cast<double>(a) * b);
}
}  // namespace

// Runs once, from Awake or from the first RePosition, whichever comes first; the flag also keeps
// the scroll listener from being added twice. A scroll view assigned beforehand is kept, otherwise
// the search starts at the parent.
void GridAndLoop::SetUp() {
    if (hasAwaked) return;
    hasAwaked = true;
    mTrans = transform();
    mRTrans = RectTransform::Of(this);
    if (!mScroll.get()) {
        Transform* p = transform()->parent();
        if (p) mScroll = p->sceneObject()->GetComponentInParent<Engine::ScrollRect>();
    }
    if (Engine::ScrollRect* s = mScroll.get()) {
        RectTransform* rt = RectTransform::Of(s);
        scrollRt = rt;
        // ViewportInGrid takes the viewport corners as plus and minus half the size, which holds
        // only around a centred pivot.
        if (rt) rt->SetPivot({0.5f, 0.5f});
        s->onValueChanged.AddListener(Engine::UIEvent<Vec2>::Listener(this, &GridAndLoop::WrapContent));
    }
}

// Stores the item three ways: a weak reference, a raw pointer for the walks, and a shared owner.
// The owner keeps the raw pointer valid, so PoolAt can still ask a destroyed item for its state.
void GridAndLoop::Hold(Transform* t) {
    mChild.emplace_back(t);
    pool_.push_back(t);
    poolHold_.push_back(t->sceneObject()->shared_from_this());
}

// ConstraintCount fixes one side and the pool size gives the other, rounded up: 10 items by 3 make
// 3 columns and 4 rows when horizontal, 4 columns and 3 rows when vertical.
void GridAndLoop::PoolShape(int poolSize, int& cols, int& rows) const {
    if (arrangeType == ArrangeType::Horizontal) {
        cols = cc();
        rows = CeilDiv(poolSize, cols);
    } else if (arrangeType == ArrangeType::Vertical) {
        rows = cc();
        cols = CeilDiv(poolSize, rows);
    } else {
        cols = rows = 1;
    }
}

// Returns the centre of cell i, with y falling as rows go down. Vertical fills a column before the
// next: with 3 rows and 100-unit cells, i = 5 is column 1, row 2, at (150, -250).
Vec2 GridAndLoop::PoolPlace(int i, int cols, int rows) const {
    int col, row;
    if (arrangeType == ArrangeType::Vertical) {
        col = rows > 0 ? i / rows : 0;
        row = rows > 0 ? i % rows : 0;
    } else {
        col = cols > 0 ? i % cols : 0;
        row = cols > 0 ? i / cols : 0;
    }
    return {startAxis.x + Times(col, cell_x), startAxis.y - Times(row, cell_y)};
}

void GridAndLoop::CollectPool() {
    if (hasInitList) return;
    hasInitList = true;
    if (ConstraintCount <= 0) ConstraintCount = 1;
    // The arrangement names the direction a line fills, and scrolling runs across the lines, so a
    // Vertical grid scrolls horizontally.
    mHorizontal = arrangeType == ArrangeType::Vertical;
    if (Engine::ScrollRect* s = mScroll.get()) {
        s->horizontal = mHorizontal;
        s->vertical = !mHorizontal;
    }
    // With the pivot at the top left, local x grows from 0 to the right and y falls from 0
    // downwards, as PoolPlace and RealIndexAt expect.
    if (RectTransform* rt = mRTrans.get()) rt->SetPivot({0, 1});
    mChild.clear();
    for (Transform* c : transform()->children()) Hold(c);
    const int pool = static_cast<int>(mChild.size());
    startAxis = {cell_x * 0.5f, -cell_y * 0.5f};
    int cols, rows;
    PoolShape(pool, cols, rows);
    // Half the pool's length along the scroll axis. Four rows of 100 give 200, and WrapContent
    // moves an item by twice that, one whole pool.
    extents = mHorizontal ? Times(cell_x, cols) * 0.5f : Times(cell_y, rows) * 0.5f;
    for (int i = 0; i < pool; ++i)
        if (Transform* t = mChild[static_cast<std::size_t>(i)].get()) {
            Vec2 p = PoolPlace(i, cols, rows);
            t->SetLocalPosition({p.x, p.y, 0});
        }
    if (pool < std::int64_t{cols} * rows) Engine::Log::Error("可复用Item数量不足");
    if (RectTransform* v = scrollRt.get()) SR_size = v->size();
}

// Sizes the content for the whole data list, not for the pool, so the scroll range matches the
// data: 10 entries by 3 take 4 lines. Items beyond the data count are hidden.
void GridAndLoop::DataValues() {
    // The count is raised to 0 before the cast, since a negative one would become a huge index and
    // hide nothing.
    for (std::size_t i = static_cast<std::size_t>(std::max(_dataNum, 0)); i < mChild.size(); ++i)
        if (Transform* t = mChild[i].get()) t->sceneObject()->SetActive(false);
    // Lowered when the data shrinks below it, and not raised again here.
    minIndex = std::min(minIndex, _dataNum);
    reuse_item_count = std::min(static_cast<int>(mChild.size()), std::max(_dataNum, 0));
    const int lines = CeilDiv(std::max(_dataNum, 0), cc());
    if (arrangeType == ArrangeType::Horizontal) {
        datacols = cc();
        datarows = lines;
    } else {
        datarows = cc();
        datacols = lines;
    }
    if (RectTransform* rt = mRTrans.get()) {
        if (arrangeType == ArrangeType::Horizontal) {
            rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, Times(cc(), cell_x));
            rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, Times(lines, cell_y));
        } else {
            rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, Times(lines, cell_x));
            rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, Times(cc(), cell_y));
        }
    }
}

void GridAndLoop::RePosition(bool scrollToSelected) {
    if (DeferLayout([this, scrollToSelected] { RePosition(scrollToSelected); }, &hasReposition)) return;
    SetUp();
    if (mScroll.get()) {
        CollectPool();
        DataValues();
        if (scrollToSelected) UpdateSelect();
        WarpContentByRange();
    }
    hasReposition = true;
}

// Turns a cell centre back into a data index. With 100-unit cells and 3 per line, (150, -250)
// gives b = 1 and a = 2: index 7 when horizontal, 5 when vertical. Centres lie half a cell from
// the borders, so small float errors do not change the result.
int GridAndLoop::RealIndexAt(float x, float y) const {
    const double a = std::ceil(-static_cast<double>(y) / cell_y) - 1;
    const double b = std::ceil(static_cast<double>(x) / cell_x) - 1;
    if (arrangeType == ArrangeType::Horizontal) return Saturate(static_cast<double>(cc()) * a + b);
    return Saturate(static_cast<double>(cc()) * b + a);
}

// Undoes position, then rotation, then scale. With a 400-high viewport and an unrotated, unscaled
// grid at y = 500, the top edge becomes 200 - 500 = -300 and the bottom -700. A zero scale yields
// 0 instead of a division by zero.
void GridAndLoop::ViewportInGrid(Vec2& topLeft, Vec2& bottomRight) const {
    // The corners are points of the grid's parent; going up to world space and back down to the grid
    // passes through the parent twice, so only the grid's own placement remains to undo.
    Transform* self = transform();
    const Engine::Quat inv = self->localRotation().Inverse();
    const Vec3 at = self->localPosition(), scale = self->localScale();
    auto toGrid = [&](Vec3 p) {
        Vec3 v = inv * (p - at);
        return Vec2{scale.x != 0 ? v.x / scale.x : 0, scale.y != 0 ? v.y / scale.y : 0};
    };
    topLeft = toGrid({-SR_size.x / 2, SR_size.y / 2, 0});
    bottomRight = toGrid({SR_size.x / 2, -SR_size.y / 2, 0});
}

void GridAndLoop::Refill(Transform* item, int poolIndex, int realIndex) {
    // An error is logged and the item keeps its place, so the rest of the walk still lays out its items.
    // A copy: the refill may set the callback again while it runs.
    if (auto fill = onInitializeItem; fill && item)
        User::ListPass::Call("GridAndLoop refill", [&] { fill(item->sceneObject(), poolIndex, realIndex); });
}

// Finds the first line near the view, places the pool from there and refills the items that have
// data. It does not depend on where the items were, so it also serves after jumps and data
// changes.
void GridAndLoop::WarpContentByRange() {
    if (DeferLayout([this] { WarpContentByRange(); }, &reuse_item_count)) return;
    User::ListPass::Walk walk(pass_);
    const int c = mHorizontal ? cell_x : cell_y;
    const int lines = CeilDiv(std::max(_dataNum, 0), cc());
    const int L = lines == 0 ? 1 : lines;
    const int laid = LaidOut();
    const int poolLines = laid / cc();
    Vec2 tl, br;
    ViewportInGrid(tl, br);
    // The window is the viewport widened by one cell at both ends, so items are active shortly
    // before they scroll in.
    const float wStart = AlongAxis(tl) - c, wEnd = AlongAxis(br) + c;
    int k = 0;
    for (int i = 0; i < L; ++i) {
        const float lo = Times(i, c) - static_cast<float>(c / 2),
                    hi = Times(i, c) + static_cast<float>(c / 2);
        if (hi > wStart && lo < wEnd) {
            k = i;
            break;
        }
    }
    // Near the end the pool is pulled back to finish on the last line: with 20 lines, 7 pool lines
    // and k = 18, first becomes 13.
    int first = k + poolLines > L ? L - poolLines : k;
    // A pool that holds every entry (even one short of its full shape) shows them all from the start.
    if (laid >= _dataNum) first = 0;
    first = std::max(first, 0);
    for (int l = 0; l < laid && l < static_cast<int>(pool_.size()); ++l) {
        Transform* t = PoolAt(static_cast<std::size_t>(l));
        if (!t) continue;
        const int line = first + l / cc(), place = l % cc();
        float x, y;
        if (mHorizontal) {
            x = cell_x * 0.5f + Times(cell_x, line);
            y = -cell_y * 0.5f - Times(cell_y, place);
        } else {
            x = Times(cell_x, place) + static_cast<float>(cell_x / 2);
            y = -static_cast<float>(cell_y / 2) - Times(cell_y, line);
        }
        t->SetLocalPosition({x, y, t->localPosition().z});
        const int real = RealIndexAt(x, y);
        const bool valid = Valid(real);
        if (valid) Refill(t, l, real);
        // The refill asked for another layout, which is already queued, so going on would only
        // place items for outdated values.
        if (walk.Ended()) return;
        const float d = AlongAxis({x, y});
        t->sceneObject()->SetActive(valid && d > wStart && d < wEnd);
    }
}

// Turns the selected index into a normalised position. With 3 columns, 20 rows of 100 and a
// 400-high view, index 30 is row 10: 1000 / 1600 = 0.625, or 850 / 1600 = 0.53 when centred.
// ApplyTarget clamps results outside 0 to 1.
void GridAndLoop::UpdateSelect() {
    if (_selectIndex >= 0 && datacols >= 1 && datarows >= 1) {
        RectTransform* v = scrollRt.get();
        Vec2 vs = v ? v->size() : Vec2{0, 0};
        float span, offset, viewExtent, cellExtent;
        if (!mHorizontal) {
            viewExtent = vs.y;
            cellExtent = static_cast<float>(cell_y);
            span = Times(datarows, cell_y) - vs.y;
            // Content exactly as long as the view leaves no span; the view's extent stands in as
            // the divisor.
            if (span == 0) span = vs.y;
            offset = Times(_selectIndex / datacols, cell_y);
        } else {
            viewExtent = vs.x;
            cellExtent = static_cast<float>(cell_x);
            span = Times(datacols, cell_x) - vs.x;
            if (span == 0) span = vs.x;
            offset = Times(_selectIndex / datarows, cell_x);
        }
        if (ScrollToCenterOnSelected) offset -= (viewExtent - cellExtent) / 2;
        easeValue_ = span != 0 ? offset / span : 0;
        ApplyTarget();
    } else if (_selectIndex < 0) {
        // Without a selection the stored easeValue_ is the target. This is how SetScrollRectPos
        // takes effect when it triggers the first layout; a selection would override it.
        ApplyTarget();
    }
}

float GridAndLoop::ScrollPosition() const {
    Engine::ScrollRect* s = mScroll.get();
    if (!s) return 0;
    // The scroll view's vertical position is 1 at the top, so it is flipped to make 0 the start on
    // both axes.
    return mHorizontal ? s->horizontalNormalizedPosition() : 1 - s->verticalNormalizedPosition();
}

void GridAndLoop::SetPosition(float p) {
    Engine::ScrollRect* s = mScroll.get();
    if (!s) return;
    if (mHorizontal) {
        if (std::fabs(s->horizontalNormalizedPosition() - p) > 0.0001f) s->SetHorizontalNormalizedPosition(p);
    } else {
        if (std::fabs(s->verticalNormalizedPosition() - (1 - p)) > 0.0001f)
            s->SetVerticalNormalizedPosition(1 - p);
    }
}

// Either scrolls at once or arms canEase, leaving the movement to Update.
void GridAndLoop::ApplyTarget() {
    easeValue_ = std::clamp(easeValue_, 0.0f, 1.0f);
    if (!EasyAnimation)
        SetPosition(easeValue_);
    else
        canEase = true;
}

void GridAndLoop::Update() {
    // Comes before the early return, so queued layouts also run on grids that are not easing.
    pass_.RunDeferred();
    if (!canEase || !EasyAnimation) return;
    const float cur = ScrollPosition();
    const float t = std::clamp(tempTime, 0.0f, 1.0f);
    // Covers the fraction t of the distance still left, and t grows with the clock: from 0 towards
    // 1, t = 0.25 gives 0.25, and a following t = 0.5 gives 0.625.
    const float p = cur + (easeValue_ - cur) * t;
    if (std::fabs(p - easeValue_) <= 0.005f) {
        // The move ends on its target exactly, not up to half a percent of the content short of it.
        canEase = false;
        tempTime = 0;
        SetPosition(easeValue_);
        return;
    }
    SetPosition(p);
    tempTime += EasySpeed * static_cast<float>(Engine::Time::deltaTime());
    if (tempTime > 1) {
        std::swap(minimum, maximum);
        // The clock has run its course, so the move is complete: it ends on its target instead of starting
        // again from a standstill (a speed of more than one clock a frame would never move at all).
        canEase = false;
        tempTime = 0;
        SetPosition(easeValue_);
    }
}

void GridAndLoop::SetSelectIndex(int index, bool update, bool scrollToSelected) {
    if (DeferLayout([=, this] { SetSelectIndex(index, update, scrollToSelected); }, &_selectIndex)) return;
    _selectIndex = index;
    // The first layout already scrolls and refills with the stored index, so nothing is left to do
    // after it, and update is not consulted.
    if (!hasReposition) {
        RePosition(scrollToSelected);
        return;
    }
    // Scrolling goes first so that the layout below reads the new position.
    if (scrollToSelected) UpdateSelect();
    if (update) WarpContentByRange();
}

void GridAndLoop::SetScrollRectPos(float ease) {
    if (DeferLayout([this, ease] { SetScrollRectPos(ease); }, &easeValue_)) return;
    // Leftover scroll motion would otherwise carry the view away from the requested position.
    if (Engine::ScrollRect* s = mScroll.get()) s->StopMovement();
    easeValue_ = ease;
    if (!hasReposition) {
        RePosition(true);
        return;
    }
    ApplyTarget();
    WarpContentByRange();
}

void GridAndLoop::ResetPosition() {
    // Stops the motion right away, even when the call below is deferred.
    if (Engine::ScrollRect* s = mScroll.get()) s->StopMovement();
    SetScrollRectPos(0);
}

// Maps a pool index to the data index at that item's current position. Indices past the pool use
// its last item; an empty pool or a destroyed item gives 0.
int GridAndLoop::Index2RealIndex(int index) const {
    // A negative index is no item (a press that hit none): it shows no data.
    if (index < 0) return -1;
    if (mChild.empty()) return 0;
    index = std::clamp(index, 0, static_cast<int>(mChild.size()) - 1);
    Transform* t = PoolAt(static_cast<std::size_t>(index));
    if (!t) return 0;
    return RealIndexAt(t->localPosition().x, t->localPosition().y);
}

void GridAndLoop::WrapContent(Vec2 normalized) {
    if (DeferLayout([this, normalized] { WrapContent(normalized); }, &SR_size)) return;
    User::ListPass::Walk walk(pass_);
    if (auto wrap = onWrapList) User::ListPass::Call("GridAndLoop wrap", [&] { wrap(); });
    if (walk.Ended()) return;
    // Keeps the target in step with manual scrolling, but leaves it alone during an eased move,
    // whose own scroll steps would otherwise overwrite it.
    if (!canEase) easeValue_ = mHorizontal ? normalized.x : 1 - normalized.y;
    if (reuse_item_count <= 0) return;
    const int laid = LaidOut();
    Vec2 tl, br;
    ViewportInGrid(tl, br);
    const Vec2 centre{(tl.x + br.x) / 2, (tl.y + br.y) / 2};
    const float c = static_cast<float>(mHorizontal ? cell_x : cell_y);
    const float wStart = AlongAxis(tl) - c, wEnd = AlongAxis(br) + c;
    // One jump per call follows ordinary scrolling. A move beyond the pool span (a jump, the end of an
    // eased move, a fling) would leave items behind for ever: the pool is laid out afresh instead.
    for (int l = 0; l < laid && l < static_cast<int>(pool_.size()); ++l)
        if (Transform* t = PoolAt(static_cast<std::size_t>(l))) {
            const Vec3 p = t->localPosition();
            const float d = mHorizontal ? p.x - centre.x : p.y - centre.y;
            // One jump of 2 * extents can bring back an item at most 3 * extents away: with
            // extents 200, 600 lands on 200, but 650 would still be outside at 250. Checked for
            // the pool before anything is moved.
            if (std::fabs(d) > 3 * extents) {
                DeferLayout([this] { WarpContentByRange(); }, &reuse_item_count);
                return;
            }
        }
    for (int l = 0; l < laid && l < static_cast<int>(pool_.size()); ++l) {
        Transform* t = PoolAt(static_cast<std::size_t>(l));
        if (!t) continue;
        Vec3 p = t->localPosition();
        const float d = mHorizontal ? p.x - centre.x : p.y - centre.y;
        bool moved = false;
        if (laid >= _dataNum) {
            // Every entry has its item already: nothing wraps.
        } else if (d < -extents) {
            (mHorizontal ? p.x : p.y) += 2 * extents;
            moved = true;
        } else if (d > extents) {
            (mHorizontal ? p.x : p.y) -= 2 * extents;
            moved = true;
        }
        // An item's index changes only with its position: it is worked out again only when it moved.
        const std::size_t li = static_cast<std::size_t>(l);
        // The position comparison also catches items that WarpContentByRange or AddItem moved
        // without touching this cache. The size test must come first, as it guards the element
        // access.
        if (moved || li >= poolReal_.size() || poolRealAt_[li] != p) {
            if (li >= poolReal_.size()) {
                poolReal_.resize(li + 1);
                poolRealAt_.resize(li + 1);
            }
            poolReal_[li] = RealIndexAt(p.x, p.y);
            poolRealAt_[li] = p;
        }
        const int real = poolReal_[li];
        const bool valid = Valid(real);
        if (moved) {
            // Placed before the refill, so a callback that asks Index2RealIndex gets the new
            // index.
            t->SetLocalPosition(p);
            if (valid) Refill(t, l, real);
            if (walk.Ended()) return;
        }
        const float along = mHorizontal ? p.x : -p.y;
        const bool show = valid && along > wStart && along < wEnd;
        Engine::SceneObject* o = t->sceneObject();
        // Set only on a change, because this walk runs for each scroll event.
        if (o->activeSelf() != show) o->SetActive(show);
    }
}

void GridAndLoop::AddItem(Transform* item, int imax) {
    if (!item) return;
    if (DeferLayout(
            [this, w = Engine::WeakRef<Transform>(item), imax] {
                // The item may be destroyed before the deferred call runs, hence the weak
                // reference.
                if (Transform* t = w.get()) AddItem(t, imax);
            },
            nullptr))
        return;
    User::ListPass::Walk walk(pass_);
    if (static_cast<int>(mChild.size()) >= imax) return;
    // The pool need not exceed the data, so the limit is capped and tested again.
    imax = std::min(imax, _dataNum);
    reuse_item_count = imax;
    if (static_cast<int>(mChild.size()) >= imax) return;
    Hold(item);
    startAxis = {cell_x * 0.5f, -cell_y * 0.5f};
    int cols, rows;
    // Shaped for the intended pool size, not the number held so far, so extents already fits the
    // complete pool while items are still being added.
    PoolShape(imax, cols, rows);
    extents = mHorizontal ? Times(cell_x, cols) * 0.5f : Times(cell_y, rows) * 0.5f;
    const int lines = CeilDiv(std::max(_dataNum, 0), cc());
    if (arrangeType == ArrangeType::Horizontal) {
        datacols = cc();
        datarows = lines;
    } else {
        datarows = cc();
        datacols = lines;
    }
    if (static_cast<std::int64_t>(mChild.size()) < std::int64_t{cols} * rows)
        Engine::Log::Error("可复用Item数量不足");
    const int index = reuse_item_count - 1;
    Vec2 p = PoolPlace(index, cols, rows);
    item->SetLocalPosition({p.x, p.y, 0});
    if (index < minIndex || index >= _dataNum) {
        item->sceneObject()->SetActive(false);
    } else {
        item->sceneObject()->SetActive(true);
        Refill(item, index, index);
    }
    if (RectTransform* rt = mRTrans.get()) {
        if (arrangeType == ArrangeType::Horizontal) {
            rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, Times(cc(), cell_x));
            rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, Times(lines, cell_y));
        } else {
            rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, Times(lines, cell_x));
            rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, Times(cc(), cell_y));
        }
    }
}

// The grid takes the drag events itself, so the three handlers pass them on to keep the view
// scrolling.
void GridAndLoop::OnBeginDrag(Engine::PointerEventData& e) {
    if (Engine::ScrollRect* s = mScroll.get()) s->OnBeginDrag(e);
}
void GridAndLoop::OnDrag(Engine::PointerEventData& e) {
    if (Engine::ScrollRect* s = mScroll.get()) s->OnDrag(e);
}
void GridAndLoop::OnEndDrag(Engine::PointerEventData& e) {
    if (Engine::ScrollRect* s = mScroll.get()) s->OnEndDrag(e);
}

// Copies settings only. Pool, references, callbacks, data count and selection start at their
// defaults, so the clone does its own SetUp and first layout.
std::shared_ptr<Engine::Component> GridAndLoop::Clone() const {
    auto c = std::make_shared<GridAndLoop>();
    c->isInitOnStart = isInitOnStart;
    c->ScrollToCenterOnSelected = ScrollToCenterOnSelected;
    c->EasyAnimation = EasyAnimation;
    c->EasySpeed = EasySpeed;
    c->minimum = minimum;
    c->maximum = maximum;
    c->cell_x = cell_x;
    c->cell_y = cell_y;
    c->arrangeType = arrangeType;
    c->ConstraintCount = ConstraintCount;
    return c;
}
