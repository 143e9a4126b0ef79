#pragma once
// The base of the item lists that Lua screens fill (User.UIList), and the click relay it puts on items
// (User.PointerClick). Lua sets a count; the per-frame step obtains one item per position (from the Lua
// factory, the cache, or the subclass's CreateItem), fills it through the fillers, relays clicks and
// selection, and a routine raises OnListDrawCompleted one frame after the last position. A draw of any
// count, 0 included, completes. Subclasses (UILoop, UIGrid, UICube) choose where items come from and how
// positions map to data indexes. Main thread only: the engine calls the step and the click handlers.

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "bind/LuaRef.h"
#include "engine/core/Callback.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIEvent.h"
#include "runtime/ObjectArray.h"
#include "ui/ListPass.h"

namespace User {

using Engine::SceneObject;

// Callback types of the list family (GridAndLoop's item filler is the object filler).
using ObjectFiller = Engine::Callback<void(SceneObject*, int, int)>;
using TableFiller = Engine::Callback<void(ZenthoBind::LuaRef, int, int)>;
using ObjectClick = Engine::Callback<void(SceneObject*, int, int)>;
using ObjectSelect = Engine::Callback<void(SceneObject*, int, int, bool)>;
using TableClick = Engine::Callback<void(ZenthoBind::LuaRef, int, int)>;
using TableSelect = Engine::Callback<void(ZenthoBind::LuaRef, int, int, bool)>;
using ItemFactory = Engine::Callback<SceneObject*(Engine::RectTransform*, int)>;
using ItemDisposer = Engine::Callback<void(SceneObject*, int, int)>;
using SelectVeto = Engine::Callback<bool(int)>;
using ListEvent = Engine::UIEvent<>;

// The Lua table bound to an item by its LuaBehaviour, or an empty reference.
ZenthoBind::LuaRef LuaTableOf(const SceneObject* item);

class PointerClick : public Engine::UIBehaviour, public Engine::IPointerClickHandler {
  public:
    using ClickedEvent = Engine::UIEvent<Engine::PointerEventData*>;
    std::shared_ptr<ClickedEvent> OnClick = std::make_shared<ClickedEvent>();
    // Invokes OnClick, then sends "CLICK_UGUI_JUST" with this object; nothing without OnClick.
    void OnPointerClick(Engine::PointerEventData& eventData) override;
    std::shared_ptr<Engine::Component> Clone() const override { return std::make_shared<PointerClick>(); }
};

class UIList : public Engine::UIBehaviour {
  public:
    // The most positions one draw holds (a count from Lua past it is a Lua error naming it), and the most
    // drawn in one frame: a larger draw goes on over the next frames.
    static constexpr int kMaxCount = 100000;
    static constexpr int kItemsPerFrame = 500;

    std::shared_ptr<ListEvent> OnListDrawCompleted = std::make_shared<ListEvent>();
    ObjectFiller onInitializeItem;
    TableFiller OnLuaInitializeItem;
    ObjectClick OnRendererClick;
    ObjectSelect OnRendererSelect;
    TableClick OnLuaRendererClick;
    TableSelect OnLuaRendererSelect;
    ItemFactory OnWillCreateItem;
    ItemDisposer OnWillDestroyItem;
    SelectVeto OnWillSelectItem;
    Engine::WeakRef<Engine::RectTransform> listContainer;
    bool DontDestroyItem = false;

    int drawIndex = 0;
    std::vector<Engine::WeakRef<SceneObject>> rendererList;
    std::vector<ZenthoBind::LuaRef> rendererLuaList;
    std::vector<Engine::WeakRef<SceneObject>> rendererCacheList;
    bool DrawCompleted = false;
    int drawedCount = 0;
    int count_ = 0;
    bool scrollToSelected_ = true;
    float delay = 0;
    float tempTime = 0;
    int selectedIndex_ = -1;
    int preSelectedIndex_ = -1;
    double destroyAllListenId = -1;

    virtual void SetCount(int value) {
        if (!CountAllowed(value)) return;
        // Asked from inside a callback: the walk under way keeps the count it began with; a redraw asked
        // after it draws the new one.
        if (pass_.Walking()) {
            pendingCount_ = value;
            pass_.Defer([this] { ApplyPendingCount(); });
            return;
        }
        count_ = std::min(value, kMaxCount);
    }
    int selectedIndex() const { return selectedIndex_; }
    int preSelectedIndex() const { return preSelectedIndex_; }

    virtual void DrawListDelay(int count, float delay);
    virtual void DrawList(int count);
    // A draw makes an item for every position (all in one frame without a delay), so a count a script
    // passes is bounded: past this one the draw is refused with an error and the list stays as it was.
    static constexpr int kMaxDrawCount = 100000;
    virtual void DrawListAndSelect(int count, int realindex);
    virtual void Redraw();
    // The per-frame step (Update calls it).
    virtual void Step(float frameTime);
    virtual bool ShouldPointerClick() const;
    virtual void DrawRenderer(SceneObject* item, int index);
    virtual void OnPointClick(Engine::PointerEventData* eventData);
    virtual int Index2RealIndex(int index) const { return index; }
    virtual void Select(int realindex);
    virtual bool SetSelectIndex(int realindex);
    virtual int GetRealCount() const { return count_; }
    virtual Engine::Routine OnDrawCompleted();
    virtual void DrawSelect(bool update, bool scrollToSelected);
    virtual bool Draw();
    virtual SceneObject* CreateItem(Engine::RectTransform* container) = 0;
    virtual void ClearList(int count);
    virtual void Clear(int count);
    virtual void DestroyList();
    virtual Engine::Vec3 GetRendererPositionSameRoot(int index) const;

    SceneObject* GetRenderer(int index) const;
    ZenthoBind::LuaRef GetRendererLua(int index) const;
    void InitEvent();
    void RemoveEvent();
    void OnDestroyAllNode(const ObjectArray& args);

    void Awake() override { InitEvent(); }
    void Update() override;
    void OnDestroy() override;

  protected:
    void SetSelectedIndex(int value) {
        if (value != selectedIndex_) preSelectedIndex_ = selectedIndex_;
        selectedIndex_ = value;
    }
    // Starts the completion routine of the current draw (stopping one still waiting from an earlier draw).
    void StartCompletion();
    bool HasSelectCallback() const {
        return static_cast<bool>(OnRendererSelect) || static_cast<bool>(OnLuaRendererSelect);
    }
    // Every Clear restarts it, so a walk sees a draw begun inside one of its callbacks.
    ListPass pass_;
    std::optional<int> pendingCount_;
    void ApplyPendingCount() {
        if (pendingCount_) count_ = *pendingCount_;
        pendingCount_.reset();
    }

  private:
    static bool CountAllowed(int count);
    bool drawPending_ = false;
    Engine::RoutineHandle completion_;
};

}  // namespace User
