// The pointer relays wired from a Lua screen script through the real Lua host.

#include <gtest/gtest.h>

#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "tests/ui/UiCanvasTestSupport.h"
#include "ui/PointerRelays.h"
#include "ui/UserLoopLayout.h"
#include "ui/lua/UILua.h"

namespace {

using Engine::RectTransform;
using Engine::SceneObject;

// Adds an event system and the PointerScreen script to the canvas host. A test passes its C++
// objects to Lua with Global, runs a chunk against them, and reads back with Log what the script's
// callbacks recorded.
class WidgetsLuaTest : public ui_test::CanvasHostTest {
  protected:
    void SetUp() override {
        CanvasHostTest::SetUp();
        SceneObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();
        // Loaded once the base SetUp has registered the widget bindings; Log relies on the global
        // PointerScreen table that this provides.
        manager_->Require("ui.PointerScreen");
    }
    // The push leaves the object on top of the Lua stack and lua_setglobal pops it, so the stack
    // ends as it began. Using a name again replaces the earlier global.
    void Global(const char* name, Engine::Object* o) {
        ZenthoLua::PushEngineObject(lua().L(), o);
        lua_setglobal(lua().L(), name);
    }
    // Copies PointerScreen.log into C++ strings, in order. The table is looked up afresh on each
    // call, so a script that assigns a new table to log starts an empty record.
    std::vector<std::string> Log() {
        lua_State* L = lua().L();
        lua_getglobal(L, "PointerScreen");
        lua_getfield(L, -1, "log");
        std::vector<std::string> out;
        // Lua arrays count from 1, so the last index equals the length.
        for (int i = 1; i <= static_cast<int>(lua_objlen(L, -1)); ++i) {
            lua_rawgeti(L, -1, i);
            // The characters belong to Lua, so they are copied while the value is on the stack.
            // lua_tostring gives null for anything but a string or a number, so log entries must
            // be one of those.
            out.emplace_back(lua_tostring(L, -1));
            // Puts the log table back at index -1, where the loop condition and the next
            // lua_rawgeti expect it.
            lua_pop(L, 1);
        }
        // Removes both the log table and PointerScreen, which leaves the stack balanced.
        lua_pop(L, 2);
        return out;
    }
    // Queues one input state with button 0 up or down and then runs a frame of dt seconds to take
    // it in. A press, a hold and a release are thus made of successive calls.
    void Hold(Engine::Vec2 pos, bool held, double dt) {
        Engine::InputFrame f;
        f.mousePosition = pos;
        f.buttons[0] = held;
        Engine::Input::Queue(f);
        Frame(dt);
    }
};

TEST_F(WidgetsLuaTest, PointerRelaysAnswerTheCallbacksLuaSet) {
    auto* pad = Engine::CreateUIObject("Pad", canvas_, {100, 100});
    pad->AddComponent<Engine::Image>();
    auto* btn = Engine::CreateUIObject("Btn", canvas_, {10, 10});
    auto* cube = SceneObject::Create("Cube");
    auto* panel = Engine::CreateUIObject("Panel", canvas_, {10, 10});
    Global("pad", pad);
    Global("btn", btn);
    Global("cube", cube);
    Global("panel", panel);
    Run("PointerScreen.Wire(pad, btn, cube, panel)");
    // No input has been queued yet, so these six entries come from Wire itself, which fires the
    // callbacks it has just set.
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"center", "cdown", "cup", "click:Btn", "clickEvent", "cexit"}));

    Run("PointerScreen.log = {}");
    // The pointer hovers over the pad at the centre of the 1000 x 1000 screen, presses, stays down
    // for 0.6 s and lets go. Only the third call advances time, so repeat:true belongs to that
    // frame and repeat:false to the release. The two held frames account for the two pairs of
    // closePanel and closed.
    Hold({500, 500}, false, 0);
    Hold({500, 500}, true, 0);
    Hold({500, 500}, true, 0.6);
    Hold({500, 500}, false, 0);
    // The press lies outside the panel, so each held frame hands its close to Lua.
    EXPECT_EQ(Log(), (std::vector<std::string>{"enter:Pad", "down:500", "closePanel", "closed", "repeat:true",
                                               "closePanel", "closed", "repeat:false"}));

    Run("PointerScreen.log = {}");
    // Calls the delegate directly, without a pointer event, so this step depends only on the
    // callback that Lua stored.
    cube->GetComponent<Zentho::ui::MonoClickListener>()->onClick(cube);
    EXPECT_EQ(Log(), (std::vector<std::string>{"mono:Cube"}));
    EXPECT_TRUE(panel->activeSelf()) << "Lua's close replaces the deactivation";
}

