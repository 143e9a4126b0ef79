/*
 * Shows a list of data models as a row, a column or a grid, with item objects only for the entries
 * in view. Data changes, scroll moves and size changes just set flags in updateData_; the next
 * Update moves a running scroll animation, resizes the content, then places the items, in that
 * order, since placing needs the new sizes. Items leaving the view are pooled for other entries,
 * or stay with their model when recycling is off. Listeners run inside a walk, and changes they
 * make to the data wait until it is over. Paging and selection sit on top, through ScrollToIndex
 * and the render event.
 */
#include "ui/inhouse/BaseScrollList.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/loop/Time.h"

namespace InHouse {

using Engine::RectTransform;
using Engine::Vec2;
using Engine::Vec3;

// ---- ScrollListItem, GridPos

void ScrollListItem::Awake() {
    RectTransform = RectTransform::Of(sceneObject());
    CanvasGroup = sceneObject()->GetOrAddComponent<Engine::CanvasGroup>();
}

float ScrollListItem::Width() const {
    auto* rt = RectTransform.get();
    return rt ? rt->size().x : 0;
}
float ScrollListItem::Height() const {
    auto* rt = RectTransform.get();
    return rt ? rt->size().y : 0;
}
// Writes only a changed size, so the grid pass in AdjustmentItemSize, which runs for each shown
// item on every update, normally leaves the rect alone.
void ScrollListItem::SetWidth(float w) {
    if (auto* rt = RectTransform.get(); rt && rt->size().x != w)
        rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, w);
}
void ScrollListItem::SetHeight(float h) {
    if (auto* rt = RectTransform.get(); rt && rt->size().y != h)
        rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, h);
}

GridPos::GridPos(int x, int y, int colCount, int rowCount, float w, float h)
    : gridRowCount(rowCount), gridColCount(colCount), gridW(w), gridH(h) {
    // With no columns or rows there is no cell to point at, and the fields below keep their
    // declared values.
    if (colCount == 0 || rowCount == 0) return;
    X = std::min(x, colCount - 1);
    Y = std::min(y, rowCount - 1);
    PixelX = x * w;
    PixelY = y * h;
    // Counts along the rows: x = 2, y = 3 in a grid of 5 columns gives 17.
    Index = x + colCount * y;
}

// ---- BaseScrollList: set-up and the frame

void BaseScrollList::Awake() {
    // No refresh has run yet. At -1 the tests against LastStartIndex in Insert and RemoveAt fail,
    // so early changes do not ask to hold the view in place.
    LastStartIndex = -1;
    ScrollInitialize();
}

// A scroll view decides the content and viewport; without one the fields keep what was assigned.
// The prefab is measured and then hidden, as it serves only as the template that Acquire copies.
void BaseScrollList::ScrollInitialize() {
    if (Engine::ScrollRect* s = ScrollRect.get()) {
        Content = s->content.get();
        Viewport = s->viewRect();
        s->onValueChanged.AddListener(
            Engine::UIEvent<Vec2>::Listener(this, &BaseScrollList::OnScrollChanged));
    }
    if (RectTransform* c = Content.get()) c->transform()->SetLocalPosition({0, 0, 0});
    MeasureDefaultSize();
    if (Engine::SceneObject* p = ItemPrefab.get()) p->SetActive(false);
}

void BaseScrollList::MeasureDefaultSize() {
    // A size given on either axis wins over the prefab's. As long as both are zero, ScrollUpdate
    // tries again on each run.
    if (itemDefaultfSize.x != 0 || itemDefaultfSize.y != 0) return;
    if (RectTransform* rt = RectTransform::Of(ItemPrefab.get())) itemDefaultfSize = rt->size();
}

void BaseScrollList::OnScrollChanged(Vec2) {
    // Placing is left to the next ScrollUpdate, so several scroll events in a frame cost one
    // refresh.
    updateData_.IsRefresh = true;
}

void BaseScrollList::Update() {
    // The animation moves the content first, so that the items are placed for the new position in
    // the same frame.
    if (IsLerpAnim) ScrollAnimUpdate();
    ScrollUpdate();
}

void BaseScrollList::ScrollUpdate() {
    User::ListPass::Walk walk(pass_);
    // The requests are copied and cleared before the work starts. A flag set by a listener or by
    // the size check at the end therefore survives and is handled in the next frame.
    UpdateData copy = updateData_;
    updateData_.IsResizeContent = false;
    updateData_.IsRefresh = false;
    updateData_.KeepPaddingType = EKeepPaddingType::NONE;
    MeasureDefaultSize();
    Engine::ScrollRect* s = ScrollRect.get();
    if (s) {
        RectTransform* v = s->viewRect();
        ViewportSize = v ? v->size() : Vec2{0, 0};
    } else if (RectTransform* v = Viewport.get()) {
        ViewportSize = v->size();
    } else if (RectTransform* c = Content.get()) {
        ViewportSize = c->size();
    }
    if (s && ViewportSize.x == 0 && ViewportSize.y == 0) {
        // The layout is not ready yet: try again next frame.
        updateData_.IsResizeContent = updateData_.IsRefresh = true;
        return;
    }
    if (copy.IsResizeContent) {
        // The size before the resize is kept because Refresh needs the growth of the content to
        // hold the view in place.
        if (RectTransform* c = Content.get()) copy.TempLastContentRect = c->size();
        ResizeContent(copy);
        User::ListPass::Call("BaseScrollList rebuild", [&] { OnRebuildContent.Invoke(); });
    }
    if (copy.IsRefresh) {
        // Starts from the old value, since a grid without cells leaves it unset.
        int start = LastStartIndex;
        Refresh(copy, start);
        LastStartIndex = start;
        User::ListPass::Call("BaseScrollList refresh", [&] { OnRefresh.Invoke(); });
    }
    bool changed = false;
    // A render listener may have changed an item's size. The call stands before the || so that
    // items after the first change are still checked; one difference is enough to lay out again
    // next frame.
    for (auto& [m, w] : ShowingItems)
        if (ScrollListItem* item = w.get()) changed = AdjustmentItemSize(item) || changed;
    if (changed) updateData_.IsResizeContent = updateData_.IsRefresh = true;
}

