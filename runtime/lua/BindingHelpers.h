#pragma once
// Shared helpers of the class bindings under runtime/lua: C++ exceptions become Lua errors, vectors and
// quaternions travel as plain tables, and ZFN(...) turns a body into a guarded lua_CFunction.

#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "bind/ClassBinder.h"
#include "bind/LuaFunction.h"
#include "bind/Stack.h"
#include "engine/core/Math.h"
#include "foundation/FileUtilNew.h"

namespace ZenthoLua::detail {

// Wraps a captureless lambda: a C++ exception becomes a Lua error carrying its message, raised after the
// handler has unwound.
template <class F>
lua_CFunction Guard(F) {
    static_assert(std::is_empty_v<F>, "bindings are captureless");
    return [](lua_State* L) -> int {
        char msg[1024];
        try {
            return F{}(L);
        } catch (const std::exception& e) {
            std::snprintf(msg, sizeof msg, "%s", e.what());
        }
        return luaL_error(L, "%s", msg);
    };
}

// A new table holding the given number fields, left on the stack.
inline void PushNumberFields(lua_State* L, std::initializer_list<std::pair<const char*, lua_Number>> fields) {
    lua_createtable(L, 0, static_cast<int>(fields.size()));
    for (const auto& [key, value] : fields) {
        lua_pushnumber(L, value);
        lua_setfield(L, -2, key);
    }
}

inline void PushVec3(lua_State* L, Engine::Vec3 v) {
    PushNumberFields(L, {{"x", v.x}, {"y", v.y}, {"z", v.z}});
}

inline void PushVec2(lua_State* L, Engine::Vec2 v) {
    PushNumberFields(L, {{"x", v.x}, {"y", v.y}});
}

// A list of texts as a Lua array, or nil when there is no list; one result.
inline int PushStringList(lua_State* L, const std::optional<std::vector<std::string>>& list) {
    if (!list) {
        lua_pushnil(L);
        return 1;
    }
    lua_createtable(L, static_cast<int>(list->size()), 0);
    for (std::size_t i = 0; i < list->size(); ++i) {
        ZenthoBind::Push(L, (*list)[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

// A file path a script reads: relative paths are taken from the data root, where the file writers put
// them, so a script reads back what it wrote; absolute paths stay as they are.
inline std::string ScriptReadPath(lua_State* L, int idx) {
    std::string p = ZenthoBind::CheckString(L, idx);
    if (p.empty() || std::filesystem::path(p).is_absolute()) return p;
    return (std::filesystem::path(Zentho::util::FileUtilNew::GetPersisitPath()) / p).string();
}

// A number field of the table at idx; `fallback` when missing; a non-number is an error of the call.
inline float FieldNumber(lua_State* L, int idx, const char* key, float fallback) {
    lua_getfield(L, idx, key);
    float v = fallback;
    if (!lua_isnil(L, -1)) {
        if (lua_type(L, -1) != LUA_TNUMBER) {
            lua_pop(L, 1);
            luaL_error(L, "field '%s' is not a number", key);
        }
        const lua_Number n = lua_tonumber(L, -1);
        const lua_Number max = std::numeric_limits<float>::max();
        if (std::isfinite(n) && (n > max || n < -max)) {
            lua_pop(L, 1);
            luaL_error(L, "field '%s' out of range for a float", key);
        }
        v = static_cast<float>(n);
    }
    lua_pop(L, 1);
    return v;
}

// A vector table (nil reads as zero).
inline Engine::Vec3 CheckVec3(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return {};
    luaL_checktype(L, idx, LUA_TTABLE);
    return {FieldNumber(L, idx, "x", 0), FieldNumber(L, idx, "y", 0), FieldNumber(L, idx, "z", 0)};
}

inline Engine::Vec2 CheckVec2(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return {};
    luaL_checktype(L, idx, LUA_TTABLE);
    return {FieldNumber(L, idx, "x", 0), FieldNumber(L, idx, "y", 0)};
}

// The one check for every number Lua hands over to be kept (a property, a colour, a position, a size, a
// speed, a chart value): finite and within a bound no scene needs to pass (ZenthoBind::kKeptLimit); a refused
// value is a Lua error naming the field and the value. A number a Lua callback answers for a size passes the
// same bound on its way back (bind/LuaFunction.h). tests/repo finds a binding that reads a kept float around
// it.
inline constexpr double kLuaNumberLimit = ZenthoBind::kKeptLimit;

// A kept number at idx.
inline float KeptFloat(lua_State* L, int idx, const char* field) {
    return ZenthoBind::CheckKept(L, idx, field);
}

// A kept number at idx that is element `element` of the list `field`.
inline float KeptElement(lua_State* L, int idx, const char* field, int element) {
    const lua_Number n = luaL_checknumber(L, idx);
    if (!ZenthoBind::KeptInRange(n))
        luaL_error(L, "bad value for '%s' (element %d is %g, out of range %g..%g)", field, element, n,
                   -kLuaNumberLimit, kLuaNumberLimit);
    return static_cast<float>(n);
}

// A kept number in field `key` of the table at idx; `fallback` when missing.
inline float KeptField(lua_State* L, int idx, const char* key, const char* field, float fallback = 0) {
    lua_getfield(L, idx, key);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return fallback;
    }
    if (lua_type(L, -1) != LUA_TNUMBER) {
        lua_pop(L, 1);
        luaL_error(L, "field '%s' is not a number", key);
    }
    const lua_Number n = lua_tonumber(L, -1);
    lua_pop(L, 1);
    if (!ZenthoBind::KeptInRange(n))
        ZenthoBind::RangeError(L, idx, field, n, -kLuaNumberLimit, kLuaNumberLimit);
    return static_cast<float>(n);
}

inline float FiniteField(lua_State* L, int idx, const char* key, const char* field) {
    return KeptField(L, idx, key, field);
}

// A kept colour: a table of r, g, b and a (a missing a reads as 1).
inline Engine::Color CheckKeptColor(lua_State* L, int idx, const char* field) {
    luaL_checktype(L, idx, LUA_TTABLE);
    const float r = KeptField(L, idx, "r", field);
    const float g = KeptField(L, idx, "g", field);
    const float b = KeptField(L, idx, "b", field);
    return {r, g, b, KeptField(L, idx, "a", field, 1)};
}

// As CheckVec3 / CheckVec2, each field finite within ±kLuaNumberLimit.
inline Engine::Vec3 CheckFiniteVec3(lua_State* L, int idx, const char* field) {
    if (lua_isnoneornil(L, idx)) return {};
    luaL_checktype(L, idx, LUA_TTABLE);
    const float x = FiniteField(L, idx, "x", field);
    const float y = FiniteField(L, idx, "y", field);
    return {x, y, FiniteField(L, idx, "z", field)};
}

inline Engine::Vec2 CheckFiniteVec2(lua_State* L, int idx, const char* field) {
    if (lua_isnoneornil(L, idx)) return {};
    luaL_checktype(L, idx, LUA_TTABLE);
    const float x = FiniteField(L, idx, "x", field);
    return {x, FiniteField(L, idx, "y", field)};
}

// A quaternion table (nil reads as the identity; a missing w as 1).
inline Engine::Quat CheckQuat(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return Engine::Quat::Identity();
    luaL_checktype(L, idx, LUA_TTABLE);
    return {FieldNumber(L, idx, "x", 0), FieldNumber(L, idx, "y", 0), FieldNumber(L, idx, "z", 0),
            FieldNumber(L, idx, "w", 1)};
}

// A colour as a table of r, g, b, a; one result.
inline int PushColor(lua_State* L, Engine::Color c) {
    PushNumberFields(L, {{"r", c.r}, {"g", c.g}, {"b", c.b}, {"a", c.a}});
    return 1;
}

inline void PushQuatTable(lua_State* L, Engine::Quat q) {
    PushNumberFields(L, {{"x", q.x}, {"y", q.y}, {"z", q.z}, {"w", q.w}});
}

}  // namespace ZenthoLua::detail

#define ZFN(...) (::ZenthoLua::detail::Guard([]([[maybe_unused]] lua_State* L) -> int { __VA_ARGS__ }))

namespace ZenthoLua {
// The class bindings, one family a file (Bind<Family>.cpp), in the order RegisterBindings runs them.
void BindSceneObjects(ZenthoBind::LuaState& state);
void BindEngineWidgets(ZenthoBind::LuaState& state);
void BindTextures(ZenthoBind::LuaState& state);
void BindEventBus(ZenthoBind::LuaState& state);
void BindClockAndTimers(ZenthoBind::LuaState& state);
void BindBaseClass(ZenthoBind::LuaState& state);
void BindLuaUtil(ZenthoBind::LuaState& state);
void BindInt64(ZenthoBind::LuaState& state);
void BindByteBuffer(ZenthoBind::LuaState& state);
void BindDeviceBridge(ZenthoBind::LuaState& state);
void BindObjectUtils(ZenthoBind::LuaState& state);
void BindMaths(ZenthoBind::LuaState& state);
void BindLuaBehaviour(ZenthoBind::LuaState& state);
void BindClickListener(ZenthoBind::LuaState& state);
void BindLocalConfig(ZenthoBind::LuaState& state);
void BindBitStream(ZenthoBind::LuaState& state);
void BindWordFilter(ZenthoBind::LuaState& state);
void BindZlib(ZenthoBind::LuaState& state);
void BindSceneUtil(ZenthoBind::LuaState& state);
void BindStringUtils(ZenthoBind::LuaState& state);
void BindCommonUtil(ZenthoBind::LuaState& state);
void BindStringTools(ZenthoBind::LuaState& state);
void BindFileManager(ZenthoBind::LuaState& state);
}  // namespace ZenthoLua
