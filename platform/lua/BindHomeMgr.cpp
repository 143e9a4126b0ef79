// Lua bindings of the channel facade: the instance, its login flag, the start of the channel layer and
// the game-hall progress report. Lua otherwise reaches the channel only through bus events.

#include "bind/ClassBinder.h"
#include "bind/Stack.h"
#include "platform/HomeMgr.h"
#include "platform/lua/PlatformBindings.h"
#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/LuaManager.h"

namespace Zentho::Sys {

namespace {

using namespace ZenthoBind;

HomeMgr& Self(lua_State* L) {
    return *Check<HomeMgr>(L, 1);
}

void BindHomeMgr(LuaState& state) {
    lua_State* L0 = state.L();
    BindClass<HomeMgr>(L0, "Zentho.Sys.HomeMgr")
        .Alias("HomeMgr")
        .StaticProperty("Instance", ZFN(PushObject(L, HomeMgr::Instance()); return 1;))
        .Property("isLogin", ZFN(Push(L, Self(L).isLogin()); return 1;))
        .Method("Init", ZFN(Self(L).Init(); return 0;))
        .Method("GetPermission",
                ZFN(Push(L, Self(L).GetPermission(CheckString(L, 2), CheckString(L, 3))); return 1;))
        .Method("GetMetaValue", ZFN(Push(L, Self(L).GetMetaValue(CheckString(L, 2))); return 1;))
        .Static("SendQQBI", ZFN(HomeMgr::SendQQBI(CheckNumber(L, 1)); return 0;));
}

}  // namespace

void InstallGalleryBindings();

void InstallLuaBindings() {
    ZenthoLua::AddBindings("platform.HomeMgr", BindHomeMgr);
    InstallGalleryBindings();
}

}  // namespace Zentho::Sys