// Requests add up until the next ScrollUpdate: passing false or NONE does not cancel a resize or a
// keep already asked for.
void BaseScrollList::MarkDirty(bool isResizeContent, EKeepPaddingType keep) {
    updateData_.IsRefresh = true;
    updateData_.IsResizeContent = updateData_.IsResizeContent || isResizeContent;
    if (keep != EKeepPaddingType::NONE) updateData_.KeepPaddingType = keep;
}

// Unlike MarkDirty, this makes the render event carry refresh = true even for items that have not
// moved.
void BaseScrollList::RefreshItems() {
    updateData_.IsForceRefreshItem = true;
    updateData_.IsRefresh = true;
}

// ---- geometry

Vec2 BaseScrollList::ContentPos() const {
    RectTransform* c = Content.get();
    if (!c) return {0, 0};
    Vec3 p = c->transform()->localPosition();
    return {p.x, p.y};
}

void BaseScrollList::SetContentPos(Vec2 p) {
    if (RectTransform* c = Content.get())
        c->transform()->SetLocalPosition({p.x, p.y, c->transform()->localPosition().z});
}

// The content's top left corner in its own local space, whatever its pivot. A size of 400 by 1000
// with pivot (0.5, 1) gives (-200, 0).
Vec2 BaseScrollList::ContentCorner() const {
    RectTransform* c = Content.get();
    if (!c) return {0, 0};
    Vec2 s = c->size(), pv = c->pivot();
    return {-s.x * pv.x, s.y * (1 - pv.y)};
}

float BaseScrollList::ContentWidth() const {
    RectTransform* c = Content.get();
    return c ? c->size().x : 0;
}

float BaseScrollList::ContentHeight() const {
    RectTransform* c = Content.get();
    return c ? c->size().y : 0;
}

namespace {
// Rounds n / k up for n above zero: 10 entries in lines of 3 give 9 / 3 + 1 = 4, and 9 entries
// give 3.
int Lines(int n, int k) {
    return k == 0 ? 1 : (n - 1) / k + 1;
}
}  // namespace

void BaseScrollList::ResizeContent(UpdateData&) {
    const int n = ItemCount();
    float W = 0, H = 0;
    if (Layout == LayoutType::GRID) {
        // The pitch of a cell includes one gap, so a line of cells is the pitch times the count
        // less one gap: three cells of 100 with spacing 10 take 110 * 3 - 10 = 320.
        bigW = itemDefaultfSize.x + Spacing.x;
        bigH = itemDefaultfSize.y + Spacing.y;
        float width = 0, height = 0;
        if (Constraint == EGridConstraint::FIXED_COLUMN_COUNT) {
            ColCount = std::min(ConstraintCount, n);
            width = bigW * ColCount - Spacing.x;
            if (n > 0) {
                RowCount = Lines(n, ColCount);
                height = bigH * RowCount - Spacing.y;
            }
        } else if (Constraint == EGridConstraint::FIXED_ROW_COUNT) {
            RowCount = std::min(ConstraintCount, n);
            height = bigH * RowCount - Spacing.y;
            if (n > 0) {
                ColCount = Lines(n, RowCount);
                width = bigW * ColCount - Spacing.x;
            }
        } else {
            width = ViewportSize.x - PaddingLeft - PaddingRight;
            // The last column needs no gap after it, so one gap is added before dividing. A width
            // of 320 with a pitch of 110 and spacing 10 holds 330 / 110 = 3 columns, where 320 /
            // 110 would give 2.
            ConstraintCount = ColCount = bigW > 0 ? static_cast<int>((width + Spacing.x) / bigW) : 0;
            if (n > 0) {
                RowCount = Lines(n, ColCount);
                height = bigH * RowCount - Spacing.y;
            }
        }
        if (n == 0) RowCount = ColCount = 0;
        // With no columns the width above comes out as minus one gap; the max turns that into
        // zero, and the height is treated alike.
        W = PaddingLeft + std::max(width, 0.0f) + PaddingRight;
        H = std::max(height, 0.0f) + PaddingTop + PaddingBottom;
    } else if (Layout == LayoutType::HORIZONTAL) {
        float sum = 0, tallest = 0;
        for (auto& m : ItemModels) {
            sum += m->Width + Spacing.x;
            tallest = std::max(tallest, m->Height);
        }
        // Each entry added a gap after itself, and the last one has none.
        if (n > 0) sum -= Spacing.x;
        W = sum + PaddingLeft + PaddingRight;
        // Across the scrolling direction the content fills the viewport; the tallest entry counts
        // only when the viewport has no height.
        H = ViewportSize.y != 0 ? ViewportSize.y : tallest;
    } else {
        float sum = 0, widest = 0;
        for (auto& m : ItemModels) {
            sum += m->Height + Spacing.y;
            widest = std::max(widest, m->Width);
        }
        if (n > 0) sum -= Spacing.y;
        H = sum + PaddingTop + PaddingBottom;
        W = ViewportSize.x != 0 ? ViewportSize.x : widest;
    }
    if (RectTransform* c = Content.get()) {
        c->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, W);
        c->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, H);
    }
    // With nothing to clip the list, the view is as large as the content, so Refresh shows all
    // entries.
    if (!ScrollRect.get() && !Viewport.get()) ViewportSize = {W, H};
}

