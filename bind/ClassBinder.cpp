/*
 * Binds C++ objects to Lua as userdata and keeps the class descriptions inside the Lua state. A
 * ClassBuilder fills a metatable in the registry and a global class table; member access from
 * scripts then runs the index handlers, which search those tables along the base chain. PushBox
 * creates or reuses the userdata for a pointer, and ToRaw turns it back after a liveness test and
 * a walk up the type tags. A base class must be registered before its derived classes, because the
 * derived metatable is linked to it on creation. RegisteredClasses reads the same tables back.
 */
#include "bind/ClassBinder.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "bind/LuaState.h"
#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/resources/Bundle.h"

namespace ZenthoBind {
namespace {

const char* const kIdentityKey = "zentho.identity";  // weak-valued: pointer -> userdata
const char* const kMetaPrefix = "zentho.mt.";
const char* const kBoxMarker = "__zbox";
TypeTag gStaticOnly;                               // BindStatic's classes: no instance is ever pushed with it
const char* const kClassesKey = "zentho.classes";  // array of class names; [name] = true for instances

// Records `luaName` in the state's class list once, in registration order.
void NoteClass(lua_State* L, const std::string& luaName, bool instances) {
    // The list is one table used two ways: the array part holds names in registration order, and
    // each name is also a key whose boolean says whether instances exist. Reopening a class finds
    // its key and adds no second array entry.
    lua_getfield(L, LUA_REGISTRYINDEX, kClassesKey);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, kClassesKey);
    }
    lua_getfield(L, -1, luaName.c_str());
    bool known = !lua_isnil(L, -1);
    bool hadInstances = lua_toboolean(L, -1);
    lua_pop(L, 1);
    if (!known) {
        lua_pushstring(L, luaName.c_str());
        lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
    }
    lua_pushboolean(L, instances || hadInstances);
    lua_setfield(L, -2, luaName.c_str());
    lua_pop(L, 1);
}

// The string keys of the table at idx, sorted.
std::vector<std::string> KeysOf(lua_State* L, int idx, int onlyType = LUA_TNONE) {
    std::vector<std::string> keys;
    if (!lua_istable(L, idx)) return keys;
    // lua_next works with pushed keys and values, so a negative index is made absolute first: with
    // 5 values on the stack, -1 becomes 5 - 1 + 1 = 5.
    idx = idx < 0 ? lua_gettop(L) + idx + 1 : idx;
    lua_pushnil(L);
    while (lua_next(L, idx)) {
        // The key type is tested before lua_tostring, which would turn a numeric key into a string
        // in place and confuse lua_next.
        if (lua_type(L, -2) == LUA_TSTRING && (onlyType == LUA_TNONE || lua_type(L, -1) == onlyType))
            keys.emplace_back(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

void PushIdentityCache(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, kIdentityKey);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_newtable(L);
    lua_pushliteral(L, "v");
    // Weak values let a box be collected once scripts drop it; strong ones would keep each cached
    // box and its holder for the life of the state.
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, kIdentityKey);
}

bool IsAlive(const Box* b) {
    if (!b->ptr) return false;
    // The holder is asked before the object: once the object has been freed ptr dangles, and the
    // tag's alive test below would be handed that pointer.
    if (b->check && !b->check(b->holder)) return false;
    void* p = b->ptr;
    for (const TypeTag* t = b->tag; t; t = t->base) {
        if (t->alive) return t->alive(p);
        if (t->toBase) p = t->toBase(p);
    }
    return true;
}

// Frees the holder, then clears the fields, so a box reached after its finaliser reads as closed
// and is not released twice. Boxes without a holder, as made by PushRef, free nothing.
int BoxGc(lua_State* L) {
    auto* b = static_cast<Box*>(lua_touserdata(L, 1));
    if (b && b->release && b->holder) b->release(b->holder);
    if (b) {
        b->holder = nullptr;
        b->ptr = nullptr;
        b->check = nullptr;
        b->pin = nullptr;
    }
    return 0;
}

int BoxToString(lua_State* L) {
    auto* b = static_cast<Box*>(lua_touserdata(L, 1));
    char buf[64];
    std::snprintf(buf, sizeof buf, ": %p", b ? b->ptr : nullptr);
    lua_pushstring(L, ((b && b->tag ? b->tag->luaName : std::string("?")) + buf).c_str());
    return 1;
}

int BoxEq(lua_State* L) {
    auto* a = static_cast<Box*>(lua_touserdata(L, 1));
    auto* b = static_cast<Box*>(lua_touserdata(L, 2));
    // A dead box never equals a live one, even when a new object took the freed address.
    lua_pushboolean(L, a && b && a->ptr == b->ptr && IsAlive(a) && IsAlive(b));
    return 1;
}

// Looks `key` (at stack index 2) up in sub-table `sub` of the metatable chain starting at the value on
// top; leaves the found value on top or returns false with the stack as it was.
bool FindInChain(lua_State* L, int mtIdx, const char* sub) {
    // A copy is walked, so mtIdx stays in place for a second search. Derived tables are read
    // before their bases, so a derived member hides a base member of the same name in the same
    // sub-table.
    lua_pushvalue(L, mtIdx);
    while (lua_istable(L, -1)) {
        lua_getfield(L, -1, sub);
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, 2);
            lua_rawget(L, -2);
            if (!lua_isnil(L, -1)) {
                lua_replace(L, -3);
                lua_pop(L, 1);
                return true;
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        lua_getfield(L, -1, "__base");
        lua_replace(L, -2);
    }
    lua_pop(L, 1);
    return false;
}

// Getters are searched along the whole chain before methods, so a getter in a base class wins over
// a method of the same name in a derived one. A getter runs at once with the object as its only
// argument, while a method is returned for the script to call.
int BoxIndex(lua_State* L) {
    if (!lua_getmetatable(L, 1)) return 0;
    int mt = lua_gettop(L);
    if (FindInChain(L, mt, "__get")) {
        lua_pushvalue(L, 1);
        lua_call(L, 1, 1);
        return 1;
    }
    if (FindInChain(L, mt, "__methods")) return 1;
    lua_pushnil(L);
    return 1;
}

// Unlike a read, a write to an unknown name is an error. That covers methods and properties
// without a setter too, since only __set is searched.
int BoxNewIndex(lua_State* L) {
    if (!lua_getmetatable(L, 1)) return 0;
    int mt = lua_gettop(L);
    if (FindInChain(L, mt, "__set")) {
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 3);
        lua_call(L, 2, 0);
        return 0;
    }
    lua_getfield(L, mt, "__name");
    return luaL_error(L, "field '%s' of %s cannot be set", luaL_optstring(L, 2, "?"),
                      luaL_optstring(L, -1, "?"));
}

