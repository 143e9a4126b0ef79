// One rule for every list type, driven through its own callbacks: a callback that draws again, raises an
// error, changes the list's data or destroys the list leaves a list whose rows never outnumber its
// positions, whose shown rows each hold their own data once, that hands no item back twice and that still
// draws and scrolls afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/platform/Log.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "runtime/lua/LuaBehaviour.h"
#include "tests/ui/UiCanvasTestSupport.h"
#include "ui/UIListVariants.h"
#include "ui/UserLoopLayout.h"
#include "ui/inhouse/BaseScrollList.h"

namespace {

using Engine::RectTransform;
using Engine::SceneObject;

// The Lua side of the injection: every callback calls H.hit(name) first; the armed one runs the action
// (once, or on every call for a redraw). Items handed back are counted by object.
constexpr const char* kHarness = R"(
H = { given = {} }
function H.arm(cb, act, each, skip) H.cb = cb; H.act = act; H.each = each; H.fired = 0; H.skip = skip or 0 end
function H.hit(cb)
  if cb ~= H.cb or not H.act then return end
  if H.skip > 0 then H.skip = H.skip - 1; return end
  if H.fired > 0 and not H.each then return end
  H.fired = H.fired + 1
  H.act()
end
function H.give(obj)
  local id = obj:GetInstanceID()
  H.given[id] = (H.given[id] or 0) + 1
end
function H.twice()
  local n = 0
  for _, k in pairs(H.given) do if k > 1 then n = n + 1 end end
  return n
end
)";

// What an armed callback does to its own list. The Lua-driven lists and the C++ ones each take a
// subset, chosen in Table(), so an act means something only where the driver's arm handles it.
enum class Act { Redraw, Empty, Error, Data, Destroy, Add, RemoveAt, Clear, Insert };
// The text becomes part of the generated test name, where gtest accepts letters, digits and
// underscores, so each act needs a distinct plain word. The "?" after the switch would be rejected
// there, which makes a forgotten enumerator show up.
const char* Name(Act a) {
    switch (a) {
        case Act::Redraw:
            return "redraw";
        case Act::Empty:
            return "empty";
        case Act::Error:
            return "error";
        case Act::Data:
            return "data";
        case Act::Destroy:
            return "destroy";
        case Act::Add:
            return "add";
        case Act::RemoveAt:
            return "removeAt";
        case Act::Clear:
            return "clear";
        case Act::Insert:
            return "insert";
    }
    return "?";
}

// One row of the table: a list type, one of its callbacks and what that callback does.
struct Case {
    std::string type, callback;
    Act act;
};

// Crosses callbacks with acts row by row: grid and loop give 4 x 5 = 20 cases each, chat 3 x 5 =
// 15, recycling and paged 3 x 7 = 21 each, 97 in all.
std::vector<Case> Table() {
    struct Row {
        const char* type;
        std::vector<const char*> callbacks;
        std::vector<Act> acts;
    };
    // The arm functions of the three Lua drivers test for the first four of these and treat
    // whatever is left as Destroy, so an act added here without a branch there would destroy the
    // list instead.
    const std::vector<Act> lua = {Act::Redraw, Act::Empty, Act::Error, Act::Data, Act::Destroy};
    const std::vector<Act> cpp = {Act::Redraw, Act::Error,  Act::Add,    Act::RemoveAt,
                                  Act::Clear,  Act::Insert, Act::Destroy};
    const Row rows[] = {
        {"grid", {"factory", "filler", "disposer", "select"}, lua},
        {"loop", {"factory", "refill", "select", "disposer"}, lua},
        {"chat", {"factory", "init", "destroy"}, lua},
        {"recycling", {"render", "recycle", "reuse"}, cpp},
        {"paged", {"render", "recycle", "reuse"}, cpp},
    };
    std::vector<Case> out;
    for (const Row& row : rows)
        for (const char* cb : row.callbacks)
            for (Act act : row.acts) out.push_back({row.type, cb, act});
    return out;
}

