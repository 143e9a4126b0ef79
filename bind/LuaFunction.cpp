/*
 * Manages one registry reference per LuaFunctionRef, so that each is given back once at most. The
 * constructor fills the state, token and reference together, or leaves the object empty when the
 * value is no function. Moving hands them on, and Release, also run by the destructor, gives the
 * reference back while the state lives.
 */
#include "bind/LuaFunction.h"

#include <cstdio>

#include "engine/platform/Log.h"

namespace ZenthoBind {

LuaFunctionRef::LuaFunctionRef(LuaState& state, int idx, std::string_view member) : member_(member) {
    lua_State* L = state.L();
    if (!L || !lua_isfunction(L, idx)) return;
    state_ = &state;
    token_ = state.aliveToken();
    identity_ = lua_topointer(L, idx);
    lua_pushvalue(L, idx);
    ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
}

LuaFunctionRef::~LuaFunctionRef() {
    Release();
}

LuaFunctionRef::LuaFunctionRef(LuaFunctionRef&& o) noexcept
    : state_(o.state_),
      token_(std::move(o.token_)),
      ref_(o.ref_),
      identity_(o.identity_),
      member_(std::move(o.member_)) {
    // The source is emptied so that its destructor does not free the reference this object now
    // holds.
    o.state_ = nullptr;
    o.ref_ = LUA_NOREF;
    o.identity_ = nullptr;
}

LuaFunctionRef& LuaFunctionRef::operator=(LuaFunctionRef&& o) noexcept {
    if (this != &o) {
        Release();
        state_ = o.state_;
        token_ = std::move(o.token_);
        ref_ = o.ref_;
        identity_ = o.identity_;
        member_ = std::move(o.member_);
        o.state_ = nullptr;
        o.ref_ = LUA_NOREF;
        o.identity_ = nullptr;
    }
    return *this;
}

void LuaFunctionRef::Release() {
    // Once the state has closed its registry is gone, so the reference is just forgotten.
    if (valid()) luaL_unref(state_->L(), LUA_REGISTRYINDEX, ref_);
    state_ = nullptr;
    ref_ = LUA_NOREF;
    token_.reset();
}

float RefusedResult(lua_Number v) {
    static unsigned long refused = 0;  // main thread only, as every call into Lua
    ++refused;
    if (refused <= 8 || refused % 1024 == 0) {
        char msg[160];
        std::snprintf(
            msg, sizeof msg,
            "a Lua callback answered %g where a number within %g..%g was needed; 0 used (%lu so far)", v,
            -kKeptLimit, kKeptLimit, refused);
        Engine::Log::Error(msg);
    }
    return 0;
}

}  // namespace ZenthoBind