// Runs only for keys absent from the class table itself, so a static or constant stored there
// hides a static property of the same name.
int ClassIndex(lua_State* L) {
    // upvalue 1: static getters
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (lua_isfunction(L, -1)) {
        lua_call(L, 0, 1);
        return 1;
    }
    lua_pushnil(L);
    return 1;
}

int ClassNewIndex(lua_State* L) {
    // upvalue 1: static setters
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, 3);
        lua_call(L, 1, 0);
        return 0;
    }
    lua_pop(L, 1);
    lua_rawset(L, 1);
    return 0;
}

}  // namespace

// Templates are ruled out before the casts, because one that is a scene object would pass them and
// PushObject would then hold it only weakly.
bool OwnedByWorld(const Engine::Object* obj) {
    // A bundle's template is an asset: the script's share keeps it, as it keeps a sprite.
    if (Engine::Bundle::IsTemplate(obj)) return false;
    return dynamic_cast<const Engine::SceneObject*>(obj) || dynamic_cast<const Engine::Component*>(obj);
}

// Takes over the holder, which ends up either in the new box or released here when a cached box is
// reused, so callers must not free it. PushOwned passes shareIdentity as false and gets a new box
// each time.
void PushBox(lua_State* L, void* ptr, const TypeTag& tag, void* holder, void (*release)(void*),
             bool shareIdentity, bool (*check)(void*), std::shared_ptr<void> (*pin)(void*)) {
    if (shareIdentity) {
        PushIdentityCache(L);
        lua_pushlightuserdata(L, ptr);
        lua_rawget(L, -2);
        // A cached box is reused only for the same tag and address while its object is alive. The
        // entry may belong to a freed object whose address was taken again, or to the same address
        // pushed under another tag; then a new box replaces it.
        if (auto* b = static_cast<Box*>(lua_touserdata(L, -1));
            b && b->tag == &tag && b->ptr == ptr && IsAlive(b)) {
            lua_remove(L, -2);
            if (release && holder) release(holder);  // the cached box already holds a share
            return;
        }
        lua_pop(L, 1);
    }
    auto* b = static_cast<Box*>(lua_newuserdata(L, sizeof(Box)));
    *b = Box{ptr, &tag, holder, release, check, pin};
    luaL_getmetatable(L, (std::string(kMetaPrefix) + tag.luaName).c_str());
    if (lua_isnil(L, -1)) {
        // An unregistered class: still a safe, collectable box.
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushcfunction(L, BoxGc);
        lua_setfield(L, -2, "__gc");
        lua_pushboolean(L, 1);
        lua_setfield(L, -2, kBoxMarker);
    }
    lua_setmetatable(L, -2);
    if (shareIdentity) {
        lua_pushlightuserdata(L, ptr);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
        lua_remove(L, -2);
    }
}

