#pragma once
// Value conversions between C++ and the Lua stack. Numbers reach Lua as doubles (Lua 5.1); 64-bit values
// that need every digit travel as decimal strings (LuaInt64Tool).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "bind/Lua.h"

namespace ZenthoBind {

inline void Push(lua_State* L, std::nullptr_t) {
    lua_pushnil(L);
}
inline void Push(lua_State* L, bool v) {
    lua_pushboolean(L, v ? 1 : 0);
}
inline void Push(lua_State* L, const char* s) {
    if (s)
        lua_pushstring(L, s);
    else
        lua_pushnil(L);
}
inline void Push(lua_State* L, std::string_view s) {
    lua_pushlstring(L, s.data(), s.size());
}
inline void Push(lua_State* L, const std::string& s) {
    lua_pushlstring(L, s.data(), s.size());
}
template <class T>
requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) inline void Push(lua_State* L, T v) {
    lua_pushnumber(L, static_cast<lua_Number>(v));
}
template <class T>
requires(std::is_enum_v<T>) inline void Push(lua_State* L, T v) {
    lua_pushnumber(L, static_cast<lua_Number>(static_cast<std::underlying_type_t<T>>(v)));
}
// Bytes reach Lua as a Lua string.
inline void Push(lua_State* L, const std::vector<std::uint8_t>& bytes) {
    lua_pushlstring(L, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}
template <class T>
inline void Push(lua_State* L, const std::optional<T>& v) {
    if (v)
        Push(L, *v);
    else
        lua_pushnil(L);
}

// Argument readers that raise a Lua error naming the argument on a wrong type.
inline std::string CheckString(lua_State* L, int idx) {
    std::size_t n = 0;
    const char* s = luaL_checklstring(L, idx, &n);
    return std::string(s, n);
}
inline std::string OptString(lua_State* L, int idx, std::string_view def = {}) {
    if (lua_isnoneornil(L, idx)) return std::string(def);
    return CheckString(L, idx);
}
inline double CheckNumber(lua_State* L, int idx) {
    return luaL_checknumber(L, idx);
}
inline int CheckInt(lua_State* L, int idx) {
    return static_cast<int>(luaL_checknumber(L, idx));
}
inline bool ToBool(lua_State* L, int idx) {
    return lua_toboolean(L, idx) != 0;
}
inline std::vector<std::uint8_t> CheckBytes(lua_State* L, int idx) {
    std::size_t n = 0;
    const char* s = luaL_checklstring(L, idx, &n);
    return std::vector<std::uint8_t>(s, s + n);
}

}  // namespace ZenthoBind
