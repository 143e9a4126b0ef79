/*
 * Runs the scene's six binders on one Lua state; each is declared here by hand, so a new binder
 * needs both a declaration and a call.
 */
#include "scene/lua/SceneLua.h"

#include "bind/LuaState.h"

namespace Zentho::scene {

void BindEntryWordTool(lua_State* L);
void BindVideo(lua_State* L);
void BindGesture(lua_State* L);
void BindMeshControls(lua_State* L);
void BindSpriteSheets(lua_State* L);
void BindParticles(lua_State* L);

void RegisterLuaBindings(ZenthoBind::LuaState& state) {
    BindEntryWordTool(state.L());
    BindVideo(state.L());
    BindGesture(state.L());
    BindMeshControls(state.L());
    BindSpriteSheets(state.L());
    BindParticles(state.L());
}

}  // namespace Zentho::scene
