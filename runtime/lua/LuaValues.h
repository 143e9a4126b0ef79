#pragma once
// How boxed values (ObjectArray elements, std::any) cross between C++ and Lua. Numbers, flags and texts
// become Lua values; engine objects become their bound userdata; an ObjectArray becomes a 1-based table.
// From Lua, numbers arrive as double, texts as std::string, and tables, functions and unknown userdata as
// a ZenthoBind::LuaRef that round-trips to the same Lua value. Higher layers register their own types
// (the raw command, for instance) with RegisterAnyPusher / RegisterBoxConverter.

#include <any>
#include <functional>
#include <typeindex>

#include "bind/ClassBinder.h"
#include "bind/LuaFunction.h"
#include "bind/LuaRef.h"
#include "engine/core/SceneObject.h"
#include "runtime/ObjectArray.h"

namespace ZenthoLua {

void PushAny(lua_State* L, const std::any& value);
// Pushes an engine object as its most specific bound class (a Button as Engine.Button, not Engine.Object).
void PushEngineObject(lua_State* L, Engine::Object* obj);
template <class T>
void RegisterDynamicType();
void PushObjectArray(lua_State* L, const ObjectArray& args);
std::any ToAny(ZenthoBind::LuaState& state, int idx);
// Stack values first..last (inclusive) as an array.
ObjectArray ToObjectArray(ZenthoBind::LuaState& state, int first, int last);
// An engine object a binding keeps for a later answer: held weakly and pushed as nil once destroyed.
struct KeptObject {
    std::weak_ptr<Engine::Object> ref;
};
// As ToAny, for values kept past the call (a callback's arguments, a held-back event): scene objects,
// transforms and components become KeptObject.
std::any ToKeptAny(ZenthoBind::LuaState& state, int idx);
ObjectArray ToKeptObjectArray(ZenthoBind::LuaState& state, int first, int last);

using AnyPusher = std::function<void(lua_State*, const std::any&)>;
void RegisterAnyPusher(std::type_index type, AnyPusher pusher);
template <class T>
void RegisterAnyPusher(std::function<void(lua_State*, const T&)> push) {
    RegisterAnyPusher(typeid(T),
                      [push](lua_State* L, const std::any& v) { push(L, std::any_cast<const T&>(v)); });
}
// Turns a bound object of this class (or a subclass) into the boxed value C++ listeners expect.
using BoxConverter = std::function<std::any(void* ptr)>;
void RegisterBoxConverter(const ZenthoBind::TypeTag& tag, BoxConverter convert);

namespace detail {
struct DynamicType {
    bool (*matches)(Engine::Object*);
    void (*push)(lua_State*, Engine::Object*);
    // A type-erased "derives from" test: throw a null T*, see whether another type's handler catches it.
    void (*throwNull)();
    bool (*catches)(void (*thrower)());
};
void AddDynamicType(const DynamicType& type);
}  // namespace detail
// Registers T for PushEngineObject. Layers may register in any order: an object is pushed as the most
// derived registered class it is.
template <class T>
void RegisterDynamicType() {
    detail::AddDynamicType({
        [](Engine::Object* o) { return dynamic_cast<T*>(o) != nullptr; },
        [](lua_State* L, Engine::Object* o) { ZenthoBind::PushObject(L, dynamic_cast<T*>(o)); },
        [] { throw static_cast<T*>(nullptr); },
        [](void (*thrower)()) {
            try {
                thrower();
            } catch (T*) {
                return true;
            } catch (...) {
            }
            return false;
        },
    });
}

}  // namespace ZenthoLua

namespace ZenthoBind {
template <>
struct Pusher<std::any> {
    static void Push(lua_State* L, const std::any& v) { ZenthoLua::PushAny(L, v); }
};
template <>
struct Pusher<ObjectArray> {
    static void Push(lua_State* L, const ObjectArray& v) { ZenthoLua::PushObjectArray(L, v); }
};
}  // namespace ZenthoBind

namespace ZenthoBind {
template <>
struct Pusher<Engine::SceneObject*> {
    static void Push(lua_State* L, Engine::SceneObject* v) { ZenthoBind::PushObject(L, v); }
};
template <>
struct Pusher<ZenthoBind::LuaRef> {
    static void Push(lua_State* L, const ZenthoBind::LuaRef& v) { v.Push(L); }
};
}  // namespace ZenthoBind
