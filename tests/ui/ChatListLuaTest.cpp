// The paged chat list driven from a Lua screen script through the real Lua host.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "runtime/lua/LuaBehaviour.h"
#include "tests/ui/UiCanvasTestSupport.h"
#include "ui/UserLoopLayout.h"
#include "ui/lua/UILua.h"

namespace {

using Engine::RectTransform;

// Builds a chat view whose content is filled by UserLoopLayout and hands the layout and an item
// template to the ChatScreen Lua script. The script supplies the item hooks and records the data
// indexes it was asked to set up (inited) and to give back (dropped); the tests read those lists
// along with Window().
class ChatListLuaTest : public ui_test::CanvasHostTest {
  protected:
    void SetUp() override {
        CanvasHostTest::SetUp();
        ZenthoBind::RegisterLuaComponentTypes();
        Engine::SceneObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();
        // Chat: a 300 × 400 view at screen (100, 100) to (400, 500).
        auto* chat = Engine::CreateUIObject("Chat", canvas_, {300, 400});
        view_ = RectTransform::Of(chat);
        // This puts the view's centre at (250, 300), so the simulated drags along x = 250 from y =
        // 400 to 250 stay inside it.
        view_->transform()->SetLocalPosition({-250, -200, 0});
        chat->AddComponent<Engine::EmptyRaycast>();
        scroll_ = chat->AddComponent<User::UserScrollRect>();
        scroll_->horizontal = false;
        // Without inertia and with clamped movement the content stands still once the finger does,
        // so positions can be compared exactly.
        scroll_->inertia = false;
        scroll_->movementType = Engine::ScrollRect::MovementType::Clamped;
        auto* content = Engine::CreateUIObject("Content", view_, {300, 0});
        content_ = RectTransform::Of(content);
        content_->SetAnchorMin({0, 1});
        content_->SetAnchorMax({0, 1});
        content_->SetPivot({0, 1});
        content_->SetAnchoredPosition({0, 0});
        scroll_->content = content_;
        auto* group = content->AddComponent<Engine::VerticalLayoutGroup>();
        // Items keep their own height of 50, so the fitter makes the content as tall as the item
        // count times 50.
        group->childControlHeight = false;
        group->childForceExpandHeight = false;
        content->AddComponent<Engine::ContentSizeFitter>()->verticalFit =
            Engine::ContentSizeFitter::FitMode::PreferredSize;
        layout_ = content->AddComponent<User::UserLoopLayout>();
        // The item template: 50 high, bound to the ChatItem class once copied and shown.
        tmpl_ = Engine::CreateUIObject("ChatItem", nullptr, {300, 50});
        // Switched off before the LuaBehaviour is added, so that the copies get bound and not the
        // template itself.
        tmpl_->SetActive(false);
        tmpl_->AddComponent<ZenthoBind::LuaBehaviour>()->luaFile = "ui/ChatItem.lua";
        Frame();
        manager_->Require("ui.ChatScreen");
        lua_State* L = lua().L();
        lua_getglobal(L, "ChatScreen");
        lua_getfield(L, -1, "Init");
        ZenthoBind::PushObject(L, layout_);
        ZenthoBind::PushObject(L, tmpl_);
        lua().Call(2, 0);
        // Call has consumed the function and its two arguments; this removes the ChatScreen table
        // that was pushed first and leaves the stack as it was found.
        lua_pop(L, 1);
        // Both are globals on purpose: a local would end with this chunk and be out of reach for
        // the later Run calls.
        Run("layout = ChatScreen.s.layout; scroll = "
            "Engine.SceneObject.Find('Canvas/Chat'):GetComponent('User.UserScrollRect')");
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame(1.0 / 60);
    }
    // Gives the first and last data index shown, both inclusive, such as "80..99", or "empty" when
    // there are no items.
    std::string Window() { return manager_->InvokeFunction<std::string>("ChatScreen.Window"); }