// ox and oy run right and down from the content's corner. New items get their pivot at the top
// left, so the point set here is the item's own top left corner.
void BaseScrollList::Place(ScrollListItem* item, float ox, float oy) {
    Vec2 corner = ContentCorner();
    item->transform()->SetLocalPosition({corner.x + ox, corner.y - oy, 0});
}

void BaseScrollList::Refresh(UpdateData& cfg, int& lastStartIndex) {
    // The items shown so far are set aside; Acquire takes back those still in view, and what is
    // left in old at the end is released.
    auto old = std::move(ShowingItems);
    ShowingItems.clear();
    const int n = ItemCount();
    const float W = ContentWidth(), H = ContentHeight();
    const bool hasView = ScrollRect.get() && Viewport.get();
    const Vec2 vs = ViewportSize;
    auto take = [&](int i, float ox, float oy) {
        // The shared pointer is copied so that the model stays alive while listeners run in
        // Acquire.
        const std::shared_ptr<ScrollListItemModel> m = ItemModels[static_cast<std::size_t>(i)];
        ScrollListItem* item = Acquire(m, i, old);
        if (!item) return;
        Place(item, ox, oy);
        ShowingItems.emplace_back(m, item);
    };
    // After a change before the window, the content moves by as much as it grew, so the entries in
    // view stay put. From a width of 1000 to 1110 with a start of 300, x becomes -(110 + 300) =
    // -410.
    if (Layout == LayoutType::HORIZONTAL) {
        if (hasView && cfg.KeepPaddingType == EKeepPaddingType::END && W > vs.x)
            SetContentPos({-(W - cfg.TempLastContentRect.x + ContentRenderStartPos), ContentPos().y});
        ContentRenderStartPos = -ContentPos().x;
        // Dragging past either end gives a start outside the content; the clamp keeps the entries
        // at that end shown.
        if (Viewport.get() || ScrollRect.get()) {
            if (ContentRenderStartPos < 0)
                ContentRenderStartPos = 0;
            else if (ContentRenderStartPos > W - vs.x)
                ContentRenderStartPos = W - vs.x;
        } else {
            ContentRenderStartPos = 0;
        }
        float x = PaddingLeft;
        int i = 0;
        // Skips entries that end before the view. With widths of 100, spacing 10, no padding and a
        // start of 250, entry 1 ends at 210 and entry 2 at 320, so entry 2 is the first placed.
        while (i < n && x + ItemModels[static_cast<std::size_t>(i)]->Width < ContentRenderStartPos) {
            x += ItemModels[static_cast<std::size_t>(i)]->Width + Spacing.x;
            ++i;
        }
        lastStartIndex = i;
        int placed = 0;
        // Goes on until an entry would start at or beyond the far edge. At least one entry is
        // placed, even when the view has no width.
        while (i < n && (x - ContentRenderStartPos < vs.x || placed == 0)) {
            // The reference outlives the listeners called by take, because Add, Insert, RemoveAt
            // and Clear wait while the walk in ScrollUpdate runs.
            const auto& m = ItemModels[static_cast<std::size_t>(i)];
            float y = 0;
            if (Alignment == ChildAlignment::Middle)
                y = (H - m->Height) / 2;
            else if (Alignment == ChildAlignment::Bottom)
                y = H - m->Height;
            take(i, x, y);
            x += m->Width + Spacing.x;
            ++i;
            ++placed;
        }
    } else if (Layout == LayoutType::VERTICAL) {
        // The same hold as in the row, with the sign turned: from a height of 2000 to 2120 with a
        // start of 500, y becomes 620.
        if (hasView && cfg.KeepPaddingType == EKeepPaddingType::END && H > vs.y)
            SetContentPos({ContentPos().x, H - cfg.TempLastContentRect.y + ContentRenderStartPos});
        ContentRenderStartPos = ContentPos().y;
        if (Viewport.get() || ScrollRect.get()) {
            if (ContentRenderStartPos < 0)
                ContentRenderStartPos = 0;
            else if (ContentRenderStartPos > H - vs.y)
                ContentRenderStartPos = H - vs.y;
        } else {
            ContentRenderStartPos = 0;
        }
        float y = PaddingTop;
        int i = 0;
        while (i < n && y + ItemModels[static_cast<std::size_t>(i)]->Height < ContentRenderStartPos) {
            y += ItemModels[static_cast<std::size_t>(i)]->Height + Spacing.y;
            ++i;
        }
        lastStartIndex = i;
        int placed = 0;
        while (i < n && (y - ContentRenderStartPos < vs.y || placed == 0)) {
            const auto& m = ItemModels[static_cast<std::size_t>(i)];
            float x = 0;
            if (Alignment == ChildAlignment::Middle)
                x = (W - m->Width) / 2;
            else if (Alignment == ChildAlignment::Right)
                x = W - m->Width;
            take(i, x, y);
            y += m->Height + Spacing.y;
            ++i;
            ++placed;
        }
    } else {
        float sx = 0, sy = 0;
        if (ScrollRect.get() || Viewport.get()) {
            sx = std::max(-ContentPos().x, 0.0f);
            sy = std::max(ContentPos().y, 0.0f);
        }
        // Guards the divisions below against a zero pitch, and an empty grid shows nothing.
        if (RowCount > 0 && ColCount > 0 && bigW > 0 && bigH > 0) {
            // The first and last cells come straight from the pitch, with no walk over the models:
            // a scroll of 250 and a view of 300 at a pitch of 110 cover rows 2 to 5.
            int fc = static_cast<int>(sx / bigW), fr = static_cast<int>(sy / bigH);
            int lc = static_cast<int>((sx + vs.x) / bigW), lr = static_cast<int>((sy + vs.y) / bigH);
            lastStartIndex = fc + ColCount * fr;
            fc = std::min(fc, ColCount - 1);
            lc = std::min(lc, ColCount - 1);
            fr = std::min(fr, RowCount - 1);
            lr = std::min(lr, RowCount - 1);
            auto cell = [&](int c, int r, int idx) {
                take(idx, PaddingLeft + bigW * c, PaddingTop + bigH * r);
            };
            if (Constraint == EGridConstraint::FIXED_ROW_COUNT) {
                for (int c = fc; c <= lc; ++c)
                    for (int r = fr; r <= lr; ++r) {
                        // With a fixed row count the entries run down the columns: with 3 rows,
                        // column 2 and row 1 hold entry 7. ScrollToIndex has to use the same
                        // order.
                        const int idx = c * RowCount + r;
                        if (idx >= n) break;
                        cell(c, r, idx);
                    }
            } else {
                for (int r = fr; r <= lr; ++r)
                    for (int c = fc; c <= lc; ++c) {
                        const int idx = c + ColCount * r;
                        // The last row may be partly filled; the break skips its empty cells.
                        if (idx >= n) break;
                        cell(c, r, idx);
                    }
            }
        }
    }
    for (auto& [m, w] : old)
        if (ScrollListItem* item = w.get()) Release(item);
}

