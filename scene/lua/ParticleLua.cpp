// Lua binding of ParticleDepth: the sorting order of an effect's particle renderers.

#include "bind/Stack.h"
#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/LuaValues.h"
#include "scene/ParticleEffects.h"

namespace Zentho::scene {

void BindParticles(lua_State* L0);

void BindParticles(lua_State* L0) {
    using namespace ZenthoBind;
    BindClass<ParticleDepth, Engine::Component>(L0, "ParticleDepth")
        .Property("order", ZFN(Push(L, Check<ParticleDepth>(L, 1)->order); return 1;),
                  ZFN(Check<ParticleDepth>(L, 1)->order = CheckInt(L, 2, "order"); return 0;))
        .Method("SetOrder",
                ZFN(Check<ParticleDepth>(L, 1)->SetOrder(CheckInt(L, 2, "order"), ToBool(L, 3)); return 0;));
    // Components handed to Lua as engine objects arrive with these members.
    ZenthoLua::RegisterDynamicType<ParticleDepth>();
}

}  // namespace Zentho::scene
