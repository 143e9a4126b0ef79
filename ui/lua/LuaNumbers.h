#pragma once
// Numbers Lua hands to the widgets: every one that becomes a speed, a delay, a size or a position is a
// finite number within a bound no screen needs to pass, so that no eased move, spread draw or layout is
// left waiting for ever. A refused value is a Lua error naming the argument.

#include <cmath>

#include "bind/Stack.h"
#include "engine/core/Math.h"
#include "runtime/lua/BindingHelpers.h"

namespace Zentho::ui {

using ZenthoLua::detail::kLuaNumberLimit;

// A finite float within ±kLuaNumberLimit; the refusal reads as every other range error of the bindings.
inline float CheckFinite(lua_State* L, int idx, const char* field) {
    return ZenthoLua::detail::KeptFloat(L, idx, field);
}

// As CheckFinite, and not negative (a speed, a delay, a distance).
inline float CheckSpeed(lua_State* L, int idx, const char* field) {
    const float v = CheckFinite(L, idx, field);
    if (!(v >= 0)) luaL_error(L, "bad value for '%s' (a finite number >= 0 expected)", field);
    return v;
}

// As CheckFinite, and above 0: a speed that a move divides by or must advance with (0 would never arrive).
inline float CheckPositiveSpeed(lua_State* L, int idx, const char* field) {
    const float v = CheckFinite(L, idx, field);
    if (!(v > 0)) luaL_error(L, "bad value for '%s' (a finite number > 0 expected)", field);
    return v;
}

// Vector tables whose fields are each finite within the bound.
using ZenthoLua::detail::CheckFiniteVec2;
using ZenthoLua::detail::CheckFiniteVec3;

}  // namespace Zentho::ui
