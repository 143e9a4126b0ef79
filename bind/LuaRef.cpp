/*
 * Holds a Lua value in the registry through a shared Slot, whose destructor gives the reference
 * back when the last copy goes, unless the state has closed by then.
 */
#include "bind/LuaRef.h"

namespace ZenthoBind {

LuaRef::LuaRef(LuaState& state, int idx) {
    lua_State* L = state.L();
    if (!L || lua_isnoneornil(L, idx)) return;
    auto s = std::make_shared<Slot>();
    s->state = &state;
    s->token = state.aliveToken();
    s->type = lua_type(L, idx);
    s->identity = lua_topointer(L, idx);
    lua_pushvalue(L, idx);
    s->ref = luaL_ref(L, LUA_REGISTRYINDEX);
    slot_ = std::move(s);
}

LuaRef::Slot::~Slot() {
    if (!token.expired() && state && state->L()) luaL_unref(state->L(), LUA_REGISTRYINDEX, ref);
}

bool LuaRef::Push(lua_State* L) const {
    if (!valid()) {
        // Pushes nil so that the caller's stack grows by one either way.
        lua_pushnil(L);
        return false;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, slot_->ref);
    return true;
}

int LuaRef::type() const {
    return valid() ? slot_->type : LUA_TNIL;
}

}  // namespace ZenthoBind
