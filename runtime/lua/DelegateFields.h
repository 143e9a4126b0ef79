#pragma once
// Callback fields that Lua sets to functions: the setter takes a function (or nil) and wraps it as a
// delegate; the getter gives back the function written while the field is still set. The functions are
// kept in registry["zentho.delegates"] per object and field tag. Pointer event data reaches Lua as a
// copy owned by Lua (the engine's record lives only for the call). A destroyed object's functions are
// dropped from the table. Main thread only.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "bind/ClassBinder.h"
#include "bind/LuaFunction.h"
#include "bind/LuaState.h"
#include "engine/core/Object.h"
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

// The objects that have functions kept, each with a weak reference: a sweep drops the functions of every
// object destroyed since, once the count has doubled since the last sweep, so the table holds at most
// about twice the live objects' functions however many widgets come and go.
struct Owners {
    std::unordered_map<const void*, std::weak_ptr<Engine::Object>> live;
    std::size_t sweepAt = 64;
};

// registry["zentho.delegates"]: object (light userdata) -> { field tag (light userdata) -> function }.
inline void PushTable(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, "zentho.delegates");
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, "zentho.delegates");
}

inline Owners& OwnersOf(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, "zentho.delegates.owners");
    if (auto* o = static_cast<Owners*>(lua_touserdata(L, -1))) {
        lua_pop(L, 1);
        return *o;
    }
    lua_pop(L, 1);
    auto* o = new (lua_newuserdata(L, sizeof(Owners))) Owners();
    lua_newtable(L);
    lua_pushcfunction(L, [](lua_State* S) {
        static_cast<Owners*>(lua_touserdata(S, 1))->~Owners();
        return 0;
    });
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_setfield(L, LUA_REGISTRYINDEX, "zentho.delegates.owners");
    return *o;
}

inline bool Gone(const std::weak_ptr<Engine::Object>& w) {
    auto p = w.lock();
    return !p || p->destroyed();
}

// Drops the functions of every object destroyed since the last sweep. The table is at the top.
inline void Sweep(lua_State* L, Owners& owners) {
    for (auto it = owners.live.begin(); it != owners.live.end();) {
        if (!Gone(it->second)) {
            ++it;
            continue;
        }
        lua_pushlightuserdata(L, const_cast<void*>(it->first));
        lua_pushnil(L);
        lua_rawset(L, -3);
        it = owners.live.erase(it);
    }
    owners.sweepAt = std::max<std::size_t>(64, 2 * owners.live.size());
}

// Keeps the value at idx (a function, or nil to forget) as obj's function for the field tag.
inline void Store(lua_State* L, const void* obj, const void* tag, int idx,
                  const std::weak_ptr<Engine::Object>& owner) {
    idx = idx < 0 ? lua_gettop(L) + idx + 1 : idx;
    PushTable(L);
    if (!owner.expired()) {
        Owners& owners = OwnersOf(L);
        auto [it, fresh] = owners.live.try_emplace(obj, owner);
        if (!fresh && it->second.lock() != owner.lock()) {
            // Another object at a freed one's address: the old one's functions go with it.
            lua_pushlightuserdata(L, const_cast<void*>(obj));
            lua_pushnil(L);
            lua_rawset(L, -3);
            it->second = owner;
        }
        if (owners.live.size() >= owners.sweepAt) Sweep(L, owners);
    }
    lua_pushlightuserdata(L, const_cast<void*>(obj));
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        if (!lua_isfunction(L, idx)) {
            lua_pop(L, 1);
            return;
        }
        lua_newtable(L);
        lua_pushlightuserdata(L, const_cast<void*>(obj));
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_pushlightuserdata(L, const_cast<void*>(tag));
    if (lua_isfunction(L, idx))
        lua_pushvalue(L, idx);
    else
        lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 2);
}

// Pushes obj's function for the field tag, or nil.
inline void PushStored(lua_State* L, const void* obj, const void* tag) {
    PushTable(L);
    lua_pushlightuserdata(L, const_cast<void*>(obj));
    lua_rawget(L, -2);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, const_cast<void*>(tag));
        lua_rawget(L, -2);
    } else {
        lua_pushnil(L);
    }
    lua_replace(L, -3);
    lua_pop(L, 1);
}

// The weak owner of a delegate's object, when it is an engine object (whose end can be seen).
template <class T>
std::weak_ptr<Engine::Object> OwnerOf(T* o) {
    if constexpr (std::is_base_of_v<Engine::Object, T>)
        return static_cast<Engine::Object*>(o)->weak_from_this();
    else
        return {};
}

template <class T, class Sig, Engine::Callback<Sig> T::*Field>
const char& Tag() {
    static const char tag = 0;
    return tag;
}

// "UIToggle.onValueChanged": the class's last name and the field, how the gate names the call.
template <class T, class Sig, Engine::Callback<Sig> T::*Field>
const char* MemberName(const char* field) {
    static const std::string name = [field] {
        const std::string& cls = ZenthoBind::Tag<T>().luaName;
        const auto dot = cls.rfind('.');
        return (dot == std::string::npos ? cls : cls.substr(dot + 1)) + "." + field;
    }();
    return name.c_str();
}

template <class T, class Sig, Engine::Callback<Sig> T::*Field>
int Set(lua_State* L, const char* field) {
    auto* o = ZenthoBind::Check<T>(L, 1);
    if (!lua_isnoneornil(L, 2)) luaL_checktype(L, 2, LUA_TFUNCTION);
    o->*Field =
        ZenthoBind::MakeDelegate<Sig>(*ZenthoBind::LuaState::From(L), 2, MemberName<T, Sig, Field>(field));
    Store(L, o, &Tag<T, Sig, Field>(), 2, OwnerOf(o));
    return 0;
}

template <class T, class Sig, Engine::Callback<Sig> T::*Field>
int Get(lua_State* L) {
    auto* o = ZenthoBind::Check<T>(L, 1);
    if (!(o->*Field)) {
        lua_pushnil(L);
        return 1;
    }
    PushStored(L, o, &Tag<T, Sig, Field>());
    return 1;
}

}  // namespace ZenthoLua::delegates

// .Delegate for a callback field of T with signature Sig.
#define ZENTHO_DELEGATE_FIELD(T, Sig, field)                                         \
    Delegate(#field, ZFN(return ::ZenthoLua::delegates::Get<T, Sig, &T::field>(L);), \
             ZFN(return ::ZenthoLua::delegates::Set<T, Sig, &T::field>(L, #field);))
