#pragma once
// The in-house virtualised list: lays any number of data items out as a grid, a row or a column inside a
// scroll view and keeps item objects only for the visible ones, reusing or recycling the others. The
// caller adds plain data objects and fills each item in OnRenderItem; the list does the geometry, the
// visible window, item reuse and animated scrolling. Work asked between frames is collected and done once
// a frame. ScrollListPage snaps to whole pages after a drag; ScrollListSelection keeps a selection with
// minimum and maximum counts and marks it on each item. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UIEvent.h"
#include "ui/ListPass.h"
#include "ui/inhouse/Common.h"

namespace InHouse {

// A data object of the list: shared, compared by identity, typed for GetDatasCopy.
class ListData {
  public:
    ListData() = default;
    template <class T>
    ListData(std::shared_ptr<T> p) : ptr_(std::move(p)), type_(&typeid(T)) {}
    template <class T>
    std::shared_ptr<T> As() const {
        return type_ && *type_ == typeid(T) ? std::static_pointer_cast<T>(ptr_) : nullptr;
    }
    explicit operator bool() const { return static_cast<bool>(ptr_); }
    friend bool operator==(const ListData& a, const ListData& b) { return a.ptr_ == b.ptr_; }

  private:
    std::shared_ptr<void> ptr_;
    const std::type_info* type_ = nullptr;
};

struct ScrollListItemModel {
    ListData Data;
    float Width = 0, Height = 0;
};

class ScrollListItem : public Engine::Component {
  public:
    Engine::WeakRef<Engine::RectTransform> RectTransform;
    Engine::WeakRef<Engine::CanvasGroup> CanvasGroup;
    int Index = -1;
    ListData Data;
    float Width() const;
    float Height() const;
    void SetWidth(float w);
    void SetHeight(float h);
    void Awake() override;
};

struct GridPos {
    int X = 0, Y = 0;
    float PixelX = 0, PixelY = 0;
    int Index = -1;
    int gridRowCount = 0, gridColCount = 0;
    float gridW = 0, gridH = 0;
    GridPos(int x, int y, int colCount, int rowCount, float w, float h);
    void AxisFlip() { Index = gridRowCount * X + Y; }
};

class ScrollListPage;
class ScrollListSelection;

class BaseScrollList : public Engine::UIBehaviour {
  public:
    enum class LayoutType { GRID = 0, HORIZONTAL = 1, VERTICAL = 2 };
    enum class EGridConstraint { FLEXIBLE = 0, FIXED_COLUMN_COUNT = 1, FIXED_ROW_COUNT = 2 };
    enum class ChildAlignment { Middle = 0, Top = 1, Bottom = 2, Left = 3, Right = 4 };
    enum class EKeepPaddingType { NONE = 0, START = 1, END = 2 };
    struct UpdateData {
        bool IsResizeContent = false;
        bool IsRefresh = false;
        bool IsForceRefreshItem = false;
        EKeepPaddingType KeepPaddingType = EKeepPaddingType::NONE;
        Engine::Vec2 TempLastContentRect{0, 0};  // the content's size before this pass's resize
    };

    // Settings.
    bool IsDeleteAndRecycleItem = false;
    bool HideItemWithCanvasGroup = false;
    int RecycleCountLimit = 10;
    Engine::WeakRef<Engine::ScrollRect> ScrollRect;
    Engine::WeakRef<Engine::RectTransform> Viewport, Content;
    Engine::WeakRef<Engine::SceneObject> ItemPrefab;
    LayoutType Layout = LayoutType::GRID;
    float PaddingLeft = 0, PaddingRight = 0, PaddingTop = 0, PaddingBottom = 0;
    Engine::Vec2 Spacing{0, 0};
    EGridConstraint Constraint = EGridConstraint::FLEXIBLE;
    int ConstraintCount = 2;
    ChildAlignment Alignment = ChildAlignment::Top;
    float LerpAnimSpeed = 0;

