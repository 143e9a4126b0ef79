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

void UserLoopLayout::OnDestroyAllNode(const ObjectArray&) {
    onWillDestroyItem = nullptr;
}

void UserLoopLayout::OnDestroy() {
    ClearList();
    if (destroyAllListenId >= 0) CSEventTool::Remove("DESTROY_ALL_NODE", destroyAllListenId);
    destroyAllListenId = -1;
}

int UserLoopLayout::GetEndRealIndex() const {
    return itemList.empty() ? 0 : itemList.back().dataIndex + 1;
}

int UserLoopLayout::GetStartRealIndex() const {
    return itemList.empty() ? 0 : itemList.front().dataIndex + 1;
}

void UserLoopLayout::CreateItem(int dataIndex, bool atBottom) {
    if (!onWillCreateItem) return;
    ZenthoBind::LuaBehaviour* lb = onWillCreateItem(transform(), dataIndex);
    if (!Engine::IsAlive(lb) || !lb->sceneObject()) return;
    TempItem item;
    item.go = lb->sceneObject();
    item.trans = RectTransform::Of(lb->sceneObject());
    item.luaTable = lb->self();
    item.dataIndex = dataIndex;
    if (atBottom) {
        itemList.push_back(item);
    } else {
        lb->sceneObject()->transform()->SetAsFirstSibling();
        itemList.insert(itemList.begin(), item);
    }
    // The content's layout changes with its children.
    if (RectTransform* v = viewRectTrans.get()) Engine::LayoutRebuilder::MarkLayoutForRebuild(v);
    if (onInitializeItem) onInitializeItem(item.luaTable, dataIndex);
}

void UserLoopLayout::ClearList() {
    const auto life = Zentho::Sys::LocalConfig::gameLife;
    if (life == 4 || life == 6) return;
    // The hook may draw again: it is handed the items taken out, and what it adds stays.
    std::vector<TempItem> old;
    old.swap(itemList);
    if (onWillDestroyItem)
        for (const auto& item : old) onWillDestroyItem(item.luaTable, item.dataIndex);
}

void UserLoopLayout::Draw(int maxCount, int pageCount, int dataIndex, ScrollTo to) {
    // A hook that draws again wins: this draw stops where the hook's began.
    const unsigned serial = ++drawSerial_;
    ClearList();
    if (serial != drawSerial_) return;
    maxDataCount_ = maxCount;
    pageCount_ = pageCount;
    dataIndex_ = dataIndex;
    const auto end = std::min<std::int64_t>(maxCount, std::int64_t{dataIndex} + pageCount);
    for (std::int64_t i = dataIndex; i < end; ++i) {
        CreateItem(static_cast<int>(i), true);
        if (serial != drawSerial_) return;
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

Engine::Routine UserLoopLayout::Scrolling(ScrollTo to) {
    co_await Engine::WaitEndOfFrame{};
    UserScrollRect* s = scrollRect.get();
    if (!s || to == ScrollTo::None) co_return;
    s->SetEnabled(true);
    s->StopMovement();
    s->SetVerticalNormalizedPosition(to == ScrollTo::Top ? 1.0f : 0.0f);
}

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

bool UserLoopLayout::TryRemoveOverflowItems() {
    // Never more than the items there are; the dropped ones leave the list before the hook sees them.
    const std::size_t keep = static_cast<std::size_t>(std::max(pageCount_, 0));
    const std::size_t n = itemList.size() > keep ? itemList.size() - keep : 0;
    std::vector<TempItem> dropped(itemList.begin(), itemList.begin() + static_cast<std::ptrdiff_t>(n));
    itemList.erase(itemList.begin(), itemList.begin() + static_cast<std::ptrdiff_t>(n));
    if (onWillDestroyItem)
        for (std::size_t i = n; i-- > 0;) onWillDestroyItem(dropped[i].luaTable, dropped[i].dataIndex);
    if (n > 0)
        if (RectTransform* v = viewRectTrans.get()) Engine::LayoutRebuilder::MarkLayoutForRebuild(v);
    return n > 0;
}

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
    const std::int64_t k = std::min<std::int64_t>(createCount, std::int64_t{maxCount} - maxDataCount_);
    if (k < 1) return;
    const int e = GetEndRealIndex();
    const int gap = std::max(maxDataCount_ - e, 0);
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
    const std::int64_t from = std::max<std::int64_t>(e, end - std::max(pageCount_, 0));
    for (std::int64_t i = from; i < end; ++i) CreateItem(static_cast<int>(i), true);
    TryRemoveOverflowItems();
}

void UserLoopLayout::ScrollBottom() {
    const int e = GetEndRealIndex();
    const int a = std::min(maxDataCount_ - e, pageCount_);
    StopScroll();
    if (e < maxDataCount_)
        for (int i = maxDataCount_ - a; i < maxDataCount_; ++i) CreateItem(i, true);
    TryRemoveOverflowItems();
    if (sceneObject()->activeInHierarchy()) StartScrolling(ScrollTo::Bottom);
}

void UserLoopLayout::BottomCreate() {
    const int e = GetEndRealIndex();
    if (e >= maxDataCount_) {
        TryRemoveOverflowItems();
        return;
    }
    StopScroll();
    const auto end = std::min<std::int64_t>(maxDataCount_, std::int64_t{e} + pageCount_);
    for (std::int64_t i = e; i < end; ++i) CreateItem(static_cast<int>(i), true);
    TryRemoveOverflowItems();
    if (sceneObject()->activeInHierarchy()) StartRoutine(SetEase(true));
}

void UserLoopLayout::TopCreate() {
    const int s = GetStartRealIndex();
    if (s < 2) return;
    StopScroll();
    const auto last = std::max<std::int64_t>(0, std::int64_t{s} - pageCount_ - 1);
    for (std::int64_t i = s - 2; i >= last; --i) CreateItem(static_cast<int>(i), false);
    if (sceneObject()->activeInHierarchy()) StartRoutine(SetEase(false));
}

void UserLoopLayout::OnScrollValueChanged(Engine::Vec2 normalized) {
    const float y = normalized.y;
    if (pivot.y == 0) {
        const float t = GetEndRealIndex() == 1 ? 1.0f : 0.0f;
        if (y <= t)
            BottomCreate();
        else if (y >= 1)
            TopCreate();
    } else {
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
    if (want == pivot.y) return;
    pivot.y = want;
    v->SetPivot(pivot);
    v->SetAnchorMin(pivot);
    v->SetAnchorMax(pivot);
    v->SetAnchoredPosition({0, 0});
}

std::shared_ptr<Engine::Component> UserLoopLayout::Clone() const {
    auto c = std::make_shared<UserLoopLayout>();
    c->alwaysScrollToEndForNew = alwaysScrollToEndForNew;
    return c;
}

}  // namespace User
