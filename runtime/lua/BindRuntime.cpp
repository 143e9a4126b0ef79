// Lua bindings of the runtime core: the event bus and the server clock with its Lua timers. A Lua listener
// receives the event's argument array as one 1-based table; Lua handlers are delegates keyed by the Lua
// function, so a handler added twice is the same handler.

#include "runtime/CSEventTool.h"
#include "runtime/TimeCtrl.h"
#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/LuaValues.h"

namespace ZenthoLua {

using namespace ZenthoBind;
using Zentho::util::TimeCtrl;

namespace {

// Turns the raw Lua state of a call into its host object, which MakeDelegate and ToObjectArray
// need. luaL_error does not return, so the dereference is reached only when a host was found.
LuaState& StateOf(lua_State* L) {
    LuaState* s = LuaState::From(L);
    if (!s) luaL_error(L, "no Lua host");
    return *s;
}

// Reads an optional completion callback. A missing or nil argument gives an empty handler, while
// anything else that is not a function raises a Lua error. The delegate passes one double to the
// Lua function.
TimeCtrl::CompleteHandler Complete(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return {};
    luaL_checktype(L, idx, LUA_TFUNCTION);
    return MakeDelegate<void(double)>(StateOf(L), idx);
}

// Works like Complete but for the repeating callback, whose signature carries a double and a
// 32-bit integer. The two are not interchangeable, so the argument positions in the timer bindings
// must keep them apart.
TimeCtrl::EveryHandle Every(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return {};
    luaL_checktype(L, idx, LUA_TFUNCTION);
    return MakeDelegate<void(double, std::int32_t)>(StateOf(L), idx);
}

// The timer object is argument 1, as in a colon call, so the arguments a script writes start at
// index 2 in the methods that use this.
TimeCtrl& Self(lua_State* L) {
    return *Check<TimeCtrl>(L, 1);
}

}  // namespace

// Send and SendMain take everything after the event type as the payload. A call with the type and
// two values has lua_gettop 3, so indexes 2 to 3 are collected; with the type alone the range 2 to
// 1 is empty. Add checks for a function before it builds the delegate, and hands back the result
// of CSEventTool::Add. Remove and HasEvent take a number next to the type.
void BindRuntime(LuaState& state) {
    lua_State* L0 = state.L();
    BindStatic(L0, "CSEventTool")
        .Static("Add", ZFN(std::string type = CheckString(L, 1); luaL_checktype(L, 2, LUA_TFUNCTION);
                           auto cb = MakeDelegate<void(const ObjectArray&)>(StateOf(L), 2, "LuaListener");
                           Push(L, CSEventTool::Add(type, std::move(cb))); return 1;))
        .Static("Remove", ZFN(CSEventTool::Remove(CheckString(L, 1), CheckNumber(L, 2)); return 0;))
        .Static("Send", ZFN(std::string type = CheckString(L, 1);
                            CSEventTool::Send(type, ToObjectArray(StateOf(L), 2, lua_gettop(L))); return 0;))
        .Static("SendMain",
                ZFN(std::string type = CheckString(L, 1);
                    CSEventTool::SendMain(type, ToObjectArray(StateOf(L), 2, lua_gettop(L))); return 0;))
        .Static("HasEvent",
                ZFN(Push(L, CSEventTool::HasEvent(CheckString(L, 1), CheckNumber(L, 2))); return 1;))
        .Static("RemoveAllThisType", ZFN(CSEventTool::RemoveAllThisType(CheckString(L, 1)); return 0;));

    // The deadline and countdown methods read the time at index 2, the completion callback at 3
    // and the repeating one at 4, so a script passes nil as the second written argument to get
    // only the repeating callback. The SetEvery methods put the callback first, and their ByTime
    // forms read a number after it. The helpers use fixed stack indexes, so the unspecified
    // evaluation order of C++ arguments can change only which bad argument is reported first.
    BindClass<TimeCtrl>(L0, "Zentho.util.TimeCtrl")
        .StaticProperty("Instance", ZFN(PushRef(L, &TimeCtrl::Instance()); return 1;))
        .Method("GetNowTimeMs", ZFN(Push(L, Self(L).GetNowTimeMs()); return 1;))
        .Method("GetNowTime", ZFN(Push(L, Self(L).GetNowTime()); return 1;))
        .Method("GetSysTime", ZFN(Push(L, Self(L).GetSysTime()); return 1;))
        .Method("GetFrameTime", ZFN(Push(L, Self(L).GetFrameTime()); return 1;))
        .Method("SetServerTime", ZFN(Self(L).SetServerTime(CheckNumber(L, 2)); return 0;))
        .Method("GetAddTime", ZFN(Push(L, Self(L).GetAddTime(CheckString(L, 2))); return 1;))
        .Method("RemoveTime", ZFN(Self(L).RemoveTime(CheckNumber(L, 2)); return 0;))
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
}

}  // namespace ZenthoLua
