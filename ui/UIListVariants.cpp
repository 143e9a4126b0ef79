/*
 * Supplies the items, indexes and completion work that the UIList frame step asks for, in three
 * kinds of list. In UILoop the data count lives in GridAndLoop while count_ holds the pool size; a
 * draw hands the grid its count and fill callback, then requests the pool or, once DrawCompleted
 * is set, refreshes it through DrawSelect. UILoop and UIGrid copy a switched-off template in
 * CreateItem, whereas UICube returns an existing child chosen by drawIndex. Awake looks up the
 * parts left unassigned and has to come before the first draw, since a UILoop draw without its
 * grid does nothing.
 */
#include "ui/UIListVariants.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/core/Transform.h"
#include "foundation/GameObjectUtil.h"

namespace User {

namespace {

// The scroll view, template and container found by name when not assigned.
template <class L>
void FindParts(L& list) {
    // A template because UILoop and UIGrid declare these members separately, not in UIList.
    // Assigned references are kept, except scrollRt, which follows scroll whenever there is one.
    if (!list.scroll.get())
        list.scroll = list.sceneObject()->template GetComponentInParent<Engine::ScrollRect>();
    if (Engine::ScrollRect* s = list.scroll.get()) list.scrollRt = Engine::RectTransform::Of(s);
    if (!list.rendererObject.get())
        if (Engine::Transform* r = list.transform()->Find("Renderer")) list.rendererObject = r->sceneObject();
    if (SceneObject* r = list.rendererObject.get()) r->SetActive(false);
    if (!list.listContainer.get())
        if (Engine::Transform* g = list.transform()->Find("Grid"))
            if (Engine::RectTransform* rt = Engine::RectTransform::Of(g->sceneObject()))
                list.listContainer = rt;
}

// Gives null without a template or a container. The copy is switched on here because FindParts has
// switched the template off.
SceneObject* CopyTemplate(SceneObject* tmpl, Engine::RectTransform* container) {
    if (!tmpl || !container) return nullptr;
    SceneObject* copy = Zentho::util::GameObjectUtil::Instantiate(*tmpl, container->transform(), false);
    if (copy) copy->SetActive(true);
    return copy;
}

}  // namespace

// ---- UILoop

void UILoop::Awake() {
    UIList::Awake();
    FindParts(*this);
    // Looked up after FindParts, which may only just have found listContainer.
    if (!loop.get())
        if (Engine::RectTransform* c = listContainer.get())
            loop = c->sceneObject()->GetComponent<GridAndLoop>();
}

// Leaves count_ alone: there it means pool items, not data entries. The value is also kept in
// dataNum_, which GetRealCount falls back to without a grid.
void UILoop::SetCount(int value) {
    dataNum_ = value;
    if (GridAndLoop* g = loop.get()) g->SetDataNum(value);
}

// Requires a non-null loop; callers check it first.
void UILoop::PrepareDraw(int count) {
    GridAndLoop* g = loop.get();
    g->SetDataNum(count);
    g->onInitializeItem = GridAndLoop::OnInitializeItem(this, &UILoop::OnInitializeLoopItem);
}

void UILoop::DrawList(int count) {
    if (!loop.get()) return;
    PrepareDraw(count);
    // A finished pool is refilled in place. Before that DrawLoop requests it, and does nothing if
    // an earlier draw already has.
    if (DrawCompleted)
        DrawSelect(true, scrollToSelected_);
    else
        DrawLoop();
}

void UILoop::DrawListAndSelect(int count, int realindex) {
    if (!loop.get()) return;
    PrepareDraw(count);
    SetSelectIndex(realindex);
    if (DrawCompleted)
        DrawSelect(true, scrollToSelected_);
    else
        DrawLoop();
}

void UILoop::DrawListDelay(int count, float) {
    DrawList(count);
}

void UILoop::Redraw() {
    // Cleared before DrawList reads it, so redrawing a finished list does not ask to scroll to the
    // selection. DrawLoop sets it back to true when it requests the pool.
    scrollToSelected_ = false;
    if (GridAndLoop* g = loop.get()) DrawList(g->dataNum());
}

void UILoop::ResetPosition() {
    GridAndLoop* g = loop.get();
    if (!g) return;
    PrepareDraw(dataNum_);
    if (DrawCompleted)
        g->ResetPosition();
    else
        DrawLoop();
}

void UILoop::DrawLoop() {
    GridAndLoop* g = loop.get();
    Engine::RectTransform* view = scrollRt.get();
    if (hasDrawLoop || !g || !view) return;
    // A constraint count of 0 or less counts as 1, as the grid itself treats it: the pool is never empty.
    const std::int64_t k = g->ConstraintCount <= 0 ? 1 : g->ConstraintCount;
    // The view over the cell size, in 64 bits: cells below 1 are refused; a view of no (or negative)
    // extent shows no line but the pool's one.
    auto lines = [](float extent, int cell) -> std::int64_t {
        if (cell < 1) throw std::invalid_argument("UILoop: cell size " + std::to_string(cell) + " below 1");
        const double n = std::ceil(static_cast<double>(extent) / cell);
        // Written as a negated test so that NaN also gives 0 lines.
        if (!(n >= 0)) return 0;
        return n > INT_MAX ? std::int64_t{INT_MAX} : static_cast<std::int64_t>(n);
    };
    std::int64_t cols = 1, rows = 1;
    if (g->arrangeType == GridAndLoop::ArrangeType::Horizontal) {
        cols = k;
        // The extra line covers the one partly scrolled in. With a view 450 high, cell_y 100 and a
        // constraint count of 3: ceil(4.5) = 5, plus 1 is 6 rows, times 3 columns is a pool of 18.
        rows = lines(view->size().y, g->cell_y) + 1;
    } else if (g->arrangeType == GridAndLoop::ArrangeType::Vertical) {
        rows = k;
        cols = lines(view->size().x, g->cell_x) + 1;
    }
    if (cols * rows > kMaxCount)
        throw std::length_error("UILoop: a pool of " + std::to_string(cols * rows) +
                                " items exceeds User.UIList.kMaxCount " + std::to_string(kMaxCount));
    // Set only after the checks that can throw, so a refused pool can be requested again by a
    // later draw.
    hasDrawLoop = true;
    scrollToSelected_ = true;
    const int pool = static_cast<int>(cols * rows);
    Clear(pool);
    count_ = pool;
    delay = 0;
}

void UILoop::DrawSelect(bool update, bool scrollToSelected) {
    if (GridAndLoop* g = loop.get()) g->SetSelectIndex(selectedIndex_, update, scrollToSelected);
    UIList::DrawSelect(update, scrollToSelected);
}

void UILoop::OnInitializeLoopItem(SceneObject* item, int index, int realIndex) {
    // Each callback is copied before the call, so a filler that replaces or clears the member does
    // not destroy the callable being run. index is the pool position, realIndex the data entry.
    if (auto fill = onInitializeItem) fill(item, index, realIndex);
    if (auto fill = OnLuaInitializeItem) fill(GetRendererLua(index), index, realIndex);
}

int UILoop::Index2RealIndex(int index) const {
    if (GridAndLoop* g = loop.get()) return g->Index2RealIndex(index);
    return index;
}

int UILoop::GetRealCount() const {
    if (GridAndLoop* g = loop.get()) return g->dataNum();
    return dataNum_;
}

SceneObject* UILoop::CreateItem(Engine::RectTransform* container) {
    return CopyTemplate(rendererObject.get(), container);
}

void UILoop::ClearList(int count) {
    DestroyList();
    UIList::ClearList(count);
}

Engine::Vec3 UILoop::GetRendererPositionSameRoot(int index) const {
    Engine::Vec3 p = UIList::GetRendererPositionSameRoot(index);
    if (Engine::RectTransform* c = listContainer.get()) p = p + c->transform()->localPosition();
    return p;
}

// ---- UIGrid

void UIGrid::Awake() {
    UIList::Awake();
    FindParts(*this);
    if (!grid.get())
        if (Engine::RectTransform* c = listContainer.get())
            grid = c->sceneObject()->GetComponent<Engine::GridLayoutGroup>();
}

Engine::Routine UIGrid::OnDrawCompleted() {
    // The references are read after the wait because the objects may be destroyed during it.
    // DrawCompleted is true from the first resumed frame, but the selection pass and
    // OnListDrawCompleted come one frame later, so listeners find the selection already drawn.
    co_await Engine::NextFrame{};
    Engine::ScrollRect* s = scroll.get();
    Engine::GridLayoutGroup* g = grid.get();
    Engine::RectTransform* c = listContainer.get();
    if (s && g && c) {
        // Scroll bars are shown when the items need more room than the container has; never hidden here.
        if (g->minWidth() > c->size().x)
            if (Engine::Scrollbar* bar = s->horizontalScrollbar.get()) bar->sceneObject()->SetActive(true);
        if (g->minHeight() > c->size().y)
            if (Engine::Scrollbar* bar = s->verticalScrollbar.get()) bar->sceneObject()->SetActive(true);
    }
    DrawCompleted = true;
    co_await Engine::NextFrame{};
    DrawCompleted = true;
    DrawSelect(true, scrollToSelected_);
    if (OnListDrawCompleted) OnListDrawCompleted->Invoke();
}

SceneObject* UIGrid::CreateItem(Engine::RectTransform* container) {
    return CopyTemplate(rendererObject.get(), container);
}

void UIGrid::ClearList(int count) {
    DestroyList();
    UIList::ClearList(count);
}

Engine::Vec3 UIGrid::GetRendererPositionSameRoot(int index) const {
    Engine::Vec3 p = UIList::GetRendererPositionSameRoot(index);
    if (Engine::RectTransform* c = listContainer.get()) p = p + c->transform()->localPosition();
    return p;
}

// ---- UICube

void UICube::Awake() {
    UIList::Awake();
    if (!listContainer.get()) listContainer = Engine::RectTransform::Of(this);
}

void UICube::DrawList() {
    // Counting stops at the first gap: with Item0, Item1 and Item3 present, n is 2 and Item3 is
    // not drawn. Without a container the draw has count 0.
    int n = 0;
    if (Engine::RectTransform* c = listContainer.get())
        while (c->transform()->Find("Item" + std::to_string(n))) ++n;
    UIList::DrawList(n);
}

SceneObject* UICube::CreateItem(Engine::RectTransform* container) {
    if (!container) return nullptr;
    // Depends on drawIndex already being the position under way. The child itself is returned, not
    // a copy, so the list shares it with the scene.
    Engine::Transform* t = container->transform()->Find("Item" + std::to_string(drawIndex));
    return t ? t->sceneObject() : nullptr;
}

}  // namespace User
