// Lua binding of CommonUtil: digests, the store path of a resource, the DES text key, colours, the small
// game rules and the device forwards, and the three server-handler tunables (readable and writable).

#include "engine/core/SceneObject.h"
#include "foundation/CommonUtil.h"
#include "runtime/lua/BindingHelpers.h"

namespace ZenthoLua {

using namespace ZenthoBind;
using Zentho::util::CommonUtil;

namespace {
int PushColor(lua_State* L, Engine::Color c) {
    detail::PushNumberFields(L, {{"r", c.r}, {"g", c.g}, {"b", c.b}, {"a", c.a}});
    return 1;
}
}  // namespace

void BindCommonUtil(LuaState& state) {
    BindStatic(state.L(), "Zentho.util.CommonUtil")
        .StaticProperty("ConnectGatewayTime", ZFN(Push(L, CommonUtil::ConnectGatewayTime); return 1;),
                        ZFN(CommonUtil::ConnectGatewayTime = CheckNumber(L, 1); return 0;))
        .StaticProperty("SocketBeginPassCmdTime", ZFN(Push(L, CommonUtil::SocketBeginPassCmdTime); return 1;),
                        ZFN(CommonUtil::SocketBeginPassCmdTime = CheckNumber(L, 1); return 0;))
        .StaticProperty("SocketStopPassCmdTime", ZFN(Push(L, CommonUtil::SocketStopPassCmdTime); return 1;),
                        ZFN(CommonUtil::SocketStopPassCmdTime = CheckNumber(L, 1); return 0;))
        .Static("Md5Sum", ZFN(Push(L, CommonUtil::Md5Sum(std::string_view(CheckString(L, 1)))); return 1;))
        .Static("Md5File", ZFN(Push(L, CommonUtil::Md5File(CheckString(L, 1))); return 1;))
        .Static("GetLocalEncryptPath",
                ZFN(Push(L, CommonUtil::GetLocalEncryptPath(CheckString(L, 1))); return 1;))
        .Static("SetKey", ZFN(CommonUtil::SetKey(CheckString(L, 1)); return 0;))
        .Static("Decrypt", ZFN(Push(L, CommonUtil::Decrypt(CheckString(L, 1))); return 1;))
        .Static("Encrypt", ZFN(Push(L, CommonUtil::Encrypt(CheckString(L, 1))); return 1;))
        .Static("ClearData", ZFN(CommonUtil::ClearData(); return 0;))
        .Static("HexToColor", ZFN(return PushColor(L, CommonUtil::HexToColor(CheckString(L, 1)));))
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