Box* ToBox(lua_State* L, int idx) {
    auto* b = static_cast<Box*>(lua_touserdata(L, idx));
    // lua_touserdata also returns a pointer for light userdata, which has no Box behind it.
    if (!b || lua_islightuserdata(L, idx)) return nullptr;
    if (!lua_getmetatable(L, idx)) return nullptr;
    lua_getfield(L, -1, kBoxMarker);
    bool ours = lua_toboolean(L, -1);
    lua_pop(L, 2);
    return ours ? b : nullptr;
}

bool BoxAlive(lua_State* L, int idx) {
    Box* b = ToBox(L, idx);
    return b && IsAlive(b);
}

void* ToRaw(lua_State* L, int idx, const TypeTag& want) {
    Box* b = ToBox(L, idx);
    if (!b || !IsAlive(b)) return nullptr;
    if (b->pin && idx == 1)
        if (LuaState* s = LuaState::From(L)) s->Pin(b->pin(b->holder));
    void* p = b->ptr;
    for (const TypeTag* t = b->tag; t; t = t->base) {
        // Tags are compared by address, which works because the Tag template holds one static
        // object per type. Each step adjusts the pointer, since with multiple inheritance a base
        // may lie at another address than the derived object.
        if (t == &want) return p;
        if (!t->toBase) break;
        p = t->toBase(p);
    }
    return nullptr;
}

void* CheckRaw(lua_State* L, int idx, const TypeTag& want) {
    void* p = ToRaw(L, idx, want);
    if (!p) {
        Box* b = ToBox(L, idx);
        std::string what = luaL_typename(L, idx);
        if (b && !b->ptr) {
            what = "a closed object";
        } else if (b) {
            bool sameClass = false;
            for (const TypeTag* t = b->tag; t && !sameClass; t = t->base) sameClass = t == &want;
            what = sameClass ? "a disposed or destroyed " + b->tag->luaName : "a destroyed or other object";
        }
        luaL_error(L, "bad argument #%d (%s expected, got %s)", idx, want.luaName.c_str(), what.c_str());
    }
    return p;
}

void ReleaseBox(lua_State* L, int idx) {
    Box* b = ToBox(L, idx);
    if (!b) return;
    if (b->release && b->holder) b->release(b->holder);
    // With holder null the later __gc finds nothing to release, and with ptr null PushBox no
    // longer matches this box in the cache.
    b->holder = nullptr;
    b->ptr = nullptr;
    b->check = nullptr;
    b->pin = nullptr;
}

void PushTablePath(lua_State* L, std::string_view dotted) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    std::size_t start = 0;
    while (start <= dotted.size()) {
        std::size_t dot = dotted.find('.', start);
        std::string part(
            dotted.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        lua_getfield(L, -1, part.c_str());
        // A level that holds something other than a table is replaced by a new table.
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushvalue(L, -1);
            lua_setfield(L, -3, part.c_str());
        }
        // Dropping the parent leaves one table on the stack per round: for a.b.c that is a, then
        // b, then c.
        lua_remove(L, -2);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
}

void PushPath(lua_State* L, std::string_view dotted) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    std::size_t start = 0;
    while (true) {
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_pushnil(L);
            return;
        }
        std::size_t dot = dotted.find('.', start);
        std::string_view part =
            dotted.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        lua_pushlstring(L, part.data(), part.size());
        // lua_gettable honours metatables, so a path can end in a static property, whose getter
        // then runs.
        lua_gettable(L, -2);
        lua_remove(L, -2);
        if (dot == std::string_view::npos) return;
        start = dot + 1;
    }
}

