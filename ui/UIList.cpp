/*
 * Draws a list's rows over several frames and reports clicks and selection to native and Lua
 * callbacks. A draw call only resets the state and sets the count; Update then steps through the
 * positions, creating or reusing an item for each and filling it, and a routine one frame after
 * the last position shows the selection and announces completion. Callbacks may start a new draw
 * at nearly any point, so loops watch the shared pass and stop once it has been restarted. The
 * item list and the Lua table list run in parallel and share one index.
 */
#include "ui/UIList.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Transform.h"
#include "engine/loop/Time.h"
#include "engine/platform/Log.h"
#include "foundation/LocalConfig.h"
#include "runtime/CSEventTool.h"
#include "runtime/lua/LuaBehaviour.h"

namespace User {

// Gives an empty reference for a dead item or one without a LuaBehaviour; Draw stores that too,
// which keeps the two row lists equal in length.
ZenthoBind::LuaRef LuaTableOf(const SceneObject* item) {
    if (!Engine::IsAlive(item)) return {};
    if (auto* lb = item->GetComponent<ZenthoBind::LuaBehaviour>()) return lb->self();
    return {};
}

void PointerClick::OnPointerClick(Engine::PointerEventData& eventData) {
    // Without an event object the global click message is not sent either.
    if (!OnClick) return;
    OnClick->Invoke(&eventData);
    CSEventTool::Send("CLICK_UGUI_JUST", ObjectArray{sceneObject()});
}

bool UIList::CountAllowed(int count) {
    if (count <= kMaxDrawCount) return true;
    Engine::Log::Error("UIList: a draw of " + std::to_string(count) + " items is refused (at most " +
                       std::to_string(kMaxDrawCount) + ")");
    return false;
}

void UIList::DrawList(int count) {
    // Tested before anything is cleared, so a refused draw leaves the rows on show as they are.
    if (!CountAllowed(count)) return;
    scrollToSelected_ = true;
    // Clear restarts the pass once, which moves the serial on by one; a larger step means another
    // draw got in between.
    const unsigned serial = pass_.serial();
    Clear(count);
    // A disposer that drew again while the old items were handed back: its draw is the newer one.
    if (pass_.serial() != serial + 1) return;
    pendingCount_.reset();
    count_ = std::min(count, kMaxCount);
    delay = 0;
}

void UIList::DrawListDelay(int count, float d) {
    if (!CountAllowed(count)) return;
    const unsigned serial = pass_.serial();
    Clear(count);
    if (pass_.serial() != serial + 1) return;
    pendingCount_.reset();
    count_ = std::min(count, kMaxCount);
    delay = d;
}

void UIList::DrawListAndSelect(int count, int realindex) {
    DrawList(count);
    // This only records the index, as the rows do not exist yet; OnDrawCompleted shows it.
    SetSelectIndex(realindex);
}

void UIList::Redraw() {
    scrollToSelected_ = false;
    // A stored pending count wins over count_, and an accepted draw then discards it.
    DrawList(pendingCount_.value_or(count_));
}

void UIList::Select(int realindex) {
    // Before completion the index is just recorded, and the completion routine shows it later.
    if (SetSelectIndex(realindex) && DrawCompleted) DrawSelect(true, selectedIndex_ >= 0);
}

SceneObject* UIList::GetRenderer(int index) const {
    if (index < 0 || index >= static_cast<int>(rendererList.size())) return nullptr;
    return rendererList[static_cast<std::size_t>(index)].get();
}

ZenthoBind::LuaRef UIList::GetRendererLua(int index) const {
    if (index < 0 || index >= static_cast<int>(rendererLuaList.size())) return {};
    return rendererLuaList[static_cast<std::size_t>(index)];
}

// For an index without a live item this is the list's own local position.
Engine::Vec3 UIList::GetRendererPositionSameRoot(int index) const {
    SceneObject* item = GetRenderer(index);
    Engine::Vec3 p = item ? item->transform()->localPosition() : Engine::Vec3{};
    return p + transform()->localPosition();
}

void UIList::Update() {
    pass_.RunDeferred();  // what a callback asked for beyond the rounds made at once
    Step(static_cast<float>(Engine::Time::deltaTime()));
}

void UIList::Step(float frameTime) {
    if (drawIndex >= count_) {
        // A draw of no positions still completes, one frame later like any other.
        if (drawPending_) StartCompletion();
        return;
    }
    tempTime += frameTime;
    const int left = count_ - drawIndex;
    int n = std::min(left, kItemsPerFrame);
    // With a delay, elapsed time buys items: at delay 0.5 and tempTime 1.75, q is 3, so up to
    // three items are drawn and 0.25 is carried over. A zero delay is limited by kItemsPerFrame
    // alone.
    if (delay != 0) {
        // A tiny delay or a long frame asks for more items than remain: the count saturates.
        const double q = std::floor(static_cast<double>(tempTime) / delay);
        // Written as a negation so that a NaN quotient also returns here.
        if (!(q >= 1)) return;
        // Compared as doubles before the cast, because converting a value beyond int's range is
        // undefined.
        n = q >= n ? n : static_cast<int>(q);
    }
    // A callback may start a new draw (which clears the lists this pass indexes): the pass stops there.
    ListPass::Walk walk(pass_);
    for (int k = 0; k < n; ++k) {
        tempTime -= delay;
        const bool drawn = Draw();
        // Tested before rendererList is indexed, since a factory that drew again has emptied it.
        if (walk.Ended()) return;
        if (drawn) {
            // drawedCount counts rows and drawIndex counts positions. If position 1 of 3 yields no
            // item, positions 0 and 2 become rows 0 and 1, and callbacks receive the row number.
            SceneObject* item = rendererList[static_cast<std::size_t>(drawedCount)].get();
            // A filler error is logged and the position counts as drawn, so rows never outnumber positions.
            ListPass::Call("UIList fill", [&] { DrawRenderer(item, drawedCount); });
            if (walk.Ended()) return;
            // Decided row by row after the fill, so a click callback set later adds no relay to
            // rows already drawn.
            if (ShouldPointerClick() && Engine::IsAlive(item)) {
                auto* relay = item->GetOrAddComponent<PointerClick>();
                if (!relay->OnClick) relay->OnClick = std::make_shared<PointerClick::ClickedEvent>();
                // A reused item still carries the listener from its last draw; without this, one
                // click would be reported twice.
                relay->OnClick->RemoveAllListeners();
                relay->OnClick->AddListener(
                    PointerClick::ClickedEvent::Listener(this, &UIList::OnPointClick));
            }
            ++drawedCount;
        }
        ++drawIndex;
        if (drawIndex >= count_) {
            StartCompletion();
            return;
        }
    }
}

void UIList::StartCompletion() {
    // Cleared first so that Step, which still runs each frame, starts the completion once per
    // draw.
    drawPending_ = false;
    if (completion_) StopRoutine(completion_);
    completion_ = StartRoutine(OnDrawCompleted());
}

bool UIList::Draw() {
    Engine::RectTransform* container = listContainer.get();
    if (!container) return false;
    SceneObject* item = nullptr;
    const auto pos = static_cast<std::size_t>(drawIndex);
    // The cache is indexed by position; an entry whose item has died reads as null and is created
    // anew in the same slot.
    if (DontDestroyItem && pos < rendererCacheList.size()) item = rendererCacheList[pos].get();
    if (item) {
        item->SetActive(true);
    } else {
        const unsigned serial = pass_.serial();
        if (!ListPass::Call("UIList create", [&] {
                auto factory = OnWillCreateItem;
                item = factory ? factory(container, drawIndex) : CreateItem(container);
            }))
            item = nullptr;
        // The factory started another draw, so the lists belong to that one and this item must not
        // enter them.
        if (serial != pass_.serial()) return false;
        // A failed creation is stored as null too, holding its slot so that later positions keep
        // their index.
        if (DontDestroyItem) {
            if (pos < rendererCacheList.size())
                rendererCacheList[pos] = item;
            else
                rendererCacheList.emplace_back(item);
        }
    }
    if (!Engine::IsAlive(item)) return false;
    item->SetActive(true);
    rendererLuaList.push_back(LuaTableOf(item));
    rendererList.emplace_back(item);
    return true;
}

void UIList::DrawRenderer(SceneObject* item, int index) {
    const int real = Index2RealIndex(index);
    // Copies: a filler may set the fillers again while it runs.
    if (auto fill = onInitializeItem) fill(item, index, real);
    if (auto fill = OnLuaInitializeItem) fill(GetRendererLua(index), index, real);
}

bool UIList::ShouldPointerClick() const {
    // Select callbacks count as well, because a click on a row also moves the selection.
    return OnRendererClick || OnRendererSelect || OnLuaRendererClick || OnLuaRendererSelect;
}

void UIList::OnPointClick(Engine::PointerEventData* eventData) {
    SceneObject* pressed = eventData ? eventData->pointerPress.get() : nullptr;
    // Stays -1 when the pressed object is no row, and then both click callbacks are skipped.
    int index = -1;
    for (std::size_t i = 0; i < rendererList.size() && pressed; ++i)
        if (rendererList[i].get() == pressed) {
            index = static_cast<int>(i);
            break;
        }
    const int real = Index2RealIndex(index);
    ListPass::Walk walk(pass_);
    if (index >= 0) {
        SceneObject* item = GetRenderer(index);
        // Item and table are both fetched before the first callback, which may change the lists.
        ZenthoBind::LuaRef table = GetRendererLua(index);
        if (auto click = OnRendererClick) ListPass::Call("UIList click", [&] { click(item, index, real); });
        if (auto click = OnLuaRendererClick; click && !walk.Ended())
            ListPass::Call("UIList click", [&] { click(table, index, real); });
    }
    // A click callback that drew again has shown its own selection.
    if (walk.Ended()) return;
    if (HasSelectCallback() && SetSelectIndex(real)) DrawSelect(false, false);
}

bool UIList::SetSelectIndex(int realindex) {
    // Any negative index means no selection. With a real count of 5, -7 is stored as -1, 4 is
    // accepted and 5 is refused.
    if (realindex < 0) realindex = -1;
    if (realindex >= GetRealCount()) return false;
    // The veto is also asked about -1; a refusal leaves the old selection in place.
    if (OnWillSelectItem && !OnWillSelectItem(realindex)) return false;
    SetSelectedIndex(realindex);
    return true;
}

void UIList::DrawSelect(bool update, bool scrollToSelected) {
    if (!HasSelectCallback()) return;
    // A select callback that selects again is shown once this walk is over, not from inside it.
    if (pass_.Defer([this, update, scrollToSelected] { DrawSelect(update, scrollToSelected); },
                    &selectedIndex_))
        return;
    ListPass::Walk walk(pass_);
    // Skipped positions can leave fewer rows than count_, hence the smaller bound.
    for (int i = 0; i < std::min(count_, static_cast<int>(rendererList.size())); ++i) {
        const int r = Index2RealIndex(i);
        if (r < 0) continue;
        // Rows that are not selected are called too, with false, which lets the previously
        // selected row drop its highlight.
        const bool on = r == selectedIndex_;
        SceneObject* item = GetRenderer(i);
        ZenthoBind::LuaRef table = GetRendererLua(i);
        if (auto sel = OnRendererSelect) ListPass::Call("UIList select", [&] { sel(item, i, r, on); });
        if (walk.Ended()) return;
        if (auto sel = OnLuaRendererSelect) ListPass::Call("UIList select", [&] { sel(table, i, r, on); });
        if (walk.Ended()) return;
    }
}

Engine::Routine UIList::OnDrawCompleted() {
    co_await Engine::NextFrame{};
    // Set before the selection is shown, so a Select made by one of those callbacks is shown as
    // well and not merely recorded.
    DrawCompleted = true;
    DrawSelect(true, scrollToSelected_);
    if (auto done = OnListDrawCompleted) ListPass::Call("UIList completion", [&] { done->Invoke(); });
}

void UIList::ClearList(int count) {
    // Drawing 3 items after 5 hides cached positions 3 and 4; Draw reuses 0 to 2.
    if (DontDestroyItem)
        for (std::size_t i = static_cast<std::size_t>(std::max(count, 0)); i < rendererCacheList.size(); ++i)
            if (SceneObject* o = rendererCacheList[i].get()) o->SetActive(false);
    rendererList.clear();
    rendererLuaList.clear();
}

void UIList::Clear(int count) {
    // Ends the walks still under way, so their loops stop before indexing the emptied lists.
    pass_.Restart();
    DrawCompleted = false;
    drawIndex = 0;
    ClearList(count);
    drawedCount = 0;
    tempTime = 0;
    // Lets a draw of zero positions reach its completion as well.
    drawPending_ = true;
    if (completion_) {
        // Otherwise the previous draw's completion could be announced in the middle of the new
        // one.
        StopRoutine(completion_);
        completion_ = {};
    }
}

void UIList::DestroyList() {
    if (DontDestroyItem) return;
    // The items leave the list before Lua sees them: a disposer that draws again finds none to hand back.
    std::vector<Engine::WeakRef<SceneObject>> items;
    items.swap(rendererList);
    std::vector<int> reals;
    // Real indexes are worked out before any disposer runs, as a disposer may change the list's
    // state.
    for (std::size_t i = 0; i < items.size(); ++i) reals.push_back(Index2RealIndex(static_cast<int>(i)));
    rendererLuaList.clear();
    ListPass::Walk walk(pass_);
    // The walk is not tested here: every item taken over must be disposed of, even if a disposer
    // starts a new draw.
    for (std::size_t i = 0; i < items.size(); ++i) {
        SceneObject* item = items[i].get();
        if (!item) continue;
        const int index = static_cast<int>(i);
        // A disposer that fails leaves the item to the list, which destroys it: no ghost row remains.
        auto dispose = OnWillDestroyItem;
        if (!dispose || !ListPass::Call("UIList dispose", [&] { dispose(item, index, reals[i]); }))
            Engine::Object::Destroy(item);
    }
}

void UIList::InitEvent() {
    // Drops an earlier registration, so calling this twice leaves one listener.
    RemoveEvent();
    destroyAllListenId =
        CSEventTool::Add("DESTROY_ALL_NODE", CSEventTool::EventBack(this, &UIList::OnDestroyAllNode));
}

void UIList::RemoveEvent() {
    if (destroyAllListenId >= 0) CSEventTool::Remove("DESTROY_ALL_NODE", destroyAllListenId);
    destroyAllListenId = -1;
}

void UIList::OnDestroyAllNode(const ObjectArray&) {
    // From here on DestroyList destroys the items itself.
    OnWillDestroyItem = nullptr;
}

void UIList::OnDestroy() {
    RemoveEvent();
    // While the client restarts or quits the Lua state is going away: nothing is handed back to it.
    const auto life = Zentho::Sys::LocalConfig::gameLife;
    // Has to precede the clearing below, since it takes the items from rendererList.
    if (life != 4 && life != 6) DestroyList();
    OnListDrawCompleted = nullptr;
    onInitializeItem = nullptr;
    OnLuaInitializeItem = nullptr;
    OnRendererClick = nullptr;
    OnRendererSelect = nullptr;
    OnLuaRendererClick = nullptr;
    OnLuaRendererSelect = nullptr;
    rendererList.clear();
    rendererLuaList.clear();
    rendererCacheList.clear();
}

}  // namespace User
