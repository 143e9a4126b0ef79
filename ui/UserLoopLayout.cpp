/*
 * Turns scroll positions and list growth into the making and dropping of child items. A window
 * move freezes the view with StopScroll, which also notes the content's height and position, then
 * lets Fetch call the Lua factory index by index; moves towards the bottom also trim the front. A
 * routine at the end of the frame then sets the position and enables scrolling again. Hooks may
 * call back into the list, so walks over the items run under pass_, which puts off or ends work
 * begun inside a hook.
 */
#include "ui/UserLoopLayout.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Layout.h"
#include "foundation/LocalConfig.h"
#include "runtime/CSEventTool.h"
#include "runtime/lua/LuaBehaviour.h"

namespace User {

using Engine::RectTransform;

// ---- UserScrollRect

void UserScrollRect::OnBeginDrag(Engine::PointerEventData& e) {
    canDrag = true;
    ScrollRect::OnBeginDrag(e);
}

// While canDrag is false the rest of the running drag is dropped, so a finger still down after a
// fetch cannot pull the content away from the position SetEase has set.
void UserScrollRect::OnDrag(Engine::PointerEventData& e) {
    if (canDrag) ScrollRect::OnDrag(e);
}

void UserScrollRect::OnEndDrag(Engine::PointerEventData& e) {
    ScrollRect::OnEndDrag(e);
    canDrag = true;
}

std::shared_ptr<Engine::Component> UserScrollRect::Clone() const {
    auto c = std::make_shared<UserScrollRect>();
    CopyScrollRectTo(*c);
    c->canDrag = canDrag;
    return c;
}

// ---- UserLoopLayout

void UserLoopLayout::Awake() {
    itemList.clear();
    if (Engine::Transform* p = transform()->parent()) {
        scrollRect = p->sceneObject()->GetComponentInParent<UserScrollRect>();
        scrollTrans = RectTransform::Of(p->sceneObject());
    }
    viewRectTrans = RectTransform::Of(this);
    if (UserScrollRect* s = scrollRect.get())
        s->onValueChanged.AddListener(
            Engine::UIEvent<Engine::Vec2>::Listener(this, &UserLoopLayout::OnScrollValueChanged));
    if (RectTransform* v = viewRectTrans.get()) pivot = v->pivot();
    if (destroyAllListenId >= 0) CSEventTool::Remove("DESTROY_ALL_NODE", destroyAllListenId);
    destroyAllListenId =
        CSEventTool::Add("DESTROY_ALL_NODE", CSEventTool::EventBack(this, &UserLoopLayout::OnDestroyAllNode));
}

void UserLoopLayout::Start() {
    if (RectTransform* v = scrollTrans.get()) scrollPos = v->GetLocalCorners();
}

// With the hook gone, the ClearList in OnDestroy drops the items without calling it.
void UserLoopLayout::OnDestroyAllNode(const ObjectArray&) {
    onWillDestroyItem = nullptr;
}

void UserLoopLayout::OnDestroy() {
    ClearList();
    if (destroyAllListenId >= 0) CSEventTool::Remove("DESTROY_ALL_NODE", destroyAllListenId);
    destroyAllListenId = -1;
}

// One past the last data index of the window, so the next one to fetch; 0 when empty. A window of
// 40 to 59 gives 60 here and 41 from GetStartRealIndex.
int UserLoopLayout::GetEndRealIndex() const {
    return itemList.empty() ? 0 : itemList.back().dataIndex + 1;
}

int UserLoopLayout::GetStartRealIndex() const {
    return itemList.empty() ? 0 : itemList.front().dataIndex + 1;
}

bool UserLoopLayout::CreateItem(int dataIndex, bool atBottom) {
    auto factory = onWillCreateItem;  // a copy: the factory may set the hooks again while it runs
    if (!factory) return true;
    ZenthoBind::LuaBehaviour* lb = nullptr;
    if (!ListPass::Call("UserLoopLayout create", [&] { lb = factory(transform(), dataIndex); })) return false;
    // A factory that returns no live object only leaves this entry without an item; true lets the
    // fetch go on.
    if (!Engine::IsAlive(lb) || !lb->sceneObject()) return true;
    TempItem item;
    item.go = lb->sceneObject();
    item.trans = RectTransform::Of(lb->sceneObject());
    item.luaTable = lb->self();
    item.dataIndex = dataIndex;
    if (atBottom) {
        itemList.push_back(item);
    } else {
        // The sibling order has to match itemList, so the item goes to the front of both.
        lb->sceneObject()->transform()->SetAsFirstSibling();
        itemList.insert(itemList.begin(), item);
    }
    // The content's layout changes with its children.
    if (RectTransform* v = viewRectTrans.get()) Engine::LayoutRebuilder::MarkLayoutForRebuild(v);
    if (auto init = onInitializeItem)
        ListPass::Call("UserLoopLayout init", [&] { init(item.luaTable, dataIndex); });
    return true;
}

void UserLoopLayout::ClearList() {
    pass_.Restart();
    ClearItems();
}

void UserLoopLayout::ClearItems() {
    const auto life = Zentho::Sys::LocalConfig::gameLife;
    if (life == 4 || life == 6) return;
    // The hook may draw again: it is handed the items taken out, and what it adds stays.
    std::vector<TempItem> old;
    old.swap(itemList);
    ListPass::Walk walk(pass_);
    if (auto drop = onWillDestroyItem)
        for (const auto& item : old)
            ListPass::Call("UserLoopLayout destroy", [&] { drop(item.luaTable, item.dataIndex); });
}

void UserLoopLayout::Draw(int maxCount, int pageCount, int dataIndex, ScrollTo to) {
    // A hook that draws again wins: the walk under way ends, and the new draw is made once it is over
    // (made at once, a factory that always draws again would never return).
    pass_.Restart();
    if (pass_.Defer([=, this] { Draw(maxCount, pageCount, dataIndex, to); }, &dataIndex_)) return;
    const unsigned serial = pass_.serial();
    ClearItems();
    // A destroy hook may have asked for a newer draw or clear; the serial has then moved on and
    // this draw must not add its items.
    if (serial != pass_.serial()) return;
    ListPass::Walk walk(pass_);
    maxDataCount_ = maxCount;
    pageCount_ = pageCount;
    dataIndex_ = dataIndex;
    // Summed in 64 bits because dataIndex + pageCount can exceed an int. With maxCount 50,
    // pageCount 20 and dataIndex 40 the end is min(50, 60), so entries 40 to 49 are made.
    const auto end = std::min<std::int64_t>(maxCount, std::int64_t{dataIndex} + pageCount);
    for (std::int64_t i = dataIndex; i < end; ++i) {
        if (!CreateItem(static_cast<int>(i), true)) break;
        if (walk.Ended()) return;
    }
    if (sceneObject()->activeInHierarchy()) StartScrolling(to);
}

void UserLoopLayout::DrawList(int maxCount, int pageCount, int dataIndex) {
    Draw(maxCount, pageCount, dataIndex, ScrollTo::Bottom);
}

void UserLoopLayout::DrawListAndScrollToBegin(int maxCount, int pageCount, int dataIndex) {
    Draw(maxCount, pageCount, dataIndex, ScrollTo::Top);
}

void UserLoopLayout::StartScrolling(ScrollTo to) {
    StartRoutine(Scrolling(to));
}

// The wait lets the position be set against the content with its new items. Enabling the view here
// also ends the freeze made by StopScroll. Position 1 is the top, 0 the bottom.
Engine::Routine UserLoopLayout::Scrolling(ScrollTo to) {
    co_await Engine::WaitEndOfFrame{};
    UserScrollRect* s = scrollRect.get();
    if (!s || to == ScrollTo::None) co_return;
    s->SetEnabled(true);
    s->StopMovement();
    s->SetVerticalNormalizedPosition(to == ScrollTo::Top ? 1.0f : 0.0f);
}

// Has to run before items are added or dropped, because SetEase measures the change against the
// height and position noted here.
void UserLoopLayout::StopScroll() {
    if (RectTransform* v = viewRectTrans.get()) {
        oldViewHeight = v->size().y;
        oldViewPos = v->anchoredPosition();
    }
    if (UserScrollRect* s = scrollRect.get()) {
        s->canDrag = false;
        s->SetEnabled(false);
    }
}

Engine::Routine UserLoopLayout::Thaw() {
    co_await Engine::WaitEndOfFrame{};
    if (UserScrollRect* s = scrollRect.get()) {
        s->StopMovement();
        s->SetEnabled(true);
    }
}

bool UserLoopLayout::TryRemoveOverflowItems() {
    // Never more than the items there are; the dropped ones leave the list before the hook sees them.
    const std::size_t keep = static_cast<std::size_t>(std::max(pageCount_, 0));
    // n counts the items to drop from the front. With a page of 3 and indexes 4, 5, 8, 9 the size
    // alone gives 1; the search from the back then finds the break before 8 and raises n to 2,
    // leaving 8 and 9.
    std::size_t n = itemList.size() > keep ? itemList.size() - keep : 0;
    // The window stays one run of data indexes: a fetch past a gap that a factory error cut short leaves
    // the items before the gap, and they go too.
    for (std::size_t i = itemList.size(); i-- > 1 && i > n;)
        if (itemList[i].dataIndex != itemList[i - 1].dataIndex + 1) {
            n = i;
            break;
        }
    std::vector<TempItem> dropped(itemList.begin(), itemList.begin() + static_cast<std::ptrdiff_t>(n));
    itemList.erase(itemList.begin(), itemList.begin() + static_cast<std::ptrdiff_t>(n));
    ListPass::Walk walk(pass_);
    if (auto drop = onWillDestroyItem)
        for (std::size_t i = n; i-- > 0;)
            ListPass::Call("UserLoopLayout destroy",
                           [&] { drop(dropped[i].luaTable, dropped[i].dataIndex); });
    if (n > 0)
        if (RectTransform* v = viewRectTrans.get()) Engine::LayoutRebuilder::MarkLayoutForRebuild(v);
    return n > 0;
}

// Tells AddItem whether the reader is at the newest entry and, if so, already starts the scroll to
// the bottom. Content that fits the viewport counts as being there.
bool UserLoopLayout::WillSetScrollToEnd() {
    RectTransform* v = viewRectTrans.get();
    RectTransform* port = scrollTrans.get();
    UserScrollRect* s = scrollRect.get();
    const float y = s ? s->verticalNormalizedPosition() : 0;
    const bool shortContent = v && port && v->size().y <= port->size().y;
    if (shortContent || (pivot.y == 1 && y > 0.99f) || (pivot.y == 0 && y < 0.01f)) {
        if (sceneObject()->activeInHierarchy()) StartScrolling(ScrollTo::Bottom);
        return true;
    }
    return false;
}

void UserLoopLayout::AddItem(int maxCount, int pageCount, int createCount) {
    // New entries announced from inside a hook are taken once the walk under way is over.
    if (pass_.Defer([=, this] { AddItem(maxCount, pageCount, createCount); })) return;
    // Counted against the old total, so announcing the same total twice adds nothing. From 100 to
    // a maxCount of 105 with createCount 8, k is 5.
    const std::int64_t k = std::min<std::int64_t>(createCount, std::int64_t{maxCount} - maxDataCount_);
    if (k < 1) return;
    const int e = GetEndRealIndex();
    const int gap = std::max(maxDataCount_ - e, 0);
    // Stored before the early return below: a reader who has scrolled away gets no items now, and
    // BottomCreate later fetches up to the new total.
    maxDataCount_ = maxCount;
    pageCount_ = pageCount;
    if (alwaysScrollToEndForNew) {
        if (sceneObject()->activeInHierarchy()) StartScrolling(ScrollTo::Bottom);
    } else if (!WillSetScrollToEnd()) {
        return;
    }
    StopScroll();
    // Only the entries that survive the trim to one page are created.
    const std::int64_t end = std::int64_t{e} + gap + k;
    // With an old total of 100, e = 90, a page of 10 and k = 5, end is 105 and from is 95; the
    // trim then drops the items before the gap.
    const std::int64_t from = std::max<std::int64_t>(e, end - std::max(pageCount_, 0));
    if (Fetch(from, end, 1, true)) TryRemoveOverflowItems();
    EndFetch();
}

void UserLoopLayout::ScrollBottom() {
    if (pass_.Defer([this] { ScrollBottom(); }, &scrollPos)) return;
    const int e = GetEndRealIndex();
    // Jumps to the last page without making what lies between: with a total of 100, e = 30 and a
    // page of 20, entries 80 to 99 are fetched.
    const int a = std::min(maxDataCount_ - e, pageCount_);
    StopScroll();
    bool whole = true;
    if (e < maxDataCount_) whole = Fetch(maxDataCount_ - a, maxDataCount_, 1, true);
    if (whole) TryRemoveOverflowItems();
    if (whole && sceneObject()->activeInHierarchy()) StartScrolling(ScrollTo::Bottom);
    EndFetch();
}

void UserLoopLayout::BottomCreate() {
    if (pass_.Defer([this] { BottomCreate(); }, &scrollPos)) return;
    const int e = GetEndRealIndex();
    if (e >= maxDataCount_) {
        // A window that TopCreate has made longer than a page is cut back here.
        TryRemoveOverflowItems();
        return;
    }
    StopScroll();
    const auto end = std::min<std::int64_t>(maxDataCount_, std::int64_t{e} + pageCount_);
    const bool whole = Fetch(e, end, 1, true);
    if (whole) TryRemoveOverflowItems();
    if (whole && sceneObject()->activeInHierarchy()) StartRoutine(SetEase(true));
    EndFetch();
}

void UserLoopLayout::TopCreate() {
    if (pass_.Defer([this] { TopCreate(); }, &scrollPos)) return;
    const int s = GetStartRealIndex();
    if (s < 2) return;
    StopScroll();
    // Runs backwards because each item goes to the front: s = 41 and a page of 20 make entries 39
    // down to 20. There is no trim, since it cuts from the front and would drop them again.
    const auto last = std::max<std::int64_t>(0, std::int64_t{s} - pageCount_ - 1);
    const bool whole = Fetch(s - 2, last - 1, -1, false);
    if (whole && sceneObject()->activeInHierarchy()) StartRoutine(SetEase(false));
    EndFetch();
}

bool UserLoopLayout::Fetch(std::int64_t from, std::int64_t to, int step, bool atBottom) {
    fetchCut_ = false;
    ListPass::Walk walk(pass_);
    for (std::int64_t i = from; step > 0 ? i < to : i > to; i += step) {
        // A factory error ends the fetch at that entry; a draw begun in a hook ends it too.
        if (!CreateItem(static_cast<int>(i), atBottom)) return true;
        if (walk.Ended()) {
            fetchCut_ = true;
            return false;
        }
    }
    return true;
}

void UserLoopLayout::EndFetch() {
    // A fetch cut short by a new draw leaves no routine to end the freeze: one is started here.
    if (fetchCut_ && sceneObject()->activeInHierarchy()) StartRoutine(Thaw());
    fetchCut_ = false;
}

void UserLoopLayout::OnScrollValueChanged(Engine::Vec2 normalized) {
    // A move of the content while a walk adds items is the walk's own; it fetches nothing.
    if (pass_.Walking()) return;
    const float y = normalized.y;
    if (pivot.y == 0) {
        const float t = GetEndRealIndex() == 1 ? 1.0f : 0.0f;
        if (y <= t)
            BottomCreate();
        else if (y >= 1)
            TopCreate();
    } else {
        // In the pivot 1 state, meant for content shorter than the viewport, the two ends change
        // places.
        if (y <= 0)
            TopCreate();
        else if (y >= 1)
            BottomCreate();
    }
}

Engine::Routine UserLoopLayout::SetEase(bool isBottom) {
    co_await Engine::WaitEndOfFrame{};
    RectTransform* v = viewRectTrans.get();
    if (v) {
        // Content grows away from its pivot, so the shift holds one edge still: the top edge for
        // items added below, the bottom edge for items added above. With pivot 0 and a height
        // going from 800 to 1000, the first case lowers y by 200 and the second leaves it.
        const float delta = v->size().y - oldViewHeight;
        const float p = v->pivot().y;
        Engine::Vec2 pos = isBottom ? Engine::Vec2{oldViewPos.x, oldViewPos.y - delta * (1 - p)}
                                    : Engine::Vec2{oldViewPos.x, oldViewPos.y + delta * p};
        v->SetAnchoredPosition(pos);
    }
    if (UserScrollRect* s = scrollRect.get()) {
        s->StopMovement();
        s->SetEnabled(true);
    }
}

void UserLoopLayout::OnRectTransformDimensionsChange() {
    RectTransform* v = viewRectTrans.get();
    RectTransform* port = scrollTrans.get();
    if (!v || !port) return;
    const float want = v->size().y < port->size().y ? 1.0f : 0.0f;
    // Without this return each change of size would put the position back to zero and undo the
    // reader's scrolling.
    if (want == pivot.y) return;
    pivot.y = want;
    v->SetPivot(pivot);
    v->SetAnchorMin(pivot);
    v->SetAnchorMax(pivot);
    v->SetAnchoredPosition({0, 0});
}

std::shared_ptr<Engine::Component> UserLoopLayout::Clone() const {
    // Only settings are copied; the copy starts without items or hooks, and its Awake looks up its
    // own scroll references.
    auto c = std::make_shared<UserLoopLayout>();
    c->alwaysScrollToEndForNew = alwaysScrollToEndForNew;
    c->maxPageCount = maxPageCount;
    return c;
}

}  // namespace User
