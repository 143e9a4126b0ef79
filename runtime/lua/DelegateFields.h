#pragma once
// Callback fields that Lua sets to functions: the setter takes a function (or nil) and wraps it as a
// delegate; the getter gives back the function written while the field is still set. The functions are
// kept in registry["zentho.delegates"] under "<object>:<field tag>". Pointer event data reaches Lua as a
// copy owned by Lua (the engine's record lives only for the call). Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "bind/ClassBinder.h"
#include "bind/LuaFunction.h"
#include "bind/LuaState.h"
#include "engine/ui/EventSystem.h"
#include "runtime/lua/BindingHelpers.h"

namespace ZenthoBind {
template <>
struct Pusher<Engine::PointerEventData> {
    static void Push(lua_State* L, const Engine::PointerEventData& v) {
        PushOwned(L, std::make_unique<Engine::PointerEventData>(v));
    }
};
template <>
struct Pusher<Engine::BaseEventData> {
    static void Push(lua_State* L, const Engine::BaseEventData& v) {
        if (auto* p = dynamic_cast<const Engine::PointerEventData*>(&v))
            PushOwned(L, std::make_unique<Engine::PointerEventData>(*p));
        else
            PushOwned(L, std::make_unique<Engine::BaseEventData>(v));
    }
};
}  // namespace ZenthoBind

namespace ZenthoLua::delegates {

inline void PushTable(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, "zentho.delegates");
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, "zentho.delegates");
}

inline std::string Key(const void* obj, const void* tag) {
    return std::to_string(reinterpret_cast<std::uintptr_t>(obj)) + ":" +
           std::to_string(reinterpret_cast<std::uintptr_t>(tag));
}

template <class T, class Sig, Engine::Callback<Sig> T::*Field>
const char& Tag() {
    static const char tag = 0;
    return tag;
}

template <class T, class Sig, Engine::Callback<Sig> T::*Field>
int Set(lua_State* L) {
    auto* o = ZenthoBind::Check<T>(L, 1);
    if (!lua_isnoneornil(L, 2)) luaL_checktype(L, 2, LUA_TFUNCTION);
    o->*Field = ZenthoBind::MakeDelegate<Sig>(*ZenthoBind::LuaState::From(L), 2);
    PushTable(L);
    if (lua_isfunction(L, 2))
        lua_pushvalue(L, 2);
    else
        lua_pushnil(L);
    lua_setfield(L, -2, Key(o, &Tag<T, Sig, Field>()).c_str());
    lua_pop(L, 1);
    return 0;
}

template <class T, class Sig, Engine::Callback<Sig> T::*Field>
int Get(lua_State* L) {
    auto* o = ZenthoBind::Check<T>(L, 1);
    if (!(o->*Field)) {
        lua_pushnil(L);
        return 1;
    }
    PushTable(L);
    lua_getfield(L, -1, Key(o, &Tag<T, Sig, Field>()).c_str());
    lua_remove(L, -2);
    return 1;
}

}  // namespace ZenthoLua::delegates

// .Property for a callback field of T with signature Sig.
#define ZENTHO_DELEGATE_FIELD(T, Sig, field)                                         \
    Property(#field, ZFN(return ::ZenthoLua::delegates::Get<T, Sig, &T::field>(L);), \
             ZFN(return ::ZenthoLua::delegates::Set<T, Sig, &T::field>(L);))