    // Events.
    Engine::UIEvent<ScrollListItem*> OnItemBeforeReuse;
    Engine::UIEvent<ScrollListItem*, ListData, bool> OnRenderItem;
    Engine::UIEvent<> OnRebuildContent;
    Engine::UIEvent<> OnRefresh;
    Engine::UIEvent<ScrollListItem*, ListData> OnRecycleItem;
    void AddBeforReuseListener(Engine::UIEvent<ScrollListItem*>::Listener l) {
        OnItemBeforeReuse.AddListener(std::move(l));
    }
    void AddRenderItemListener(Engine::UIEvent<ScrollListItem*, ListData, bool>::Listener l) {
        OnRenderItem.AddListener(std::move(l));
    }
    void AddRebuildContentListener(Engine::UIEvent<>::Listener l) {
        OnRebuildContent.AddListener(std::move(l));
    }
    void AddRefreshListener(Engine::UIEvent<>::Listener l) { OnRefresh.AddListener(std::move(l)); }
    void AddRecycleItemListener(Engine::UIEvent<ScrollListItem*, ListData>::Listener l) {
        OnRecycleItem.AddListener(std::move(l));
    }

    // Data.
    virtual void AddRange(const std::vector<ListData>& items);
    virtual void Add(ListData data);
    virtual void Insert(int index, ListData data);
    virtual bool Remove(const ListData& data);
    virtual void RemoveAt(int index);
    virtual void Clear(bool isDestory);
    int GetDataIndex(const ListData& data) const;
    int ItemCount() const { return static_cast<int>(ItemModels.size()); }
    // Every data object as a T; none, with an error line, when one is of another type.
    template <class T>
    std::optional<std::vector<std::shared_ptr<T>>> GetDatasCopy() const {
        std::vector<std::shared_ptr<T>> out;
        for (const auto& m : ItemModels) {
            auto p = m->Data.As<T>();
            if (!p) {
                LogMoudle::LogError(UIMoudle::MoudleName,
                                    {"GetDatasCopy: a data object is not of the asked type"});
                return std::nullopt;
            }
            out.push_back(std::move(p));
        }
        return out;
    }

    // Scrolling.
    virtual void ScrollToIndex(int index);
    virtual void ScrollToItem(const ListData& data);
    virtual void ScrollToPosition(Engine::Vec3 position);
    void StopLerpAnim();
    Engine::Vec2 GetDistanceToEnd() const;

    void MarkDirty(bool isResizeContent, EKeepPaddingType keep);
    void RefreshItems();

    // Queries.
    bool CheckItemShowing(int index) const;
    Engine::RectTransform* GetItemTransformByIndex(int index) const;
    Engine::RectTransform* GetItemTransform(const ListData& data) const;
    float ContentWidth() const;
    float ContentHeight() const;
    Engine::Vec2 viewportSize() const { return ViewportSize; }
    Engine::Vec2 ItemDefaultfSize() const { return itemDefaultfSize; }
    int rowCount() const { return RowCount; }
    int colCount() const { return ColCount; }
    int lastStartIndex() const { return LastStartIndex; }
    float contentRenderStartPos() const { return ContentRenderStartPos; }
    ScrollListSelection* GetSelectionComponent();
    ScrollListPage* GetPageComponent();
    // Stops listening to the scroll view and destroys the component.
    void Destroy();

    const UpdateData& updateData() const { return updateData_; }
    const std::vector<std::shared_ptr<ScrollListItemModel>>& ItemModelsList() const { return ItemModels; }
    std::size_t recycledCount() const { return recycledItems.size(); }
    std::size_t cachedCount() const { return CachedItems.size(); }
    bool isLerpAnim() const { return IsLerpAnim; }

    void Awake() override;
    void Update() override;

  protected:
    virtual void ScrollInitialize();
    virtual void ScrollAnimUpdate();
    virtual void ScrollUpdate();
    virtual void ResizeContent(UpdateData& updateConfig);
    virtual void Refresh(UpdateData& updateConfig, int& lastStartIndex);
    virtual bool AdjustmentItemSize(ScrollListItem* item);

    std::vector<std::shared_ptr<ScrollListItemModel>> ItemModels;
    // Keyed by the model itself: an entry holds its model, so a new model never takes a removed one's
    // place (and its item).
    using ModelItems =
        std::vector<std::pair<std::shared_ptr<ScrollListItemModel>, Engine::WeakRef<ScrollListItem>>>;
    ModelItems ShowingItems;
    ModelItems CachedItems;
    std::vector<Engine::WeakRef<ScrollListItem>> recycledItems;
    Engine::Vec2 itemDefaultfSize{0, 0}, ViewportSize{0, 0};
    int RowCount = 0, ColCount = 0;
    float bigW = 0, bigH = 0;
    float ContentRenderStartPos = 0;
    int LastStartIndex = -1;
    bool IsLerpAnim = false;
    Engine::Vec3 AnimTargetPos{0, 0, 0};

