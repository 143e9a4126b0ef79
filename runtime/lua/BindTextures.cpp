// Lua bindings of the engine stand-in's textures and sprites, and the boxed texture pusher.

#include "engine/render/Texture.h"
#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/LuaValues.h"

namespace ZenthoLua {

using namespace ZenthoBind;

void BindTextures(LuaState& state) {
    lua_State* L0 = state.L();
    BindClass<Engine::Texture, Engine::Object>(L0, "Engine.Texture")
        .Property("width", ZFN(Push(L, Check<Engine::Texture>(L, 1)->width()); return 1;))
        .Property("height", ZFN(Push(L, Check<Engine::Texture>(L, 1)->height()); return 1;));

    BindClass<Engine::Sprite, Engine::Object>(L0, "Engine.Sprite")
        .Property("texture", ZFN(PushShared(L, Check<Engine::Sprite>(L, 1)->texture()); return 1;))
        .Property("rect", ZFN(auto r = Check<Engine::Sprite>(L, 1)->rect(); detail::PushNumberFields(
                                  L, {{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}});
                              return 1;))
        .Property("pivot", ZFN(detail::PushVec2(L, Check<Engine::Sprite>(L, 1)->pivot()); return 1;))
        .Property("pixelsPerUnit", ZFN(Push(L, Check<Engine::Sprite>(L, 1)->pixelsPerUnit()); return 1;));

    // An asset reached through a base pointer (the facade's loads) still reads as its own class.
    RegisterDynamicType<Engine::Texture>();
    RegisterDynamicType<Engine::Sprite>();
    RegisterAnyPusher<std::shared_ptr<Engine::Texture>>(
        [](lua_State* L, const std::shared_ptr<Engine::Texture>& t) { PushShared(L, t); });
}

}  // namespace ZenthoLua
