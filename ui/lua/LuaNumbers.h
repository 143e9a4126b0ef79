#pragma once
// Numbers Lua hands to the widgets: every one that becomes a speed, a delay, a size or a position is a
// finite number within a bound no screen needs to pass, so that no eased move, spread draw or layout is
// left waiting for ever. A refused value is a Lua error naming the argument.

#include <cmath>

#include "bind/Stack.h"
#include "engine/core/Math.h"
#include "runtime/lua/BindingHelpers.h"

namespace Zentho::ui {

inline constexpr double kLuaNumberLimit = 1e7;

// A finite float within ±kLuaNumberLimit; the refusal reads as every other range error of the bindings.
inline float CheckFinite(lua_State* L, int idx, const char* field) {
    return ZenthoBind::CheckFiniteFloat(L, idx, field, kLuaNumberLimit);
}

// As CheckFinite, and not negative (a speed, a delay, a distance).
inline float CheckSpeed(lua_State* L, int idx, const char* field) {
    const float v = CheckFinite(L, idx, field);
    if (!(v >= 0)) luaL_error(L, "bad value for '%s' (a finite number >= 0 expected)", field);
    return v;
}

// A vector table whose fields are each finite within the bound.
inline Engine::Vec2 CheckFiniteVec2(lua_State* L, int idx, const char* field) {
    const Engine::Vec2 v = ZenthoLua::detail::CheckVec2(L, idx);
    for (float c : {v.x, v.y})
        if (!(c >= -kLuaNumberLimit && c <= kLuaNumberLimit))
            ZenthoBind::RangeError(L, idx, field, c, -kLuaNumberLimit, kLuaNumberLimit);
    return v;
}

inline Engine::Vec3 CheckFiniteVec3(lua_State* L, int idx, const char* field) {
    const Engine::Vec3 v = ZenthoLua::detail::CheckVec3(L, idx);
    for (float c : {v.x, v.y, v.z})
        if (!(c >= -kLuaNumberLimit && c <= kLuaNumberLimit))
            ZenthoBind::RangeError(L, idx, field, c, -kLuaNumberLimit, kLuaNumberLimit);
    return v;
}

}  // namespace Zentho::ui
