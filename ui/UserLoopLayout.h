#pragma once
// The paged chat list. UserLoopLayout shows a window of consecutive entries of a long, growing list inside a
// vertical UserScrollRect: it is the scroll view's content, its parent the viewport. Lua owns the data and
// the item objects: a Lua factory makes the item of a data index, the layout tells Lua when an item is
// initialised and dropped, and fetches one page at a time as the reader reaches either end. While items
// are added the scroll view is frozen, and at the end of the frame the content is shifted so that what the
// reader saw stays in place. UserScrollRect is the scroll view that ignores the rest of a drag once
// frozen. Main thread only.

#include <array>
#include <cstdint>
#include <vector>

#include "bind/LuaRef.h"
#include "engine/core/Callback.h"
#include "engine/ui/ScrollRect.h"
#include "runtime/ObjectArray.h"
#include "ui/ListPass.h"

namespace ZenthoBind {
class LuaBehaviour;
}

namespace User {

class UserScrollRect : public Engine::ScrollRect {
  public:
    bool canDrag = true;
    void OnBeginDrag(Engine::PointerEventData& eventData) override;
    void OnDrag(Engine::PointerEventData& eventData) override;
    void OnEndDrag(Engine::PointerEventData& eventData) override;
    std::shared_ptr<Engine::Component> Clone() const override;
};

class UserLoopLayout : public Engine::UIBehaviour {
  public:
    using ItemFactory = Engine::Callback<ZenthoBind::LuaBehaviour*(Engine::Transform*, int)>;
    using ItemHook = Engine::Callback<void(ZenthoBind::LuaRef, int)>;
    enum class ScrollTo { None = 0, Top = 1, Bottom = 2 };

    struct TempItem {
        Engine::WeakRef<Engine::SceneObject> go;
        Engine::WeakRef<Engine::RectTransform> trans;
        ZenthoBind::LuaRef luaTable;
        Engine::Vec2 pos{0, 0};
        int dataIndex = 0;
    };

    bool alwaysScrollToEndForNew = false;
    // The largest page Lua may ask for: a page is made in one frame, so a bigger one would stall it.
    int maxPageCount = 200;
    ItemFactory onWillCreateItem;
    ItemHook onWillDestroyItem;
    ItemHook onInitializeItem;
    double destroyAllListenId = -1;
    std::array<Engine::Vec3, 4> scrollPos{};
    Engine::WeakRef<UserScrollRect> scrollRect;
    Engine::WeakRef<Engine::RectTransform> scrollTrans;
    Engine::WeakRef<Engine::RectTransform> viewRectTrans;
    int maxDataCount_ = 0;
    int itemMaxCount_ = 0;
    int pageCount_ = 0;
    int dataIndex_ = 0;
    float oldViewHeight = 0;
    Engine::Vec2 oldViewPos{0, 0};
    std::vector<TempItem> itemList;
    Engine::Vec2 pivot{0, 0};

    int maxDataCount() const { return maxDataCount_; }
    void DrawList(int maxCount, int pageCount, int dataIndex);
    void DrawListAndScrollToBegin(int maxCount, int pageCount, int dataIndex);
    void ClearList();
    void AddItem(int maxCount, int pageCount, int createCount);
    void ScrollBottom();
    int GetEndRealIndex() const;
    int GetStartRealIndex() const;
    void BottomCreate();
    void TopCreate();
    // The scroll view's value-changed listener.
    void OnScrollValueChanged(Engine::Vec2 normalized);

    void Awake() override;
    void Start() override;
    // Makes what a hook asked for beyond the rounds made at the end of its walk.
    void Update() override { pass_.RunDeferred(); }
    void OnDestroy() override;
    void OnRectTransformDimensionsChange() override;
    std::shared_ptr<Engine::Component> Clone() const override;

  private:
    // False when the factory failed: the fetch stops there, so the window stays consecutive.
    bool CreateItem(int dataIndex, bool atBottom);
    void ClearItems();
    // Ends a freeze whose fetch a new draw cut short: the scroll view is enabled at the end of the frame.
    Engine::Routine Thaw();
    // Creates entries from, from + step, … up to but not including to; false when a new draw cut it short.
    bool Fetch(std::int64_t from, std::int64_t to, int step, bool atBottom);
    void EndFetch();
    bool fetchCut_ = false;
    void StartScrolling(ScrollTo to);
    Engine::Routine Scrolling(ScrollTo to);
    void StopScroll();
    bool TryRemoveOverflowItems();
    bool WillSetScrollToEnd();
    Engine::Routine SetEase(bool isBottom);
    void OnDestroyAllNode(const ObjectArray& args);
    void Draw(int maxCount, int pageCount, int dataIndex, ScrollTo to);
    // Every draw and clear restarts it; window moves asked from inside a hook wait for the walk's end.
    ListPass pass_;
};

}  // namespace User
