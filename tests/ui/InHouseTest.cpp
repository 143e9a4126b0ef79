/*
 * Exercises the scroll list and its paging and selection add-ons, then the click helpers, layer
 * root, singletons and text and folder helpers. List tests share one path: Build wires a view,
 * Fill adds numbered data, and a Frame lays the items out and calls the render listener, which
 * logs index, id and refresh flag. Changes to the content position are made by hand, so MarkDirty
 * and another Frame must follow before results are read. The refresh flag tells whether an item
 * has to be filled again, and much of the caching behaviour is judged by it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/platform/Log.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "foundation/FileUtilNew.h"
#include "tests/ui/UiListTestSupport.h"
#include "ui/inhouse/BaseScrollList.h"
#include "ui/inhouse/Behaviours.h"
#include "ui/inhouse/Common.h"

namespace {

using Engine::RectTransform;
using Engine::SceneObject;
using InHouse::BaseScrollList;
using InHouse::ListData;

struct Msg {
    int id;
};
// Each call wraps a new object, so two calls with one id are still different data. Tests that
// compare data keep the ListData and pass the same one back.
ListData Data(int id) {
    return ListData(std::make_shared<Msg>(Msg{id}));
}
// Data of another type yields null and so -1, which no test uses as an id.
int IdOf(const ListData& d) {
    auto m = d.As<Msg>();
    return m ? m->id : -1;
}

class InHouseTest : public ui_test::ListTest {
  protected:
    // A view of `view` size with a content hung from its top-left, and a 100 × 100 item template.
    BaseScrollList* Build(BaseScrollList::LayoutType type, Engine::Vec2 view,
                          Engine::Vec2 item = {100, 100}) {
        auto* v = Box("View", 0, 0, view.x, view.y);
        // With the pivot at the top left, scrolling down is a positive content y and scrolling
        // right a negative content x; the expected positions below rest on this.
        v->SetPivot({0, 1});
        SceneObject* obj = v->sceneObject();
        // The object stays inactive until everything is wired, so the list does not wake up
        // without its scroll rect, template or layout.
        obj->SetActive(false);
        auto* content = RectTransform::Of(Engine::CreateUIObject("Content", v, {0, 0}));
        content->SetAnchorMin({0, 1});
        content->SetAnchorMax({0, 1});
        content->SetPivot({0, 1});
        auto* scroll = obj->AddComponent<Engine::ScrollRect>();
        scroll->content = content;
        // Without clamping or inertia, the scroll rect leaves the positions that the tests write
        // alone.
        scroll->movementType = Engine::ScrollRect::MovementType::Unrestricted;
        scroll->inertia = false;
        // The template has no parent, so it is not itself among the content's children when those
        // are counted.
        auto* prefab = Engine::CreateUIObject("Prefab", nullptr, item);
        auto* list = obj->AddComponent<BaseScrollList>();
        list->ScrollRect = scroll;
        list->ItemPrefab = prefab;
        list->Layout = type;
        list->AddRenderItemListener([this](InHouse::ScrollListItem* it, ListData d, bool refresh) {
            renders_.push_back({it->Index, IdOf(d), refresh});
        });
        obj->SetActive(true);
        // Points at the content of the latest list, so a test that builds several in a loop works
        // on the newest.
        content_ = content;
        return list;
    }
    // Ids equal indices after filling an empty list; an insert or removal makes the two differ.
    void Fill(BaseScrollList* list, int n) {
        for (int i = 0; i < n; ++i) list->Add(Data(i));
    }
    // Ids of the items on show, in index order. It reads the list's models and not the render log,
    // so items that were not drawn again still count.
    std::vector<int> ShowingIds(BaseScrollList* list) {
        std::vector<int> ids;
        for (int i = 0; i < list->ItemCount(); ++i)
            if (list->CheckItemShowing(i))
                ids.push_back(IdOf(list->ItemModelsList()[static_cast<std::size_t>(i)]->Data));
        return ids;
    }
    struct Render {
        int index, id;
        bool refresh;
    };
    std::vector<Render> renders_;
    RectTransform* content_ = nullptr;
};

TEST_F(InHouseTest, GridShapeFollowsTheConstraint) {
    struct Case {
        const char* name;
        BaseScrollList::EGridConstraint constraint;
        int items;
        float viewWidth;
        int cols, rows;
        int shown;
    };
    using C = BaseScrollList::EGridConstraint;
    const Case cases[] = {
        {"fixed columns, seven items", C::FIXED_COLUMN_COUNT, 7, 400, 3, 3, 7},
        {"fixed columns, two items", C::FIXED_COLUMN_COUNT, 2, 400, 2, 1, 2},
        {"fixed rows, seven items", C::FIXED_ROW_COUNT, 7, 400, 3, 3, 7},
        {"flexible fits four", C::FLEXIBLE, 7, 400, 4, 2, 7},
        {"flexible narrower than a cell", C::FLEXIBLE, 7, 80, 0, 1, 0},
    };
    // Seven items in 3 fixed columns need 3 rows, while two items narrow the grid to 2 columns. A
    // flexible grid fits 400 / 100 = 4 columns and needs 2 rows; a view of 80 fits none, which
    // leaves one row and nothing shown.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BaseScrollList* list = Build(BaseScrollList::LayoutType::GRID, {c.viewWidth, 400});
        list->Constraint = c.constraint;
        list->ConstraintCount = 3;
        Fill(list, c.items);
        // The constraint is set after Build has activated the list, which works because the layout
        // is computed in this frame.
        Frame();
        EXPECT_EQ(list->colCount(), c.cols);
        EXPECT_EQ(list->rowCount(), c.rows);
        EXPECT_EQ(static_cast<int>(ShowingIds(list).size()), c.shown);
    }
}

TEST_F(InHouseTest, InsertingBeforeTheFirstVisibleItemKeepsTheView) {
    BaseScrollList* list = Build(BaseScrollList::LayoutType::VERTICAL, {100, 300});
    Fill(list, 50);
    Frame();
    content_->transform()->SetLocalPosition({0, 1050, 0});  // item 10 at the top, half of 9 out of view
    list->MarkDirty(false, BaseScrollList::EKeepPaddingType::NONE);
    Frame();
    // The view's top edge is at 1050 / 100 = 10.5 items, so index 10 is the first one partly
    // visible.
    ASSERT_EQ(list->lastStartIndex(), 10);
    const auto before = ShowingIds(list);
    list->Insert(0, Data(100));
    Frame();
    EXPECT_EQ(ShowingIds(list), before);
    // The new item adds its height of 100 above the view. Moving the content from 1050 to 1150
    // keeps the same data on screen, and the first visible index grows by one.
    EXPECT_FLOAT_EQ(content_->transform()->localPosition().y, 1150);
    EXPECT_EQ(list->lastStartIndex(), 11);
}

TEST_F(InHouseTest, APooledItemThatShowedTheSameDataAtTheSameIndexIsNotRefilled) {
    BaseScrollList* list = Build(BaseScrollList::LayoutType::VERTICAL, {100, 250});
    list->IsDeleteAndRecycleItem = true;
    Fill(list, 20);
    Frame();
    // Far enough for the first view, items 0 to 2, to be left completely, so that all three go to
    // the pool.
    content_->transform()->SetLocalPosition({0, 600, 0});
    list->MarkDirty(false, BaseScrollList::EKeepPaddingType::NONE);
    Frame();
    EXPECT_EQ(list->recycledCount(), 3u);  // items 0..2 left the view
    renders_.clear();
    content_->transform()->SetLocalPosition({0, 0, 0});
    list->MarkDirty(false, BaseScrollList::EKeepPaddingType::NONE);
    Frame();
    ASSERT_FALSE(renders_.empty());
    // Guards against an empty pass: without it, the loop would succeed even if none of the first
    // three items had been rendered.
    bool sawPoolHit = false;
    for (auto& r : renders_)
        if (r.index <= 2) {
            EXPECT_FALSE(r.refresh) << r.index;
            sawPoolHit = true;
        }
    EXPECT_TRUE(sawPoolHit);
}

// Run a second time by CTest with ASan's quarantine off, so that the freed model's memory is handed
// straight back to the next one as a plain allocator does.
TEST_F(InHouseTest, AModelInsertedWhereOneWasRemovedShowsItsOwnData) {
    for (bool recycle : {false, true}) {
        SCOPED_TRACE(recycle ? "recycling" : "caching");
        BaseScrollList* list = Build(BaseScrollList::LayoutType::VERTICAL, {100, 500});
        list->IsDeleteAndRecycleItem = recycle;
        Fill(list, 5);
        Frame();
        // Removal and insertion happen with no frame between them, so index 1 holds a new model
        // before the list has seen the old one go. If entries were matched by index or by a reused
        // address, the old item would be taken as current.
        list->RemoveAt(1);
        list->Insert(1, Data(99));
        renders_.clear();
        Frame();
        EXPECT_EQ(ShowingIds(list), (std::vector<int>{0, 99, 2, 3, 4}));
        bool rendered = false;
        for (auto& r : renders_)
            if (r.index == 1) {
                EXPECT_EQ(r.id, 99);
                // The item must be filled again; a false flag here would tell the listener to keep
                // the removed data's look.
                EXPECT_TRUE(r.refresh);
                rendered = true;
            }
        EXPECT_TRUE(rendered);
        // Checks the data on the item object itself, not just what the listener was told.
        RectTransform* shown = list->GetItemTransformByIndex(1);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(IdOf(shown->sceneObject()->GetComponent<InHouse::ScrollListItem>()->Data), 99);
        // Takes the content and its items along, so the next pass starts with a view of its own.
        Engine::Object::Destroy(list->sceneObject());
        Frame();
    }
}

TEST_F(InHouseTest, ARemovedModelLeavesNoEntryBehind) {
    for (bool recycle : {false, true}) {
        SCOPED_TRACE(recycle ? "recycling" : "caching");
        BaseScrollList* list = Build(BaseScrollList::LayoutType::VERTICAL, {100, 500});
        list->IsDeleteAndRecycleItem = recycle;
        Fill(list, 5);
        Frame();
        // A weak reference does not keep the model alive, so it expires exactly when the list has
        // let go of the last owner.
        std::weak_ptr<InHouse::ScrollListItemModel> watch = list->ItemModelsList()[1];
        list->RemoveAt(1);
        Frame();
        EXPECT_TRUE(watch.expired()) << "no entry holds the removed model";
        // The cache keeps one entry for each of the 4 remaining models; in recycling mode it stays
        // empty.
        EXPECT_EQ(list->cachedCount(), recycle ? 0u : 4u);
        int active = 0;
        // Pooled items are inactive, and destroyed ones may still hang under the content for a
        // while, so both are left out of the count.
        for (Engine::Transform* c : content_->transform()->children())
            if (c->sceneObject()->activeSelf() && !c->sceneObject()->destroyed()) ++active;
        EXPECT_EQ(active, 4);
        EXPECT_EQ(ShowingIds(list), (std::vector<int>{0, 2, 3, 4}));
        Engine::Object::Destroy(list->sceneObject());
        Frame();
    }
}

TEST_F(InHouseTest, RefreshItemsRendersEveryVisibleItemAsChangedUntilClear) {
    BaseScrollList* list = Build(BaseScrollList::LayoutType::VERTICAL, {100, 250});
    Fill(list, 10);
    Frame();
    list->RefreshItems();
    // Two passes show that the effect of RefreshItems lasts beyond the next layout. A view of 250
    // over items of 100 shows three.
    for (int pass = 0; pass < 2; ++pass) {
        renders_.clear();
        list->MarkDirty(false, BaseScrollList::EKeepPaddingType::NONE);
        Frame();
        ASSERT_EQ(renders_.size(), 3u);
        for (auto& r : renders_) EXPECT_TRUE(r.refresh);
    }
    list->Clear(false);
    Fill(list, 10);
    // New data is rendered as changed in its first frame, so the log is emptied after it and the
    // check is made on a second, unchanged pass.
    Frame();
    renders_.clear();
    list->MarkDirty(false, BaseScrollList::EKeepPaddingType::NONE);
    Frame();
    for (auto& r : renders_) EXPECT_FALSE(r.refresh);
}

TEST_F(InHouseTest, ScrollToIndexFollowsTheAlgorithmAndItsClamp) {
    BaseScrollList* list = Build(BaseScrollList::LayoutType::HORIZONTAL, {250, 100});
    list->PaddingLeft = 20;
    list->Spacing = {10, 0};
    Fill(list, 10);
    Frame();
    list->ScrollToIndex(0);
    Frame();
    // The target −20 lies inside [−(W − view), 0]: the padding stays out of view.
    EXPECT_FLOAT_EQ(content_->transform()->localPosition().x, -20);
    list->ScrollToIndex(3);
    Frame();
    // Each item takes 100 plus a spacing of 10, so index 3 starts at 20 + 330 = 350.
    EXPECT_FLOAT_EQ(content_->transform()->localPosition().x, -(20 + 3 * 110));
    // Index 9 starts at 20 + 990 = 1010, beyond the last position at which the view is still full,
    // so the clamp decides.
    list->ScrollToIndex(9);  // past the end: clamped to the last full view
    Frame();
    EXPECT_FLOAT_EQ(content_->transform()->localPosition().x, -(list->ContentWidth() - 250));
    EXPECT_EQ(list->GetDistanceToEnd().x, 0);
}

TEST_F(InHouseTest, GetDatasCopyOfAnotherTypeIsAnErrorValue) {
    BaseScrollList* list = Build(BaseScrollList::LayoutType::VERTICAL, {100, 250});
    Fill(list, 2);
    auto ok = list->GetDatasCopy<Msg>();
    ASSERT_TRUE(ok);
    EXPECT_EQ((*ok)[1]->id, 1);
    // A single element of another type makes the whole copy fail, with one error logged; no
    // partial list is returned.
    list->Add(ListData(std::make_shared<std::string>("x")));
    Engine::LogCapture log;
    EXPECT_FALSE(list->GetDatasCopy<Msg>());
    EXPECT_EQ(log.Count(Engine::LogType::Error), 1u);
}

TEST_F(InHouseTest, PagesSnapByDragDistanceAndStayInRange) {
    BaseScrollList* list = Build(BaseScrollList::LayoutType::HORIZONTAL, {100, 100});
    auto* page = list->sceneObject()->AddComponent<InHouse::ScrollListPage>();
    page->ShowItemNumPerPage = 4;
    Fill(list, 10);
    Frame();
    EXPECT_EQ(list->GetPageComponent(), page);
    // Ten items at four a page make pages 0 to 2, so 7 is brought down to 2. The index changes at
    // once, while the content moves in the next frame to 2 × 4 × 100 = 800.
    page->ShowPageByIdx(7);
    EXPECT_EQ(page->ShowingPageIdx(), 2);
    Frame();
    EXPECT_FLOAT_EQ(content_->transform()->localPosition().x, -800);  // items from index 8
    struct Case {
        float drag;  // content x moved during the drag (negative: towards the end)
        int page;
    };
    page->ShowPageByIdx(0);
    Frame();
    // The cases run on from one another, each starting on the page the last one ended on. A move
    // of 30 is too short to turn the page and one of 60 is enough; on the last page another
    // forward drag stays there.
    for (Case c : {Case{-30, 0}, Case{-60, 1}, Case{-60, 2}, Case{-60, 2}, Case{60, 1}}) {
        SCOPED_TRACE(c.drag);
        Engine::PointerEventData e;
        page->OnBeginDrag(e);
        auto p = content_->transform()->localPosition();
        // The content is moved by hand between the two calls, because the page measures the drag
        // by the content's position and the event carries none.
        content_->transform()->SetLocalPosition({p.x + c.drag, p.y, 0});
        page->OnEndDrag(e);
        EXPECT_EQ(page->ShowingPageIdx(), c.page);
        // Lets the content settle on its page, so the next drag is measured from there.
        Frame();
    }
}

TEST_F(InHouseTest, SelectionHonoursItsLimitsAndMarksItems) {
    BaseScrollList* list = Build(BaseScrollList::LayoutType::VERTICAL, {100, 250});
    auto* prefab = list->ItemPrefab.get();
    // Added to the template before any item is made, so each copy contains the marker.
    Engine::CreateUIObject("Mark", RectTransform::Of(prefab), {10, 10});
    list->sceneObject()->SetActive(false);
    auto* sel = list->sceneObject()->AddComponent<InHouse::ScrollListSelection>();
    list->sceneObject()->SetActive(true);
    sel->SelectedItemNode = "Mark";
    sel->MaxSelectNum = 3;
    int changes = 0;
    sel->AddSelectChangeListener([&] { ++changes; });
    std::vector<ListData> data;
    for (int i = 0; i < 5; ++i) data.push_back(Data(i));
    list->AddRange(data);
    Frame();
    EXPECT_TRUE(sel->SetSelectData(data[0]));
    EXPECT_TRUE(sel->SetSelectData(data[1]));
    EXPECT_FALSE(sel->SetSelectData(data[1]));  // already selected
    EXPECT_TRUE(sel->SetSelectData(data[2]));
    EXPECT_FALSE(sel->SetSelectData(data[3]));  // the maximum is reached
    // The two refused calls did not notify: three changes for five attempts.
    EXPECT_EQ(changes, 3);
    Frame();
    auto* marker = list->GetItemTransformByIndex(0)
                       ->transform()
                       ->Find("Mark")
                       ->sceneObject()
                       ->GetComponent<Engine::CanvasGroup>();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->alpha, 1);
    sel->MinSelectNum = 1;
    EXPECT_TRUE(sel->SetUnselectData(data[0]));
    EXPECT_TRUE(sel->SetUnselectData(data[1]));
    // Two of the three may go; removing the last would fall below the minimum of 1.
    EXPECT_FALSE(sel->SetUnselectData(data[2]));  // the last one may not go
    // Clearing ignores the minimum that has just stopped a single removal. An empty selection is
    // then reported as no list at all.
    sel->ClearSelectData();
    EXPECT_FALSE(sel->GetSelectDataList());
    Frame();
    EXPECT_EQ(marker->alpha, 0);
    EXPECT_FALSE(marker->blocksRaycasts);
    // Five are offered and the first three are kept, up to the maximum. With a maximum of 1, the
    // same call keeps just the first.
    sel->SetSelectDataList(data);
    EXPECT_EQ(sel->selectedDataList.size(), 3u);
    sel->MaxSelectNum = 1;
    sel->SetSelectDataList(data);
    EXPECT_EQ(sel->GetSelectData(), data[0]);
    const int before = changes;
    sel->SetEnabled(false);  // disabling empties the selection quietly
    EXPECT_TRUE(sel->selectedDataList.empty());
    EXPECT_EQ(changes, before);
}

TEST_F(InHouseTest, AnItemWithoutTheMarkerLogsOncePerItemObject) {
    BaseScrollList* list = Build(BaseScrollList::LayoutType::VERTICAL, {100, 250});
    list->sceneObject()->SetActive(false);
    auto* sel = list->sceneObject()->AddComponent<InHouse::ScrollListSelection>();
    list->sceneObject()->SetActive(true);
    sel->SelectedItemNode = "Missing/Mark";
    Fill(list, 10);
    Engine::LogCapture log;
    Frame();
    // A second layout pass visits the same three items again, and the error count must not rise.
    list->MarkDirty(false, BaseScrollList::EKeepPaddingType::NONE);
    Frame();
    EXPECT_EQ(log.Count(Engine::LogType::Error), 3u);  // three items on screen, each told once
    EXPECT_TRUE(log.Contains("无法定位到选中标记：Missing/Mark"));
}

TEST_F(InHouseTest, AGuideClickReachesWhatLiesUnderTheOverlayInsideTheArea) {
    struct Clickable : public Engine::UIBehaviour, public Engine::IPointerClickHandler {
        int clicks = 0;
        void OnPointerClick(Engine::PointerEventData&) override { ++clicks; }
    };
    auto* target = Box("Target", 0, 0, 200, 200);
    target->sceneObject()->AddComponent<Engine::EmptyRaycast>();
    auto* button = target->sceneObject()->AddComponent<Clickable>();
    auto* area = Box("Area", 0, 0, 200, 200);
    area->sceneObject()->AddComponent<Engine::EmptyRaycast>();
    // Made last and so drawn above the other two; it takes the tap first, and the guide on it
    // decides where the click goes.
    auto* overlay = Box("Overlay", 0, 0, 1000, 1000);
    overlay->sceneObject()->AddComponent<Engine::EmptyRaycast>();
    auto* guide = overlay->sceneObject()->AddComponent<InHouse::UIGuideClickBehaviour>();
    guide->ClickArea = area->sceneObject();
    guide->OnlyRaycastArea = true;
    SceneObject* inArea = nullptr;
    int outside = 0;
    guide->OnClickObjInArea = [&](SceneObject* o) { inArea = o; };
    guide->OnClickOutArea = [&] { ++outside; };
    Engine::Input::Tap({100, 100});  // overlay, area, target: the area is the second hit
    Frames(2);
    // The callback receives the object under the area, not the area itself, and that object gets
    // the click exactly once.
    EXPECT_EQ(inArea, target->sceneObject());
    EXPECT_EQ(button->clicks, 1);
    Engine::Input::Tap({500, 500});  // only the overlay: the area is not hit
    Frames(2);
    EXPECT_EQ(outside, 1);
    EXPECT_EQ(button->clicks, 1);
}

TEST_F(InHouseTest, ALinkClickBesideTheLinksReachesTheButtonsUnderTheLabel) {
    auto* under = Box("Under", 0, 0, 400, 40);
    under->sceneObject()->AddComponent<Engine::EmptyRaycast>();
    auto* button = under->sceneObject()->AddComponent<Engine::Button>();
    int pressed = 0;
    button->AddListener([&] { ++pressed; });
    auto* labelRt = Box("Label", 0, 0, 400, 40);
    labelRt->sceneObject()->SetActive(false);
    auto* text = labelRt->sceneObject()->AddComponent<Engine::Text>();
    text->fontSize = 20;
    text->text = "go <link=\"home\">here</link> now";
    auto* link = labelRt->sceneObject()->AddComponent<InHouse::UITMPLinkBehaviour>();
    labelRt->sceneObject()->SetActive(true);
    std::string clicked;
    link->OnLinkClick = [&](int, std::string id) { clicked = id; };
    // With ASCII glyphs half as wide as the font size, "go " ends at x = 30 and "here" spans 30 to
    // 70, so 35 lies on the link. The second tap at 200 is past the end of the text.
    Engine::Input::Tap({35, 30});
    Frames(2);
    EXPECT_EQ(clicked, "home");
    // A click on a link is used up by the label; one beside the links is passed on to the button
    // below.
    EXPECT_EQ(pressed, 0);
    Engine::Input::Tap({200, 30});
    Frames(2);
    EXPECT_EQ(pressed, 1);
}

TEST_F(InHouseTest, TheRootKeepsTheFirstOfTwoLayersWithOneName) {
    auto* root = Box("UIRoot", 0, 0, 100, 100);
    root->sceneObject()->SetActive(false);
    auto* r = root->sceneObject()->AddComponent<InHouse::UIRoot>();
    std::vector<InHouse::UILayerNode*> layers;
    for (const char* name : {"Main", "Pop", "Main"}) {
        auto* l = Engine::CreateUIObject(name, root)->AddComponent<InHouse::UILayerNode>();
        l->LayerName = name;
        layers.push_back(l);
        // The nodes are listed while the root is still inactive, because it builds its map of
        // layers on activation.
        r->UILayerNodes.emplace_back(l);
    }
    Engine::LogCapture log;
    root->sceneObject()->SetActive(true);
    EXPECT_EQ(InHouse::UIRoot::Instance(), r);
    EXPECT_EQ(r->LayerTrans.size(), 2u);
    // The second "Main" is logged and left out instead of replacing the first, so the map has two
    // entries for three nodes.
    EXPECT_EQ(r->LayerTrans["Main"].get(), layers[0]);
    EXPECT_TRUE(log.Contains("Main"));
    EXPECT_EQ(layers[1]->ChildMaxOrder, 0);
    EXPECT_EQ(layers[1]->RectTransform.get(), RectTransform::Of(layers[1]->sceneObject()));
}

// The private constructor and the friend declaration leave Singleton as the one place that can
// create it. The instance outlives the test, and so does the value of n.
struct Counter : InHouse::Singleton<Counter> {
    int n = 0;

  private:
    friend class InHouse::Singleton<Counter>;
    Counter() = default;
};

struct Keeper : InHouse::MonoSingleton<Keeper> {};

TEST_F(InHouseTest, SingletonsAreMadeOnceAndSceneSingletonsRecordThemselves) {
    Counter::Instance().n = 4;
    EXPECT_EQ(Counter::Instance().n, 4);
    EXPECT_EQ(&Counter::Instance(), &Counter::Instance());
    auto* k = Engine::CreateUIObject("Keeper", canvasRt_)->AddComponent<Keeper>();
    // The component registers itself when it is added to an active object; Instance() is not asked
    // to create one.
    EXPECT_EQ(Keeper::Instance(), k);
}

TEST(InHouseCommon, TextHelpers) {
    using InHouse::CommonDefine;
    using InHouse::LogMoudle;
    // A comma follows each part, including the last, and an absent part is written as a single
    // space.
    EXPECT_EQ(LogMoudle::BuildLog("M", {"a", std::nullopt}), "[M]a, ,");
    EXPECT_EQ(LogMoudle::GetLogStr({"x", "y"}), "x,y,");
    EXPECT_EQ(CommonDefine::TrimFileStr(std::string("  line\r\n")), "line");
    // An absent string stays absent and is kept apart from an empty one.
    EXPECT_EQ(CommonDefine::TrimFileStr(std::nullopt), std::nullopt);
    EXPECT_EQ(CommonDefine::TrimFileStr(std::string()), "");
    EXPECT_EQ(CommonDefine::FormatPathStr(std::string("a\\b\\c")), "a/b/c");
    EXPECT_EQ(CommonDefine::GetLastSplit("a,b,c", ','), "c");
    EXPECT_EQ(CommonDefine::GetLastSplit("abc", ','), "abc");
}

TEST_F(InHouseTest, ComponentHelpersAndFoldersUnderTheDataRoot) {
    auto* obj = Engine::CreateUIObject("o", canvasRt_);
    // Reports false for a missing component and does not add one, unlike GetOrAddComponent below.
    EXPECT_FALSE(InHouse::TFGameObjectExtensions::EnableComponentIfExists<Engine::Button>(obj, false));
    EXPECT_EQ(obj->GetComponent<Engine::Button>(), nullptr);
    auto* b = InHouse::TFGameObjectExtensions::GetOrAddComponent<Engine::Button>(obj);
    EXPECT_EQ(InHouse::TFGameObjectExtensions::GetOrAddComponent<Engine::Button>(obj), b);
    EXPECT_TRUE(InHouse::TFGameObjectExtensions::EnableComponentIfExists<Engine::Button>(obj, false));
    EXPECT_FALSE(b->enabled());

    namespace fs = std::filesystem;
    // The process id keeps test runs at the same time out of each other's folder.
    const fs::path root = fs::temp_directory_path() / ("zentho-inhouse-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    // Drops any state left by earlier tests before the root is redirected.
    Zentho::util::FileUtilNew::ResetForTests();
    Zentho::util::FileUtilNew::SetDataRootOverride(root.string());
    Engine::LogCapture log;
    // Creates the folders leading to the file, but not the file itself.
    EXPECT_TRUE(InHouse::CommonDefine::EnsureDirect((root / "a/b/file.txt").string()));
    EXPECT_TRUE(fs::is_directory(root / "a/b"));
    // The path climbs out of the data root through "..", so it is refused and nothing is created
    // beside the root.
    EXPECT_FALSE(InHouse::CommonDefine::EnsureDirect((root / "../escape/file.txt").string()));
    EXPECT_FALSE(fs::exists(root.parent_path() / "escape"));
    // The override must not outlast the folder, which is deleted next; later tests would otherwise
    // work under a missing root.
    Zentho::util::FileUtilNew::ResetForTests();
    fs::remove_all(root);
}

}  // namespace
