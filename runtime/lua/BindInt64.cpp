// Lua binding of LuaInt64Tool: 64-bit arithmetic and comparisons on decimal texts (the right operand's
// variant follows the Lua type: string or number).

#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/LuaInt64Tool.h"

namespace ZenthoLua {

using namespace ZenthoBind;

namespace {

LuaInt64Tool::Operand RightOperand(lua_State* L, int idx) {
    if (lua_type(L, idx) == LUA_TNUMBER) return CheckIntegral<std::int32_t>(L, idx);
    if (lua_type(L, idx) == LUA_TSTRING) return CheckString(L, idx);
    luaL_error(L, "bad argument #%d (string or number expected, got %s)", idx, luaL_typename(L, idx));
    return std::int32_t{0};
}

}  // namespace

#define ZCMP(Name) \
    .Static(#Name, ZFN(Push(L, LuaInt64Tool::Name(CheckString(L, 1), RightOperand(L, 2))); return 1;))

void BindInt64(LuaState& state) {
    lua_State* L0 = state.L();
    BindStatic(L0, "LuaInt64Tool") ZCMP(CompareLess) ZCMP(CompareLessEqu) ZCMP(CompareEqu) ZCMP(CompareMore)
        ZCMP(CompareMoreEqu) ZCMP(Add) ZCMP(Sub) ZCMP(Multi) ZCMP(Div) ZCMP(Mod);
}

#undef ZCMP

}  // namespace ZenthoLua