// The limit is tighter than the range of a float: 1e39 does not fit one, but 1e8 and -3.4e38 do
// and must be refused as well, along with NaN and both infinities. Accepting 0.5 afterwards shows
// that a setter does not simply refuse everything. The fixed count of 21 makes the test fail when
// a setter drops out of the script's list.
TEST_F(WidgetsLuaTest, EveryFloatSetterRefusesANumberBeyondFloatNamingTheField) {
    manager_->Require("ui.NumberChecks");
    Run("local setters = NumberChecks.FloatSetters(); assert(#setters == 21, #setters); "
        "for _, s in ipairs(setters) do for _, v in ipairs({1e39, -1e39, 1e8, -3.4e38, 0/0, 1/0, -1/0}) do "
        "NumberChecks.Expect(s[2], v, s[1]) end; NumberChecks.Accept(s[2], 0.5, s[1]) end");
}

TEST_F(WidgetsLuaTest, NumbersThatWouldMisbehaveAreRefusedWithANamedError) {
    manager_->Require("ui.NumberChecks");
    struct Case {
        const char* setter;  // a Lua function of v
        const char* value;
        const char* name;  // in the error
    };
    // The limits differ by field. Speeds must be above 0, so 0 itself is refused, while a delay
    // may be 0 but not negative. Cell sizes start at 1, so 0.5 is refused although it is positive.
    // In a list of values the error names the bad element by its Lua index: {1, 0/0} fails at
    // element 2. A colour is refused for one bad channel, whichever it is.
    const Case cases[] = {
        {"function(v) radar.values = v end", "{1, 'x'}", "element 2"},
        {"function(v) radar.values = v end", "{1, 0/0}", "element 2"},
        {"function(v) radar.values = v end", "{1e39}", "values"},
        {"function(v) radar.angleOffset = v end", "0/0", "angleOffset"},
        {"function(v) radar.angleOffset = v end", "1/0", "angleOffset"},
        {"function(v) snap.centerSpeed = v end", "-1", "centerSpeed"},
        {"function(v) centre.centerSpeed = v end", "-0.5", "centerSpeed"},
        {"function(v) centre.centerSpeed = v end", "0/0", "centerSpeed"},
        {"function(v) list:DrawListDelay(3, v) end", "0/0", "delay"},
        {"function(v) list:DrawListDelay(3, v) end", "-0.1", "delay"},
        {"function(v) grid.cell_x = v end", "0", "cell_x"},
        {"function(v) grid.cell_y = v end", "0.5", "cell_y"},
        {"function(v) grid.cell_y = v end", "-100", "cell_y"},
        {"function(v) radar.values = v end", "{1, 3e38}", "element 2"},
        {"function(v) radar.lineColor = v end", "{r = 0/0}", "lineColor"},
        {"function(v) radar.lineColor = v end", "{a = 1e8}", "lineColor"},
        {"function(v) text3d.fontColor = v end", "{g = 1/0}", "fontColor"},
        {"function(v) text3d._fontColor = v end", "{b = -3.4e38}", "_fontColor"},
        {"function(v) snap.centerSpeed = v end", "0", "centerSpeed"},
        {"function(v) centre.centerSpeed = v end", "0", "centerSpeed"},
        {"function(v) grid.EasySpeed = v end", "0", "EasySpeed"},
    };
    // These have to be globals: each case below runs as a chunk of its own, where a local declared
    // here would not be visible.
    Run("radar = Engine.SceneObject.New('Radar'):AddComponent('TFTRadarChart'); "
        "snap = Engine.SceneObject.New('Snap'):AddComponent('NewCenterOnChild'); "
        "centre = Engine.SceneObject.New('Centre'):AddComponent('CenterOnChild'); "
        "list = Engine.SceneObject.New('List'):AddComponent('User.UIGrid'); "
        "grid = Engine.SceneObject.New('Grid'):AddComponent('GridAndLoop'); "
        "text3d = Engine.SceneObject.New('Text3D'):AddComponent('FontText3D')");
    // The fifteenth row, for instance, becomes NumberChecks.Expect(function(v) radar.lineColor = v
    // end, {r = 0/0}, 'lineColor').
    for (const Case& c : cases)
        Run(std::string("NumberChecks.Expect(") + c.setter + ", " + c.value + ", '" + c.name + "')");
    // The accepted side of the same limits: a cell size of exactly 1, a small positive speed and a
    // delay of 0 all pass.
    Run("radar.values = {1, 0.5}; assert(#radar.values == 2); centre.centerSpeed = 0.5; grid.cell_x = 1; "
        "list:DrawListDelay(3, 0)");
    // No accepted value was ever written to these two fields, so 0 and 100 are what they held
    // before the refused writes.
    Run("assert(radar.angleOffset == 0 and grid.cell_y == 100)");  // a refused value leaves the field
}

}  // namespace