ScrollListItem* BaseScrollList::CachedFor(const ScrollListItemModel* m) const {
    for (auto& [model, w] : CachedItems)
        if (model.get() == m) return w.get();
    return nullptr;
}

// refresh tells the listeners whether the item has to be filled again: true after a new index or
// new data, false when it comes back as it was.
void BaseScrollList::Render(ScrollListItem* item, bool isRefresh) {
    const bool refresh = isRefresh || updateData_.IsForceRefreshItem;
    User::ListPass::Call("BaseScrollList render", [&] { OnRenderItem.Invoke(item, item->Data, refresh); });
}

// Tries the cheapest source first: the item already showing this model, then a pooled one that
// last showed the same data at the same index, then the longest pooled one, and last a new copy of
// the prefab. With recycling off a model gets its own cached item back. Null means that no item
// could be made because the prefab or the content is gone.
ScrollListItem* BaseScrollList::Acquire(const std::shared_ptr<ScrollListItemModel>& m, int i,
                                        ModelItems& old) {
    ScrollListItem* item = nullptr;
    for (auto it = old.begin(); it != old.end(); ++it)
        if (it->first == m) {
            item = it->second.get();
            old.erase(it);
            break;
        }
    if (item) {
        const bool moved = item->Index != i;
        item->Index = i;
        Render(item, moved);
    } else if (IsDeleteAndRecycleItem || !CachedFor(m.get())) {
        if (recycledItems.empty()) {
            Engine::SceneObject* tmpl = ItemPrefab.get();
            RectTransform* content = Content.get();
            if (!tmpl || !content) return nullptr;
            Engine::SceneObject* obj = Engine::Instantiate(*tmpl, content->transform(), false);
            obj->SetActive(true);
            item = obj->AddComponent<ScrollListItem>();
            if (RectTransform* rt = item->RectTransform.get()) {
                // Anchored and pivoted at the top left, as Place expects.
                rt->SetAnchorMin({0, 1});
                rt->SetAnchorMax({0, 1});
                rt->SetPivot({0, 1});
            }
        } else {
            for (auto it = recycledItems.rbegin(); it != recycledItems.rend(); ++it) {
                ScrollListItem* r = it->get();
                if (r && r->Index == i && r->Data == m->Data) {
                    // A reverse iterator's base is the element after it, so one step further gives
                    // the forward iterator of the match itself.
                    recycledItems.erase(std::next(it).base());
                    r->sceneObject()->SetActive(true);
                    Render(r, false);
                    return r;
                }
            }
            // Pool entries whose object has died are thrown away on the way to a live one.
            while (!recycledItems.empty() && !item) {
                item = recycledItems.front().get();
                recycledItems.erase(recycledItems.begin());
            }
            // The pool is empty by now, so the second call goes to the branch that copies the
            // prefab and cannot come back here.
            if (!item) return Acquire(m, i, old);
            // Called before the index and data change, so the listener can still see what the item
            // showed last.
            User::ListPass::Call("BaseScrollList reuse", [&] { OnItemBeforeReuse.Invoke(item); });
        }
        item->sceneObject()->SetName("item_" + std::to_string(i));
        item->Index = i;
        // Data and size are set before Render, so that the listener fills the item for its new
        // entry.
        item->Data = m->Data;
        item->SetWidth(m->Width);
        item->SetHeight(m->Height);
        item->sceneObject()->SetActive(true);
        Render(item, true);
    } else {
        item = CachedFor(m.get());
        item->sceneObject()->SetActive(true);
        Render(item, false);
    }
    item->Index = i;
    // With recycling off the item is tied to its model from here on, until DropModel or Clear ends
    // the tie.
    if (!IsDeleteAndRecycleItem && !CachedFor(m.get())) CachedItems.emplace_back(m, item);
    return item;
}