    RectTransform* view_ = nullptr;
    RectTransform* content_ = nullptr;
    User::UserScrollRect* scroll_ = nullptr;
    User::UserLoopLayout* layout_ = nullptr;
    Engine::SceneObject* tmpl_ = nullptr;
};

TEST_F(ChatListLuaTest, DrawListShowsOnePageAndScrollsToTheEnd) {
    Run("layout:DrawList(100, 20, 80)");
    EXPECT_EQ(Window(), "80..99");
    Frames(2);
    Run("assert(layout.maxDataCount == 100)");
    // A normalized position of 0 is the bottom of the content; the small margin allows for
    // rounding.
    Run("assert(scroll.verticalNormalizedPosition < 0.001, scroll.verticalNormalizedPosition)");
    EXPECT_EQ(content_->pivot().y, 0);  // taller than the view: the content stands on the view's bottom
    Run("layout:DrawList(10, 20, 0)");
    // The page asks for 20 entries but the total is 10, so the window stops at the last entry.
    EXPECT_EQ(Window(), "0..9");
    Run("assert(ChatScreen.s.dropped[1] == 80 and ChatScreen.s.dropped[20] == 99)");  // ClearList, in order
}

TEST_F(ChatListLuaTest, ReachingTheBottomFetchesTheNextPageAndTrimsToOnePage) {
    Run("layout:DrawList(100, 20, 20)");
    Run("ChatScreen.Reset()");
    Frames(4);  // scrolled to the end at the end of the first frame; the next change fetches
    EXPECT_EQ(Window(), "40..59");
    // The trim works from the newest of the old entries backwards, 39 down to 20, unlike
    // ClearList, which hands items back in ascending order.
    Run("local d = ChatScreen.s.dropped; assert(#d == 20 and d[1] == 39 and d[20] == 20, #d)");
    Run("local i = ChatScreen.s.inited; assert(#i == 20 and i[1] == 40 and i[20] == 59)");
    Frames(5);
    EXPECT_EQ(Window(), "40..59");  // the reader did not move again: no further fetch
    // One page of 20 items at 50 each.
    EXPECT_FLOAT_EQ(content_->size().y, 1000);
}

TEST_F(ChatListLuaTest, ReachingTheTopFetchesThePreviousPageInFrontWithoutTrimming) {
    Run("layout:DrawListAndScrollToBegin(100, 20, 40)");
    EXPECT_EQ(Window(), "40..59");
    Run("ChatScreen.Reset()");
    Frames(3);
    EXPECT_EQ(Window(), "20..59");
    // Entries in front are made nearest first, 39 down to 20, each one placed before the last,
    // which leaves them in ascending order on screen.
    Run("local i = ChatScreen.s.inited; assert(#i == 20 and i[1] == 39 and i[20] == 20)");
    Run("assert(#ChatScreen.s.dropped == 0)");
    EXPECT_EQ(content_->transform()->Child(0)->sceneObject()->name(), "msg20");  // new front items come first
    // The real index counts from 1, so data index 0 is reported as 1.
    Run("layout:DrawList(100, 20, 0); assert(layout:GetStartRealIndex() == 1)");
}

TEST_F(ChatListLuaTest, NewEntriesAreFollowedOnlyWhenTheReaderIsAtTheEnd) {
    Run("layout:DrawList(100, 20, 80)");
    Frames(3);
    Run("scroll.verticalNormalizedPosition = 0.5");
    Frames(2);
    // The arguments are the new total, the page size and the number of new entries. With the
    // reader away from the end, only the total is taken over.
    Run("ChatScreen.Reset(); layout:AddItem(105, 20, 5)");
    EXPECT_EQ(Window(), "80..99");  // the reader is in the middle: only counted
    Run("assert(layout.maxDataCount == 105 and #ChatScreen.s.inited == 0)");
    Run("layout:AddItem(105, 20, 0); layout:AddItem(104, 20, 3)");  // nothing new: not even the count moves
    Run("assert(layout.maxDataCount == 105)");
    Run("layout.alwaysScrollToEndForNew = true; layout:AddItem(110, 20, 5)");
    EXPECT_EQ(Window(), "90..109");  // the counted gap 100..104 and the five new ones, trimmed to one page
    // The window ended at 99 and the total is now 110, so ten entries are made, not just the five
    // announced. That gives 30 items, and the ten oldest are trimmed.
    Run("assert(#ChatScreen.s.inited == 10 and ChatScreen.s.inited[1] == 100)");
    Frames(2);
    Run("assert(scroll.verticalNormalizedPosition < 0.001)");
    Run("layout.alwaysScrollToEndForNew = false; layout:AddItem(112, 20, 2)");  // at the end: followed
    // 110 and 111 join the 20 shown, and the two oldest go.
    EXPECT_EQ(Window(), "92..111");
}

// A fetch that skips a gap and meets a factory error keeps one run of entries: those before the gap go.
TEST_F(ChatListLuaTest, AFetchPastAGapCutByAFactoryErrorLeavesOneRun) {
    struct Case {
        const char* fetch;
        const char* window;
    };
    const Case cases[] = {{"layout:AddItem(221, 15, 4)", "189..189"}, {"layout:ScrollBottom()", "185..185"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fetch);
        Run("layout.alwaysScrollToEndForNew = true; layout:DrawList(200, 15, 118)");
        ASSERT_EQ(Window(), "118..132");
        // make0 is a global, so the real factory survives between Run calls and can be put back
        // after each case. The wrapper lets the first item through and fails on the second, so a
        // fetch is cut after one item. For ScrollBottom that item is 200 - 15 = 185, the start of
        // the last page.
        Run("make0 = make0 or layout.onWillCreateItem; local calls = 0; layout.onWillCreateItem = "
            "function(t, i) calls = calls + 1; if calls == 2 then error('factory down') end; return make0(t, "
            "i) end");
        Run(c.fetch);
        EXPECT_EQ(Window(), c.window);
        EXPECT_EQ(layout_->itemList.size(), 1u);
        Run("layout.onWillCreateItem = make0");
    }
}

TEST_F(ChatListLuaTest, TheContentHangsFromTheTopWhileShorterThanTheView) {
    Run("layout:DrawList(3, 20, 0)");
    Frames(2);
    EXPECT_EQ(content_->pivot().y, 1);
    // Three items of 50 are shorter than the 400-high view, so the pivot stays at the top.
    EXPECT_FLOAT_EQ(content_->size().y, 150);
    Run("layout:AddItem(20, 20, 17)");  // short content: always followed
    Frames(2);
    EXPECT_EQ(Window(), "0..19");
    // Twenty items are 1000 high, so pivot and anchor move to the bottom and position 0 means
    // resting on the view's lower edge.
    EXPECT_EQ(content_->pivot().y, 0);
    EXPECT_EQ(content_->anchorMin().y, 0);
    EXPECT_EQ(content_->anchoredPosition(), (Engine::Vec2{0, 0}));
}

TEST_F(ChatListLuaTest, AFreezeDuringADragSwallowsTheRestOfThatDrag) {
    Run("layout:DrawList(100, 20, 80)");
    Frames(3);
    // A downward drag reveals earlier entries: 15 frames of 10 px.
    Engine::Input::Drag({250, 400}, {250, 250}, 15);
    // Stops in the middle of the 15-frame drag, so the freeze below meets a finger that is still
    // down.
    Frames(6);
    const float moving = content_->anchoredPosition().y;
    Run("layout:ScrollBottom()");  // freezes the view; it jumps to the end at the end of the frame
    Frames(2);
    const float frozen = content_->anchoredPosition().y;
    EXPECT_NE(frozen, moving);
    Run("assert(not scroll.canDrag)");
    // With the 6 and 2 frames before, this makes 17, enough for the 15 frames of the drag and its
    // release.
    Frames(9);  // the rest of the drag and the release
    EXPECT_EQ(content_->anchoredPosition().y, frozen);
    Run("assert(scroll.canDrag)");  // the end of the drag released it
    Engine::Input::Drag({250, 400}, {250, 250}, 15);
    Frames(17);
    EXPECT_LT(content_->anchoredPosition().y, frozen);  // a new drag moves the content again
}

TEST_F(ChatListLuaTest, TheScrollViewIgnoresDragsUntilTheNextBeginOnceCanDragIsOff) {
    Run("layout:DrawList(100, 20, 80)");
    Frames(3);
    Engine::PointerEventData e;
    e.position = {250, 400};
    // Calls the drag handlers directly, without input events, so that canDrag can be switched
    // between two exact steps of one drag.
    scroll_->OnBeginDrag(e);
    EXPECT_TRUE(scroll_->canDrag);
    scroll_->canDrag = false;
    const Engine::Vec2 before = content_->anchoredPosition();
    e.position = {250, 300};
    scroll_->OnDrag(e);
    EXPECT_EQ(content_->anchoredPosition(), before);
    scroll_->OnEndDrag(e);
    // Ending the drag lifts the block, so it lasts no longer than the drag it was set in.
    EXPECT_TRUE(scroll_->canDrag);
    scroll_->OnBeginDrag(e);
    e.position = {250, 200};
    scroll_->OnDrag(e);
    EXPECT_NE(content_->anchoredPosition(), before);  // the same drag moves it while allowed
}

TEST_F(ChatListLuaTest, AfterDestroyAllNodeNothingIsHandedBackToLua) {
    Run("layout:DrawList(100, 20, 80)");
    Run("ChatScreen.Reset(); CSEventTool.Send('DESTROY_ALL_NODE')");
    // The event clears the hook, so the ClearList below empties the list without calling into Lua.
    Run("assert(layout.onWillDestroyItem == nil)");
    Run("layout:ClearList(); assert(#ChatScreen.s.dropped == 0 and layout:GetEndRealIndex() == 0)");
}

TEST_F(ChatListLuaTest, NegativeCountsFromLuaAreRefusedNamingTheArgument) {
    Run("layout:DrawList(100, 20, 80)");
    Run("ChatScreen.Reset()");
    struct Case {
        const char* call;
        const char* name;
    };
    const Case cases[] = {
        {"layout:DrawList(100, -5, 0)", "pageCount"},
        {"layout:DrawList(100, 20, -50)", "dataIndex"},
        {"layout:DrawList(-1, 20, 0)", "maxCount"},
        {"layout:DrawListAndScrollToBegin(100, -1, 0)", "pageCount"},
        {"layout:AddItem(-2147483648, 20, 5)", "maxCount"},
        {"layout:AddItem(120, -3, 5)", "pageCount"},
    };
    for (const Case& c : cases) {
        // The call must raise an error whose text contains the argument's name; the last parameter
        // of find makes it a plain search, not a pattern. The checks that follow show that a
        // refused call changes nothing: same window, same total, no item made or dropped.
        Run(std::string("local ok, err = pcall(function() ") + c.call + " end); " +
            "assert(not ok and tostring(err):find('" + c.name + "', 1, true), tostring(err))");
        EXPECT_EQ(Window(), "80..99") << c.call;
    }
    Run("assert(#ChatScreen.s.inited == 0 and #ChatScreen.s.dropped == 0 and layout.maxDataCount == 100)");
}

TEST_F(ChatListLuaTest, ATrimNeverDropsMoreItemsThanThereAre) {
    // A negative page reaching the layout from C++ trims everything there is and nothing more.
    layout_->DrawList(100, -5, 0);
    layout_->BottomCreate();
    EXPECT_EQ(Window(), "empty");
    Run("layout:DrawList(100, 20, 80)");
    layout_->pageCount_ = -7;
    layout_->ScrollBottom();
    EXPECT_EQ(Window(), "empty");
    // The record is not reset in this test, so 20 covers both halves: only the items 80 to 99 were
    // handed back, each counted once.
    Run("assert(#ChatScreen.s.dropped == 20)");
}

TEST_F(ChatListLuaTest, HugeCountsAreSummedWithoutOverflowAndCreateOnlyWhatSurvivesTheTrim) {
    // 5 + 2147483647 does not fit in 32 bits, so the end of the window has to be worked out
    // without that sum and then held to the total of 100.
    layout_->DrawList(100, 2147483647, 5);  // from C++: Lua's pages are bounded by maxPageCount
    EXPECT_EQ(Window(), "5..99");
    Run("layout:DrawList(100, 20, 80); layout.alwaysScrollToEndForNew = true; ChatScreen.Reset()");
    Run("layout:AddItem(2147483647, 20, 2147483647)");  // returns at once: only the last page is made
    // The last index is the total minus one, and the page starts at 2147483647 - 20 = 2147483627.
    // The billions of entries between 99 and there must never be created.
    EXPECT_EQ(Window(), "2147483627..2147483646");
    Run("local i = ChatScreen.s.inited; assert(#i == 20 and i[1] == 2147483627, #i)");
    Run("assert(#ChatScreen.s.dropped == 20 and layout.maxDataCount == 2147483647)");
    Run("layout:AddItem(100, 20, -2147483648)");  // fewer entries than shown: nothing new
    EXPECT_EQ(Window(), "2147483627..2147483646");
}

TEST_F(ChatListLuaTest, AHookThatDrawsAgainLeavesTheNewDrawAndDropsEachOldItemOnce) {
    Run("layout:DrawList(100, 20, 0)");
    // The hook starts a second draw while the first is still clearing the old items. It calls the
    // original hook first, so the drops are still recorded, and the redrawn flag keeps the nested
    // draw's own drops from starting yet another.
    Run("ChatScreen.Reset(); local s = ChatScreen.s; local hook = layout.onWillDestroyItem; "
        "layout.onWillDestroyItem = function(item, index) "
        "  hook(item, index); if not s.redrawn then s.redrawn = true; layout:DrawList(50, 5, 10) end end");
    Run("layout:DrawList(100, 20, 40)");
    EXPECT_EQ(Window(), "10..14");
    Run("local d = ChatScreen.s.dropped; assert(#d == 20, #d); "
        "for k = 1, 20 do assert(d[k] == k - 1, d[k]) end");
    // Only the nested draw's five items were made; the outer draw, which asked for 40 to 59, gives
    // way once its clearing is over.
    Run("local i = ChatScreen.s.inited; assert(#i == 5 and i[1] == 10 and i[5] == 14, #i)");
    Run("assert(layout.maxDataCount == 50)");
}

TEST_F(ChatListLuaTest, APageBeyondMaxPageCountIsRefusedNamingIt) {
    Run("layout:DrawList(100, 20, 80)");
    Run("ChatScreen.Reset()");
    for (const char* call :
         {"layout:DrawList(100000, %s, 0)", "layout:DrawListAndScrollToBegin(100000, %s, 0)",
          "layout:AddItem(100000, %s, 10)"})
        for (const char* page : {"201", "20000", "2147483647"}) {
            char code[160];
            // Fills the page size into the call; the longest result stays under 60 characters,
            // well within the buffer.
            std::snprintf(code, sizeof code, call, page);
            SCOPED_TRACE(code);
            Run(std::string("local ok, err = pcall(function() ") + code +
                " end); assert(not ok and tostring(err):find('pageCount', 1, true) and "
                "tostring(err):find('maxPageCount', 1, true), tostring(err))");
            EXPECT_EQ(Window(), "80..99");
        }
    Run("assert(#ChatScreen.s.inited == 0 and layout.maxDataCount == 100)");
    // 200 passes while 201 was refused above, so the limit itself is allowed.
    Run("layout:DrawList(1000, 200, 0)");  // the most a page may hold
    EXPECT_EQ(Window(), "0..199");
    // The limit can be raised from Lua at run time, and the next draw already goes by the new
    // value.
    Run("layout.maxPageCount = 300; layout:DrawList(1000, 300, 0); assert(layout.maxPageCount == 300)");
    EXPECT_EQ(Window(), "0..299");
}

}  // namespace