// Leaves three tables on the stack, whose absolute positions the member calls use. They must stay
// there until the destructor restores the old top, so code in between may not pop them.
ClassBuilder::ClassBuilder(lua_State* L, TypeTag& tag, std::string luaName, const TypeTag* base,
                           void* (*toBase)(void*))
    : L_(L), top_(lua_gettop(L)) {
    tag.luaName = luaName;
    if (base) {
        tag.base = base;
        tag.toBase = toBase;
    }
    std::string key = kMetaPrefix + luaName;
    // Zero means the registry already had this metatable; it is pushed all the same, so a reopened
    // class keeps its members and can gain new ones.
    if (luaL_newmetatable(L, key.c_str())) {
        static const luaL_Reg kBoxMeta[] = {
            {"__gc", BoxGc}, {"__index", BoxIndex}, {"__newindex", BoxNewIndex}, {"__tostring", BoxToString},
            {"__eq", BoxEq}, {nullptr, nullptr}};
        luaL_register(L, nullptr, kBoxMeta);
        lua_pushboolean(L, 1);
        lua_setfield(L, -2, kBoxMarker);
        lua_pushstring(L, luaName.c_str());
        lua_setfield(L, -2, "__name");
        for (const char* sub : {"__methods", "__get", "__set", "__delegates"}) {
            lua_newtable(L);
            lua_setfield(L, -2, sub);
        }
        if (base) {
            // If the base is not registered in this state yet, this pushes nil, __base stays unset
            // and inherited members are not found.
            luaL_getmetatable(L, (kMetaPrefix + base->luaName).c_str());
            lua_setfield(L, -2, "__base");
        }
    }
    mt_ = lua_gettop(L);
    NoteClass(L, luaName, &tag != &gStaticOnly);
    PushTablePath(L, luaName);
    cls_ = lua_gettop(L);
    if (!lua_getmetatable(L, cls_)) {
        lua_newtable(L);
        lua_newtable(L);
        // The same table is stored under __sget and captured as the handler's upvalue, so getters
        // added later by StaticProperty are seen by ClassIndex.
        lua_pushvalue(L, -1);
        lua_setfield(L, -3, "__sget");
        lua_pushcclosure(L, ClassIndex, 1);
        lua_setfield(L, -2, "__index");
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, -3, "__sset");
        lua_pushcclosure(L, ClassNewIndex, 1);
        lua_setfield(L, -2, "__newindex");
        lua_pushvalue(L, -1);
        lua_setmetatable(L, cls_);
    }
    cmt_ = lua_gettop(L);
}

ClassBuilder::~ClassBuilder() {
    lua_settop(L_, top_);
}

void ClassBuilder::SetIn(int tableIdx, const char* sub, const char* name, lua_CFunction fn) {
    lua_getfield(L_, tableIdx, sub);
    lua_pushcfunction(L_, fn);
    lua_setfield(L_, -2, name);
    lua_pop(L_, 1);
}

ClassBuilder& ClassBuilder::Method(const char* name, lua_CFunction fn) {
    SetIn(mt_, "__methods", name, fn);
    return *this;
}

// A null accessor is not stored: without a setter BoxNewIndex raises an error, and without a
// getter a read falls through to the methods and then nil.
ClassBuilder& ClassBuilder::Property(const char* name, lua_CFunction get, lua_CFunction set) {
    if (get) SetIn(mt_, "__get", name, get);
    if (set) SetIn(mt_, "__set", name, set);
    return *this;
}

ClassBuilder& ClassBuilder::Delegate(const char* name, lua_CFunction get, lua_CFunction set) {
    Property(name, get, set);
    lua_getfield(L_, mt_, "__delegates");
    lua_pushboolean(L_, 1);
    lua_setfield(L_, -2, name);
    lua_pop(L_, 1);
    return *this;
}

ClassBuilder& ClassBuilder::Static(const char* name, lua_CFunction fn) {
    lua_pushcfunction(L_, fn);
    // lua_setfield honours metatables, so a new name passes through ClassNewIndex, which stores
    // the function raw unless a static setter has that name.
    lua_setfield(L_, cls_, name);
    return *this;
}

ClassBuilder& ClassBuilder::StaticProperty(const char* name, lua_CFunction get, lua_CFunction set) {
    if (get) SetIn(cmt_, "__sget", name, get);
    if (set) SetIn(cmt_, "__sset", name, set);
    return *this;
}

ClassBuilder& ClassBuilder::Constant(const char* name, double value) {
    lua_pushnumber(L_, value);
    lua_setfield(L_, cls_, name);
    return *this;
}

ClassBuilder& ClassBuilder::Constant(const char* name, const char* value) {
    lua_pushstring(L_, value);
    lua_setfield(L_, cls_, name);
    return *this;
}

ClassBuilder& ClassBuilder::Alias(const char* globalName) {
    lua_getglobal(L_, globalName);
    // Only nil counts as free, so the first class to claim a short name keeps it.
    bool taken = !lua_isnil(L_, -1);
    lua_pop(L_, 1);
    if (!taken) {
        lua_pushvalue(L_, cls_);
        lua_setglobal(L_, globalName);
    }
    return *this;
}

// These classes share one tag, which is how the constructor knows to record them without
// instances. The tag's luaName therefore holds just the name registered last.
ClassBuilder BindStatic(lua_State* L, std::string luaName) {
    return ClassBuilder(L, gStaticOnly, std::move(luaName));
}