// Without recycling the item is only hidden, and no recycle event is sent. Otherwise it goes to
// the pool until RecycleCountLimit is reached, and beyond that it is destroyed; the event is sent
// in both cases with a copy of the data taken beforehand.
void BaseScrollList::Release(ScrollListItem* item) {
    if (!IsDeleteAndRecycleItem) {
        item->sceneObject()->SetActive(false);
        return;
    }
    ListData data = item->Data;
    if (static_cast<int>(recycledItems.size()) < RecycleCountLimit) {
        item->sceneObject()->SetActive(false);
        recycledItems.emplace_back(item);
    } else {
        Engine::Object::Destroy(item->sceneObject());
    }
    User::ListPass::Call("BaseScrollList recycle", [&] { OnRecycleItem.Invoke(item, data); });
}

// In a row or column the item's real size wins and is written back to the model: an item that grew
// from 100 to 140 makes the result true, and the content is measured again next frame. In a grid
// the cell size wins and is forced on the item, so nothing has to be laid out again.
bool BaseScrollList::AdjustmentItemSize(ScrollListItem* item) {
    if (item->Index < 0 || item->Index >= ItemCount()) return false;
    ScrollListItemModel& m = *ItemModels[static_cast<std::size_t>(item->Index)];
    if (Layout == LayoutType::VERTICAL) {
        if (m.Height == item->Height()) return false;
        m.Height = item->Height();
        return true;
    }
    if (Layout == LayoutType::HORIZONTAL) {
        if (m.Width == item->Width()) return false;
        m.Width = item->Width();
        return true;
    }
    item->SetWidth(itemDefaultfSize.x);
    item->SetHeight(itemDefaultfSize.y);
    return false;
}

// ---- scrolling

void BaseScrollList::ScrollToPosition(Vec3 p) {
    if (!ScrollRect.get()) return;
    const float W = ContentWidth(), H = ContentHeight();
    // Only sets the target; ScrollAnimUpdate does the moving. With a height of 1000 and a view of
    // 600, y = 900 becomes 400. The inner min and max keep the clamp's bounds in order when the
    // content is smaller than the view.
    AnimTargetPos = {std::clamp(p.x, std::min(-(W - ViewportSize.x), 0.0f), 0.0f),
                     std::clamp(p.y, 0.0f, std::max(H - ViewportSize.y, 0.0f)), 0};
    IsLerpAnim = true;
}

void BaseScrollList::ScrollAnimUpdate() {
    Vec2 target{AnimTargetPos.x, AnimTargetPos.y};
    // Speed 0 means a jump without animation.
    if (LerpAnimSpeed == 0) {
        SetContentPos(target);
        updateData_.IsRefresh = true;
        StopLerpAnim();
        return;
    }
    Vec2 cur = ContentPos();
    // The step is a share of the distance left: speed 10 and a frame of 0.02 s give 0.2, so a way
    // of 100 goes to 20 and then 36. Capping it at 1 stops a long frame from overshooting.
    float t = std::clamp(LerpAnimSpeed * static_cast<float>(Engine::Time::deltaTime()), 0.0f, 1.0f);
    Vec2 next = cur + (target - cur) * t;
    SetContentPos(next);
    updateData_.IsRefresh = true;
    Vec2 d = target - next;
    // Such steps get ever smaller without arriving, so the last 0.1 is taken at once.
    if (std::sqrt(d.x * d.x + d.y * d.y) < 0.1f) {
        SetContentPos(target);
        StopLerpAnim();
    }
}

void BaseScrollList::StopLerpAnim() {
    IsLerpAnim = false;
    AnimTargetPos = {0, 0, 0};
}

