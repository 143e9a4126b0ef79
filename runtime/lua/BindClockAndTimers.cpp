// Lua bindings of the clock and the timers: the server clock with its Lua timers (TimeCtrl) and the
// millisecond timer heaps (TimerManager2, TimerManager). Lua handlers are delegates keyed by the Lua
// function, so a handler added twice is the same handler.

#include "runtime/TimeCtrl.h"
#include "runtime/TimerManager2.h"
#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/LuaValues.h"

namespace ZenthoLua {

using namespace ZenthoBind;
using Zentho::util::TimeCtrl;

namespace {

// Gives Lua the server clock as an object and the two timer managers as static tables. The small
// helpers turn script arguments into typed C++ delegates, and the binding lambdas pass these on
// and push back any result. The clock's handlers may be left out, whereas the timer managers
// insist on a function. Building a delegate needs the Lua host behind the calling state, which is
// why those helpers go through StateOf.
LuaState& StateOf(lua_State* L) {
    LuaState* s = LuaState::From(L);
    // luaL_error does not return, so the dereference below is reached only with a host present.
    if (!s) luaL_error(L, "no Lua host");
    return *s;
}

// Nil or a missing argument gives an empty handler, so a script may leave it out; any other value
// that is not a function raises an argument error. For example, SetDeadLine(t) passes two empty
// handlers, and SetDeadLine(t, nil, f) leaves the completion empty and sets only the repeating
// one.
TimeCtrl::CompleteHandler Complete(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return {};
    luaL_checktype(L, idx, LUA_TFUNCTION);
    return MakeDelegate<void(double)>(StateOf(L), idx);
}

// Follows the same optional rule as Complete, but the delegate carries two values, a double and a
// 32-bit integer. The signature here has to agree with the clock's handle type, so the two helpers
// are not interchangeable.
TimeCtrl::EveryHandle Every(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return {};
    luaL_checktype(L, idx, LUA_TFUNCTION);
    return MakeDelegate<void(double, std::int32_t)>(StateOf(L), idx);
}

// The clock is the receiver at index 1, so the arguments of its methods start at 2 and scripts
// call them with a colon. A receiver of another type is left to Check to reject.
TimeCtrl& Self(lua_State* L) {
    return *Check<TimeCtrl>(L, 1);
}

using Engine::Callback;

// Nil is refused here, unlike in Complete and Every, because a timer without a function has
// nothing to run. Removal by handler also comes through here: TimerManager2.DelTimer builds a new
// delegate and relies on it matching the one added, so a script must keep the very function it
// passed to AddTimer. An equal-looking function written again at the removal is a different key.
Callback<void()> NoArgHandler(lua_State* L, int idx) {
    luaL_checktype(L, idx, LUA_TFUNCTION);
    return MakeDelegate<void()>(StateOf(L), idx, "LuaTimer");
}

}  // namespace

void BindClockAndTimers(LuaState& state) {
    lua_State* L0 = state.L();
    // Argument order differs between the families. Deadlines and countdowns take the time at 2,
    // then the completion at 3 and the repeating handler at 4; the ByTime calls take the repeating
    // handler at 2 and the number at 3. GetEngineRealTimeMs is static in C++, so its Self call
    // serves only to check the receiver and keep the colon form uniform.
    BindClass<TimeCtrl>(L0, "Zentho.util.TimeCtrl")
        .StaticProperty("Instance", ZFN(ZenthoBind::PushHandle(L, TimeCtrl::SharedInstance()); return 1;))
        .Static("Tick", ZFN(TimeCtrl::Tick(); return 0;))
        .Static("DisposeClass", ZFN(TimeCtrl::DisposeClass(); return 0;))
        .Method("GetNowTimeMs", ZFN(Push(L, Self(L).GetNowTimeMs()); return 1;))
        .Method("GetNowTime", ZFN(Push(L, Self(L).GetNowTime()); return 1;))
        .Method("GetSysTime", ZFN(Push(L, Self(L).GetSysTime()); return 1;))
        .Method("GetFrameTime", ZFN(Push(L, Self(L).GetFrameTime()); return 1;))
        .Method("GetEngineRealTimeMs", ZFN(Self(L); Push(L, TimeCtrl::GetEngineRealTimeMs()); return 1;))
        .Method("SetServerTime", ZFN(Self(L).SetServerTime(CheckNumber(L, 2)); return 0;))
        .Method("GetAddTime", ZFN(Push(L, Self(L).GetAddTime(CheckString(L, 2))); return 1;))
        .Method("RemoveTime", ZFN(Self(L).RemoveTime(CheckId(L, 2)); return 0;))
        .Method("Clear", ZFN(Self(L).Clear(); return 0;))
        .Method("SetDeadLine",
                ZFN(Push(L, Self(L).SetDeadLine(CheckNumber(L, 2), Complete(L, 3), Every(L, 4))); return 1;))
        .Method(
            "SetDeadLineStr",
            ZFN(Push(L, Self(L).SetDeadLineStr(CheckString(L, 2), Complete(L, 3), Every(L, 4))); return 1;))
        .Method(
            "SetDeadLineMs",
            ZFN(Push(L, Self(L).SetDeadLineMs(CheckNumber(L, 2), Complete(L, 3), Every(L, 4))); return 1;))
        .Method(
            "SetDeadLineMsStr",
            ZFN(Push(L, Self(L).SetDeadLineMsStr(CheckString(L, 2), Complete(L, 3), Every(L, 4))); return 1;))
        .Method("SetCountDown",
                ZFN(Push(L, Self(L).SetCountDown(CheckNumber(L, 2), Complete(L, 3), Every(L, 4))); return 1;))
        .Method(
            "SetCountDownMs",
            ZFN(Push(L, Self(L).SetCountDownMs(CheckNumber(L, 2), Complete(L, 3), Every(L, 4))); return 1;))
        .Method("SetEverySecond", ZFN(Push(L, Self(L).SetEverySecond(Every(L, 2))); return 1;))
        .Method("SetEverySecondByTime",
                ZFN(Push(L, Self(L).SetEverySecondByTime(Every(L, 2), CheckNumber(L, 3))); return 1;))
        .Method("SetEveryMs", ZFN(Push(L, Self(L).SetEveryMs(Every(L, 2))); return 1;))
        .Method("SetEveryMsByTime",
                ZFN(Push(L, Self(L).SetEveryMsByTime(Every(L, 2), CheckNumber(L, 3))); return 1;))
        .Method("SetEveryMinute", ZFN(Push(L, Self(L).SetEveryMinute(Every(L, 2))); return 1;))
        .Method("SetEveryMinuteByTime",
                ZFN(Push(L, Self(L).SetEveryMinuteByTime(Every(L, 2), CheckNumber(L, 3))); return 1;))
        .Alias("TimeCtrl");

    using Zentho::util::TimerManager;
    using Zentho::util::TimerManager2;
    // These are plain static functions with no receiver, so arguments start at 1 and scripts call
    // them with a dot. CallNextFrame2 takes an optional string before its handler, which moves the
    // function to index 2. DelTimer identifies the timer by its function.
    BindStatic(L0, "Zentho.util.TimerManager2")
        .Static("getCurrentTime", ZFN(Push(L, TimerManager2::getCurrentTime()); return 1;))
        .Static("timerlistinfo", ZFN(Push(L, TimerManager2::timerlistinfo()); return 1;))
        .Static("CallNextFrame", ZFN(TimerManager2::CallNextFrame(NoArgHandler(L, 1)); return 0;))
        .Static("CallNextFrame2",
                ZFN(TimerManager2::CallNextFrame2(OptString(L, 1), NoArgHandler(L, 2)); return 0;))
        .Static("AddTimer",
                ZFN(Push(L, TimerManager2::AddTimer(CheckUInt32(L, 1), CheckInt(L, 2), NoArgHandler(L, 3)));
                    return 1;))
        .Static("DelTimer", ZFN(TimerManager2::DelTimer(NoArgHandler(L, 1)); return 0;))
        .Static("Reset", ZFN(TimerManager2::Reset(); return 0;))
        .Static("Tick", ZFN(TimerManager2::Tick(); return 0;))
        .Static("getTimeFmt", ZFN(Push(L, TimerManager2::getTimeFmt(CheckUInt32(L, 1))); return 1;))
        .Static("getTimeFm", ZFN(Push(L, TimerManager2::getTimeFm(CheckUInt32(L, 1))); return 1;))
        .Static("getTimeStr", ZFN(Push(L, TimerManager2::getTimeStr(CheckUInt32(L, 1))); return 1;))
        .Alias("TimerManager2");
    // Close to the table above but not a drop-in replacement: DelTimer takes an unsigned number
    // here, not the function. AddTimer hands a value back to the script while AddTimer2 returns
    // nothing, so a caller that needs the result must use the first.
    BindStatic(L0, "Zentho.util.TimerManager")
        .Static("getCurrentTime", ZFN(Push(L, TimerManager::getCurrentTime()); return 1;))
        .Static("timerlistinfo", ZFN(Push(L, TimerManager::timerlistinfo()); return 1;))
        .Static("CallNextFrame", ZFN(TimerManager::CallNextFrame(NoArgHandler(L, 1)); return 0;))
        .Static("AddTimer",
                ZFN(Push(L, TimerManager::AddTimer(CheckUInt32(L, 1), CheckInt(L, 2), NoArgHandler(L, 3)));
                    return 1;))
        .Static(
            "AddTimer2",
            ZFN(TimerManager::AddTimer2(CheckUInt32(L, 1), CheckInt(L, 2), NoArgHandler(L, 3)); return 0;))
        .Static("DelTimer", ZFN(TimerManager::DelTimer(CheckUInt32(L, 1)); return 0;))
        .Static("Reset", ZFN(TimerManager::Reset(); return 0;))
        .Static("Tick", ZFN(TimerManager::Tick(); return 0;))
        .Static("getTimeFmt", ZFN(Push(L, TimerManager::getTimeFmt(CheckUInt32(L, 1))); return 1;))
        .Static("getTimeFmtPlusDay",
                ZFN(Push(L, TimerManager::getTimeFmtPlusDay(CheckUInt32(L, 1))); return 1;))
        .Static("UnixConvertDate", ZFN(Push(L, TimerManager::UnixConvertDate(CheckString(L, 1))); return 1;))
        .Alias("TimerManager");
}

}  // namespace ZenthoLua
