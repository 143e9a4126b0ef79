#pragma once
// What the UI's binding files (ui/lua/Bind<Family>.cpp) share: the readers and pushers of the engine
// types the widgets hand to Lua, the toolkit events, and the family entry points that RegisterLuaBindings
// (UILua.cpp) calls, in its order. Callback fields use ZENTHO_DELEGATE_FIELD (runtime/lua/DelegateFields.h).
// Main thread, as Lua.

#include <memory>
#include <string>
#include <utility>

#include "bind/LuaFunction.h"
#include "bind/LuaState.h"
#include "engine/core/Transform.h"
#include "engine/render/Mesh.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIEvent.h"
#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/DelegateFields.h"
#include "runtime/lua/LuaBehaviour.h"
#include "runtime/lua/LuaValues.h"
#include "ui/lua/LuaNumbers.h"

namespace ZenthoBind {
template <>
struct Reader<Engine::SceneObject*> {
    static Engine::SceneObject* Read(lua_State* L, int idx) { return To<Engine::SceneObject>(L, idx); }
};
template <>
struct Reader<LuaBehaviour*> {
    static LuaBehaviour* Read(lua_State* L, int idx) { return To<LuaBehaviour>(L, idx); }
};
template <>
struct Pusher<Engine::RectTransform*> {
    static void Push(lua_State* L, Engine::RectTransform* v) { PushObject(L, v); }
};
template <>
struct Pusher<Engine::Transform*> {
    static void Push(lua_State* L, Engine::Transform* v) { PushObject(L, v); }
};
// A Lua hook's answer: a live rectangle, else null (a scene object or anything else is not one).
template <>
struct Reader<Engine::RectTransform*> {
    static Engine::RectTransform* Read(lua_State* L, int idx) { return To<Engine::RectTransform>(L, idx); }
};
// Mesh bounds reach Lua as {center, size, min, max}.
template <>
struct Pusher<Engine::Bounds> {
    static void Push(lua_State* L, const Engine::Bounds& b) {
        lua_createtable(L, 0, 4);
        for (auto [k, v] : {std::pair{"center", b.center()}, std::pair{"size", b.size()},
                            std::pair{"min", b.min}, std::pair{"max", b.max}}) {
            ZenthoLua::detail::PushVec3(L, v);
            lua_setfield(L, -2, k);
        }
    }
};
}  // namespace ZenthoBind

namespace Zentho::ui::bindings {

using namespace ZenthoBind;
using Engine::SceneObject;
namespace d = ZenthoLua::detail;

// How the gate names a listener of the event class ("UIEventBool.listener").
template <class... A>
std::string& EventListenerName() {
    static std::string name;
    return name;
}

// A listener list: AddListener(fn), RemoveListener(fn), RemoveAllListeners(), Invoke(...).
template <class... A>
void BindEvent(lua_State* L0, const char* name) {
    using E = Engine::UIEvent<A...>;
    const std::string cls = name;
    EventListenerName<A...>() = cls.substr(cls.rfind('.') + 1) + ".listener";
    ClassBuilder(L0, Tag<E>(), name)
        .Static("New", ZFN(PushShared(L, std::make_shared<E>()); return 1;))
        .Method("AddListener",
                ZFN(luaL_checktype(L, 2, LUA_TFUNCTION); Check<E>(L, 1)->AddListener(
                    MakeDelegate<void(A...)>(*LuaState::From(L), 2, EventListenerName<A...>().c_str()));
                    return 0;))
        .Method(
            "RemoveListener",
            ZFN(Check<E>(L, 1)->RemoveListener(MakeDelegate<void(A...)>(*LuaState::From(L), 2)); return 0;))
        .Method("RemoveAllListeners", ZFN(Check<E>(L, 1)->RemoveAllListeners(); return 0;))
        .Property("listenerCount", ZFN(Push(L, Check<E>(L, 1)->listenerCount()); return 1;));
}

template <class T>
void PushEvent(lua_State* L, const std::shared_ptr<T>& e) {
    if (e)
        PushShared(L, e);
    else
        lua_pushnil(L);
}

template <class T>
std::shared_ptr<T> CheckEvent(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return nullptr;
    Box* b = ToBox(L, idx);
    if (!b || b->tag != &Tag<T>() || !b->holder)
        luaL_error(L, "bad argument #%d (toolkit event expected)", idx);
    return *static_cast<std::shared_ptr<T>*>(b->holder);
}

inline void PushVec2(lua_State* L, Engine::Vec2 v) {
    d::PushVec2(L, v);
}

// A shared engine object held by a field: nil clears it, anything else must be of that bound type.
template <class T>
int SetShared(lua_State* L, std::shared_ptr<T>& field, const char* what) {
    if (lua_isnoneornil(L, 2)) {
        field = nullptr;
        return 0;
    }
    Box* b = ToBox(L, 2);
    if (!b || b->tag != &Tag<T>() || !b->holder) return luaL_argerror(L, 2, what);
    field = *static_cast<std::shared_ptr<T>*>(b->holder);
    return 0;
}

#define ZHANDLER(T, method) \
    Method(#method, ZFN(Check<T>(L, 1)->method(*Check<Engine::PointerEventData>(L, 2)); return 0;))

}  // namespace Zentho::ui::bindings

namespace Zentho::ui {

void BindEngineUI(lua_State* L0);
void BindLists(lua_State* L0);
void BindGrid(lua_State* L0);
void BindSmallWidgets(lua_State* L0);
void BindChatList(lua_State* L0);
void BindPointerRelays(lua_State* L0);
void BindEmoji(lua_State* L0);
void BindTextAids(lua_State* L0);
void BindUtilities(lua_State* L0);
void BindCenterOnChild(lua_State* L0);
void BindLayoutAids(lua_State* L0);
void BindMeshHelpers(lua_State* L0);
void BindWorldText(lua_State* L0);
void BindScreenMask(lua_State* L0);

}  // namespace Zentho::ui
