#pragma once
// Value conversions between C++ and the Lua stack. Numbers reach Lua as doubles (Lua 5.1); 64-bit values
// that need every digit travel as decimal strings (LuaInt64Tool).

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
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
// A callback, listener or timer id: any number but NaN, which equals no id and breaks ordered tables.
inline double CheckId(lua_State* L, int idx) {
    lua_Number v = luaL_checknumber(L, idx);
    if (std::isnan(v)) luaL_argerror(L, idx, "an id expected, got NaN");
    return v;
}
// Checked number readers. Lua numbers are doubles: a whole-number parameter takes the value truncated
// toward zero, and a value outside the parameter's range (or NaN) is refused with a Lua error naming the
// argument instead of being wrapped by a cast. Property setters pass the property's name as `field`.
[[noreturn]] inline void RangeError(lua_State* L, int idx, const char* field, lua_Number v, lua_Number lo,
                                    lua_Number hi) {
    char msg[160];
    std::snprintf(msg, sizeof msg, "number %.17g out of range %.17g..%.17g", v, lo, hi);
    if (field) luaL_error(L, "bad value for '%s' (%s)", field, msg);
    luaL_argerror(L, idx, msg);
    std::abort();  // both raise a Lua error and never come back
}
template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) inline T
    CheckIntegral(lua_State* L, int idx, const char* field = nullptr) {
    const lua_Number v = luaL_checknumber(L, idx);
    // Powers of two are exact in a double, so these bounds hold for 64-bit types too.
    const lua_Number hi = std::ldexp(1.0, std::numeric_limits<T>::digits);
    const lua_Number lo = std::is_signed_v<T> ? -hi : 0.0;
    const lua_Number t = std::trunc(v);
    if (!(t >= lo && t < hi))
        RangeError(L, idx, field, v, static_cast<lua_Number>(std::numeric_limits<T>::min()),
                   static_cast<lua_Number>(std::numeric_limits<T>::max()));
    return static_cast<T>(t);
}
template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) inline T
    OptIntegral(lua_State* L, int idx, T def, const char* field = nullptr) {
    return lua_isnoneornil(L, idx) ? def : CheckIntegral<T>(L, idx, field);
}
inline int CheckInt(lua_State* L, int idx, const char* field = nullptr) {
    return CheckIntegral<int>(L, idx, field);
}
inline std::uint32_t CheckUInt32(lua_State* L, int idx, const char* field = nullptr) {
    return CheckIntegral<std::uint32_t>(L, idx, field);
}
// A single-precision parameter: infinities and NaN pass as themselves, finite values beyond float's range
// are refused.
inline float CheckFloat(lua_State* L, int idx, const char* field = nullptr) {
    const lua_Number v = luaL_checknumber(L, idx);
    const lua_Number max = std::numeric_limits<float>::max();
    if (std::isfinite(v) && (v > max || v < -max)) RangeError(L, idx, field, v, -max, max);
    return static_cast<float>(v);
}
// A single-precision value that is kept and stepped (a speed, a length, a volume): NaN, the infinities and
// values beyond `limit` (float's range unless a caller bounds it closer) are refused, so no sum over frames
// can run away.
inline float CheckFiniteFloat(lua_State* L, int idx, const char* field = nullptr,
                              lua_Number limit = std::numeric_limits<float>::max()) {
    const lua_Number v = luaL_checknumber(L, idx);
    if (!(v >= -limit && v <= limit)) RangeError(L, idx, field, v, -limit, limit);
    return static_cast<float>(v);
}
// The one bound for a number that crosses from Lua into C++ to be kept (a property, a colour, a size, a
// speed) or that a Lua callback answers for one: finite and within ±kKeptLimit. The bindings read such
// numbers through runtime/lua/BindingHelpers.h, which builds on these.
inline constexpr lua_Number kKeptLimit = 1e7;
inline bool KeptInRange(lua_Number v) {
    return v >= -kKeptLimit && v <= kKeptLimit;
}
inline float CheckKept(lua_State* L, int idx, const char* field = nullptr) {
    const lua_Number v = luaL_checknumber(L, idx);
    if (!KeptInRange(v)) RangeError(L, idx, field, v, -kKeptLimit, kKeptLimit);
    return static_cast<float>(v);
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
