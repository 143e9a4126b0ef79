#pragma once
// Explicit class bindings: C++ objects reach Lua as userdata with one metatable per class, carrying
// methods, read/write properties (getters and setters), and a global class table with statics and
// constants. Every Lua-visible class of the client is registered through ClassBuilder.
//
// Objects are pushed one of four ways: PushRef (an object that lives for the whole process; Lua only refers
// to it, and one object is one userdata while Lua holds it, so Lua-side == and table keys work), PushHandle
// (a manager that can be disposed: Lua holds it weakly, so once disposed it reads as missing and a call on
// it raises an error naming the class), PushOwned (Lua owns it and deletes it when collected) and
// PushShared (shared ownership). A type whose tag has an `alive` test (engine objects) reads as missing
// from Lua once destroyed.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "bind/Lua.h"
#include "engine/core/Object.h"

namespace ZenthoBind {

struct TypeTag {
    std::string luaName;               // dotted Lua class name, set at registration
    const TypeTag* base = nullptr;     // the bound base class, when there is one
    void* (*toBase)(void*) = nullptr;  // pointer adjustment to the base
    bool (*alive)(void*) = nullptr;    // false once the object is destroyed (engine objects)
};

template <class T>
TypeTag& Tag() {
    static TypeTag tag;
    return tag;
}

// The userdata block behind every bound object.
struct Box {
    void* ptr = nullptr;
    const TypeTag* tag = nullptr;
    void* holder = nullptr;  // owned object or heap shared_ptr, freed by release
    void (*release)(void*) = nullptr;
    bool (*check)(void*) = nullptr;  // liveness test on the holder (engine objects)
    // A strong share of a weakly held object, so the gate can keep it for the call using it.
    std::shared_ptr<void> (*pin)(void*) = nullptr;
};

void PushBox(lua_State* L, void* ptr, const TypeTag& tag, void* holder, void (*release)(void*),
             bool shareIdentity, bool (*check)(void*) = nullptr,
             std::shared_ptr<void> (*pin)(void*) = nullptr);
// The object at idx converted to `want` (walking the base chain); null for nil, other values, wrong
// types and destroyed objects. A weakly held object found as argument 1 (the object whose member runs) is
// pinned until the outermost call into Lua returns: a finaliser or callback that disposes it mid-call
// leaves it destroyed, never freed, and later uses of it in that call see it as disposed.
void* ToRaw(lua_State* L, int idx, const TypeTag& want);
Box* ToBox(lua_State* L, int idx);
// True for a bound object that is still alive (false for destroyed, freed or closed objects and non-boxes).
bool BoxAlive(lua_State* L, int idx);
// Frees what a Lua-owned box holds now (Close-style operations); later uses see a missing object.
void ReleaseBox(lua_State* L, int idx);

template <class T>
T* To(lua_State* L, int idx) {
    return static_cast<T*>(ToRaw(L, idx, Tag<T>()));
}
// As To, but raises a Lua error for anything that is not a live T (nil included).
void* CheckRaw(lua_State* L, int idx, const TypeTag& want);
template <class T>
T* Check(lua_State* L, int idx) {
    return static_cast<T*>(CheckRaw(L, idx, Tag<T>()));
}
// nil is accepted and gives null; anything else must be a live T.
template <class T>
T* CheckOpt(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return nullptr;
    return Check<T>(L, idx);
}

template <class T>
void PushRef(lua_State* L, T* p) {
    if (!p) {
        lua_pushnil(L);
        return;
    }
    PushBox(L, const_cast<std::remove_const_t<T>*>(p), Tag<std::remove_const_t<T>>(), nullptr, nullptr, true);
}
// A disposable manager: Lua holds a weak handle, never the manager itself.
template <class T>
void PushHandle(lua_State* L, const std::shared_ptr<T>& p) {
    if (!p) {
        lua_pushnil(L);
        return;
    }
    auto holder = std::make_unique<std::weak_ptr<T>>(p);
    PushBox(
        L, p.get(), Tag<T>(), holder.release(), [](void* h) { delete static_cast<std::weak_ptr<T>*>(h); },
        true, [](void* h) { return !static_cast<std::weak_ptr<T>*>(h)->expired(); },
        [](void* h) -> std::shared_ptr<void> { return static_cast<std::weak_ptr<T>*>(h)->lock(); });
}
// True for scene objects and components, which their world owns; other engine objects are assets.
bool OwnedByWorld(const Engine::Object* obj);

// Scene objects and components are held weakly, so a destroyed or freed one reads as missing instead of
// dangling. An asset (sprite, texture, text, material, shader, a bundle's template...) is held by its box:
// the bundle caches it only weakly, so the script's share is what keeps it while the script uses it.
template <class T>
void PushObject(lua_State* L, T* p) {
    static_assert(std::is_base_of_v<Engine::Object, T>);
    if (!p) {
        lua_pushnil(L);
        return;
    }
    using U = std::remove_const_t<T>;
    auto weak = const_cast<U*>(p)->weak_from_this();
    if (weak.expired()) {
        // Not owned by a shared_ptr (a stack object in a test): fall back to the destroyed flag.
        PushBox(L, const_cast<U*>(p), Tag<U>(), nullptr, nullptr, true);
        return;
    }
    if (!OwnedByWorld(p)) {
        auto holder = std::make_unique<std::shared_ptr<Engine::Object>>(weak.lock());
        PushBox(
            L, const_cast<U*>(p), Tag<U>(), holder.release(),
            [](void* h) { delete static_cast<std::shared_ptr<Engine::Object>*>(h); }, true,
            [](void* h) { return !(*static_cast<std::shared_ptr<Engine::Object>*>(h))->destroyed(); });
        return;
    }
    auto holder = std::make_unique<std::weak_ptr<Engine::Object>>(std::move(weak));
    PushBox(
        L, const_cast<U*>(p), Tag<U>(), holder.release(),
        [](void* h) { delete static_cast<std::weak_ptr<Engine::Object>*>(h); }, true,
        [](void* h) {
            auto sp = static_cast<std::weak_ptr<Engine::Object>*>(h)->lock();
            return sp && !sp->destroyed();
        },
        [](void* h) -> std::shared_ptr<void> {
            return static_cast<std::weak_ptr<Engine::Object>*>(h)->lock();
        });
}
template <class T>
void PushOwned(lua_State* L, std::unique_ptr<T> p) {
    if (!p) {
        lua_pushnil(L);
        return;
    }
    T* raw = p.release();
    PushBox(
        L, raw, Tag<T>(), raw, [](void* h) { delete static_cast<T*>(h); }, false);
}
template <class T>
void PushShared(lua_State* L, std::shared_ptr<T> p) {
    if (!p) {
        lua_pushnil(L);
        return;
    }
    T* raw = p.get();
    auto holder = std::make_unique<std::shared_ptr<T>>(std::move(p));
    PushBox(
        L, raw, Tag<T>(), holder.release(), [](void* h) { delete static_cast<std::shared_ptr<T>*>(h); },
        true);
}

// Pushes the table at a dotted global path ("Zentho.util.AndroidUtil"), creating missing levels.
void PushTablePath(lua_State* L, std::string_view dotted);
// Pushes the value at a dotted global path, or nil when any level is missing or not a table.
void PushPath(lua_State* L, std::string_view dotted);

class ClassBuilder {
  public:
    // Registers (or reopens) class `luaName` for `tag`. `base` must already be registered in this state.
    ClassBuilder(lua_State* L, TypeTag& tag, std::string luaName, const TypeTag* base = nullptr,
                 void* (*toBase)(void*) = nullptr);
    ClassBuilder(const ClassBuilder&) = delete;
    ClassBuilder& operator=(const ClassBuilder&) = delete;
    ~ClassBuilder();

