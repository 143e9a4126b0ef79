/*
 * Exposes the background downloader and the screen check to Lua scripts. Each binding reads its
 * arguments from the Lua stack, calls the C++ object and returns how many results it pushed.
 * Scripts get the objects through the "Instance" properties, which hand out handles to the shared
 * instances. RegisterStartupLuaBindings ties it together and also connects the download rate
 * service to the downloader.
 */
#include "startup/lua/StartupLua.h"

#include <string>
#include <vector>

#include "bind/LuaState.h"
#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/LuaUtil.h"
#include "startup/SilentDownloadMgr.h"

namespace Zentho::Sys {

namespace {

using ZenthoBind::BindClass;
using ZenthoBind::Check;
using ZenthoBind::CheckString;
using ZenthoBind::Push;

// The object is stack argument 1, so a method's own arguments and a property's new value start at
// 2.
SilentDownloadMgr& Mgr(lua_State* L) {
    return *Check<SilentDownloadMgr>(L, 1);
}

// A Lua array of strings (nil: empty).
std::vector<std::string> CheckStringList(lua_State* L, int idx) {
    std::vector<std::string> out;
    if (lua_isnoneornil(L, idx)) return out;
    luaL_checktype(L, idx, LUA_TTABLE);
    const auto n = static_cast<lua_Integer>(lua_objlen(L, idx));
    for (lua_Integer i = 1; i <= n; ++i) {
        lua_rawgeti(L, idx, i);
        // lua_isstring also accepts numbers, so {7, "a"} gives "7" and "a". The conversion changes
        // only the copy on the stack, not the script's table.
        if (!lua_isstring(L, -1)) luaL_error(L, "subAbNameList[%d] is not a string", static_cast<int>(i));
        out.emplace_back(lua_tostring(L, -1));
        // Keeps the stack at the same height for every element, however long the list is.
        lua_pop(L, 1);
    }
    return out;
}

// Reading "Instance" creates the downloader when there is none. The speed limit setter tests !(v >
// 0) rather than v <= 0 so that NaN is refused along with zero and negative values; `maxDownRate`
// takes any number. Fields that are atomic are read through load() before they are pushed.
void BindSilentDownloadMgr(lua_State* L) {
    BindClass<SilentDownloadMgr>(L, "Zentho.Sys.SilentDownloadMgr")
        .StaticProperty("Instance",
                        ZFN(ZenthoBind::PushHandle(L, SilentDownloadMgr::SharedInstance()); return 1;))
        .Static("DisposeClass", ZFN(SilentDownloadMgr::DisposeClass(); return 0;))
        .Method("Init", ZFN(Mgr(L).Init(); return 0;))
        .Method("Start", ZFN(Mgr(L).Start(); return 0;))
        .Method("AddUIDownload",
                ZFN(Mgr(L).AddUIDownload(CheckString(L, 2), CheckStringList(L, 3)); return 0;))
        .Method("Dispose", ZFN(Mgr(L).Dispose(); return 0;))
        .Property("curIdx", ZFN(Push(L, Mgr(L).curIdx); return 1;),
                  ZFN(Mgr(L).curIdx = static_cast<int>(luaL_checkinteger(L, 2)); return 0;))
        .Property("curContLen", ZFN(lua_pushinteger(L, Mgr(L).curContLen.load()); return 1;),
                  ZFN(Mgr(L).curContLen = luaL_checkinteger(L, 2); return 0;))
        .Property("curDownload", ZFN(lua_pushinteger(L, Mgr(L).curDownload.load()); return 1;),
                  ZFN(Mgr(L).curDownload = luaL_checkinteger(L, 2); return 0;))
        .Property("maxDownRate", ZFN(lua_pushnumber(L, Mgr(L).maxDownRate); return 1;),
                  ZFN(Mgr(L).maxDownRate = luaL_checknumber(L, 2); return 0;))
        .Property("ResponsedownSpeedLimit",
                  ZFN(lua_pushnumber(L, Mgr(L).ResponsedownSpeedLimit.load()); return 1;),
                  ZFN(double v = luaL_checknumber(L, 2);
                      if (!(v > 0)) luaL_error(L, "ResponsedownSpeedLimit must be above 0");
                      Mgr(L).ResponsedownSpeedLimit = v; return 0;))
        .Property("ResponseforceDown", ZFN(lua_pushboolean(L, Mgr(L).ResponseforceDown.load()); return 1;),
                  ZFN(Mgr(L).ResponseforceDown = lua_toboolean(L, 2) != 0; return 0;));
}

// CheckUIIsInLocal is more than a query: a false answer also means that the missing bundles were
// queued for download.
void BindRemoteAssetMgr(lua_State* L) {
    BindClass<RemoteAssetMgr>(L, "Zentho.Sys.RemoteAssetMgr")
        .StaticProperty("Instance",
                        ZFN(ZenthoBind::PushHandle(L, RemoteAssetMgr::SharedInstance()); return 1;))
        .Static("DisposeClass", ZFN(RemoteAssetMgr::DisposeClass(); return 0;))
        .Method("CheckUIIsInLocal", ZFN(lua_pushboolean(L, Check<RemoteAssetMgr>(L, 1)->CheckUIIsInLocal(
                                                               CheckString(L, 2), CheckString(L, 3)));
                                        return 1;));
}

}  // namespace

void RegisterStartupLuaBindings(ZenthoBind::LuaState& state) {
    lua_State* L = state.L();
    BindSilentDownloadMgr(L);
    BindRemoteAssetMgr(L);
    // The instance is looked up on each call and not captured, because DisposeClass may drop it
    // between calls and a stored reference would dangle.
    ZenthoLua::LuaUtil::services().setSilentDownRate = [](double rate) {
        SilentDownloadMgr::Instance().maxDownRate = rate;
    };
}

}  // namespace Zentho::Sys