// gtest makes a new fixture for each case, so the counters and pointers below start from their
// initializers. A test builds one Driver, whose lambdas capture this and share those members.
class ListRulesTest : public ui_test::CanvasHostTest, public ::testing::WithParamInterface<Case> {
  protected:
    // The base goes first because it supplies the canvas and the Lua state. The harness is loaded
    // last but before any build or arm, since the callbacks they install call H.hit and H.give.
    void SetUp() override {
        CanvasHostTest::SetUp();
        ZenthoBind::RegisterLuaComponentTypes();
        Engine::SceneObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();
        Run(kHarness);
    }
    void TearDown() override {
        CanvasHostTest::TearDown();
        CSEventTool::Dispose();
    }
    // Objects destroyed in a step go away later, so a step that is to be checked as settled has to
    // let at least one of these frames pass.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame(1.0 / 60);
    }
    // Makes an engine object reachable from the Lua snippets by name. lua_setglobal pops what was
    // pushed, so the stack is left as it was.
    void Global(const char* name, Engine::Object* o) {
        ZenthoLua::PushEngineObject(lua().L(), o);
        lua_setglobal(lua().L(), name);
    }
    // Evaluates a Lua expression by storing it in H.out and reading that field back. A result that
    // is not a number, such as nil, reads as 0. The final pop removes both the field and H,
    // keeping the stack level.
    int LuaInt(const std::string& expr) {
        Run("H.out = " + expr);
        lua_getglobal(lua().L(), "H");
        lua_getfield(lua().L(), -1, "out");
        const int v = static_cast<int>(lua_tointeger(lua().L(), -1));
        lua_pop(lua().L(), 2);
        return v;
    }

    // One list type: how it is built and walked, and what holds after each step.
    struct Driver {
        // Has to run before the other members: they capture this and read the list pointers that
        // build stores, and the recycling arm copies its list pointer outright.
        std::function<void()> build;
        // Chooses which callback misbehaves and how. Calling it also resets the fired count, so it
        // is called once per case, after build.
        std::function<void(const std::string& cb, Act act)> arm;
        // The walk runs twice, armed and then disarmed, so each step must make sense from whatever
        // state the first pass left. The numbers in settled are positions in this vector and shift
        // when a step is inserted.
        std::vector<std::function<void()>> steps;
        // Violations of the structural rules (counted rows, own data once, nothing handed back twice).
        // mode 0: any time; 1: after frames (deferred destruction done); 2: after the disarmed walk.
        std::function<std::vector<std::string>(int mode)> check;
        std::set<std::size_t> settled;  // steps after which a frame has passed
        // Scrolls the list (and draws it again); violations of "still scrolls".
        std::function<std::vector<std::string>()> scrolls;
        // Asked before each step, because the previous one may have destroyed the list.
        std::function<bool()> alive;
        std::function<void()> teardown;
    };

    // Reports a name shown by two rows and, when full is set, a row whose name differs from the
    // wanted index at its position. Shown item0, item1, item1 with want 0, 1, 2 gives "data shown
    // twice: item1" and "position 2 shows item1". Rows beyond the end of want skip the position
    // test.
    static std::vector<std::string> Named(const std::vector<SceneObject*>& shown,
                                          const std::vector<int>& want, bool full) {
        std::vector<std::string> out;
        std::set<std::string> seen;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const std::string& n = shown[i]->name();
            // The prefix test leaves out rows that were created but not filled: a callback that
            // raises an error before the rename leaves the row its old name, and several such rows
            // are not duplicate data.
            if (n.rfind("item", 0) == 0 && !seen.insert(n).second) out.push_back("data shown twice: " + n);
            if (full && i < want.size() && n != "item" + std::to_string(want[i]))
                out.push_back("position " + std::to_string(i) + " shows " + n);
        }
        return out;
    }
    // A null container gives an empty result. Inactive children are left out, so items a list has
    // parked do not count as shown, and neither do objects already destroyed.
    static std::vector<SceneObject*> ActiveChildren(RectTransform* c) {
        std::vector<SceneObject*> v;
        if (!c) return v;
        for (Engine::Transform* t : c->transform()->children())
            if (t->sceneObject()->activeSelf() && !t->sceneObject()->destroyed())
                v.push_back(t->sceneObject());
        return v;
    }

    // ---- grid list: a copy of its template per position

    Driver GridDriver() {
        Driver d;
        d.build = [this] {
            // The template and the container are created before UIGrid is added. Nothing here
            // assigns rendererObject or listContainer, yet the factory and the check read them.
            auto* gl = RectTransform::Of(Engine::CreateUIObject("GridList", canvas_, {300, 200}));
            gl->sceneObject()->AddComponent<Engine::ScrollRect>();
            Engine::CreateUIObject("Renderer", gl, {100, 100});
            Engine::CreateUIObject("Grid", gl, {300, 200})->AddComponent<Engine::GridLayoutGroup>();
            grid_ = gl->sceneObject()->AddComponent<User::UIGrid>();
            gridRef_ = grid_;
            Global("glist", grid_);
            // H.count is the row count the test expects, kept beside the list's own. Each callback
            // calls H.hit before its own work, so an injected error leaves a row unnamed or a
            // hand-back uncounted.
            Run("H.count = 6; "
                "glist.OnWillCreateItem = function(c, i) H.hit('factory'); "
                "  return Zentho.util.GameObjectUtil.Instantiate(glist.rendererObject, c, false) end; "
                "glist.onInitializeItem = function(obj, index, real) H.hit('filler'); obj.name = 'item' .. "
                "real end; "
                "glist.OnWillDestroyItem = function(obj, index, real) H.hit('disposer'); H.give(obj); "
                "  Engine.Object.Destroy(obj) end; "
                "glist.OnRendererSelect = function(obj, index, real, on) H.hit('select') end");
        };
        // Actions that change the number of rows also update H.count, so that the later full check
        // expects the new number. Redraw passes true for each and thus fires on every call; H.hit
        // does nothing to stop such redraws from nesting.
        d.arm = [this](const std::string& cb, Act a) {
            const char* act = a == Act::Redraw  ? "function() glist:DrawList(3); H.count = 3 end"
                              : a == Act::Empty ? "function() glist:DrawList(0); H.count = 0 end"
                              : a == Act::Error ? "function() error('injected') end"
                              : a == Act::Data ? "function() glist.count = 4; glist:Redraw(); H.count = 4 end"
                                               : "function() Engine.Object.Destroy(glist.gameObject) end";
            Run("H.arm('" + cb + "', " + act + ", " + (a == Act::Redraw ? "true" : "false") + ")");
        };
        // Draws, selects a row, then draws again over existing rows, so that the disposer gets a
        // chance to run as well as the factory and filler.
        d.steps = {[this] { Run("glist:DrawList(6); H.count = 6"); }, [this] { Frames(3); },
                   [this] { Run("glist:Select(2)"); }, [this] { Run("glist:DrawList(6); H.count = 6"); },
                   [this] { Frames(3); }};
        d.settled = {1, 4};
        d.check = [this](int mode) {
            // H.count matters only for a full check. During the armed walk it may disagree with
            // the list, because a step sets it to 6 after a DrawList in which a callback may have
            // set it to 3.
            const bool full = mode == 2;
            std::vector<std::string> out;
            if (!gridRef_.get()) return out;
            const int count = LuaInt("H.count");
            std::vector<SceneObject*> rows;
            // The entries are weak references, so a row whose object has gone yields null and is
            // skipped.
            for (auto& w : grid_->rendererList)
                if (SceneObject* o = w.get()) rows.push_back(o);
            // The limit is the list's own count_ rather than H.count, so it holds in the middle of
            // an armed walk too.
            if (static_cast<int>(rows.size()) > grid_->count_) out.push_back("more rows than positions");
            const auto shown = ActiveChildren(grid_->listContainer.get());
            // Right after a step, replaced rows may still be waiting for destruction, so the
            // children are compared with the drawn rows only once frames have passed. This is the
            // one check that treats mode 1 differently from mode 0.
            if (mode > 0 && shown.size() != rows.size())
                out.push_back(std::to_string(shown.size()) + " rows shown, " + std::to_string(rows.size()) +
                              " drawn");
            // The filler names a row after its real index, so a complete draw of 3 must read
            // item0, item1, item2 in order.
            std::vector<int> want;
            for (int i = 0; i < count; ++i) want.push_back(i);
            auto named = Named(rows, want, full);
            out.insert(out.end(), named.begin(), named.end());
            if (full && static_cast<int>(rows.size()) != count) out.push_back("draw incomplete");
            return out;
        };
        // For the grid, "still works" means that a fresh draw of six rows finishes within three
        // frames.
        d.scrolls = [this] {
            std::vector<std::string> out;
            Run("glist:DrawList(6); H.count = 6");
            Frames(3);
            if (!grid_->DrawCompleted) out.push_back("a draw after the step never completes");
            return out;
        };
        d.alive = [this] { return gridRef_.get(); };
        // Destruction is deferred, so one more frame runs to let it finish before the fixture is
        // torn down.
        d.teardown = [this] {
            if (gridRef_.get()) Engine::Object::Destroy(grid_->sceneObject());
            Frames(1);
        };
        return d;
    }

    // ---- loop list: a pool of 18 (3 a line, a 450 px view over 100 px cells) over a short list

    Driver LoopDriver() {
        Driver d;
        d.build = [this] {
            auto* list = RectTransform::Of(Engine::CreateUIObject("List", canvas_, {300, 450}));
            loopScroll_ = list->sceneObject()->AddComponent<Engine::ScrollRect>();
            // Without inertia the content stays where a step put it, so the offset the check reads
            // is not still drifting.
            loopScroll_->inertia = false;
            loopScroll_->movementType = Engine::ScrollRect::MovementType::Clamped;
            Engine::CreateUIObject("Renderer", list, {100, 100});
            loopGrid_ = RectTransform::Of(Engine::CreateUIObject("Grid", list, {300, 1000}));
            // With anchors and pivot at the top left, the content's anchored y is 0 at the top and
            // grows as the list scrolls down. The check computes its visible lines from that.
            loopGrid_->SetAnchorMin({0, 1});
            loopGrid_->SetAnchorMax({0, 1});
            loopGrid_->SetPivot({0, 1});
            loopGrid_->SetAnchoredPosition({0, 0});
            loopScroll_->content = loopGrid_;
            loopGrid_->sceneObject()->AddComponent<GridAndLoop>()->ConstraintCount = 3;
            loop_ = list->sceneObject()->AddComponent<User::UILoop>();
            loopRef_ = loop_;
            Global("list", loop_);
            // 17 entries at three a line fill five lines and two places of a sixth, leaving one
            // pool item without data. Unlike the grid's, this disposer only counts the item and
            // does not destroy it.
            Run("H.count = 17; "
                "list.OnWillCreateItem = function(c, i) H.hit('factory'); "
                "  return Zentho.util.GameObjectUtil.Instantiate(list.rendererObject, c, false) end; "
                "list.onInitializeItem = function(obj, index, real) H.hit('refill'); obj.name = 'item' .. "
                "real end; "
                "list.OnWillDestroyItem = function(obj, index, real) H.hit('disposer'); H.give(obj) end; "
                "list.OnRendererSelect = function(obj, index, real, on) H.hit('select') end");
        };
        // Data changes only the count here and asks for no redraw, so the list has to cope with a
        // count that shrinks from 17 to 12 under it.
        d.arm = [this](const std::string& cb, Act a) {
            const char* act = a == Act::Redraw  ? "function() list:DrawList(17); H.count = 17 end"
                              : a == Act::Empty ? "function() list:DrawList(0); H.count = 0 end"
                              : a == Act::Error ? "function() error('injected') end"
                              : a == Act::Data  ? "function() list.count = 12; H.count = 12 end"
                                                : "function() Engine.Object.Destroy(list.gameObject) end";
            // An error comes in a later layout (after the first fills the pool), as a scroll brings it.
            const char* skip = a == Act::Error && cb == "refill" ? "17" : "0";
            // With a skip of 17, H.hit lets 17 refill calls pass, as many as there are entries,
            // and raises the error on the 18th.
            Run("H.arm('" + cb + "', " + act + ", " + (a == Act::Redraw ? "true" : "false") + ", " + skip +
                ")");
        };
        // The steps use H.count rather than a fixed number, so the walk follows what the action
        // did. After Empty the first select is given -1, while the later one is held at 0 by
        // math.max.
        d.steps = {[this] { Run("list:DrawList(H.count)"); },
                   [this] { Frames(3); },
                   [this] { Run("list:Select(H.count - 1)"); },
                   [this] { Frames(2); },
                   [this] { Run("list.scroll.verticalNormalizedPosition = 1"); },
                   [this] { Frames(2); },
                   [this] { Run("list:Select(math.max(H.count - 2, 0))"); },
                   [this] { Frames(2); }};
        d.settled = {1, 3, 5, 7};
        // The count and duplicate rules apply after every step. The cell-by-cell search needs a
        // full check, a live GridAndLoop and a completed draw.
        d.check = [this](int mode) {
            const bool full = mode == 2;
            std::vector<std::string> out;
            if (!loopRef_.get()) return out;
            const int count = LuaInt("H.count");
            const auto shown = ActiveChildren(loopGrid_);
            if (static_cast<int>(shown.size()) > std::max(count, 0)) out.push_back("more rows than data");
            auto named = Named(shown, {}, false);
            out.insert(out.end(), named.begin(), named.end());
            // Every cell the view shows holds an active pool item filled for its data index.
            GridAndLoop* g = loop_->loop.get();
            if (full && g && loop_->DrawCompleted) {
                const float top = loopGrid_->anchoredPosition().y;
                const int first = static_cast<int>(std::floor(top / 100)),
                          last = static_cast<int>(std::ceil((top + 450) / 100));
                for (int line = std::max(first, 0); line < last; ++line)
                    for (int place = 0; place < 3; ++place) {
                        const int idx = line * 3 + place;
                        if (idx >= count) continue;
                        bool ok = false;
                        int l = 0;
                        // A cell passes if one active child both carries the entry's name and is
                        // mapped to that entry by the loop, so a stale name and a stale mapping
                        // are both caught. The position l advances over inactive children too,
                        // because Index2RealIndex is given the place among all children.
                        for (Engine::Transform* c : loopGrid_->transform()->children()) {
                            if (c->sceneObject()->activeSelf() &&
                                c->sceneObject()->name() == "item" + std::to_string(idx) &&
                                g->Index2RealIndex(l) == idx)
                                ok = true;
                            ++l;
                        }
                        if (!ok) out.push_back("empty cell " + std::to_string(idx));
                    }
            }
            return out;
        };
        d.scrolls = [this] {
            Run("list:DrawList(17); H.count = 17");
            Frames(3);
            Run("list:Select(16)");
            Frames(2);
            auto out = std::vector<std::string>{};
            if (loopGrid_->anchoredPosition().y < 100) out.push_back("the list no longer scrolls");
            return out;
        };
        d.alive = [this] { return loopRef_.get(); };
        d.teardown = [this] {
            if (loopRef_.get()) Engine::Object::Destroy(loop_->sceneObject());
            Frames(1);
        };
        return d;
    }

    // ---- chat list: pages of 20 out of 100 entries, 50 px items in a 400 px view

    Driver ChatDriver() {
        Driver d;
        d.build = [this] {
            auto* chat = Engine::CreateUIObject("Chat", canvas_, {300, 400});
            auto* view = RectTransform::Of(chat);
            chat->AddComponent<Engine::EmptyRaycast>();
            chatScroll_ = chat->AddComponent<User::UserScrollRect>();
            chatScroll_->horizontal = false;
            chatScroll_->inertia = false;
            chatScroll_->movementType = Engine::ScrollRect::MovementType::Clamped;
            // The content starts with no height. The layout group leaves the items their own 50 px
            // and the size fitter sets the height from them, so a page of 20 comes to 1000 px,
            // more than the 400 px view.
            auto* content = Engine::CreateUIObject("Content", view, {300, 0});
            auto* crt = RectTransform::Of(content);
            crt->SetAnchorMin({0, 1});
            crt->SetAnchorMax({0, 1});
            crt->SetPivot({0, 1});
            chatScroll_->content = crt;
            auto* group = content->AddComponent<Engine::VerticalLayoutGroup>();
            group->childControlHeight = false;
            group->childForceExpandHeight = false;
            content->AddComponent<Engine::ContentSizeFitter>()->verticalFit =
                Engine::ContentSizeFitter::FitMode::PreferredSize;
            chat_ = content->AddComponent<User::UserLoopLayout>();
            chatRef_ = chat_;
            chatTmpl_ = Engine::CreateUIObject("ChatItem", nullptr, {300, 50});
            // The template is inactive before LuaBehaviour is added and stays so while luaFile is
            // set. The factory activates each copy after naming it.
            chatTmpl_->SetActive(false);
            chatTmpl_->AddComponent<ZenthoBind::LuaBehaviour>()->luaFile = "ui/ChatItem.lua";
            Frame();
            Global("layout", chat_);
            Global("chatTmpl", chatTmpl_);
            // The name is given in the factory here, not in the initializer, so an error in init
            // leaves the entry's name right. The factory returns the LuaBehaviour, which is why
            // the destroy callback goes through item.gameObject.
            Run("H.max = 100; "
                "layout.onWillCreateItem = function(trans, index) H.hit('factory'); "
                "  local go = Zentho.util.GameObjectUtil.Instantiate(chatTmpl, trans, false); "
                "  go.name = 'item' .. index; go:SetActive(true); "
                "  return go:GetComponent('ZenthoBind.LuaBehaviour') end; "
                "layout.onInitializeItem = function(item, index) H.hit('init'); item.index = index end; "
                "layout.onWillDestroyItem = function(item, index) H.hit('destroy'); H.give(item.gameObject); "
                "  item.gameObject:SetActive(false); Engine.Object.Destroy(item.gameObject) end");
        };
        // Data raises H.max first and passes the new total on, so the first firing takes it from
        // 100 to 130 while the list is still inside its own callback.
        d.arm = [this](const std::string& cb, Act a) {
            const char* act = a == Act::Redraw  ? "function() layout:DrawList(H.max, 20, 40) end"
                              : a == Act::Empty ? "function() layout:ClearList() end"
                              : a == Act::Error ? "function() error('injected') end"
                              : a == Act::Data
                                  ? "function() H.max = H.max + 30; layout:AddItem(H.max, 20, 30) end"
                                  : "function() Engine.Object.Destroy(layout.gameObject) end";
            Run("H.arm('" + cb + "', " + act + ", " + (a == Act::Redraw ? "true" : "false") + ")");
        };
        // Fetches pages at both ends, then appends five entries and scrolls to the bottom with no
        // frame in between. Step 6 is therefore not settled, and the frames of step 8 serve both.
        d.steps = {[this] { Run("layout:DrawList(H.max, 20, 60)"); },
                   [this] { Frames(2); },
                   [this] { chat_->TopCreate(); },
                   [this] { Frames(2); },
                   [this] { Run("layout:BottomCreate()"); },
                   [this] { Frames(2); },
                   [this] { Run("H.max = H.max + 5; layout:AddItem(H.max, 20, 5)"); },
                   [this] { Run("layout:ScrollBottom()"); },
                   [this] { Frames(2); }};
        d.settled = {1, 3, 5, 8};
        // Reads the list's own window of entries instead of the children. These rules hold after
        // every step, so the mode matters only for the scroll view.
        d.check = [this](int mode) {
            const bool full = mode == 2;
            std::vector<std::string> out;
            if (!chatRef_.get()) return out;
            const auto& items = chat_->itemList;
            if (static_cast<int>(items.size()) > chat_->maxDataCount())
                out.push_back("more rows than entries");
            std::set<int> seen;
            for (std::size_t i = 0; i < items.size(); ++i) {
                // The window must be a run of neighbouring entries: indices 41, 42, 44 are
                // reported at 44.
                if (i > 0 && items[i].dataIndex != items[i - 1].dataIndex + 1)
                    out.push_back("window not consecutive at " + std::to_string(items[i].dataIndex));
                SceneObject* go = items[i].go.get();
                // An entry whose object has been destroyed fails in the same way as one that shows
                // the wrong name.
                if (!go || go->name() != "item" + std::to_string(items[i].dataIndex))
                    out.push_back("entry " + std::to_string(items[i].dataIndex) + " shows other data");
            }
            // A disabled scroll view is tolerated during the armed walk, but it must be enabled
            // again once nothing interferes.
            if (full && !chatScroll_->enabled()) out.push_back("scroll view frozen");
            return out;
        };
        // Redraws from scratch and fetches one page at the bottom. Each walk has added 5 to H.max
        // by now, so there are more than enough entries beyond the first page of 20.
        d.scrolls = [this] {
            std::vector<std::string> out;
            Run("layout:DrawList(H.max, 20, 0)");
            Frames(2);
            Run("layout:BottomCreate()");
            Frames(2);
            if (chat_->GetStartRealIndex() != 21) out.push_back("the next page was not fetched");
            if (!chatScroll_->enabled()) out.push_back("scroll view frozen");
            return out;
        };
        d.alive = [this] { return chatRef_.get(); };
        d.teardown = [this] {
            if (chatRef_.get()) Engine::Object::Destroy(chat_->sceneObject());
            Frames(1);
        };
        return d;
    }

    // ---- recycling scroll list (C++ listeners), alone or paged

    Driver RecyclingDriver(bool paged) {
        // One driver serves both types. They differ in the added ScrollListPage and in the walk's
        // fourth step.
        Driver d;
        d.build = [this, paged] {
            auto* v = RectTransform::Of(Engine::CreateUIObject("View", canvas_, {100, 300}));
            v->SetPivot({0, 1});
            SceneObject* obj = v->sceneObject();
            // The object stays inactive until the prefab, the listeners and the page component are
            // set, so the list does not start half configured. The data goes in after activation.
            obj->SetActive(false);
            auto* content = RectTransform::Of(Engine::CreateUIObject("Content", v, {0, 0}));
            content->SetAnchorMin({0, 1});
            content->SetAnchorMax({0, 1});
            content->SetPivot({0, 1});
            auto* scroll = obj->AddComponent<Engine::ScrollRect>();
            scroll->content = content;
            // Scroll steps write the content's position directly. Unrestricted movement keeps the
            // scroll view from pulling it back.
            scroll->movementType = Engine::ScrollRect::MovementType::Unrestricted;
            scroll->inertia = false;
            // Rows of 100 px in a 300 px view make three whole rows, which is what the skip of two
            // in arm and the page size of three go by.
            recycleTmpl_ = Engine::CreateUIObject("Prefab", nullptr, {100, 100});
            recycle_ = obj->AddComponent<InHouse::BaseScrollList>();
            recycleRef_ = recycle_;
            recycle_->ScrollRect = scroll;
            recycle_->ItemPrefab = recycleTmpl_;
            recycle_->Layout = InHouse::BaseScrollList::LayoutType::VERTICAL;
            recycle_->IsDeleteAndRecycleItem = true;
            recycle_->RecycleCountLimit = 3;
            // Rendering an item puts it back in use, so its hand-back count returns to 0. If Hit
            // throws, neither the name nor the count is updated for that row.
            recycle_->AddRenderItemListener(
                [this](InHouse::ScrollListItem* it, InHouse::ListData data, bool) {
                    Hit("render");
                    it->sceneObject()->SetName("item" + std::to_string(IdOf(data)));
                    given_[it] = 0;
                });
            // Two recycles of one item with no render in between make its count 2 and raise
            // twice_. Recycle, render, recycle is normal reuse and is not counted.
            recycle_->AddRecycleItemListener([this](InHouse::ScrollListItem* it, InHouse::ListData) {
                Hit("recycle");
                if (++given_[it] > 1) ++twice_;
            });
            recycle_->AddBeforReuseListener([this](InHouse::ScrollListItem*) { Hit("reuse"); });
            if (paged) {
                page_ = obj->AddComponent<InHouse::ScrollListPage>();
                page_->ShowItemNumPerPage = 3;
            }
            obj->SetActive(true);
            recycleContent_ = content;
            // Ids keep rising across build, arm and scrolls, so no two entries share a name and a
            // repeated name means the same data in two rows.
            for (int i = 0; i < 30; ++i) recycle_->Add(Data(nextId_++));
        };
        d.arm = [this](const std::string& cb, Act a) {
            armed_ = cb;
            fired_ = 0;
            // Data changed from the last row's render ("append the next page", drop the first row).
            skip_ = cb == "render" && (a == Act::Add || a == Act::RemoveAt) ? 2 : 0;
            // The pointer is copied into the actions, so build must have set recycle_ before this
            // runs.
            InHouse::BaseScrollList* l = recycle_;
            switch (a) {
                case Act::Redraw:
                    // Unlike the Lua redraw, this one fires a single time, because Hit stops after
                    // the first firing.
                    act_ = [l] { l->MarkDirty(true, InHouse::BaseScrollList::EKeepPaddingType::NONE); };
                    break;
                case Act::Error:
                    act_ = [] { throw std::runtime_error("injected"); };
                    break;
                case Act::Destroy:
                    act_ = [l] { l->Destroy(); };
                    break;
                case Act::Add:
                    // "Append the next page" from the last row's render.
                    act_ = [this, l] {
                        // Adds more rows than the 30 already present while the list is still
                        // rendering. Renders this sets off cannot start it again, since fired_ is
                        // raised before the action runs.
                        for (int i = 0; i < 40; ++i) l->Add(Data(nextId_++));
                    };
                    break;
                case Act::RemoveAt:
                    // Dropping the first row moves every later index down by one while the list is
                    // in the middle of its callback.
                    act_ = [l] { l->RemoveAt(0); };
                    break;
                case Act::Clear:
                case Act::Empty:
                    act_ = [l] { l->Clear(false); };
                    break;
                case Act::Insert:
                    act_ = [this, l] { l->Insert(0, Data(nextId_++)); };
                    break;
                default:
                    act_ = [l] { l->RemoveAt(1); };
                    break;
            }
        };
        // Moves the content without going through the list, as a drag would. The offset is held at
        // 0 or more, so scrolling back by 120 from 50 stops at the top.
        auto scrollBy = [this](float dy) {
            Engine::Vec3 p = recycleContent_->transform()->localPosition();
            recycleContent_->transform()->SetLocalPosition({p.x, std::max(p.y + dy, 0.0f), p.z});
        };
        // The data was added in build, so the first step merely lets frames pass. Steps that only
        // move the content are not in settled; the frames after them are.
        d.steps = {[this] { Frames(2); },
                   [scrollBy] { scrollBy(250); },
                   [this] { Frames(2); },
                   [this, paged] {
                       if (paged)
                           page_->ShowNextPage();
                       else
                           recycle_->ScrollToIndex(12);
                   },
                   [this] { Frames(3); },
                   [scrollBy] { scrollBy(-120); },
                   [this] { Frames(2); }};
        d.settled = {0, 2, 4, 6};
        d.check = [this](int mode) {
            const bool full = mode == 2;
            std::vector<std::string> out;
            if (!recycleRef_.get()) return out;
            const auto& models = recycle_->ItemModelsList();
            std::vector<SceneObject*> shown = ActiveChildren(recycleContent_);
            if (shown.size() > models.size()) out.push_back("more rows than data");
            auto named = Named(shown, {}, false);
            out.insert(out.end(), named.begin(), named.end());
            // Rows out of view have no transform and are skipped. The rest are compared with the
            // model at the same index, which is how order is checked here, as Named is given no
            // wanted positions.
            for (int i = 0; i < static_cast<int>(models.size()); ++i)
                if (RectTransform* rt = recycle_->GetItemTransformByIndex(i)) {
                    const std::string want =
                        "item" + std::to_string(IdOf(models[static_cast<std::size_t>(i)]->Data));
                    if (full && rt->sceneObject()->name() != want)
                        out.push_back("row " + std::to_string(i) + " shows " + rt->sceneObject()->name());
                }
            // The count is not reset between steps, so one double hand-back is reported by each
            // later check as well.
            if (twice_ > 0) out.push_back("an item handed back twice");
            return out;
        };
        d.scrolls = [this] {
            std::vector<std::string> out;
            // An action may have emptied the list. Topping it up gives at least ten rows, about
            // 1000 px, so row 5 exists and lies outside the first 300 px.
            if (recycle_->ItemCount() < 10)
                for (int i = 0; i < 10; ++i) recycle_->Add(Data(nextId_++));
            Frames(1);  // the content is sized for the new data once a frame
            recycle_->ScrollToIndex(5);
            Frames(3);
            if (!recycle_->CheckItemShowing(5)) out.push_back("the list no longer scrolls");
            return out;
        };
        d.alive = [this] { return recycleRef_.get(); };
        d.teardown = [this] {
            // Destroying the list may still call the listeners. With no callback armed they cannot
            // run the action, and the records are cleared after the frame because the recycle
            // listener writes to them.
            armed_.clear();
            if (recycleRef_.get()) Engine::Object::Destroy(recycle_->sceneObject());
            Frames(1);
            given_.clear();
            twice_ = 0;
        };
        return d;
    }
    // The C++ counterpart of H.hit: runs the armed action once, after letting skip_ calls pass.
    // With skip_ at 2, the third call fires.
    void Hit(const std::string& cb) {
        if (cb != armed_ || fired_ > 0 || !act_) return;
        if (skip_ > 0) {
            --skip_;
            return;
        }
        // Counted before the action runs, so an action that throws still counts as fired and one
        // that leads back into the same callback does not run twice.
        ++fired_;
        act_();
    }
    struct Msg {
        int id;
    };
    static InHouse::ListData Data(int id) { return InHouse::ListData(std::make_shared<Msg>(Msg{id})); }
    // Data of another type gives -1, so its row would be named item-1 and fail the comparison with
    // a real entry.
    static int IdOf(const InHouse::ListData& d) {
        auto m = d.As<Msg>();
        return m ? m->id : -1;
    }

    // Weak: a step may destroy the list.
    Engine::WeakRef<User::UIGrid> gridRef_;
    Engine::WeakRef<User::UILoop> loopRef_;
    Engine::WeakRef<User::UserLoopLayout> chatRef_;
    Engine::WeakRef<InHouse::BaseScrollList> recycleRef_;
    // Raw pointers for direct access. They dangle once a step has destroyed the list, so the
    // matching weak reference has to be tested first.
    User::UIGrid* grid_ = nullptr;
    User::UILoop* loop_ = nullptr;
    Engine::ScrollRect* loopScroll_ = nullptr;
    RectTransform* loopGrid_ = nullptr;
    User::UserLoopLayout* chat_ = nullptr;
    User::UserScrollRect* chatScroll_ = nullptr;
    SceneObject* chatTmpl_ = nullptr;
    InHouse::BaseScrollList* recycle_ = nullptr;
    InHouse::ScrollListPage* page_ = nullptr;
    RectTransform* recycleContent_ = nullptr;
    SceneObject* recycleTmpl_ = nullptr;
    std::string armed_;
    int fired_ = 0;
    int skip_ = 0;
    std::function<void()> act_;
    // Hand-backs of each item since its last render, keyed by address.
    std::map<InHouse::ScrollListItem*, int> given_;
    int twice_ = 0;
    int nextId_ = 0;
};

