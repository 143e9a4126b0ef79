// The list widgets filled from a Lua screen script through the real Lua host.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/platform/Log.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "tests/ui/UiCanvasTestSupport.h"
#include "ui/UIDropdown.h"
#include "ui/UIListVariants.h"
#include "ui/lua/UILua.h"

namespace {

using Engine::RectTransform;

// Lists are built in C++, published as Lua globals, and drawn and filled by Lua code given to Run.
// Draws go on over later frames, so tests step with Frames before they read the C++ state.
// LoopList sets scroll_ and grid_, and Holes reads grid_, so LoopList must run first.
class ListLuaTest : public ui_test::CanvasHostTest {
  protected:
    void SetUp() override {
        CanvasHostTest::SetUp();
        // Loads the script that defines ListScreen, before a test names that table in Run.
        manager_->Require("ui.ListScreen");
    }
    void Global(const char* name, Engine::Object* o) {
        ZenthoLua::PushEngineObject(lua().L(), o);
        lua_setglobal(lua().L(), name);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame(1.0 / 60);
    }
    // A grid list "glist" of 100 × 100 copies of its renderer.
    User::UIGrid* GridList() {
        auto* gl = RectTransform::Of(Engine::CreateUIObject("GridList", canvas_, {300, 200}));
        // Nothing here hands the list its renderer or container, so it has to find them in this
        // hierarchy. Both children are in place before UIGrid is added.
        gl->sceneObject()->AddComponent<Engine::ScrollRect>();
        Engine::CreateUIObject("Renderer", gl, {100, 100});
        Engine::CreateUIObject("Grid", gl, {300, 200})->AddComponent<Engine::GridLayoutGroup>();
        auto* list = gl->sceneObject()->AddComponent<User::UIGrid>();
        Global("glist", list);
        return list;
    }
    // A destroyed object can still be among the children, and a kept one can be inactive. Neither
    // is a row on show, so both are left out of the count.
    static int ActiveChildren(Engine::RectTransform* container) {
        int n = 0;
        for (Engine::Transform* c : container->transform()->children())
            if (c->sceneObject()->activeSelf() && !c->sceneObject()->destroyed()) ++n;
        return n;
    }
    // A loop list "list" 300 × 450 over 100 × 100 cells, 3 a line: a pool of 18. The filler names each pool
    // item after the data index it shows.
    User::UILoop* LoopList() {
        auto* list = RectTransform::Of(Engine::CreateUIObject("List", canvas_, {300, 450}));
        scroll_ = list->sceneObject()->AddComponent<Engine::ScrollRect>();
        // Without inertia, and clamped to the content, the grid stays where a test puts it, so
        // positions can be compared frame by frame.
        scroll_->inertia = false;
        scroll_->movementType = Engine::ScrollRect::MovementType::Clamped;
        Engine::CreateUIObject("Renderer", list, {100, 100});
        grid_ = RectTransform::Of(Engine::CreateUIObject("Grid", list, {300, 1000}));
        // Anchors and pivot at the top left make anchoredPosition().y the distance scrolled down.
        // Holes relies on this when it divides y by 100 to get the top line.
        grid_->SetAnchorMin({0, 1});
        grid_->SetAnchorMax({0, 1});
        grid_->SetPivot({0, 1});
        grid_->SetAnchoredPosition({0, 0});
        scroll_->content = grid_;
        // The pool size follows from the view: 450 / 100 rounded up is 5 lines, one more makes 6,
        // and 6 lines of 3 cells are 18 items.
        grid_->sceneObject()->AddComponent<GridAndLoop>()->ConstraintCount = 3;
        auto* loop = list->sceneObject()->AddComponent<User::UILoop>();
        Global("list", loop);
        // `real` is the data index, while `index` belongs to the pool. The name written here is
        // what Holes later uses to tell which data an item was last filled for.
        Run("list.onInitializeItem = function(obj, index, real) obj.name = 'item' .. real end");
        return loop;
    }
    // Every cell the view shows (lines overlapping the 450 px view) is an active pool item filled for its
    // data index, placed on its cell; answers the indexes that are not.
    std::vector<int> Holes(User::UILoop* loop, int count) {
        GridAndLoop* g = loop->loop.get();
        const float top = grid_->anchoredPosition().y;
        std::vector<int> holes;
        // Rounding outwards takes in lines that are only partly visible. At top 0 the lines are 0
        // to 4; at top 150 they are 1 to 5, as (150 + 450) / 100 is exactly 6 and the end is
        // exclusive.
        const int first = static_cast<int>(std::floor(top / 100)),
                  last = static_cast<int>(std::ceil((top + 450) / 100));
        for (int line = std::max(first, 0); line < last; ++line)
            for (int place = 0; place < 3; ++place) {
                const int idx = line * 3 + place;
                if (idx >= count) continue;
                bool shown = false;
                int l = 0;
                for (Engine::Transform* c : grid_->transform()->children()) {
                    // Three things must agree: the item is active, its name shows it was filled
                    // for idx, and the grid maps its child position to idx. An item moved but not
                    // refilled, or filled but not moved, therefore counts as a hole.
                    if (c->sceneObject()->activeSelf() &&
                        c->sceneObject()->name() == "item" + std::to_string(idx) &&
                        g->Index2RealIndex(l) == idx)
                        shown = true;
                    // Counts inactive children too, because Index2RealIndex is asked by position
                    // among all the children. Skipping some would shift the mapping of those after
                    // them.
                    ++l;
                }
                if (!shown) holes.push_back(idx);
            }
        return holes;
    }
    // Both are null until LoopList runs and are replaced when it runs again, so they refer to the
    // newest loop list only.
    Engine::ScrollRect* scroll_ = nullptr;
    RectTransform* grid_ = nullptr;
};

TEST_F(ListLuaTest, ALoopListIsFilledSelectedAndRedrawnFromLua) {
    // Built by hand rather than with LoopList, which would already set onInitializeItem; here the
    // filling is left to FillLoop.
    auto* list = RectTransform::Of(Engine::CreateUIObject("List", canvas_, {300, 450}));
    auto* scroll = list->sceneObject()->AddComponent<Engine::ScrollRect>();
    Engine::CreateUIObject("Renderer", list, {100, 100});
    auto* grid = RectTransform::Of(Engine::CreateUIObject("Grid", list, {300, 1000}));
    grid->SetAnchorMin({0, 1});
    grid->SetAnchorMax({0, 1});
    grid->SetPivot({0, 1});
    grid->SetAnchoredPosition({0, 0});
    scroll->content = grid;
    grid->sceneObject()->AddComponent<GridAndLoop>()->ConstraintCount = 3;
    auto* loop = list->sceneObject()->AddComponent<User::UILoop>();
    Global("loopList", loop);
    Run("ListScreen.FillLoop(loopList)");
    // CheckLoop runs only after these frames, since the draw is not finished when FillLoop
    // returns.
    for (int i = 0; i < 3; ++i) Frame(1.0 / 60);
    Run("ListScreen.CheckLoop(loopList)");
    EXPECT_EQ(loop->loop.get()->dataNum(), 30);
    EXPECT_FALSE(loop->OnWillSelectItem);
}

TEST_F(ListLuaTest, CubeDropdownToggleAndSpriteSwitchAnswerFromLua) {
    auto* cube = RectTransform::Of(Engine::CreateUIObject("Cube", canvas_, {300, 300}));
    for (const char* n : {"Item0", "Item1", "Item2"}) Engine::CreateUIObject(n, cube);
    auto* c = cube->sceneObject()->AddComponent<User::UICube>();
    auto* mask = Engine::CreateUIObject("Mask", canvas_, {1000, 1000})->AddComponent<User::PointerClick>();
    auto* drop = Engine::CreateUIObject("Drop", canvas_, {100, 30})->AddComponent<User::UIDropdown>();
    drop->mode = mask;
    drop->list = c;
    // AddComponent ran before mode and list were assigned, so Awake is called by hand once both
    // are there.
    drop->Awake();
    auto* toggleObj = Engine::CreateUIObject("Toggle", canvas_, {100, 30});
    auto* toggle = toggleObj->AddComponent<User::UIToggle>();
    auto* icon = Engine::CreateUIObject("Icon", canvas_, {10, 10});
    auto* img = icon->AddComponent<Engine::Image>();
    img->sprite = Engine::Sprite::Create(Engine::Texture::Create(2, 2), {0, 0, 2, 2}, {0.5f, 0.5f});
    auto* sw = icon->AddComponent<User::UISpriteSwitch>();
    // One sprite goes in from C++; the size of 2 checked below shows that the script's change
    // reached this same vector.
    sw->sprites = {img->sprite};
    Global("cube", c);
    Global("drop", drop);
    Global("toggle", toggle);
    Global("switch", sw);
    Run("ListScreen.Widgets(cube, drop, toggle, switch)");
    EXPECT_TRUE(mask->sceneObject()->activeSelf());
    EXPECT_EQ(sw->sprites.size(), 2u);
    Frame(1.0 / 60);
    EXPECT_EQ(c->rendererList.size(), 3u);
}

TEST_F(ListLuaTest, TheRemainingBoundMembersWorkFromLua) {
    auto* list = RectTransform::Of(Engine::CreateUIObject("List", canvas_, {300, 450}));
    auto* scroll = list->sceneObject()->AddComponent<Engine::ScrollRect>();
    Engine::CreateUIObject("Renderer", list, {100, 100});
    auto* grid = RectTransform::Of(Engine::CreateUIObject("Grid", list, {300, 1000}));
    grid->SetAnchorMin({0, 1});
    grid->SetAnchorMax({0, 1});
    grid->SetPivot({0, 1});
    grid->SetAnchoredPosition({0, 0});
    scroll->content = grid;
    grid->sceneObject()->AddComponent<GridAndLoop>()->ConstraintCount = 3;
    auto* loop = list->sceneObject()->AddComponent<User::UILoop>();
    // Drawn from C++ this time, so the script receives a list that already has 40 items and, after
    // the frames below, a finished pool.
    loop->DrawList(40);

    auto* gl = RectTransform::Of(Engine::CreateUIObject("GridList", canvas_, {300, 200}));
    gl->sceneObject()->AddComponent<Engine::ScrollRect>();
    Engine::CreateUIObject("Renderer", gl, {100, 100});
    Engine::CreateUIObject("Grid", gl, {300, 200})->AddComponent<Engine::GridLayoutGroup>();
    auto* gridList = gl->sceneObject()->AddComponent<User::UIGrid>();

    auto* cube = RectTransform::Of(Engine::CreateUIObject("Cube", canvas_, {300, 300}));
    for (const char* n : {"Item0", "Item1", "Item2"}) Engine::CreateUIObject(n, cube);
    auto* c = cube->sceneObject()->AddComponent<User::UICube>();
    auto* mask = Engine::CreateUIObject("Mask", canvas_, {1000, 1000})->AddComponent<User::PointerClick>();
    auto* drop = Engine::CreateUIObject("Drop", canvas_, {100, 30})->AddComponent<User::UIDropdown>();
    drop->mode = mask;
    drop->list = c;
    drop->Awake();
    auto* toggle = Engine::CreateUIObject("Toggle", canvas_, {100, 30})->AddComponent<User::UIToggle>();
    auto* on = Engine::CreateUIObject("On", canvas_, {10, 10})->AddComponent<Engine::EmptyRaycast>();
    auto* off = Engine::CreateUIObject("Off", canvas_, {10, 10})->AddComponent<Engine::EmptyRaycast>();
    for (int i = 0; i < 3; ++i) Frame(1.0 / 60);

    Global("loopList", loop);
    Global("gridList", gridList);
    Global("cube", c);
    Global("drop", drop);
    Global("toggle", toggle);
    Global("on", on);
    Global("off", off);
    Run("ListScreen.More(loopList, gridList, cube, drop, toggle, on, off)");
    for (int i = 0; i < 3; ++i) Frame(1.0 / 60);
    Engine::PointerEventData press;
    // The click is resolved through the pressed object: renderer 1 stands for index 1. The last
    // two log entries must be click1 and then sel1, so the click callback runs before the
    // selection callback.
    press.pointerPress = c->GetRenderer(1);
    c->OnPointClick(&press);
    Run("assert(ListScreen.lua[#ListScreen.lua - 1] == 'click1' and ListScreen.lua[#ListScreen.lua] == "
        "'sel1')");
    Run("ListScreen.CheckMore(gridList, drop)");
    EXPECT_TRUE(mask->sceneObject()->activeSelf());
    EXPECT_EQ(drop->count, 2);
}

TEST_F(ListLuaTest, AFillerThatDrawsAgainLeavesTheNewDrawFilledOnce) {
    User::UIGrid* list = GridList();
    // The filler starts a new draw of 3 from inside the first fill of the draw of 6. The `redrawn`
    // flag limits this to one time; without it the fills of the new draw would start further
    // draws.
    Run("fills = {}; glist.onInitializeItem = function(obj, index, real) "
        "fills[#fills + 1] = real; if not redrawn then redrawn = true; glist:DrawList(3) end end");
    Run("glist:DrawList(6)");
    Frames(4);
    // The item made by the abandoned draw must be gone from the renderer list, and must not remain
    // as an active child either, or 4 rows would show.
    ASSERT_EQ(list->rendererList.size(), 3u);
    EXPECT_EQ(ActiveChildren(list->listContainer.get()), 3);
    // The first fill (of the old draw) and then each item of the new draw once.
    Run("assert(#fills == 4 and fills[2] == 0 and fills[3] == 1 and fills[4] == 2, #fills)");
    EXPECT_TRUE(list->DrawCompleted);
}

TEST_F(ListLuaTest, AFillerOrFactoryErrorLeavesNoGhostRow) {
    struct Case {
        const char* name;
        const char* setUp;  // Lua wiring that raises once at position 2
        std::size_t rows;   // items drawn for the five positions
    };
    // The filler raises after its item exists and has been recorded, so the row stays and there
    // are 5 rows and 5 fills. The factory raises before it returns an item, so position 2 is
    // skipped and 4 rows and 4 fills remain. In both cases the positions after the error are still
    // drawn.
    const Case cases[] = {
        {"filler",
         "glist.onInitializeItem = function(obj, index, real) fills[#fills + 1] = real; "
         "if real == 2 and not raised then raised = true; error('bad row') end end",
         5},
        {"factory",
         "glist.onInitializeItem = function(obj, index, real) fills[#fills + 1] = real end; "
         "glist.OnWillCreateItem = function(container, i) "
         "if i == 2 and not raised then raised = true; error('bad row') end; "
         "return Zentho.util.GameObjectUtil.Instantiate(glist.rendererObject, container, false) end",
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        User::UIGrid* list = GridList();
        // Must be in place before the draw, because the script error is caught during drawing and
        // shows up only as a log line.
        Engine::LogCapture log;
        // The Lua state outlives a case, so the record and the flag are reset, and the callbacks
        // are set on the list that glist now names.
        Run(std::string("fills = {}; raised = false; ") + c.setUp);
        Run("glist:DrawList(5)");
        Frames(4);
        EXPECT_EQ(list->rendererList.size(), c.rows);
        EXPECT_EQ(list->rendererLuaList.size(), c.rows);
        EXPECT_EQ(ActiveChildren(list->listContainer.get()), static_cast<int>(c.rows));
        Run("assert(#fills == " + std::to_string(c.rows) + ", #fills)");  // each drawn item filled once
        EXPECT_TRUE(log.Contains("bad row"));
        EXPECT_TRUE(list->DrawCompleted);
        // Removes this case's list, and the frame lets the removal finish before the next case
        // builds its own under the same canvas.
        Engine::Object::Destroy(list->sceneObject());
        Frames(1);
    }
}

// Counts a script sizes are bounded: past each documented maximum the call is a Lua error naming it, and a
// large grid draw goes on over several frames instead of one.
TEST_F(ListLuaTest, CountsFromLuaAreBoundedAndALargeDrawIsSpreadOverFrames) {
    User::UIGrid* grid = GridList();
    User::UILoop* loop = LoopList();
    auto* dd = Engine::CreateUIObject("Dropdown", canvas_, {100, 30})->AddComponent<User::UIDropdown>();
    Global("dd", dd);
    struct Refused {
        const char* call;
        const char* named;
    };
    // 2147483647 is the largest 32-bit int, where adding even one would overflow, so the count
    // must be checked before any arithmetic. The assignments to count are bounded in the same way
    // as the draw calls.
    const Refused refused[] = {
        {"glist:DrawList(100001)", "User.UIList.kMaxCount"},
        {"glist:DrawList(2147483647)", "User.UIList.kMaxCount"},
        {"glist:DrawListDelay(100001, 0)", "User.UIList.kMaxCount"},
        {"glist:DrawListAndSelect(100001, 0)", "User.UIList.kMaxCount"},
        {"glist.count = 100001", "User.UIList.kMaxCount"},
        {"dd:DrawList(2147483647)", "User.UIList.kMaxCount"},
        {"dd.count = 2147483647", "User.UIList.kMaxCount"},
        {"list.loop.ConstraintCount = 100000", "GridAndLoop.kMaxConstraintCount"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.call);
        // pcall turns the error into a message that can be examined. The final `true` makes find
        // search for plain text; otherwise the dots in the name would match any character.
        Run(std::string("local ok, err = pcall(function() ") + r.call +
            " end); assert(not ok and err:find('" + r.named + "', 1, true), tostring(err))");
    }
    // Neither the refused draw nor the refused assignment left a value behind.
    EXPECT_EQ(dd->count, 0);
    Run("list.loop.ConstraintCount = 1000");  // the most a line may hold

    // 2000 positions: 500 a frame.
    Run("glist:DrawList(2000)");
    Frames(1);
    // One frame draws exactly one share. Three more frames bring the total to 4 × 500 = 2000, so
    // the draw ends with no frame to spare.
    EXPECT_EQ(grid->drawIndex, User::UIList::kItemsPerFrame);
    Frames(3);
    EXPECT_EQ(grid->drawIndex, 2000);
    EXPECT_EQ(grid->rendererList.size(), 2000u);
    (void)loop;
}

// A loop list whose view has a negative height still draws its pool's one line.
TEST_F(ListLuaTest, ALoopListInAViewOfNegativeHeightDrawsOneLine) {
    User::UILoop* loop = LoopList();
    // The height is changed before the draw, because the pool is sized from the view when the list
    // is drawn. A line count taken straight from -450 would fall below one.
    RectTransform::Of(loop->sceneObject())->SetSizeDelta({300, -450});
    Run("list:DrawList(10)");
    Frames(3);
    EXPECT_EQ(loop->rendererList.size(), 3u);  // one line of 3
}

TEST_F(ListLuaTest, ADelayFarBelowAFrameDrawsWhatRemainsAtOnce) {
    User::UIGrid* list = GridList();
    // A frame of 1/60 s divided by 1e-30 is about 1.7e28 items due, far more than an int can hold.
    // The number has to be limited to the 4 that remain before it is used as a count.
    Run("glist:DrawListDelay(4, 1e-30)");
    Frames(1);
    EXPECT_EQ(list->rendererList.size(), 4u);
    EXPECT_EQ(list->drawIndex, 4);
}

TEST_F(ListLuaTest, ALoopListIsNeverBlankAfterAJumpAnEasedSelectOrAFling) {
    User::UILoop* loop = LoopList();
    Run("list:DrawList(10000)");
    Frames(3);
    ASSERT_EQ(loop->rendererList.size(), 18u);
    EXPECT_EQ(Holes(loop, 10000), std::vector<int>{});

    // 10000 items make 3334 lines, 333400 px tall. Less the 450 px view, half the way down is
    // about 166475, far beyond what the pool spans, so its items cannot get there by moving one
    // span.
    Run("list.scroll.verticalNormalizedPosition = 0.5");
    Frames(2);
    EXPECT_GT(grid_->anchoredPosition().y, 100000);
    EXPECT_EQ(Holes(loop, 10000), std::vector<int>{}) << "after a jump";

    // An eased selection ends with the selected line exactly at the top.
    Run("list.loop.EasyAnimation = true; list:Select(5000)");
    Frames(400);
    EXPECT_FALSE(loop->loop.get()->canEase);
    EXPECT_NEAR(grid_->anchoredPosition().y, 1666 * 100, 1);
    EXPECT_EQ(Holes(loop, 10000), std::vector<int>{}) << "after an eased select";

    // A fling of 700 px a frame, more than the pool's 600 px span.
    int framesWithHoles = 0;
    for (int f = 0; f < 200; ++f) {
        // 200 steps of 700 px add 140000 to about 166600, which stays above the end of the content
        // near 332950, so the view never stops at the bottom. The pool gets a single frame to
        // catch up with each step.
        grid_->SetAnchoredPosition({0, grid_->anchoredPosition().y + 700});
        Frames(1);
        if (!Holes(loop, 10000).empty()) ++framesWithHoles;
    }
    EXPECT_EQ(framesWithHoles, 0);
}

TEST_F(ListLuaTest, OrdinaryScrollingStillMovesItemsOnePoolSpanAtATime) {
    User::UILoop* loop = LoopList();
    Run("list:DrawList(100)");
    Frames(3);
    // Replaced after the first draw, so only later fills are recorded. obj.name still holds the
    // old index when the key is built and is overwritten afterwards, which gives keys such as
    // 'item0>18'.
    Run("moved = {}; list.onInitializeItem = function(obj, index, real) "
        "moved[obj.name .. '>' .. real] = true; moved.n = (moved.n or 0) + 1; obj.name = 'item' .. real end");
    // 150 px down: the top line (data 0 .. 2) has left the widened view and jumps one span, to line 6;
    // the pool is not laid out afresh.
    grid_->SetAnchoredPosition({0, 150});
    Frames(1);
    // One span is the pool's 18 items, so data 0 becomes 18, 1 becomes 19 and 2 becomes 20. Fewer
    // than 18 fills in total shows that the pool was not refilled as a whole.
    Run("assert(moved['item0>18'] and moved['item1>19'] and moved['item2>20'] and moved.n < 18, moved.n)");
    EXPECT_EQ(Holes(loop, 100), std::vector<int>{});
}

// A pool past the list maximum (a line of 1000 cells over 451 lines of a 1-pixel cell) is refused naming it.
TEST_F(ListLuaTest, APoolPastTheListMaximumIsRefused) {
    User::UILoop* loop = LoopList();
    // 450 lines of 1 px and one extra make 451, and 451 × 1000 is 451000 items. Each setting is
    // accepted by itself; only their product, known when the list is drawn, is too large.
    Run("list.loop.ConstraintCount = 1000; list.loop.cell_y = 1; "
        "local ok, err = pcall(function() list:DrawList(100) end); "
        "assert(not ok and tostring(err):find('User.UIList.kMaxCount', 1, true), tostring(err))");
    // The refusal comes before the list counts as drawn, so the same list can be given ordinary
    // sizes and drawn normally below.
    EXPECT_FALSE(loop->hasDrawLoop);
    Run("list.loop.cell_y = 100");
    Run("list.loop.ConstraintCount = 3; list:DrawList(100)");
    Frames(3);
    EXPECT_EQ(loop->rendererList.size(), 18u);
}

TEST_F(ListLuaTest, TheGridTakesOneOrThreeSelectionArgumentsAndAPressOnNoItemSelectsNothing) {
    User::UILoop* loop = LoopList();
    Run("list:DrawList(100)");
    Frames(3);
    // Two arguments match neither accepted form, and the error has to name the method. The forms
    // with one and with three arguments are called next.
    Run("local ok, err = pcall(function() list.loop:SetSelectIndex(4, false) end); "
        "assert(not ok and tostring(err):find('SetSelectIndex', 1, true), tostring(err))");
    Run("list.loop:SetSelectIndex(4); list.loop:SetSelectIndex(5, true, false)");
    // -1 stands for no item and maps to itself instead of being turned into a data index.
    Run("assert(list.loop:Index2RealIndex(-1) == -1)");
    Run("selected = {}; list.OnRendererSelect = function(obj, index, real, on) "
        "if on then selected[#selected + 1] = real end end; list:Select(4)");
    EXPECT_EQ(loop->selectedIndex(), 4);
    Engine::PointerEventData press;
    // The canvas object is not one of the pool's items, so the press resolves to no index and the
    // selection goes from 4 to -1.
    press.pointerPress = canvas_->sceneObject();
    loop->OnPointClick(&press);
    EXPECT_EQ(loop->selectedIndex(), -1) << "a press on no item clears the selection";
}

}  // namespace

namespace {

TEST_F(ListLuaTest, ThirtyThousandWidgetLivesKeepTheLuaHeapFlat) {
    // Each widget sets a callback (which holds a little data) and is destroyed; the functions kept for
    // reading the fields back go with their widgets.
    struct Case {
        const char* component;
        const char* field;
    };
    const Case cases[] = {{"User.UIGrid", "onInitializeItem"},
                          {"User.UserLoopLayout", "onWillDestroyItem"},
                          {"EventListener", "onClick"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        // Two collections are needed: an object with a finalizer is only finalized in the first
        // and its memory is freed in the second. The result passes through a global, and the pop
        // keeps the Lua stack level over repeated calls.
        auto heapKb = [this] {
            Run("collectgarbage('collect'); collectgarbage('collect'); heapKb = collectgarbage('count')");
            lua_getglobal(lua().L(), "heapKb");
            const double kb = lua_tonumber(lua().L(), -1);
            lua_pop(lua().L(), 1);
            return kb;
        };
        // The closure captures `kept`, which ends in the loop number so that the lives of a batch
        // do not share one string. Reading the field back in the assert also exercises the
        // function kept for reading.
        const std::string life = std::string(
                                     "for i = 1, 100 do "
                                     "local o = Engine.SceneObject.New('w'); "
                                     "o:AddComponent('Engine.RectTransform'); "
                                     "local c = o:AddComponent('") +
                                 c.component + "'); local kept = string.rep('x', 64) .. i; c." + c.field +
                                 " = function() return kept end; "
                                 "assert(c." +
                                 c.field + " ~= nil); Engine.Object.Destroy(o) end";
        // A first batch runs before the baseline is taken, so one-time allocations do not count as
        // growth.
        Run(life);
        Frames(1);
        const double before = heapKb();
        for (int batch = 0; batch < 300; ++batch) {
            Run(life);
            // Destroy is only requested in the script; the frame lets it finish, so destroyed
            // widgets do not pile up across batches.
            Frames(1);
        }
        const double grown = heapKb() - before;
        // 300 batches of 100 make 30000 lives. If their strings of more than 64 bytes were kept,
        // those alone would come to over 1800 KB, so a leak per life cannot hide under 512 KB.
        EXPECT_LT(grown, 512) << grown << " KB after 30000 lives";
    }
}

}  // namespace

namespace {

TEST_F(ListLuaTest, AnEasedSelectEndsOnItsTargetWhateverTheSpeed) {
    struct Case {
        const char* speed;
        int frames;  // a generous bound on the frames the move takes
    };
    for (Case c : {Case{"0.05", 400}, Case{"30", 60}, Case{"1000", 60}, Case{"1e6", 60}}) {
        SCOPED_TRACE(c.speed);
        User::UILoop* loop = LoopList();
        Run("list:DrawList(10000)");
        Frames(3);
        // The speed and the easing flag are set before Select, because Select starts the move.
        Run(std::string("list.loop.EasyAnimation = true; list.loop.EasySpeed = ") + c.speed +
            "; list:Select(5000)");
        Frames(c.frames);
        EXPECT_FALSE(loop->loop.get()->canEase);
        EXPECT_NEAR(grid_->anchoredPosition().y, 1666 * 100, 1);
        // The next case calls LoopList again, which replaces scroll_, grid_ and the Lua global;
        // the old list is destroyed first so that the two are never on the canvas together.
        Engine::Object::Destroy(loop->sceneObject());
        Frames(1);
    }
}

}  // namespace
