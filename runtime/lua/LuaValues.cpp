/*
 * Converts boxed values to Lua values and back. On the way out PushAny matches the exact type held
 * in the std::any, and engine objects go through a table of dynamic types ranked by depth of
 * inheritance. On the way in ToAny switches on the Lua type, asking the registered converters
 * about bound userdata and falling back to a LuaRef. The three tables are function-local statics
 * shared by every Lua state, so layers may register from any static initialiser or at boot, but
 * before the values concerned cross.
 */
#include "runtime/lua/LuaValues.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace ZenthoLua {
namespace {

std::unordered_map<std::type_index, AnyPusher>& Pushers() {
    static std::unordered_map<std::type_index, AnyPusher> p;
    return p;
}
std::vector<std::pair<const ZenthoBind::TypeTag*, BoxConverter>>& Converters() {
    static std::vector<std::pair<const ZenthoBind::TypeTag*, BoxConverter>> c;
    return c;
}

// std::any_cast matches the exact type and does no conversion, so each number type needs its own
// attempt. Where lua_Number is a double, integers are exact up to 2^53.
template <class T>
bool TryNumber(lua_State* L, const std::any& v) {
    if (auto* p = std::any_cast<T>(&v)) {
        lua_pushnumber(L, static_cast<lua_Number>(*p));
        return true;
    }
    return false;
}

struct RankedType {
    detail::DynamicType type;
    int bases = 0;  // registered types this one derives from
};
// Kept most derived first, so the first match is the object's most specific registered class.
std::vector<RankedType>& DynamicTypes() {
    static std::vector<RankedType> t;
    return t;
}

}  // namespace

namespace detail {
void AddDynamicType(const DynamicType& type) {
    auto& types = DynamicTypes();
    // The push function stands for the type's identity. A second entry for the same T would catch
    // its own pointer and raise both ranks.
    for (const auto& t : types)
        if (t.type.push == type.push) return;
    RankedType added{type};
    for (auto& t : types) {
        // A handler for a base class also catches a derived pointer, so each catch means one more
        // base. Take C deriving from B deriving from A, registered B, A, C: A's handler catches B,
        // giving B 1 and A 0; then both catch C, giving C 2, and the order becomes C, B, A.
        if (t.type.catches(type.throwNull)) ++added.bases;
        if (type.catches(t.type.throwNull)) ++t.bases;
    }
    // Among equals the later registration comes first, as it always did.
    types.insert(types.begin(), added);
    std::stable_sort(types.begin(), types.end(),
                     [](const RankedType& a, const RankedType& b) { return a.bases > b.bases; });
}
}  // namespace detail

void PushEngineObject(lua_State* L, Engine::Object* obj) {
    if (!obj) {
        lua_pushnil(L);
        return;
    }
    for (const auto& t : DynamicTypes()) {
        if (t.type.matches(obj)) {
            t.type.push(L, obj);
            return;
        }
    }
    ZenthoBind::PushObject(L, obj);
}

void RegisterAnyPusher(std::type_index type, AnyPusher pusher) {
    // Registering a type again replaces its pusher.
    Pushers()[type] = std::move(pusher);
}

void RegisterBoxConverter(const ZenthoBind::TypeTag& tag, BoxConverter convert) {
    // Keeps the tag's address, so the tag must outlive the table. Entries are tried in
    // registration order and the first match wins, so a subclass with its own converter must be
    // registered before its base.
    Converters().emplace_back(&tag, std::move(convert));
}