// An asset reached through its base class (as the asset facade hands it on) reads as its own class in Lua:
// its class's fields answer, not only those of a plain object.
TEST_F(WidgetsLuaTest, AssetsPushedAsObjectsReadAsTheirOwnClass) {
    // These owners have to stay in scope until the loop ends, because the table below keeps only
    // raw pointers.
    auto texture = Engine::Texture::Create(8, 4);
    auto sprite = Engine::Sprite::Create(texture, {0, 0, 8, 4}, {0.5f, 0.5f}, 100, {0, 0, 0, 0});
    auto material = std::make_shared<Engine::Material>("m", nullptr);
    auto font = std::make_shared<Engine::Font>();
    const struct {
        // Typed as the base class on purpose: the static type says nothing about the asset, so the
        // push has to find the real class from the object itself.
        Engine::Object* object;
        const char* luaClass;
        const char* fieldCheck;  // Lua, on the global `o`
    } cases[] = {
        {texture.get(), "Engine.Texture", "o.width == 8"},
        {sprite.get(), "Engine.Sprite", "o.rect.width == 8 and o.texture.height == 4"},
        {material.get(), "Engine.Material", "true"},
        {font.get(), "Engine.Font", "true"},
    };
    // Each row overwrites the same global o, then checks the name in its metatable and after that
    // a field only its own class has. For the material and the font the field check is just true,
    // so the class name alone is tested.
    for (const auto& c : cases) {
        Global("o", c.object);
        // A failed Lua assert arrives here as an exception. Expecting none, row by row, records
        // the failure with the class name and lets the remaining rows run.
        EXPECT_NO_THROW(Run(std::string("assert(getmetatable(o).__name == '") + c.luaClass +
                            "', 'reads as ' .. getmetatable(o).__name)"))
            << c.luaClass;
        EXPECT_NO_THROW(Run(std::string("assert(") + c.fieldCheck + ")")) << c.luaClass;
    }
}

