/*
 * Sends three kinds of frame beat to the one Lua function that LuaState::Start keeps in the
 * registry, told apart by the numbers 1, 2 and 3.
 */
#include "bind/Looper.h"

namespace ZenthoBind {

void Looper::Beat(int kind, float dt, float unscaled) {
    if (!running()) return;
    lua_State* L = state_->L();
    lua_getfield(L, LUA_REGISTRYINDEX, "zentho.looper");
    // Until Start has stored the function this field is nil, and the beat is dropped quietly.
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushnumber(L, kind);
    lua_pushnumber(L, dt);
    lua_pushnumber(L, unscaled);
    state_->TryCall(3, 0, "looper");
}

void Looper::Update(float deltaTime, float unscaledDeltaTime) {
    Beat(1, deltaTime, unscaledDeltaTime);
}
void Looper::LateUpdate() {
    Beat(2, 0, 0);
}
void Looper::FixedUpdate(float fixedDeltaTime) {
    Beat(3, fixedDeltaTime, fixedDeltaTime);
}

}  // namespace ZenthoBind