// Finds where the entry starts and leaves limiting the target to ScrollToPosition. The grid case
// uses the counts and pitch of the last ResizeContent, so entries added since then do not count
// yet.
void BaseScrollList::ScrollToIndex(int index) {
    if (!ScrollRect.get()) return;
    const int n = ItemCount();
    Vec2 cur = ContentPos();
    if (Layout == LayoutType::GRID) {
        int col = 0, row = 0;
        if (Constraint == EGridConstraint::FIXED_ROW_COUNT) {
            if (RowCount > 0) {
                col = index / RowCount;
                row = index % RowCount;
            }
        } else if (ColCount > 0) {
            col = index % ColCount;
            row = index / ColCount;
        }
        ScrollToPosition({-(PaddingLeft + bigW * col), PaddingTop + bigH * row, 0});
    } else if (Layout == LayoutType::HORIZONTAL) {
        // Model sizes are summed up to the entry: index 2 with widths of 100, spacing 10 and no
        // padding gives x = 220. Entries not shown so far count with their default size.
        index = std::clamp(index, 0, std::max(n, 0));
        float x = PaddingLeft;
        for (int k = 0; k < index && k < n; ++k)
            x += ItemModels[static_cast<std::size_t>(k)]->Width + Spacing.x;
        ScrollToPosition({-x, cur.y, 0});
    } else {
        float y = PaddingTop;
        if (index >= 0)
            for (int k = 0; k < std::min(index, n - 1); ++k)
                y += ItemModels[static_cast<std::size_t>(k)]->Height + Spacing.y;
        ScrollToPosition({cur.x, y, 0});
    }
}

void BaseScrollList::ScrollToItem(const ListData& data) {
    const int i = GetDataIndex(data);
    if (i >= 0) ScrollToIndex(i);
}

// How far the content can still scroll on each axis, never below zero. A height of 1000, a view of
// 600 and y = 250 leave 150; being dragged past the start counts as standing at it.
Vec2 BaseScrollList::GetDistanceToEnd() const {
    Vec2 p = ContentPos();
    return {std::max(ContentWidth() - ViewportSize.x + std::min(p.x, 0.0f), 0.0f),
            std::max(ContentHeight() - ViewportSize.y - std::max(p.y, 0.0f), 0.0f)};
}

// ---- data

void BaseScrollList::Add(ListData data) {
    if (pass_.Defer([this, data] { Add(data); })) return;
    auto m = std::make_shared<ScrollListItemModel>();
    m->Data = std::move(data);
    // The default size is a first guess; AdjustmentItemSize corrects it in a row or column once
    // the entry is shown.
    m->Width = itemDefaultfSize.x;
    m->Height = itemDefaultfSize.y;
    ItemModels.push_back(std::move(m));
    updateData_.IsResizeContent = updateData_.IsRefresh = true;
}

void BaseScrollList::AddRange(const std::vector<ListData>& items) {
    for (const auto& d : items) Add(d);
}

void BaseScrollList::Insert(int index, ListData data) {
    if (pass_.Defer([this, index, data] { Insert(index, data); })) return;
    // Clamped here and not before the deferral, because the count may have changed by the time a
    // deferred insert runs.
    index = std::clamp(index, 0, ItemCount());
    auto m = std::make_shared<ScrollListItemModel>();
    m->Data = std::move(data);
    m->Width = itemDefaultfSize.x;
    m->Height = itemDefaultfSize.y;
    ItemModels.insert(ItemModels.begin() + index, std::move(m));
    updateData_.IsResizeContent = updateData_.IsRefresh = true;
    // An entry put at or before the first visible one would push the view along; the keep makes
    // Refresh move the content by the same amount.
    if (index <= LastStartIndex) updateData_.KeepPaddingType = EKeepPaddingType::END;
}

// Equal data may occur more than once; the first match counts, for Remove and ScrollToItem too.
int BaseScrollList::GetDataIndex(const ListData& data) const {
    for (std::size_t i = 0; i < ItemModels.size(); ++i)
        if (ItemModels[i]->Data == data) return static_cast<int>(i);
    return -1;
}

bool BaseScrollList::Remove(const ListData& data) {
    const int i = GetDataIndex(data);
    if (i < 0) return false;
    // Inside a walk: answered now, removed once the walk is over.
    if (pass_.Defer([this, data] { Remove(data); })) return true;
    RemoveAt(i);
    return true;
}

void BaseScrollList::RemoveAt(int index) {
    if (pass_.Defer([this, index] { RemoveAt(index); })) return;
    if (index < 0 || index >= ItemCount()) return;
    // The recycle listener runs under this walk, so a change it makes waits for the erase below.
    User::ListPass::Walk walk(pass_);
    // Has to come before the erase, which may free the model that this pointer names.
    DropModel(ItemModels[static_cast<std::size_t>(index)].get());
    ItemModels.erase(ItemModels.begin() + index);
    updateData_.IsResizeContent = updateData_.IsRefresh = true;
    if (index <= LastStartIndex) updateData_.KeepPaddingType = EKeepPaddingType::END;
}

