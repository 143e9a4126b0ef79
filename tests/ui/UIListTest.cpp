/*
 * Drives a User::UIList through a stepped frame loop and checks when its items appear, which
 * cached objects come back, how selection and clicks reach the callbacks, and what happens to the
 * items on destruction. The fixture puts a CountingList on a 500 x 500 box that is also its
 * container. A draw call only schedules work, so the tests step frames before they look at the
 * items. The counters created and completions_ show how many items were made and how many draws
 * were reported complete.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/ui/Graphic.h"
#include "tests/ui/UiListTestSupport.h"
#include "ui/UIList.h"

namespace {

using Engine::SceneObject;

// A list whose CreateItem makes a fresh 100 × 100 item under the container.
class CountingList : public User::UIList {
  public:
    // Raised before the name is built, so the first object is "item1".
    int created = 0;
    SceneObject* CreateItem(Engine::RectTransform* container) override {
        ++created;
        auto* o = Engine::CreateUIObject("item" + std::to_string(created), container, {100, 100});
        o->AddComponent<Engine::EmptyRaycast>();
        return o;
    }
};

class UIListTest : public ui_test::ListTest {
  protected:
    void SetUp() override {
        ListTest::SetUp();
        auto* rt = Box("List", 0, 0, 500, 500);
        list_ = rt->sceneObject()->AddComponent<CountingList>();
        list_->listContainer = rt;
        // Counting the event, besides reading the DrawCompleted flag, lets a test tell one
        // completion from two.
        list_->OnListDrawCompleted->AddListener([this] { ++completions_; });
    }
    CountingList* list_ = nullptr;
    int completions_ = 0;
};

// All rows run on one list in order, so each draw also has to start cleanly over what the row
// before left, including a draw that had not completed yet.
TEST_F(UIListTest, DrawTimingTable) {
    struct Case {
        const char* name;
        int count;
        float delay;
        int frames;    // frames stepped at 60 fps after the call
        int minDrawn;  // items drawn by then
        int maxDrawn;
        bool completed;
    };
    // At 0.1 s an item, 30 frames are 0.5 s and make five items, or four if rounding leaves the
    // fifth just short, hence the range. 70 frames are about 1.17 s: the tenth item falls due at 1
    // s, which leaves time for the completion.
    const std::vector<Case> cases = {
        {"all at once in the next step", 5, 0, 1, 5, 5, false},
        {"completion one frame after the last item", 5, 0, 2, 5, 5, true},
        {"one item about every sixth frame", 10, 0.1f, 30, 4, 5, false},
        {"ten items and their completion a little after a second", 10, 0.1f, 70, 10, 10, true},
        {"a draw of nothing completes one frame later", 0, 0, 1, 0, 0, false},
        {"and then it has completed", 0, 0, 2, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's counter keeps adding up across rows, while each row expects 0 or 1.
        completions_ = 0;
        if (c.delay > 0)
            list_->DrawListDelay(c.count, c.delay);
        else
            list_->DrawList(c.count);
        EXPECT_EQ(list_->drawedCount, 0);  // nothing is drawn inside the call
        Frames(c.frames);
        EXPECT_GE(list_->drawedCount, c.minDrawn);
        EXPECT_LE(list_->drawedCount, c.maxDrawn);
        EXPECT_EQ(list_->DrawCompleted, c.completed);
        EXPECT_EQ(completions_, c.completed ? 1 : 0);
    }
}

TEST_F(UIListTest, DelayCreditStaysWithinOneDelayAfterEachFrame) {
    // One frame brings about 16.67 ms of credit: four items use 16 ms and 0.67 ms is carried on.
    // After five frames the carry is about 3.33 ms, still short of another item, so the total is 5
    // x 4 = 20.
    list_->DrawListDelay(40, 0.004f);  // shorter than a frame: several items a frame
    for (int f = 0; f < 5; ++f) {
        Frame();
        EXPECT_GE(list_->tempTime, -1e-6f);
        EXPECT_LT(list_->tempTime, 0.004f);
    }
    EXPECT_EQ(list_->drawedCount, 20);  // 5 × 1/60 s of credit at 4 ms an item, rounded down per frame
}

// A draw makes every item in one frame: a count past the bound is refused and the list keeps its items.
TEST_F(UIListTest, ADrawPastTheCountBoundIsRefused) {
    list_->DrawList(3);
    Frame();
    // The first count past the bound, and the largest 32-bit int, where adding anything to the
    // count would overflow.
    for (int count : {User::UIList::kMaxDrawCount + 1, 2147483647}) {
        list_->DrawList(count);
        list_->DrawListDelay(count, 0.5f);
        list_->SetCount(count);
        Frame();
        EXPECT_EQ(list_->GetRenderer(2) != nullptr, true) << count;
        EXPECT_EQ(list_->GetRenderer(3), nullptr) << count;
    }
}

TEST_F(UIListTest, CachedItemsAreReusedByPositionAndDeactivatedBeyondTheCount) {
    list_->DontDestroyItem = true;
    list_->DrawList(4);
    Frame();
    std::vector<SceneObject*> first;
    for (int i = 0; i < 4; ++i) first.push_back(list_->GetRenderer(i));
    list_->DrawList(2);
    // Checked before the next frame: DrawList deactivates the surplus items inside the call,
    // although drawing itself waits.
    EXPECT_FALSE(first[2]->activeSelf());
    EXPECT_FALSE(first[3]->activeSelf());
    Frame();
    EXPECT_EQ(list_->GetRenderer(0), first[0]);
    // The third object still exists in the cache, but past the count the list no longer hands it
    // out.
    EXPECT_EQ(list_->GetRenderer(2), nullptr);
    list_->DrawList(4);
    Frame();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list_->GetRenderer(i), first[static_cast<std::size_t>(i)]);
        EXPECT_TRUE(first[static_cast<std::size_t>(i)]->activeSelf());
    }
    // The draws asked for 4, 2 and 4 items; only the first had to create objects.
    EXPECT_EQ(list_->created, 4);
}

TEST_F(UIListTest, APressOutsideTheItemsClearsTheSelectionAndAVetoRefuses) {
    std::vector<std::string> selects;
    list_->OnRendererSelect = User::ObjectSelect([&](SceneObject*, int i, int r, bool on) {
        selects.push_back(std::to_string(i) + ":" + std::to_string(r) + (on ? "+" : "-"));
    });
    list_->DrawListAndSelect(3, 1);
    // The first frame draws the items and the second completes the draw.
    Frames(2);
    EXPECT_EQ(selects, (std::vector<std::string>{"0:0-", "1:1+", "2:2-"}));
    EXPECT_EQ(list_->selectedIndex(), 1);

    selects.clear();
    Engine::PointerEventData outside;
    outside.pointerPress = list_->sceneObject();  // not one of the items
    // The selection goes from 1 to -1, the old 1 becomes the previous index, and the callback runs
    // for all three items with the flag off.
    list_->OnPointClick(&outside);
    EXPECT_EQ(list_->selectedIndex(), -1);
    EXPECT_EQ(list_->preSelectedIndex(), 1);
    EXPECT_EQ(selects, (std::vector<std::string>{"0:0-", "1:1-", "2:2-"}));

    // The callback returns true to allow a selection, so 2 is refused and 0 goes through.
    list_->OnWillSelectItem = User::SelectVeto([](int r) { return r != 2; });
    list_->Select(2);
    EXPECT_EQ(list_->selectedIndex(), -1);
    list_->Select(0);
    EXPECT_EQ(list_->selectedIndex(), 0);
    EXPECT_TRUE(list_->SetSelectIndex(0));  // the same selection again: accepted, previous kept
    EXPECT_EQ(list_->preSelectedIndex(), -1);
    EXPECT_FALSE(list_->SetSelectIndex(3));  // beyond the count
}

TEST_F(UIListTest, ATapOnAnItemReachesTheClickCallbackThroughItsRelay) {
    std::vector<int> clicked;
    list_->OnRendererClick = User::ObjectClick([&](SceneObject*, int i, int) { clicked.push_back(i); });
    int just = 0;
    CSEventTool::Add("CLICK_UGUI_JUST", CSEventTool::EventBack([&](const ObjectArray& a) {
                         ++just;
                         EXPECT_EQ(std::any_cast<SceneObject*>(a.at(0)), list_->GetRenderer(2));
                     }));
    list_->DrawList(3);
    Frame();
    // Item 2 is the last sibling, so in front; all sit at the list's centre.
    Engine::Input::Tap({250, 250});
    Frames(2);
    EXPECT_EQ(clicked, (std::vector<int>{2}));
    EXPECT_EQ(just, 1);
    ASSERT_NE(list_->GetRenderer(2)->GetComponent<User::PointerClick>(), nullptr);
    // A second listener on the relay would report one tap as two clicks.
    EXPECT_EQ(list_->GetRenderer(2)->GetComponent<User::PointerClick>()->OnClick->listenerCount(), 1);
}

TEST_F(UIListTest, AfterDestroyAllNodeDestructionDestroysItemsInsteadOfHandingThemBack) {
    int disposed = 0;
    list_->OnWillDestroyItem = User::ItemDisposer([&](SceneObject*, int, int) { ++disposed; });
    list_->DrawList(2);
    Frame();
    // A weak reference can still be asked about the item after its destruction, which a raw
    // pointer cannot.
    Engine::WeakRef<SceneObject> item = list_->GetRenderer(0);
    CSEventTool::Send("DESTROY_ALL_NODE");
    EXPECT_FALSE(list_->OnWillDestroyItem);
    // Only the component is destroyed, not its scene object, so the items disappear because the
    // list destroys them.
    Engine::Object::Destroy(list_);
    Frame();
    EXPECT_EQ(disposed, 0);
    EXPECT_FALSE(item.alive());
    // A listener left on the bus would call into the destroyed list.
    EXPECT_EQ(CSEventTool::ListenerCount("DESTROY_ALL_NODE"), 0u);
}

TEST_F(UIListTest, ADrawStartedWhileTheLastOneWaitsToCompleteStartsAgain) {
    list_->DrawList(2);
    Frame();  // drawn, completion waits a frame
    list_->DrawList(3);
    Frame();  // the earlier completion must not mark this draw complete
    // The first draw's completion was due in this frame; if it still fired, the count would be 1
    // here.
    EXPECT_EQ(completions_, 0);
    EXPECT_EQ(list_->drawedCount, 3);
    Frame();
    EXPECT_EQ(completions_, 1);
    EXPECT_TRUE(list_->DrawCompleted);
}

}  // namespace