const char* KindName(MemberInfo::Kind kind) {
    switch (kind) {
        case MemberInfo::Kind::Method:
            return "method";
        case MemberInfo::Kind::Property:
            return "property";
        case MemberInfo::Kind::Delegate:
            return "delegate";
        case MemberInfo::Kind::Static:
            return "static";
        case MemberInfo::Kind::StaticProperty:
            return "static property";
        case MemberInfo::Kind::Constant:
            return "constant";
    }
    return "?";
}

// Members come grouped by kind and sorted by name within each group, with numeric constants ahead
// of string ones. The stack is back at its old height on return.
std::vector<ClassInfo> RegisteredClasses(lua_State* L) {
    std::vector<ClassInfo> out;
    int top = lua_gettop(L);
    lua_getfield(L, LUA_REGISTRYINDEX, kClassesKey);
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return out;
    }
    int classes = lua_gettop(L);
    int n = static_cast<int>(lua_objlen(L, classes));
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, classes, i);
        ClassInfo info;
        info.name = lua_tostring(L, -1);
        lua_pop(L, 1);
        lua_getfield(L, classes, info.name.c_str());
        info.instances = lua_toboolean(L, -1);
        lua_pop(L, 1);
        using K = MemberInfo::Kind;
        luaL_getmetatable(L, (std::string(kMetaPrefix) + info.name).c_str());
        int mt = lua_gettop(L);
        if (info.instances && lua_istable(L, mt)) {
            lua_getfield(L, mt, "__base");
            if (lua_istable(L, -1)) {
                lua_getfield(L, -1, "__name");
                if (lua_isstring(L, -1)) info.base = lua_tostring(L, -1);
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
            lua_getfield(L, mt, "__methods");
            for (auto& k : KeysOf(L, -1)) info.members.push_back({k, K::Method});
            lua_pop(L, 1);
            lua_getfield(L, mt, "__delegates");
            auto delegates = KeysOf(L, -1);
            lua_pop(L, 1);
            lua_getfield(L, mt, "__get");
            auto gets = KeysOf(L, -1);
            lua_pop(L, 1);
            lua_getfield(L, mt, "__set");
            auto sets = KeysOf(L, -1);
            lua_pop(L, 1);
            // Merges both lists into one entry per name: getters a, b and setters b, c give a, b,
            // c, of which only b is readable and writable. The binary searches rely on KeysOf
            // returning sorted names.
            std::vector<std::string> props = gets;
            props.insert(props.end(), sets.begin(), sets.end());
            std::sort(props.begin(), props.end());
            props.erase(std::unique(props.begin(), props.end()), props.end());
            for (auto& k : props) {
                bool d = std::binary_search(delegates.begin(), delegates.end(), k);
                info.members.push_back({k, d ? K::Delegate : K::Property,
                                        std::binary_search(gets.begin(), gets.end(), k),
                                        std::binary_search(sets.begin(), sets.end(), k)});
            }
        }
        lua_settop(L, mt - 1);
        PushPath(L, info.name);
        int cls = lua_gettop(L);
        if (lua_istable(L, cls)) {
            // Kinds are told apart by the value's type, so functions, numbers and strings that
            // scripts stored in the class table are listed too, while nested class tables are left
            // out.
            for (auto& k : KeysOf(L, cls, LUA_TFUNCTION)) info.members.push_back({k, K::Static});
            for (auto& k : KeysOf(L, cls, LUA_TNUMBER)) info.members.push_back({k, K::Constant});
            for (auto& k : KeysOf(L, cls, LUA_TSTRING)) info.members.push_back({k, K::Constant});
            if (lua_getmetatable(L, cls)) {
                lua_getfield(L, -1, "__sget");
                auto gets = KeysOf(L, -1);
                lua_pop(L, 1);
                lua_getfield(L, -1, "__sset");
                auto sets = KeysOf(L, -1);
                lua_pop(L, 1);
                std::vector<std::string> props = gets;
                props.insert(props.end(), sets.begin(), sets.end());
                std::sort(props.begin(), props.end());
                props.erase(std::unique(props.begin(), props.end()), props.end());
                for (auto& k : props)
                    info.members.push_back({k, K::StaticProperty,
                                            std::binary_search(gets.begin(), gets.end(), k),
                                            std::binary_search(sets.begin(), sets.end(), k)});
            }
        }
        lua_settop(L, classes);
        out.push_back(std::move(info));
    }
    lua_settop(L, top);
    return out;
}

}  // namespace ZenthoBind