// An item can be in both lists when recycling is off, so it is taken out of both and then given up
// once. A model that was never shown has no item and needs nothing more.
void BaseScrollList::DropModel(const ScrollListItemModel* m) {
    ScrollListItem* item = nullptr;
    auto take = [&](ModelItems& list) {
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->first.get() == m) {
                if (ScrollListItem* i = it->second.get()) item = i;
                list.erase(it);
                return;
            }
    };
    take(ShowingItems);
    take(CachedItems);
    if (!item) return;
    // With recycling off nothing would ever reuse an item kept for a model that is gone.
    if (IsDeleteAndRecycleItem)
        Release(item);
    else
        Engine::Object::Destroy(item->sceneObject());
}

void BaseScrollList::Clear(bool isDestory) {
    if (pass_.Defer([this, isDestory] { Clear(isDestory); })) return;
    // Drops requests still pending for the old data.
    updateData_ = {};
    recycledItems.clear();
    ShowingItems.clear();
    CachedItems.clear();
    ItemModels.clear();
    if (RectTransform* c = Content.get()) {
        auto ch = c->transform()->children();
        // Copied first, because destroying an item changes the list of children being walked.
        std::vector<Engine::Transform*> kids(ch.begin(), ch.end());
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            ScrollListItem* item = (*it)->sceneObject()->GetComponent<ScrollListItem>();
            // Children without a ScrollListItem do not belong to the list's items and are left
            // alone.
            if (!item) continue;
            if (isDestory) {
                Engine::Object::DestroyImmediate(item->sceneObject());
            } else {
                item->sceneObject()->SetActive(false);
                // The item keeps its index and data in the pool, so filling the list with the same
                // data again can bring it back without a refill.
                recycledItems.emplace_back(item);
            }
        }
    }
    updateData_.IsResizeContent = updateData_.IsRefresh = true;
}

// ---- queries

bool BaseScrollList::CheckItemShowing(int index) const {
    return GetItemTransformByIndex(index) != nullptr;
}

// Searches only the items in view, so null means not shown, not that the index is invalid.
RectTransform* BaseScrollList::GetItemTransformByIndex(int index) const {
    for (auto& [m, w] : ShowingItems)
        if (ScrollListItem* item = w.get(); item && item->Index == index) return item->RectTransform.get();
    return nullptr;
}

RectTransform* BaseScrollList::GetItemTransform(const ListData& data) const {
    for (auto& [m, w] : ShowingItems)
        if (ScrollListItem* item = w.get(); item && m->Data == data) return item->RectTransform.get();
    return nullptr;
}

ScrollListSelection* BaseScrollList::GetSelectionComponent() {
    // Both companions are looked up together, once. One that is added to the object after the
    // first query is not found.
    if (!companionsLooked_) {
        companionsLooked_ = true;
        selection_ = sceneObject()->GetComponent<ScrollListSelection>();
        page_ = sceneObject()->GetComponent<ScrollListPage>();
    }
    return selection_.get();
}

ScrollListPage* BaseScrollList::GetPageComponent() {
    GetSelectionComponent();
    return page_.get();
}

// The listener is taken off first because the scroll view can outlive this component; the object
// itself stays.
void BaseScrollList::Destroy() {
    if (Engine::ScrollRect* s = ScrollRect.get())
        s->onValueChanged.RemoveListener(
            Engine::UIEvent<Vec2>::Listener(this, &BaseScrollList::OnScrollChanged));
    Engine::Object::Destroy(this);
}

// ---- ScrollListPage

void ScrollListPage::Awake() {
    if (!BaseScrollList.get()) BaseScrollList = sceneObject()->GetComponent<InHouse::BaseScrollList>();
}

void ScrollListPage::ShowPageByIdx(int idx) {
    InHouse::BaseScrollList* list = BaseScrollList.get();
    if (!list) return;
    const int per = std::max(ShowItemNumPerPage, 1);
    // Rounded up: 23 entries at 5 a page make 5 pages, and page 2 starts at entry 10. An empty
    // list stays on page 0.
    const int pages = (list->ItemCount() + per - 1) / per;
    showingPageIdx_ = std::clamp(idx, 0, std::max(pages - 1, 0));
    list->ScrollToIndex(showingPageIdx_ * per);
}

// In a scroll view the content's own movement measures the drag; without one the pointer has to
// serve.
Vec3 ScrollListPage::DragPos(const Engine::PointerEventData& e) const {
    InHouse::BaseScrollList* list = BaseScrollList.get();
    if (list && list->ScrollRect.get())
        if (RectTransform* c = list->Content.get()) return c->transform()->localPosition();
    return {e.position.x, e.position.y, 0};
}

void ScrollListPage::OnBeginDrag(Engine::PointerEventData& e) {
    InHouse::BaseScrollList* list = BaseScrollList.get();
    // A negative NextPageDelta turns paging by drag off.
    if (NextPageDelta < 0 || !list) return;
    BeginDragPos = DragPos(e);
    // A running animation would pull the content against the finger.
    list->StopLerpAnim();
}

void ScrollListPage::OnEndDrag(Engine::PointerEventData& e) {
    InHouse::BaseScrollList* list = BaseScrollList.get();
    if (NextPageDelta < 0 || !list) return;
    Vec3 now = DragPos(e);
    const float dx = now.x - BeginDragPos.x, dy = now.y - BeginDragPos.y;
    // Content moved up or to the left means forward. With a delta of 50, a dx of -80 turns to the
    // next page, while a dy of 30 scrolls back to the current one. The index may leave the range
    // here; ShowPageByIdx clamps it.
    if (std::fabs(dx) + std::fabs(dy) > NextPageDelta) {
        if (dy > 0 || dx < 0)
            ++showingPageIdx_;
        else
            --showingPageIdx_;
    }
    ShowPageByIdx(showingPageIdx_);
}