  private:
    // A frame's pass and every data change walk under it: data changed from inside a listener is changed
    // once that walk is over, never under the walk's feet.
    User::ListPass pass_;
    UpdateData updateData_;
    ScrollListItem* Acquire(const std::shared_ptr<ScrollListItemModel>& m, int index, ModelItems& old);
    // Takes a removed model's entries out of both lists and lets its item go.
    void DropModel(const ScrollListItemModel* m);
    void Place(ScrollListItem* item, float ox, float oy);
    void Render(ScrollListItem* item, bool isRefresh);
    void Release(ScrollListItem* item);
    void MeasureDefaultSize();
    void OnScrollChanged(Engine::Vec2);
    Engine::Vec2 ContentCorner() const;
    Engine::Vec2 ContentPos() const;
    void SetContentPos(Engine::Vec2 p);
    ScrollListItem* CachedFor(const ScrollListItemModel* m) const;
    Engine::WeakRef<ScrollListSelection> selection_;
    Engine::WeakRef<ScrollListPage> page_;
    bool companionsLooked_ = false;
};

class ScrollListPage : public Engine::UIBehaviour,
                       public Engine::IBeginDragHandler,
                       public Engine::IDragHandler,
                       public Engine::IEndDragHandler {
  public:
    Engine::WeakRef<InHouse::BaseScrollList> BaseScrollList;
    float NextPageDelta = 50;
    int ShowItemNumPerPage = 1;
    Engine::Vec3 BeginDragPos{0, 0, 0};
    int ShowingPageIdx() const { return showingPageIdx_; }
    void ShowNextPage() { ShowPageByIdx(showingPageIdx_ + 1); }
    void ShowPrevPage() { ShowPageByIdx(showingPageIdx_ - 1); }
    void ShowPageByIdx(int idx);
    void OnBeginDrag(Engine::PointerEventData& e) override;
    void OnDrag(Engine::PointerEventData&) override {}
    void OnEndDrag(Engine::PointerEventData& e) override;
    void Awake() override;

  private:
    Engine::Vec3 DragPos(const Engine::PointerEventData& e) const;
    int showingPageIdx_ = 0;
};

class ScrollListSelectionItem : public Engine::UIBehaviour, public Engine::IPointerClickHandler {
  public:
    Engine::WeakRef<ScrollListItem> ScrollIListItem;
    Engine::WeakRef<Engine::CanvasGroup> SelectionCanvasGroup;
    Engine::UIEvent<ScrollListSelectionItem*> SelectionClick;
    void InitSelectionItem(ScrollListItem* listItem, const std::string& nodePath,
                           Engine::UIEvent<ScrollListSelectionItem*>::Listener onClick);
    void OnPointerClick(Engine::PointerEventData&) override { SelectionClick.Invoke(this); }
};

class ScrollListSelection : public Engine::UIBehaviour {
  public:
    Engine::WeakRef<InHouse::BaseScrollList> BaseScrollList;
    int MaxSelectNum = 1;
    int MinSelectNum = 1;
    bool UnSelectedOnSelectedItem = false;
    std::string SelectedItemNode;
    std::vector<ListData> selectedDataList;
    Engine::UIEvent<> OnSelectChange;
    Engine::UIEvent<ListData> OnItemClick;

    bool SetSelectData(const ListData& data);
    bool SetUnselectData(const ListData& data);
    void ClearSelectData();
    void SetSelectDataList(const std::vector<ListData>& list);
    ListData GetSelectData() const {
        return selectedDataList.empty() ? ListData{} : selectedDataList.front();
    }
    std::optional<std::vector<ListData>> GetSelectDataList() const {
        if (selectedDataList.empty()) return std::nullopt;
        return selectedDataList;
    }
    bool IsDataSelected(const ListData& data) const;
    void AddSelectChangeListener(Engine::UIEvent<>::Listener l) { OnSelectChange.AddListener(std::move(l)); }
    void AddClickItemListener(Engine::UIEvent<ListData>::Listener l) {
        OnItemClick.AddListener(std::move(l));
    }

    void Awake() override;
    void OnDisable() override { selectedDataList.clear(); }

  private:
    void Changed();
    void OnRender(ScrollListItem* item, ListData data, bool isRefresh);
    void OnClick(ScrollListSelectionItem* relay);
};

}  // namespace InHouse