void PushAny(lua_State* L, const std::any& v) {
    if (!v.has_value()) {
        lua_pushnil(L);
        return;
    }
    if (TryNumber<std::int32_t>(L, v) || TryNumber<double>(L, v) || TryNumber<float>(L, v) ||
        TryNumber<std::int64_t>(L, v) || TryNumber<std::uint32_t>(L, v) || TryNumber<std::uint64_t>(L, v) ||
        TryNumber<std::uint8_t>(L, v) || TryNumber<std::int16_t>(L, v) || TryNumber<std::uint16_t>(L, v))
        return;
    if (auto* b = std::any_cast<bool>(&v)) return lua_pushboolean(L, *b);
    if (auto* s = std::any_cast<std::string>(&v)) return ZenthoBind::Push(L, *s);
    if (auto* s = std::any_cast<const char*>(&v)) return ZenthoBind::Push(L, *s);
    if (auto* s = std::any_cast<std::string_view>(&v)) return ZenthoBind::Push(L, *s);
    if (auto* a = std::any_cast<ObjectArray>(&v)) return PushObjectArray(L, *a);
    if (auto* r = std::any_cast<ZenthoBind::LuaRef>(&v)) {
        r->Push(L);
        return;
    }
    if (auto* k = std::any_cast<KeptObject>(&v)) {
        // The locked pointer keeps the object in memory until the push is done.
        auto o = k->ref.lock();
        return IsAlive(o.get()) ? PushEngineObject(L, o.get()) : lua_pushnil(L);
    }
    if (auto* o = std::any_cast<Engine::SceneObject*>(&v)) return ZenthoBind::PushObject(L, *o);
    if (auto* o = std::any_cast<Engine::Transform*>(&v)) return ZenthoBind::PushObject(L, *o);
    if (auto* o = std::any_cast<Engine::Object*>(&v)) return PushEngineObject(L, *o);
    if (auto* bytes = std::any_cast<std::vector<std::uint8_t>>(&v)) return ZenthoBind::Push(L, *bytes);
    // Looked up after the built-in types above, so a pusher registered for one of those is not
    // reached, while one registered for Engine::Component* takes precedence over the line below.
    if (auto it = Pushers().find(std::type_index(v.type())); it != Pushers().end()) return it->second(L, v);
    if (auto* o = std::any_cast<Engine::Component*>(&v)) return PushEngineObject(L, *o);
    // Unknown C++ values reach Lua as an opaque light userdata of their address.
    lua_pushlightuserdata(L, const_cast<void*>(static_cast<const void*>(&v)));
}

void PushObjectArray(lua_State* L, const ObjectArray& args) {
    lua_createtable(L, static_cast<int>(args.size()), 0);
    // Lua index is i + 1, and lua_rawseti pops the value it stores. An empty element leaves a
    // hole: {5, empty, 7} gives t[1] = 5, t[2] = nil and t[3] = 7.
    for (std::size_t i = 0; i < args.size(); ++i) {
        PushAny(L, args[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

std::any ToAny(ZenthoBind::LuaState& state, int idx) {
    lua_State* L = state.L();
    switch (lua_type(L, idx)) {
        case LUA_TNIL:
        case LUA_TNONE:
            return {};
        case LUA_TBOOLEAN:
            return lua_toboolean(L, idx) != 0;
        case LUA_TNUMBER:
            return static_cast<double>(lua_tonumber(L, idx));
        case LUA_TSTRING: {
            std::size_t n = 0;
            const char* s = lua_tolstring(L, idx, &n);
            // Built with the explicit length, so texts with embedded zero bytes arrive whole.
            return std::string(s, n);
        }
        case LUA_TUSERDATA: {
            if (ZenthoBind::Box* b = ZenthoBind::ToBox(L, idx)) {
                // Converters go first, so a registered class reaches listeners in its own boxed
                // form. Userdata that matches nothing here leaves the switch and becomes a LuaRef.
                for (auto& [tag, convert] : Converters())
                    if (void* p = ZenthoBind::ToRaw(L, idx, *tag)) return convert(p);
                if (auto* t = ZenthoBind::To<Engine::Transform>(L, idx)) return t;
                if (auto* o = ZenthoBind::To<Engine::SceneObject>(L, idx)) return o;
                if (auto* c = ZenthoBind::To<Engine::Component>(L, idx)) return c;
                (void)b;
            }
            break;
        }
        default:
            break;
    }
    return ZenthoBind::LuaRef(state, idx);
}

ObjectArray ToObjectArray(ZenthoBind::LuaState& state, int first, int last) {
    ObjectArray out;
    // A nil argument becomes an empty std::any and keeps its position; first greater than last
    // gives an empty array.
    for (int i = first; i <= last; ++i) out.push_back(ToAny(state, i));
    return out;
}

std::any ToKeptAny(ZenthoBind::LuaState& state, int idx) {
    std::any v = ToAny(state, idx);
    Engine::Object* o = nullptr;
    if (auto* t = std::any_cast<Engine::Transform*>(&v)) o = *t;
    if (auto* g = std::any_cast<Engine::SceneObject*>(&v)) o = *g;
    if (auto* c = std::any_cast<Engine::Component*>(&v)) o = *c;
    if (!o) return v;
    auto weak = o->weak_from_this();
    if (weak.expired()) return v;  // not shared-owned (a stack object in a test): nothing to watch
    return KeptObject{std::move(weak)};
}

ObjectArray ToKeptObjectArray(ZenthoBind::LuaState& state, int first, int last) {
    ObjectArray out;
    for (int i = first; i <= last; ++i) out.push_back(ToKeptAny(state, i));
    return out;
}

}  // namespace ZenthoLua