// ---- selection

void ScrollListSelectionItem::InitSelectionItem(ScrollListItem* listItem, const std::string& nodePath,
                                                Engine::UIEvent<ScrollListSelectionItem*>::Listener onClick) {
    ScrollIListItem = listItem;
    // An empty path means that no mark is wanted. If the node is not found this is logged, and
    // clicks still work without a mark.
    if (!nodePath.empty()) {
        if (Engine::Transform* t = transform()->Find(nodePath))
            SelectionCanvasGroup = t->sceneObject()->GetOrAddComponent<Engine::CanvasGroup>();
        else
            LogMoudle::LogError(UIMoudle::MoudleName, {"无法定位到选中标记：" + nodePath});
    }
    SelectionClick.AddListener(std::move(onClick));
}

void ScrollListSelection::Awake() {
    if (!BaseScrollList.get()) BaseScrollList = sceneObject()->GetComponent<InHouse::BaseScrollList>();
    if (InHouse::BaseScrollList* list = BaseScrollList.get())
        list->AddRenderItemListener(
            Engine::UIEvent<ScrollListItem*, ListData, bool>::Listener(this, &ScrollListSelection::OnRender));
}

// The refresh renders the shown items again, and OnRender then sets their marks from the new
// selection.
void ScrollListSelection::Changed() {
    if (InHouse::BaseScrollList* list = BaseScrollList.get())
        list->MarkDirty(false, InHouse::BaseScrollList::EKeepPaddingType::NONE);
    OnSelectChange.Invoke();
}

bool ScrollListSelection::IsDataSelected(const ListData& data) const {
    return std::find(selectedDataList.begin(), selectedDataList.end(), data) != selectedDataList.end();
}

bool ScrollListSelection::SetSelectData(const ListData& data) {
    if (!data || IsDataSelected(data)) return false;
    // With a maximum of 1 a new choice replaces the old one. With a higher maximum a full
    // selection refuses it, and 0 or less sets no limit.
    if (MaxSelectNum == 1) selectedDataList.clear();
    if (MaxSelectNum > 0 && static_cast<int>(selectedDataList.size()) >= MaxSelectNum) return false;
    selectedDataList.push_back(data);
    Changed();
    return true;
}

bool ScrollListSelection::SetUnselectData(const ListData& data) {
    auto it = std::find(selectedDataList.begin(), selectedDataList.end(), data);
    // A selection already down to MinSelectNum is not reduced: with a minimum of 1 the last entry
    // stays selected.
    if (it == selectedDataList.end() || static_cast<int>(selectedDataList.size()) <= MinSelectNum)
        return false;
    selectedDataList.erase(it);
    Changed();
    return true;
}

void ScrollListSelection::ClearSelectData() {
    selectedDataList.clear();
    Changed();
}

// Only a maximum of 1 replaces the selection; otherwise the entries are added behind those already
// selected, up to the limit.
void ScrollListSelection::SetSelectDataList(const std::vector<ListData>& list) {
    if (MaxSelectNum == 1) {
        selectedDataList.clear();
        if (!list.empty()) selectedDataList.push_back(list.front());
    } else if (MaxSelectNum <= 0) {
        selectedDataList.insert(selectedDataList.end(), list.begin(), list.end());
    } else {
        for (const auto& d : list) {
            if (static_cast<int>(selectedDataList.size()) >= MaxSelectNum) break;
            selectedDataList.push_back(d);
        }
    }
    Changed();
}

void ScrollListSelection::OnClick(ScrollListSelectionItem* relay) {
    ScrollListItem* item = relay ? relay->ScrollIListItem.get() : nullptr;
    if (!item) return;
    // Copied before the selection changes, since its listeners run before OnItemClick does. That
    // event is sent even when the selection stays as it was.
    ListData data = item->Data;
    if (!IsDataSelected(data))
        SetSelectData(data);
    else if (UnSelectedOnSelectedItem)
        SetUnselectData(data);
    OnItemClick.Invoke(data);
}

void ScrollListSelection::OnRender(ScrollListItem* item, ListData data, bool) {
    if (!item) return;
    auto* relay = item->sceneObject()->GetComponent<ScrollListSelectionItem>();
    // The relay stays on a recycled item, so the click listener is added once per item. OnClick
    // reads the data at the time of the click and so follows the item to its new entry.
    if (!relay) {
        relay = item->sceneObject()->AddComponent<ScrollListSelectionItem>();
        relay->InitSelectionItem(
            item, SelectedItemNode,
            Engine::UIEvent<ScrollListSelectionItem*>::Listener(this, &ScrollListSelection::OnClick));
    }
    if (Engine::CanvasGroup* g = relay->SelectionCanvasGroup.get()) {
        const bool on = IsDataSelected(data);
        g->alpha = on ? 1.0f : 0.0f;
        g->interactable = on;
        g->blocksRaycasts = on;
    }
}

}  // namespace InHouse
