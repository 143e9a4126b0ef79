// Lua binding of CommonUtil: digests, the store path of a resource, the DES text key, colours, the small
// game rules and the device forwards, and the three server-handler tunables (readable and writable).

#include "engine/core/SceneObject.h"
#include "engine/render/Texture.h"
#include "foundation/CommonUtil.h"
#include "runtime/lua/BindingHelpers.h"

namespace ZenthoLua {

using namespace ZenthoBind;
using Zentho::util::CommonUtil;

using detail::PushColor;

namespace {

// obj[name], raised as any Lua read would be; run protected by getObjectValue.
int GetMember(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}

// The value at idx converted to the kind of the member's current value, the way the platform converts
// between numbers and texts; anything else is stored as given.
void PushConverted(lua_State* L, int current, int idx) {
    if (lua_type(L, current) == LUA_TNUMBER && lua_type(L, idx) == LUA_TSTRING) {
        if (!lua_isnumber(L, idx)) luaL_error(L, "Input string was not in a correct format.");
        lua_pushnumber(L, lua_tonumber(L, idx));
    } else if (lua_type(L, current) == LUA_TSTRING && lua_type(L, idx) == LUA_TNUMBER) {
        lua_pushstring(L, lua_tostring(L, idx));
    } else {
        lua_pushvalue(L, idx);
    }
}

}  // namespace

void BindCommonUtil(LuaState& state) {
    BindStatic(state.L(), "Zentho.util.CommonUtil")
        .StaticProperty("ConnectGatewayTime", ZFN(Push(L, CommonUtil::ConnectGatewayTime); return 1;),
                        // Seconds to the gateway's time-out, made milliseconds in 32 bits: a day at most.
                        ZFN(const lua_Number v = luaL_checknumber(L, 1);
                            if (!(v >= 0 && v <= 86400)) RangeError(L, 1, "ConnectGatewayTime", v, 0, 86400);
                            CommonUtil::ConnectGatewayTime = v; return 0;))
        .StaticProperty("SocketBeginPassCmdTime", ZFN(Push(L, CommonUtil::SocketBeginPassCmdTime); return 1;),
                        ZFN(CommonUtil::SocketBeginPassCmdTime = CheckNumber(L, 1); return 0;))
        .StaticProperty("SocketStopPassCmdTime", ZFN(Push(L, CommonUtil::SocketStopPassCmdTime); return 1;),
                        ZFN(CommonUtil::SocketStopPassCmdTime = CheckNumber(L, 1); return 0;))
        .Static("Md5Sum", ZFN(Push(L, CommonUtil::Md5Sum(std::string_view(CheckString(L, 1)))); return 1;))
        .Static("Md5File", ZFN(Push(L, CommonUtil::Md5File(detail::ScriptReadPath(L, 1))); return 1;))
        .Static("GetLocalEncryptPath",
                ZFN(Push(L, CommonUtil::GetLocalEncryptPath(CheckString(L, 1))); return 1;))
        .Static("SetKey", ZFN(CommonUtil::SetKey(CheckString(L, 1)); return 0;))
        .Static("Decrypt", ZFN(Push(L, CommonUtil::Decrypt(CheckString(L, 1))); return 1;))
        .Static("Encrypt", ZFN(Push(L, CommonUtil::Encrypt(CheckString(L, 1))); return 1;))
        .Static("ClearData", ZFN(CommonUtil::ClearData(); return 0;))
        .Static("HexToColor", ZFN(return PushColor(L, CommonUtil::HexToColor(CheckString(L, 1)));))
        // Members of the objects scripts hold (tables and bound objects): a field or property by name.
        .Static("getObjectValue",
                ZFN(
                    if (lua_isnoneornil(L, 2)) {
                        lua_pushnil(L);
                        return 1;
                    } lua_pushcfunction(L, GetMember);
                    lua_pushvalue(L, 2); lua_pushvalue(L, 1);
                    // Any error gives nil, and a method is no field.
                    std::string ignored; if (!ZenthoBind::LuaState::From(L)->TryCall(
                                                 2, 1, "CommonUtil.getObjectValue", &ignored)) {
                        lua_pushnil(L);
                    } else if (lua_isfunction(L, -1)) {
                        lua_pop(L, 1);
                        lua_pushnil(L);
                    } return 1;))
        .Static("setObjectValue",
                ZFN(CheckString(L, 1); if (lua_isnoneornil(L, 2))
                        luaL_error(L, "Object reference not set to an instance of an object.");
                    lua_settop(L, 3); lua_pushvalue(L, 1); lua_gettable(L, 2);  // 4: the current value
                    if (lua_isnil(L, 4) || lua_isfunction(L, 4))
                        luaL_error(L, "no public field named %s", lua_tostring(L, 1));
                    lua_pushvalue(L, 1); PushConverted(L, 4, 3); lua_settable(L, 2); return 0;))
        .Static("countArray", ZFN(luaL_checktype(L, 1, LUA_TTABLE); int n = 0; for (;; ++n) {
                    lua_rawgeti(L, 1, n + 1);
                    const bool end = lua_isnil(L, -1);
                    lua_pop(L, 1);
                    if (end) break;
                } Push(L, n);
                                  return 1;))
        .Static("LoadImage",
                ZFN(auto* tex = CheckOpt<Engine::Texture>(L, 1); auto bytes = CheckBytes(L, 2);
                    std::shared_ptr<Engine::Texture> texture;
                    if (tex) texture = std::static_pointer_cast<Engine::Texture>(tex->shared_from_this());
                    PushShared(L, CommonUtil::LoadImage(texture, bytes)); return 1;))
        .Static("GetObjSize", ZFN(Push(L, CommonUtil::GetObjSize(0)); return 1;))
        .Static("simpleRelation", ZFN(Push(L, CommonUtil::simpleRelation(CheckInt(L, 1))); return 1;))
        .Static("properlyToOccupation",
                ZFN(Push(L, CommonUtil::properlyToOccupation(CheckInt(L, 1), CheckInt(L, 2))); return 1;))
        .Static("getIdByOccupy",
                ZFN(Push(L, CommonUtil::getIdByOccupy(CheckString(L, 1), CheckInt(L, 2))); return 1;))
        .Static("SetActiveSelf",
                ZFN(CommonUtil::SetActiveSelf(CheckOpt<Engine::SceneObject>(L, 1), ToBool(L, 2)); return 0;))
        .Static("Verify", ZFN(Push(L, CommonUtil::Verify(ToBool(L, 1), OptString(L, 2))); return 1;))
        .Static("ApplicationQuit", ZFN(CommonUtil::ApplicationQuit(); return 0;))
        .Static("GetAppVersionName", ZFN(Push(L, CommonUtil::GetAppVersionName()); return 1;))
        .Static("GetPermission", ZFN(Push(L, CommonUtil::GetPermission(CheckString(L, 1))); return 1;))
        .Static("CheckApishareLinkFacebook", ZFN(Push(L, CommonUtil::CheckApishareLinkFacebook()); return 1;))
        .Static("CheckHasKakaoShare", ZFN(Push(L, CommonUtil::CheckHasKakaoShare()); return 1;))
        .Static("ShowMemInfo", ZFN(CommonUtil::ShowMemInfo(OptString(L, 1)); return 0;))
        .Alias("CommonUtil");
}

}  // namespace ZenthoLua