    ClassBuilder& Method(const char* name, lua_CFunction fn);
    ClassBuilder& Property(const char* name, lua_CFunction get, lua_CFunction set = nullptr);
    // A property whose setter takes a function (or nil) that C++ calls later: listed as a callback field.
    ClassBuilder& Delegate(const char* name, lua_CFunction get, lua_CFunction set);
    ClassBuilder& Static(const char* name, lua_CFunction fn);
    ClassBuilder& StaticProperty(const char* name, lua_CFunction get, lua_CFunction set = nullptr);
    ClassBuilder& Constant(const char* name, double value);
    ClassBuilder& Constant(const char* name, const char* value);
    // Also makes the class table reachable by a short global name, unless that name is taken.
    ClassBuilder& Alias(const char* globalName);

  private:
    void SetIn(int tableIdx, const char* sub, const char* name, lua_CFunction fn);
    lua_State* L_;
    int top_;
    int mt_;   // stack index of the metatable
    int cls_;  // stack index of the class table
    int cmt_;  // stack index of the class table's metatable
};

template <class T, class B = void>
ClassBuilder BindClass(lua_State* L, std::string luaName) {
    if constexpr (std::is_void_v<B>) {
        return ClassBuilder(L, Tag<T>(), std::move(luaName));
    } else {
        static_assert(std::is_base_of_v<B, T>);
        return ClassBuilder(L, Tag<T>(), std::move(luaName), &Tag<B>(),
                            [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); });
    }
}
// A class with statics only (no instances reach Lua).
ClassBuilder BindStatic(lua_State* L, std::string luaName);

// What one state's ClassBuilders registered, read back from the state itself (so a member added tomorrow
// is listed without anyone naming it): every class in registration order, each member sorted by name.
struct MemberInfo {
    enum class Kind { Method, Property, Delegate, Static, StaticProperty, Constant };
    std::string name;
    Kind kind = Kind::Method;
    bool readable = false;  // properties: a getter exists
    bool writable = false;  // properties: a setter exists
};
struct ClassInfo {
    std::string name;                 // dotted Lua name, also the global path of its class table
    bool instances = false;           // false for a class of statics only
    std::string base;                 // the bound base class's name, or empty
    std::vector<MemberInfo> members;  // its own members, not its bases'
};
std::vector<ClassInfo> RegisteredClasses(lua_State* L);
const char* KindName(MemberInfo::Kind kind);

}  // namespace ZenthoBind
