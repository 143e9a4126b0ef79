#pragma once
// The recycling grid: a small fixed pool of item objects (the direct children of the scroll view's content)
// shows a long data list. The pool is laid out as lines of ConstraintCount cells; when the scroll position
// changes, items that left the view jump one pool span to the other side, work out from their position
// which data index they now show and are refilled. It also scrolls to a selected index, optionally centred
// and eased over frames (each grid has its own easing clock). Lua drives it directly and through UILoop.
// Main thread only.

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UIEvent.h"
#include "ui/UIList.h"

class GridAndLoop : public Engine::UIBehaviour,
                    public Engine::IBeginDragHandler,
                    public Engine::IDragHandler,
                    public Engine::IEndDragHandler {
  public:
    enum class ArrangeType { Horizontal = 0, Vertical = 1 };
    using OnInitializeItem = User::ObjectFiller;
    using OnWrapList = Engine::Callback<void()>;
    using ItemUpdate = Engine::UIEvent<Engine::SceneObject*, int, int>;

    bool isInitOnStart = true;
    bool ScrollToCenterOnSelected = false;
    bool EasyAnimation = false;
    float EasySpeed = 0.05f;
    bool canEase = false;
    float minimum = -1;
    float maximum = 1;
    // The easing clock. Each grid has its own, so two grids easing at once do not disturb each other.
    float tempTime = 0;
    int cell_x = 100, cell_y = 100;
    int minIndex = 0;
    int _dataNum = 0;
    ArrangeType arrangeType = ArrangeType::Horizontal;
    // Cells across one line; from Lua at most kMaxConstraintCount (a loop list's pool follows it).
    static constexpr int kMaxConstraintCount = 1000;
    int ConstraintCount = 0;
    Engine::WeakRef<Engine::Transform> mTrans;
    Engine::WeakRef<Engine::RectTransform> mRTrans;
    Engine::WeakRef<Engine::ScrollRect> mScroll;
    Engine::WeakRef<Engine::RectTransform> scrollRt;
    OnInitializeItem onInitializeItem;
    OnWrapList onWrapList;
    bool mHorizontal = false;
    std::vector<Engine::WeakRef<Engine::Transform>> mChild;
    float extents = 0;
    Engine::Vec2 SR_size{0, 0};
    Engine::Vec2 startAxis{0, 0};
    bool hasAwaked = false, hasReposition = false, hasInitList = false;
    int _selectIndex = -1;
    float easeValue_ = 0;
    int datarows = 0, datacols = 0;
    int reuse_item_count = 0;

    int dataNum() const { return _dataNum; }
    void SetDataNum(int n) {
        _dataNum = n;
        hasReposition = false;
        // Asked from inside a refill: the walk under way ends, and the pool is laid out for the new count
        // once it is over.
        DeferLayout(
            [this] {
                if (!hasReposition) RePosition(false);
            },
            &_dataNum);
    }
    Engine::RectTransform* CurrentRTrans() const { return mRTrans.get(); }
    Engine::ScrollRect* CurrentScrollRect() const { return mScroll.get(); }

    void AddItem(Engine::Transform* item, int imax);
    void RePosition(bool scrollToSelected = true);
    void ResetPosition();
    void SetSelectIndex(int index) { SetSelectIndex(index, true, true); }
    void SetSelectIndex(int index, bool update, bool scrollToSelected);
    void SetScrollRectPos(float ease);
    int Index2RealIndex(int index) const;
    void SetArrangeType(bool isVertical) {
        arrangeType = isVertical ? ArrangeType::Vertical : ArrangeType::Horizontal;
    }
    // The normalised scroll position as the grid reads it: 0 at the start (top or left), 1 at the end.
    float ScrollPosition() const;

    void OnBeginDrag(Engine::PointerEventData& e) override;
    void OnDrag(Engine::PointerEventData& e) override;
    void OnEndDrag(Engine::PointerEventData& e) override;

    void Awake() override { SetUp(); }
    void Update() override;
    std::shared_ptr<Engine::Component> Clone() const override;

    // The scroll listener (WrapContent), registered on the scroll view's value-changed event.
    void WrapContent(Engine::Vec2 normalized);
    // Full layout of the pool for the current scroll position (WarpContentByRange).
    void WarpContentByRange();
    // Scrolls to the selection (UpdateSelect).
    void UpdateSelect();

  private:
    void SetUp();
    void CollectPool();
    void DataValues();
    void PoolShape(int poolSize, int& cols, int& rows) const;
    Engine::Vec2 PoolPlace(int i, int cols, int rows) const;
    int RealIndexAt(float x, float y) const;
    bool Valid(int index) const { return index >= minIndex && index < _dataNum; }
    // Viewport corners in the grid's space: top-left and bottom-right.
    void ViewportInGrid(Engine::Vec2& topLeft, Engine::Vec2& bottomRight) const;
    // Distance of a point from the content's start edge along the scroll axis.
    float AlongAxis(Engine::Vec2 p) const { return mHorizontal ? p.x : -p.y; }
    void Refill(Engine::Transform* item, int poolIndex, int realIndex);
    void ApplyTarget();
    void SetPosition(float p);
    int cc() const { return ConstraintCount <= 0 ? 1 : ConstraintCount; }
    // Pool items a layout places: the whole pool, also when the data is shorter than it, so that a short
    // list scrolled or jumped keeps every cell it shows.
    int LaidOut() const {
        return _dataNum > 0 ? std::max(reuse_item_count, static_cast<int>(pool_.size())) : 0;
    }
    // A layout asked from inside a refill ends the walk under way and runs once that walk is over.
    bool DeferLayout(std::function<void()> f, const void* key) {
        if (!pass_.Defer(std::move(f), key)) return false;
        pass_.Restart();
        return true;
    }
    User::ListPass pass_;
    // The pool item at i, or null once destroyed. The pool holds its objects, so the per-frame walk reads
    // them without taking weak references.
    Engine::Transform* PoolAt(std::size_t i) const {
        Engine::Transform* t = i < pool_.size() ? pool_[i] : nullptr;
        return t && !t->destroyed() && !t->sceneObject()->destroyed() ? t : nullptr;
    }
    void Hold(Engine::Transform* t);
    std::vector<Engine::Transform*> pool_;
    std::vector<std::shared_ptr<Engine::Object>> poolHold_;
    std::vector<int> poolReal_;             // each pool item's real index …
    std::vector<Engine::Vec3> poolRealAt_;  // … and the position it was worked out for
};
