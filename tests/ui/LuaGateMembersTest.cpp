// Members whose Lua callbacks run from a C++ walk (layout, pointer events, setters that call their listener)
// through the real host: a callback that raises or calls its own member again ends in the gate (logged,
// nesting bounded), and the frame, the layout and the pointer's clicks go on.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/Material.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Layout.h"
#include "runtime/lua/LuaBehaviour.h"
#include "tests/ui/UiCanvasTestSupport.h"
#include "ui/FontText3D.h"
#include "ui/LayoutAids.h"
#include "ui/PointerRelays.h"
#include "ui/UIDropdown.h"

namespace {

using Engine::RectTransform;
using Engine::SceneObject;

// Adds pointer input to the Lua host's canvas. The helpers place boxes in world coordinates,
// publish objects as Lua globals, feed mouse frames and count log lines.
class LuaGateMembersTest : public ui_test::CanvasHostTest {
  protected:
    void SetUp() override {
        CanvasHostTest::SetUp();
        SceneObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();
    }
    void Global(const char* name, Engine::Object* o) {
        ZenthoLua::PushEngineObject(lua().L(), o);
        lua_setglobal(lua().L(), name);
    }
    // Takes x and y as the world position of the lower left corner: the pivot goes to (0, 0) and
    // the point is converted into the parent's space. A box at 100 with size 100 thus has its
    // centre at 150.
    RectTransform* Box(const char* name, float x, float y, float w, float h) {
        auto* o = Engine::CreateUIObject(name, canvas_, {w, h});
        auto* rt = RectTransform::Of(o);
        rt->SetPivot({0, 0});
        rt->transform()->SetLocalPosition(rt->transform()->parent()->InverseTransformPoint({x, y, 0}));
        return rt;
    }
    // One call is one input frame, so a click takes two over the same object: first held, then
    // released.
    void Pointer(Engine::Vec2 pos, bool held) {
        Engine::InputFrame f;
        f.mousePosition = pos;
        f.buttons[0] = held;
        Engine::Input::Queue(f);
        Frame(1.0 / 30);
    }
    // Counts matching lines, so a line holding the text twice counts once. The lock is needed
    // because logLines_ is guarded by logMutex_.
    int Lines(const std::string& text) {
        std::lock_guard lock(logMutex_);
        int n = 0;
        for (const auto& l : logLines_) n += l.find(text) != std::string::npos;
        return n;
    }
};

TEST_F(LuaGateMembersTest, ALayoutCallbackThatRaisesLeavesTheFrameAndTheOtherLayoutsRunning) {
    for (const char* field : {"calculatePreferWidth", "calculatePreferHeight"}) {
        SCOPED_TRACE(field);
        auto* failing = Box("Failing", 0, 0, 10, 10);
        auto* ref = failing->sceneObject()->AddComponent<Zentho::ui::RefLayoutElement>();
        auto* fit = failing->sceneObject()->AddComponent<Engine::ContentSizeFitter>();
        fit->horizontalFit = fit->verticalFit = Engine::ContentSizeFitter::FitMode::PreferredSize;
        auto* other = Box("Other", 100, 0, 10, 10);
        auto* element = other->sceneObject()->AddComponent<Engine::LayoutElement>();
        element->m_PreferredWidth = 50;
        element->m_PreferredHeight = 60;
        auto* otherFit = other->sceneObject()->AddComponent<Engine::ContentSizeFitter>();
        otherFit->horizontalFit = otherFit->verticalFit = Engine::ContentSizeFitter::FitMode::PreferredSize;
        Global("ref", ref);
        Run(std::string("ref.") + field + " = function() error('no size today') end");
        // Marking both fitters dirty asks for a new layout in each of the three frames. The
        // failing callback can raise again each time, while the neighbour must still grow from 10
        // by 10 to 50 by 60.
        for (int i = 0; i < 3; ++i) {
            fit->SetDirty();
            otherFit->SetDirty();
            EXPECT_NO_THROW(Frame());
        }
        EXPECT_FLOAT_EQ(other->sizeDelta().x, 50);
        EXPECT_FLOAT_EQ(other->sizeDelta().y, 60);
        // Lua's error() puts the chunk name and line in front of the message. The layout may ask
        // for the size more than once, so the check sets a lower limit and no exact count.
        EXPECT_GE(Lines(std::string("Lua error in RefLayoutElement.") + field + ": test:1: no size today"),
                  1);
        Engine::Object::Destroy(failing->sceneObject());
        Engine::Object::Destroy(other->sceneObject());
        Frame();
    }
}

// Callbacks that call their own member again, from the same call: each ends at the gate's bound.
TEST_F(LuaGateMembersTest, ACallbackThatCallsItsOwnMemberAgainEndsAtTheNestingBound) {
    auto* clickObj = Box("Btn", 0, 0, 10, 10)->sceneObject();
    Global("click", clickObj->AddComponent<uiext::ClickListener>());
    auto* toggle = Box("Toggle", 20, 0, 10, 10)->sceneObject()->AddComponent<User::UIToggle>();
    Global("toggle", toggle);
    auto* label = SceneObject::Create("Label")->AddComponent<Zentho::ui::FontText3D>();
    label->font = std::make_shared<Engine::Font>("Main");
    label->material = Engine::Material::Create("Text/3D");
    Global("label", label);
    Frame();
    // Every callback counts its run in n and then triggers its own member once more. The toggle
    // has to flip its value each time, because setting the value it already holds calls no
    // listener; the label likewise writes a new text at each level.
    struct Case {
        const char* member;
        const char* code;
    } cases[] = {
        {"ClickListener.onClick", "click.onClick = function() n = n + 1 click:Click() end click:Click()"},
        {"UIEventBool.listener",
         "toggle.onValueChanged:AddListener(function(v) n = n + 1 toggle.isOn = not v end) toggle.isOn = "
         "true"},
        {"FontText3D.onUpdateBounds",
         "label.onUpdateBounds = function() n = n + 1 label.text = 'x' .. n end label.text = 'start'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        Run("n = 0");
        EXPECT_NO_THROW(Run(c.code));
        // The script run by the test is the first call into Lua; its callbacks fill the rest of the bound.
        EXPECT_EQ(Number("n"), ZenthoBind::LuaState::kMaxCallDepth - 1);
        // Each level makes one further call, so only the deepest one is refused and a single line
        // is logged. The depth must then be back at 0, or the next case would start with less
        // room.
        EXPECT_EQ(Lines(std::string("callbacks nested too deep: ") + c.member), 1);
        EXPECT_EQ(ZenthoBind::LuaState::callDepth(), 0);
        Frame();
    }
}

TEST_F(LuaGateMembersTest, SettingAToggleToTheValueItHoldsCallsNoListener) {
    auto* toggle = Box("Toggle", 0, 0, 10, 10)->sceneObject()->AddComponent<User::UIToggle>();
    Global("toggle", toggle);
    Run("calls = 0 toggle.onValueChanged:AddListener(function() calls = calls + 1 end)");
    // The second number is the running total after the step. The toggle starts at false, so the
    // first step adds nothing; only the changes to true and back to false count, which ends at 2.
    struct Step {
        bool value;
        int calls;
    } steps[] = {{false, 0}, {true, 1}, {true, 1}, {false, 2}, {false, 2}};
    for (const Step& s : steps) {
        Run(std::string("toggle.isOn = ") + (s.value ? "true" : "false"));
        EXPECT_EQ(Number("calls"), s.calls) << s.value;
        EXPECT_EQ(toggle->isOn(), s.value);
    }
}

// A pointer-exit handler that fails: the hover state has moved on regardless, so the next object's clicks
// are all delivered and the failure is not retried every frame.
TEST_F(LuaGateMembersTest, AnExitHandlerThatFailsStillLetsThePointerMoveOnAndClick) {
    // Runs the same scene with a Lua error and with a C++ exception, since both must be stopped
    // before they break the pointer's handling.
    for (const bool fromLua : {true, false}) {
        SCOPED_TRACE(fromLua ? "Lua raises" : "C++ throws");
        auto* a = Box("A", 100, 100, 100, 100)->sceneObject();
        a->AddComponent<Engine::Image>();
        auto* b = Box("B", 400, 100, 100, 100)->sceneObject();
        b->AddComponent<Engine::Image>();
        auto* exitA = Zentho::ui::EventListener::Get(a);
        Global("exitA", exitA);
        Global("clickB", Zentho::ui::EventListener::Get(b));
        int cppExits = 0;
        if (fromLua)
            Run("exits = 0 exitA.onExit = function() exits = exits + 1 error('exit refused') end");
        else
            exitA->onExit = Zentho::ui::EventListener::VoidDelegate([&](SceneObject*) {
                ++cppExits;
                throw std::runtime_error("exit refused");
            });
        Run("clicks = 0 clickB.onClick = function() clicks = clicks + 1 end");
        // Enters A at its centre and then jumps to B's centre, which raises A's exit handler. The
        // ten clicks that follow all happen over B.
        Pointer({150, 150}, false);
        Pointer({450, 150}, false);
        for (int i = 0; i < 10; ++i) {
            Pointer({450, 150}, true);
            Pointer({450, 150}, false);
        }
        EXPECT_EQ(Number("clicks"), 10);
        // The pointer left A once, so the handler must have run once, although twenty more frames
        // passed after it failed.
        EXPECT_EQ(fromLua ? Number("exits") : cppExits, 1);
        Engine::Object::Destroy(a);
        Engine::Object::Destroy(b);
        // Runs a frame with the pointer away from both places before the next round puts new boxes
        // there, so no hover state carries over.
        Pointer({900, 900}, false);
    }
}

}  // namespace
