// The gate every call from C++ into Lua passes: errors logged with their traceback (a few lines per member
// and frame, then a count) and answered as failed, nesting bounded, and the object of a binding call kept
// until the call into Lua around it has returned.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bind/ClassBinder.h"
#include "bind/LuaFunction.h"
#include "bind/LuaState.h"
#include "engine/loop/Player.h"
#include "engine/loop/Time.h"

namespace {

using ZenthoBind::LuaFunctionRef;
using ZenthoBind::LuaState;

class LuaGateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ZenthoBind::SetErrorSink([this](std::string_view m) { lines_.emplace_back(m); });
    }
    void TearDown() override { ZenthoBind::SetErrorSink({}); }
    int Count(const std::string& text) const {
        int n = 0;
        for (const auto& l : lines_) n += l.find(text) != std::string::npos;
        return n;
    }
    LuaFunctionRef Ref(const char* global, const char* member) {
        lua_getglobal(s_.L(), global);
        LuaFunctionRef r(s_, -1, member);
        lua_pop(s_.L(), 1);
        return r;
    }
    LuaState s_;
    std::vector<std::string> lines_;
};

TEST_F(LuaGateTest, AnErrorIsLoggedWithItsTracebackAndTheCallAnswersFailed) {
    s_.DoString("function Boom(x) error('kaputt ' .. x) end function Twice(x) return x * 2 end", "=gate");
    LuaFunctionRef boom = Ref("Boom", "Widget.onBoom");
    bool ok = true;
    EXPECT_NO_THROW(ok = boom.Call(7));
    EXPECT_FALSE(ok);
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_NE(lines_[0].find("Lua error in Widget.onBoom: gate:1: kaputt 7"), std::string::npos) << lines_[0];
    EXPECT_NE(lines_[0].find("stack traceback"), std::string::npos);
    EXPECT_EQ(boom.Invoke<int>(1), 0);
    EXPECT_EQ(Ref("Twice", "Twice").Invoke<int>(21), 42);
    EXPECT_EQ(lua_gettop(s_.L()), 0);
    EXPECT_EQ(s_.callDepth(), 0);
}

TEST_F(LuaGateTest, AFewLinesPerMemberAndFrameThenOneCount) {
    s_.DoString("function Boom() error('again') end function Other() error('other') end");
    LuaFunctionRef boom = Ref("Boom", "List.filler");
    LuaFunctionRef other = Ref("Other", "List.factory");
    for (int i = 0; i < 50; ++i) boom.Call();
    other.Call();
    EXPECT_EQ(Count("Lua error in List.filler: "), 3);
    EXPECT_EQ(Count("Lua error in List.factory: "), 1);
    EXPECT_EQ(Count("more in frame"), 0);
    Engine::FakeClock clock;
    Engine::Player player(clock);
    const auto frame = Engine::Time::frameCount();
    do player.Step(0.1);
    while (Engine::Time::frameCount() == frame);  // the next pass
    boom.Call();
    EXPECT_EQ(Count("Lua error in List.filler: 47 more in frame"), 1);
    EXPECT_EQ(Count("Lua error in List.filler: "), 5);
}

// A C function that calls back into the Lua function it was given, as a setter calling its listener does.
int CallBack(lua_State* L) {
    auto* ref = static_cast<LuaFunctionRef*>(lua_touserdata(L, lua_upvalueindex(1)));
    ref->Call(static_cast<int>(lua_tointeger(L, 1)));
    return 0;
}

TEST_F(LuaGateTest, NestingPastTheBoundFailsNamingTheMember) {
    s_.DoString("deepest = 0 function Again(n) deepest = n SetValue(n + 1) end");
    LuaFunctionRef again = Ref("Again", "UIToggle.onValueChanged");
    lua_pushlightuserdata(s_.L(), &again);
    lua_pushcclosure(s_.L(), CallBack, 1);
    lua_setglobal(s_.L(), "SetValue");
    EXPECT_TRUE(again.Call(1));
    s_.DoString("assert(deepest == " + std::to_string(LuaState::kMaxCallDepth) + ", deepest)");
    EXPECT_EQ(Count("callbacks nested too deep: UIToggle.onValueChanged"), 1);
    EXPECT_EQ(lines_.size(), 1u);
    EXPECT_EQ(s_.callDepth(), 0);
    EXPECT_EQ(lua_gettop(s_.L()), 0);
}

struct Manager {
    bool disposed = false;
    int calls = 0;
};
std::shared_ptr<Manager> g_manager;

TEST_F(LuaGateTest, AHandleDisposedDuringItsOwnCallStaysAliveUntilTheCallReturns) {
    lua_State* L = s_.L();
    ZenthoBind::BindClass<Manager>(L, "Test.Manager").Method("Use", [](lua_State* S) {
        auto* m = ZenthoBind::Check<Manager>(S, 1);
        // The argument's conversion runs Lua: here the function disposes the manager.
        lua_pushvalue(S, 2);
        lua_call(S, 0, 0);
        ++m->calls;  // still valid memory
        lua_pushboolean(S, m->disposed);
        return 1;
    });
    lua_pushcfunction(L, [](lua_State*) {
        g_manager->disposed = true;
        g_manager.reset();
        return 0;
    });
    lua_setglobal(L, "DisposeManager");
    // Not make_shared: the handle's weak reference must not keep the object's memory.
    g_manager = std::shared_ptr<Manager>(new Manager);
    std::weak_ptr<Manager> watch = g_manager;
    ZenthoBind::PushHandle(L, g_manager);
    lua_setglobal(L, "manager");
    s_.DoString("seen = manager:Use(function() DisposeManager() end)");
    EXPECT_TRUE(watch.expired());  // released once the outermost call returned
    s_.DoString("assert(seen == true) assert(manager.Use == nil or not pcall(manager.Use, manager, print))");
}

}  // namespace
