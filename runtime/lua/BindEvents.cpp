// Lua bindings of the events: the event bus (CSEventTool) and the listening base (BaseClass). A Lua listener
// receives the event's argument array as its arguments.

#include "runtime/BaseClass.h"
#include "runtime/CSEventTool.h"
#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/LuaValues.h"

namespace ZenthoLua {

using namespace ZenthoBind;

namespace {

LuaState& StateOf(lua_State* L) {
    LuaState* s = LuaState::From(L);
    if (!s) luaL_error(L, "no Lua host");
    return *s;
}

// A Lua function standing as a bus listener receives the array's elements as its arguments, in order.
CSEventTool::EventBack Listener(lua_State* L, int idx, const std::string& type) {
    luaL_checktype(L, idx, LUA_TFUNCTION);
    LuaState& state = StateOf(L);
    auto ref = std::make_shared<LuaFunctionRef>(state, idx, "CSEventTool listener of " + type);
    return CSEventTool::EventBack::Script(
        &state, ref->identity(),
        [ref](const ObjectArray& args) {
            if (!ref->Push()) return;
            lua_State* S = ref->state()->L();
            for (const auto& a : args) PushAny(S, a);
            ref->state()->TryCall(static_cast<int>(args.size()), 0, ref->member());
        },
        "LuaListener");
}

// The sender's argument array: every value after the name. A single nil stands for no array at all, and
// listeners then receive no arguments.
ObjectArray SendArgs(lua_State* L) {
    const int top = lua_gettop(L);
    if (top == 2 && lua_isnil(L, 2)) return {};
    return ToKeptObjectArray(StateOf(L), 2, top);
}

}  // namespace

void BindEventBus(LuaState& state) {
    lua_State* L0 = state.L();
    BindStatic(L0, "CSEventTool")
        .Static("Add", ZFN(std::string type = CheckString(L, 1);
                           Push(L, CSEventTool::Add(type, Listener(L, 2, type))); return 1;))
        .Static("Remove", ZFN(CSEventTool::Remove(CheckString(L, 1), CheckId(L, 2)); return 0;))
        .Static("Send",
                ZFN(std::string type = CheckString(L, 1); CSEventTool::Send(type, SendArgs(L)); return 0;))
        .Static("SendMain", ZFN(std::string type = CheckString(L, 1);
                                CSEventTool::SendMain(type, SendArgs(L)); return 0;))
        .Static("OnUpdate", ZFN(CSEventTool::OnUpdate(); return 0;))
        .Static("Dispose", ZFN(CSEventTool::Dispose(); return 0;))
        .Static("Dump", ZFN(Push(L, CSEventTool::Dump()); return 1;))
        .Static("HasEvent", ZFN(Push(L, CSEventTool::HasEvent(CheckString(L, 1), CheckId(L, 2))); return 1;))
        .Static("RemoveAllThisType", ZFN(CSEventTool::RemoveAllThisType(CheckString(L, 1)); return 0;));
}

void BindBaseClass(LuaState& state) {
    lua_State* L0 = state.L();
    BindClass<BaseClass>(L0, "BaseClass")
        .Static("New", ZFN(PushOwned(L, std::make_unique<BaseClass>()); return 1;))
        .Method("AddEventListen",
                ZFN(std::string type = CheckString(L, 2);
                    Check<BaseClass>(L, 1)->AddEventListen(type, Listener(L, 3, type)); return 0;))
        .Method("RemoveEventListen",
                ZFN(Check<BaseClass>(L, 1)->RemoveEventListen(CheckString(L, 2)); return 0;))
        .Method("RemoveAllEvent", ZFN(Check<BaseClass>(L, 1)->RemoveAllEvent(); return 0;))
        .Method("Dispose", ZFN(Check<BaseClass>(L, 1)->Dispose(); return 0;));
}

}  // namespace ZenthoLua