namespace {

// Each case first takes 1, so the field holds a known value that the refused ones must leave
// alone; EasySpeed and lineWidth are read back for that. 1e30 is finite even as a float, so a
// check for finiteness alone would let it through. pcall turns each refusal into a message, which
// must contain the name in quotes; the last argument of find makes that a plain search instead of
// a pattern. Failures gather in bad, so one run reports them all.
TEST_F(WidgetsLuaTest, EveryNumberThatBecomesASpeedADelayOrASizeMustBeFinite) {
    // Each binding once with NaN, both infinities and a number far beyond any screen: each is refused
    // with a Lua error naming the argument, and the value already set stays.
    Run(R"(
local function ui(name, ...)
  local o = Engine.SceneObject.New(name)
  o:AddComponent('Engine.RectTransform')
  local c
  for _, t in ipairs({...}) do c = o:AddComponent(t) end
  return c, o
end
local scrollObj = select(2, ui('Scroll', 'Engine.ScrollRect'))
local scroll = scrollObj:GetComponent('Engine.ScrollRect')
local gridObj = Engine.SceneObject.New('Grid'); gridObj:AddComponent('Engine.RectTransform')
gridObj.transform:SetParent(scrollObj.transform, false)
local grid = gridObj:AddComponent('GridAndLoop')
local glist = ui('GridList', 'User.UIGrid')
local rt = gridObj:GetComponent('Engine.RectTransform')
local layout = ui('Layout', 'Engine.GridLayoutGroup')
local listener = ui('Listener', 'EventListener')
local cam = ui('Cam', 'Engine.Camera')
local scaler = ui('Scaler', 'Engine.CanvasScaler')
local center = ui('Center', 'CenterOnChild')
local newCenter = ui('NewCenter', 'NewCenterOnChild')
local ref = ui('Ref', 'RefLayoutElement')
local radar = ui('Radar', 'TFTRadarChart')
local raw = ui('Raw', 'CustomRawImage')
local ped = Engine.PointerEventData.New()
local util = Zentho.util.UGUICSUtil
local cases = {
  {'EasySpeed', function(v) grid.EasySpeed = v end},
  {'ease', function(v) grid:SetScrollRectPos(v) end},
  {'minimum', function(v) grid.minimum = v end},
  {'maximum', function(v) grid.maximum = v end},
  {'delay', function(v) glist:DrawListDelay(3, v) end},
  {'size', function(v) rt:SetSizeWithCurrentAnchors(0, v) end},
  {'sizeDelta', function(v) rt.sizeDelta = {x = v, y = 1} end},
  {'anchoredPosition', function(v) rt.anchoredPosition = {x = 0, y = v} end},
  {'pivot', function(v) rt.pivot = {x = v, y = 0} end},
  {'anchorMin', function(v) rt.anchorMin = {x = v, y = 0} end},
  {'anchorMax', function(v) rt.anchorMax = {x = 0, y = v} end},
  {'verticalNormalizedPosition', function(v) scroll.verticalNormalizedPosition = v end},
  {'horizontalNormalizedPosition', function(v) scroll.horizontalNormalizedPosition = v end},
  {'cellSize', function(v) layout.cellSize = {x = v, y = 1} end},
  {'position', function(v) ped.position = {x = v, y = 0} end},
  {'durationThreshold', function(v) listener.durationThreshold = v end},
  {'orthographicSize', function(v) cam.orthographicSize = v end},
  {'matchWidthOrHeight', function(v) scaler.matchWidthOrHeight = v end},
  {'referenceResolution', function(v) scaler.referenceResolution = {x = v, y = 1} end},
  {'centerSpeed', function(v) center.centerSpeed = v end},
  {'dragDistance', function(v) center.dragDistance = v end},
  {'centerSpeed', function(v) newCenter.centerSpeed = v end},
  {'space', function(v) ref.space = v end},
  {'preferredWidth', function(v) ref.preferredWidth = v end},
  {'preferredHeight', function(v) ref.preferredHeight = v end},
  {'fillPercent', function(v) radar.fillPercent = v end},
  {'lineWidth', function(v) radar.lineWidth = v end},
  {'lineLength', function(v) radar.lineLength = v end},
  {'angleOffset', function(v) radar.angleOffset = v end},
  {'point', function(v) raw.point1 = {x = v, y = 0, z = 0} end},
  {'x', function(v) util.GetTerrainHeight(v, 0) end},
}
local bad = {}
for _, c in ipairs(cases) do
  c[2](1)  -- an ordinary value is taken
  for _, v in ipairs({0 / 0, 1 / 0, -1 / 0, 1e30}) do
    local ok, err = pcall(c[2], v)
    if ok or not tostring(err):find("'" .. c[1] .. "'", 1, true) then
      bad[#bad + 1] = c[1] .. '=' .. tostring(v) .. ': ' .. tostring(err)
    end
  end
end
assert(grid.EasySpeed == 1 and radar.lineWidth == 1, 'a refused value changed the field')
assert(#bad == 0, table.concat(bad, '; '))
)");
}

// Widget classes bound by the runtime derive from classes the UI binds after it; each object still reads
// as its own class, whatever layer bound it, and keeps its own properties.
TEST_F(WidgetsLuaTest, EngineObjectsReadAsTheirMostDerivedBoundClass) {
    auto* view = Engine::CreateUIObject("View", canvas_, {100, 100});
    auto* image = view->AddComponent<Engine::Image>();
    view->AddComponent<Engine::ScrollRect>();
    auto* label = Engine::CreateUIObject("Label", canvas_, {10, 10});
    auto* list = Engine::CreateUIObject("List", canvas_, {10, 10});
    list->AddComponent<User::UserScrollRect>();
    auto* eye = SceneObject::Create("Eye");
    eye->AddComponent<Engine::Camera>();
    Global("view", view);
    Global("list", list);
    Global("eye", eye);
    // Image, text and button are pushed straight from C++, while the other components are fetched
    // in Lua with GetComponent, so both ways of reaching an object are covered.
    Global("image", image);
    Global("text", label->AddComponent<Engine::Text>());
    Global("button", eye->AddComponent<Engine::Button>());
    // The class is read from tostring, as the text before the first colon. Mismatches are
    // collected before the assert, so a failure lists each wrong class and not just the first.
    Run(R"(
local function class(o) return (tostring(o):match('^[^:]+')) end
local cases = {
  {'Engine.Image', image},
  {'Engine.Text', text},
  {'Engine.Button', button},
  {'Engine.ScrollRect', view:GetComponent('Engine.ScrollRect')},
  {'User.UserScrollRect', list:GetComponent('User.UserScrollRect')},
  {'Engine.Camera', eye:GetComponent('Engine.Camera')},
  {'Engine.RectTransform', view:GetComponent('Engine.RectTransform')},
}
local bad = {}
for i, c in ipairs(cases) do
  if class(c[2]) ~= c[1] then bad[#bad + 1] = i .. ': ' .. c[1] .. ' read as ' .. tostring(class(c[2])) end
end
assert(#bad == 0, table.concat(bad, '; '))
image.fillAmount = 0.25
assert(image.fillAmount == 0.25, 'fillAmount not kept')
)");
    // Read from the C++ side to show that the Lua write reached the component. 0.25 has an exact
    // float form, so the script could compare it with == after the trip through a float.
    EXPECT_FLOAT_EQ(image->fillAmount, 0.25f);
}

}  // namespace