// Walks the list with the callback armed, then again disarmed from whatever state that left.
// Violations are collected, not asserted on the spot, so a failure lists every broken rule with
// its step.
TEST_P(ListRulesTest, TheListHoldsWhenItsOwnCallbackRedrawsFailsChangesItsDataOrDestroysIt) {
    const Case& c = GetParam();
    const std::string& type = c.type;
    const std::string& cb = c.callback;
    const Act act = c.act;
    const std::string what = type + " / " + cb + " / " + Name(act);
    Driver d = type == "grid"   ? GridDriver()
               : type == "loop" ? LoopDriver()
               : type == "chat" ? ChatDriver()
                                : RecyclingDriver(type == "paged");
    // Starts before build, so an error logged at any point in the case is captured.
    Engine::LogCapture log;
    d.build();
    d.arm(cb, act);
    std::vector<std::string> bad;
    for (std::size_t s = 0; s < d.steps.size() && d.alive(); ++s) {
        d.steps[s]();
        // A step may just have destroyed the list; each check returns nothing in that case, and
        // the loop then ends.
        for (auto& b : d.check(d.settled.count(s) ? 1 : 0))
            bad.push_back("step " + std::to_string(s) + ": " + b);
    }
    const bool cppList = type == "recycling" || type == "paged";
    // Read before the disarming below, because H.arm sets H.fired back to 0.
    const int fired = cppList ? fired_ : LuaInt("H.fired or 0");
    // The error must have been caught and logged, not swallowed. A callback the walk did not reach
    // raised nothing, so no log entry is demanded.
    if (act == Act::Error && fired > 0 && !log.Contains("injected"))
        bad.push_back("the error was not logged");
    // Disarmed, the same walk once more: every shown position then holds its own data.
    Run("H.arm(nil)");
    // No callback has an empty name, so Hit returns at once from here on.
    armed_.clear();
    if (d.alive()) {
        // Full checks run only after settled steps, since the list needs frames to bring its rows
        // in line with a new position or count.
        for (std::size_t s = 0; s < d.steps.size() && d.alive(); ++s) {
            d.steps[s]();
            if (d.settled.count(s))
                for (auto& b : d.check(2)) bad.push_back("after, step " + std::to_string(s) + ": " + b);
        }
        for (auto& b : d.check(2)) bad.push_back("after: " + b);
        for (auto& b : d.scrolls()) bad.push_back("after: " + b);
    }
    // Gives pending destruction a frame to finish, so that hand-backs made by a destroyed list are
    // counted too. The C++ lists do not use H.give, so their Lua count stays 0.
    Frames(1);
    if (LuaInt("H.twice()") > 0) bad.push_back("an item handed back to Lua twice");
    // The count is taken before teardown, so items handed back while the test itself destroys the
    // list are not judged.
    Run("H.given = {}");
    d.teardown();
    EXPECT_EQ(bad, std::vector<std::string>{}) << what;
}

// Names read like grid_factory_redraw. Type, callback and act together differ for each case, as
// gtest needs unique names.
INSTANTIATE_TEST_SUITE_P(AllLists, ListRulesTest, ::testing::ValuesIn(Table()),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             return i.param.type + "_" + i.param.callback + "_" + Name(i.param.act);
                         });

}  // namespace
