/*
 * Exercises the component that ties a scene object to a Lua class: named references become keys of
 * the Lua object, and engine hooks, clicks and destruction are passed on to it. BuildPanel
 * assembles the panel while it is inactive and then activates it, which binds the Lua object, and
 * the tests reach that object as TestPanel.last. C++ drives the events and short Lua scripts check
 * the outcome. Start and destruction take effect only when Frame() runs, so the tests call it
 * before checking them.
 */
#include <gtest/gtest.h>

#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "foundation/GameObjectUtil.h"
#include "runtime/lua/LuaBehaviour.h"
#include "tests/runtime/lua/LuaTestSupport.h"

namespace {

using ZenthoBind::BindItem;
using ZenthoBind::LuaBehaviour;

// The pointers below do not own their objects: they are null until BuildPanel runs, and a test
// that destroys the panel must not follow them afterwards.
class LuaBehaviourTest : public lua_test::LuaHostTest {
  protected:
    // Panel
    //   OkButton (Button)
    //   Icon
    //   Title (Text)
    //   Child (LuaBehaviour bound as a sub-item)
    LuaBehaviour* BuildPanel(const std::string& luaFile) {
        panel_ = Engine::SceneObject::Create("Panel");
        // The panel stays inactive until its fields are set, because activation is what runs the
        // binding; on an active object the component could wake with an empty luaFile and no
        // references.
        panel_->SetActive(false);
        auto* ok = Engine::SceneObject::Create("OkButton");
        ok->transform()->SetParent(panel_->transform());
        button_ = ok->AddComponent<Engine::Button>();
        icon_ = Engine::SceneObject::Create("Icon");
        icon_->transform()->SetParent(panel_->transform());
        auto* title = Engine::SceneObject::Create("Title");
        title->transform()->SetParent(panel_->transform());
        text_ = title->AddComponent<Engine::Text>();
        auto* child = Engine::SceneObject::Create("Child");
        child->transform()->SetParent(panel_->transform());
        childLb_ = child->AddComponent<LuaBehaviour>();
        childLb_->instantiate = false;
        // This points at the panel's own Title, so the same component is reachable from Lua as
        // both o.title and o.sub.childTitle, and the two can be compared.
        childLb_->bindObjs = {BindItem{"childTitle", text_, std::nullopt}};

        auto* lb = panel_->AddComponent<LuaBehaviour>();
        lb->luaFile = luaFile;
        // "sub" is listed twice to show that a repeated name does no harm, and "nothing" holds an
        // empty reference, which Lua must see as nil.
        lb->bindObjs = {BindItem{"okBtn", ok, std::nullopt},     BindItem{"icon", icon_, std::nullopt},
                        BindItem{"title", text_, std::nullopt},  BindItem{"sub", childLb_, std::nullopt},
                        BindItem{"sub", childLb_, std::nullopt}, BindItem{"nothing", {}, std::nullopt}};
        panel_->SetActive(true);
        return lb;
    }

