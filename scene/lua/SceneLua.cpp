#include "scene/lua/SceneLua.h"

#include "bind/LuaState.h"

namespace Zentho::scene {

void BindEntryWordTool(lua_State* L);

void RegisterLuaBindings(ZenthoBind::LuaState& state) {
    BindEntryWordTool(state.L());
}

}  // namespace Zentho::scene