    Engine::SceneObject* panel_ = nullptr;
    Engine::SceneObject* icon_ = nullptr;
    Engine::Button* button_ = nullptr;
    Engine::Text* text_ = nullptr;
    LuaBehaviour* childLb_ = nullptr;
};

TEST_F(LuaBehaviourTest, BindsNamedReferencesAndForwardsTheHooks) {
    LuaBehaviour* lb = BuildPanel("ui/TestPanel.lua");
    EXPECT_TRUE(lb->hasAwake);
    EXPECT_EQ(lb->luaClass, "TestPanel");
    // The component hands itself to Awake, which is why awakeArg equals lb. The "sub" item arrives
    // as a table with its own keys, not as the bare component.
    Run(R"LUA(
        local o = TestPanel.last
        assert(o.calls[1] == "Awake")
        assert(o.gameObject.name == "Panel" and o.transform.childCount == 4)
        assert(o.lb == o.awakeArg and o.lb.luaFile == "ui/TestPanel.lua")
        assert(o.okBtn.name == "OkButton" and o.title.gameObject.name == "Title")
        assert(type(o.sub) == "table" and o.sub.childTitle == o.title and o.sub.gameObject.name == "Child")
        assert(o.nothing == nil)
    )LUA");
    // Awake has already run during activation, but Start waits for the first frame, so it is the
    // second entry in calls.
    Frame();
    Run("assert(TestPanel.last.calls[2] == 'Start')");
    panel_->SendMessage("OnClick", {}, true);
    Run("assert(TestPanel.last.calls[3] == 'OnClick')");
}

TEST_F(LuaBehaviourTest, ScriptsReadAndReplaceTheNamedReferences) {
    BuildPanel("ui/TestPanel.lua");
    // All six items come back, the repeated and the empty one included; Lua counts from 1, so
    // items[6] is the empty one. items[2] is the icon, hence the name "Icon" after the
    // replacement, and objArr keeps its order.
    Run(R"LUA(
        local lb = TestPanel.last.lb
        local items = lb.bindObjs
        assert(#items == 6 and items[1].name == "okBtn" and items[1].obj.name == "OkButton")
        assert(items[3].obj == TestPanel.last.title and items[6].obj == nil)
        lb.bindObjs = {{name = "only", obj = items[2].obj, objArr = {items[1].obj, items[2].obj}}}
        local back = lb.bindObjs
        assert(#back == 1 and back[1].name == "only" and back[1].obj.name == "Icon")
        assert(#back[1].objArr == 2 and back[1].objArr[1].name == "OkButton")
    )LUA");
}

TEST_F(LuaBehaviourTest, ClickHandlersCallLuaOnceAndSelfClicksRaiseTheirEvents) {
    LuaBehaviour* lb = BuildPanel("ui/TestPanel.lua");
    EXPECT_EQ(lb->buttonCount(), 2);  // the second AddClick of the same object kept nothing
    button_->Click();
    Run("assert(TestPanel.last.clicks == 1 and TestPanel.last.clickedObj.name == 'OkButton')");

    std::vector<std::string> audio;
    int just = 0;
    CSEventTool::Add("CLICK_UGUI_JUST", CSEventTool::EventBack([&](const ObjectArray&) { ++just; }));
    CSEventTool::Add("PLAY_BTN_CLICK_AUDIO", CSEventTool::EventBack([&](const ObjectArray& a) {
                         audio.push_back(std::any_cast<std::string>(a.at(0)));
                     }));
    // The icon has no Button, so its click goes through a ClickListener that was added when the
    // handler was registered.
    auto* relay = icon_->GetComponent<uiext::ClickListener>();
    ASSERT_NE(relay, nullptr);
    relay->Click();
    EXPECT_EQ(just, 1);
    EXPECT_EQ(audio, std::vector<std::string>{"icon-sound"});
    Run("assert(TestPanel.last.selfClicked.name == 'Icon')");

    // The button itself can still be clicked afterwards; a count that stays at 1 shows that the
    // Lua handler is gone.
    lb->ClearClick();
    button_->Click();
    Run("assert(TestPanel.last.clicks == 1)");
}

TEST_F(LuaBehaviourTest, SecondClickFormUsesTheRelayAndPassesAFilledParamsTable) {
    LuaBehaviour* lb = BuildPanel("ui/TestPanel.lua");
    Run(R"LUA(
        local o = TestPanel.last
        o.lb:AddClick2(o.okBtn, function(arg) o.relayArg = arg end, {7})
        o.lb:AddClick2(o.icon, function(arg) o.iconArg = arg end, {})
    )LUA");
    // The two handlers kept from the panel's own script plus the two added here.
    EXPECT_EQ(lb->buttonCount(), 4);
    button_->Click();
    // The button and the relay on the same object are separate paths: the first click raises
    // o.clicks, and only this one delivers the {7}.
    button_->sceneObject()->GetComponent<uiext::ClickListener>()->Click();
    icon_->GetComponent<uiext::ClickListener>()->Click();
    Run(R"LUA(
        local o = TestPanel.last
        assert(o.clicks == 1, "the button keeps its first handler")
        assert(o.relayArg[1] == 7)
        assert(o.iconArg.name == "Icon", "an empty table passes the clicked object")
    )LUA");
}

TEST_F(LuaBehaviourTest, ClassManagerMakesObjectsOfClassesWithoutNew) {
    LuaBehaviour* lb = BuildPanel("ui/ManagedPanel.lua");
    EXPECT_TRUE(lb->hasAwake);
    Run("assert(ManagedPanel.made == 1 and ManagedPanel.last.byManager and ManagedPanel.last.okBtn ~= nil)");
}

TEST_F(LuaBehaviourTest, FailuresAreLoggedAndLeaveTheComponentUnbound) {
    // util_helper.lua gives no usable class, and the singleton flag decides whether the failure is
    // reported as getting a class or as making a new one.
    struct Case {
        const char* file;
        bool singleton;
        const char* message;
    } cases[] = {
        {"", false, "luaFile is empty"},
        {"util_helper.lua", false, "new class failed:util_helper.lua"},
        {"util_helper.lua", true, "get class failed:util_helper.lua"},
    };
    for (const auto& c : cases) {
        auto* obj = Engine::SceneObject::Create("Broken");
        obj->SetActive(false);
        auto* lb = obj->AddComponent<LuaBehaviour>();
        lb->luaFile = c.file;
        lb->singleton = c.singleton;
        obj->SetActive(true);
        EXPECT_FALSE(lb->hasAwake) << c.message;
        EXPECT_TRUE(Logged(c.message)) << c.message;
    }
}

TEST_F(LuaBehaviourTest, CachedMissesStayMisses) {
    // The first OnFocus finds no such function and that miss is remembered, so the function added
    // afterwards is not called by the second message and "focused" stays nil.
    LuaBehaviour* lb = BuildPanel("ui/FocusPanel.lua");
    panel_->SendMessage("OnFocus", {}, true);
    Run("FocusPanel.last.OnFocus = function(self) focused = true end");
    panel_->SendMessage("OnFocus", {}, true);
    Run("assert(focused == nil)");
    EXPECT_FALSE(lb->CallMethod("Missing").has_value());
    Run("function FocusPanel.last:Sum(a, b) return a + b, 'x' end");
    // The result holds the values Lua returned, in order. 2 + 3 arrives as a double, and any_cast
    // would throw for any other type.
    auto r = lb->CallMethod("Sum", {2.0, 3.0});
    ASSERT_TRUE(r);
    EXPECT_EQ(std::any_cast<double>(r->at(0)), 5.0);
    Run("function FocusPanel.last:Boom() error('boom') end");
    // An error raised in Lua gives the same empty result as a missing method; only the log line
    // tells them apart.
    EXPECT_FALSE(lb->CallMethod("Boom").has_value());
    EXPECT_TRUE(Logged("Lua error in LuaBehaviour.CallMethod: test:1: boom"));
}

TEST_F(LuaBehaviourTest, DestroyCallsOnCloseAndClearsTheWrittenKeys) {
    BuildPanel("ui/TestPanel.lua");
    // Globals keep both tables alive past the destruction so that their keys can still be
    // inspected.
    Run("kept = TestPanel.last; keptSub = kept.sub");
    // Destroy only takes effect in the next frame, so the Frame() call must come before the
    // checks.
    Engine::Object::Destroy(panel_);
    Frame();
    Run("assert(TestPanel.closed == 1)");
    Run("assert(kept.okBtn == nil and kept.gameObject == nil and kept.lb == nil and kept.sub == nil)");
    Run("assert(keptSub.childTitle == nil and keptSub.lb == nil)");
}

TEST_F(LuaBehaviourTest, DestroyWhileQuittingTouchesNoLua) {
    BuildPanel("ui/TestPanel.lua");
    Run("kept = TestPanel.last");
    // With gameLife at 6 the component treats the game as quitting: OnClose is not called and the
    // keys stay. The value must hold until Frame() has carried out the destruction, and it is then
    // reset because it is static and would affect later tests.
    Zentho::Sys::LocalConfig::gameLife = 6;
    Engine::Object::Destroy(panel_);
    Frame();
    Zentho::Sys::LocalConfig::gameLife = 0;
    Run("assert(TestPanel.closed == nil and kept.okBtn ~= nil)");
}

}  // namespace

namespace {
TEST_F(LuaBehaviourTest, ClonesBindTheirOwnCopiesOfTheReferences) {
    BuildPanel("ui/TestPanel.lua");
    // Binding the clone replaces TestPanel.last, so the first object is saved for comparison.
    Run("first = TestPanel.last");
    // The source panel is already active, so the clone binds within this call and hasAwake can be
    // checked without running a frame.
    auto* clone = Zentho::util::GameObjectUtil::Instantiate(*panel_, nullptr, false);
    ASSERT_NE(clone, nullptr);
    auto* lb = clone->GetComponent<LuaBehaviour>();
    ASSERT_NE(lb, nullptr);
    EXPECT_TRUE(lb->hasAwake);
    EXPECT_EQ(lb->prefabRef.get(), panel_);
    // The parent checks show that references to objects inside the panel were redirected to the
    // clone's own children; okBtn still pointing into the source would have the source panel as
    // its parent.
    Run(R"LUA(
        local go = Engine.SceneObject.New("ByName")
        assert(go:AddComponent("uiext.ClickListener") ~= nil)
        local second = TestPanel.last
        assert(second ~= first)
        assert(second.gameObject.name == "Panel(Clone)")
        assert(second.okBtn.transform.parent == second.transform, "okBtn of the copy")
        assert(second.title ~= first.title and second.title.gameObject.name == "Title")
        assert(second.sub.gameObject.transform.parent == second.transform)
    )LUA");
}
}  // namespace
