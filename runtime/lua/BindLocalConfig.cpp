// Lua binding of the configuration record: every public field readable and writable, and its helpers.

#include <string>
#include <string_view>

#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"
#include "runtime/lua/BindingHelpers.h"

namespace ZenthoLua {

using namespace ZenthoBind;
using Zentho::Sys::LocalConfig;
using Zentho::util::LoggerHelper;

namespace {

// "{chunk}.{function}(): " of the Lua function that called the logger (the chunk's file name without
// folder and extension); empty when no Lua function called. A line from Lua never names the binding.
std::string LuaCallerText(lua_State* L) {
    // Value-initialising the record sets its pointers to null, so the tests on source, name and
    // what also hold for a field that was not filled. Level 1 is the caller because level 0 is the
    // binding itself, and LuaLine and this helper are plain C++ calls that add no Lua level.
    lua_Debug ar{};
    // lua_getstack returns 0 when there is no level 1, for example when the host calls the binding
    // directly, and the empty label then leaves the message as it is. It must run first, since
    // lua_getinfo needs the activation record it marks in ar. S fills source, short_src and what,
    // and n fills name; reading another field below would need its letter here.
    if (!lua_getstack(L, 1, &ar) || !lua_getinfo(L, "Sn", &ar)) return {};
    // The view points into memory owned by Lua or, after the fallback to short_src, into ar
    // itself, so it must not outlive this function.
    std::string_view chunk = ar.source ? ar.source : "";
    // Lua marks a chunk loaded from a file with @ and one named by the host with =; the mark is
    // not part of the name and is dropped. Otherwise source is the program text itself, possibly
    // very long, so the shortened short_src is shown instead. The empty test must come first,
    // since front() on an empty view is undefined; an empty source also ends in the short_src
    // branch.
    if (!chunk.empty() && (chunk.front() == '@' || chunk.front() == '='))
        chunk.remove_prefix(1);
    else
        chunk = ar.short_src;
    // Both separators are searched, so a mixed path is cut at the last one of either kind:
    // ui/login\LoginView.lua becomes LoginView.lua. A name without a separator gives npos and is
    // left whole.
    if (const size_t slash = chunk.find_last_of("/\\"); slash != std::string_view::npos)
        chunk.remove_prefix(slash + 1);
    // The length test does two jobs: it keeps size() - 4 from wrapping round on a shorter name,
    // and by asking for more than 4 characters it leaves a chunk called just .lua with a visible
    // name. LoginView.lua has 13 characters, so the 4 from position 9 are compared and LoginView
    // remains. The match is case-sensitive: LoginView.LUA keeps its ending.
    if (chunk.size() > 4 && chunk.substr(chunk.size() - 4) == ".lua") chunk.remove_suffix(4);
    // Lua derives a function's name from the way it was called, so a main chunk or a callback
    // started by the host may have none. A known name wins; without one, the top level of a chunk
    // is shown as main and another function as ?. The comparison goes through string_view because
    // == on two char pointers would compare addresses, not text.
    const char* fn = ar.name ? ar.name : (ar.what && std::string_view(ar.what) == "main" ? "main" : "?");
    // Turning the view into a std::string allows the + with char pointers, and the copy frees the
    // result from ar and the Lua strings. Function OnClick in LoginView.lua gives
    // "LoginView.OnClick(): ", whose closing space lets the message follow directly.
    return std::string(chunk) + "." + fn + "(): ";
}

// The message with the Lua caller's label when the call asks for one.
std::string LuaLine(lua_State* L, bool withCaller) {
    // The text is argument 1 of the running binding, so a logger function that uses this helper
    // must keep the message first and the caller flag after it.
    std::string message = OptString(L, 1);
    // The label is looked up only on request, which spares plain lines the walk through the Lua
    // debug interface. With it, the message "login ok" sent by OnClick in LoginView.lua becomes
    // "LoginView.OnClick(): login ok".
    return withCaller ? LuaCallerText(L) + message : message;
}

}  // namespace

// Exposes static members, so no object is involved: a setter finds its new value at stack index 1,
// whereas a setter on a bound instance finds it at 2. Accessor bodies return the number of results
// they leave on the stack, 1 for a getter and 0 for a setter. Getters read the member at the time
// of access, so scripts see later changes made in C++. The quoted name is what scripts write, so
// renaming it breaks them even when the C++ field keeps its name.
void BindLocalConfig(LuaState& state) {
    // The converter must fit the field's type, which the name may not show: zonePort is a text,
    // and isAuditingCode is a number next to the flag isAuditing. Assigning nil to appid, appkey
    // or secretKey clears the optional, which differs from storing an empty text. noDebug is read
    // through load(), so Push gets a plain value. dataBaseUrl goes through accessor functions both
    // ways. In the logger table further down, a missing or nil second argument counts as true for
    // Info, Warning and Error, while Debug and Critical pass it straight to ToBool.
    BindStatic(state.L(), "Zentho.Sys.LocalConfig")
        .StaticProperty("noUpdate", ZFN(Push(L, LocalConfig::noUpdate); return 1;),
                        ZFN(LocalConfig::noUpdate = ToBool(L, 1); return 0;))
        .StaticProperty("useInsideUI", ZFN(Push(L, LocalConfig::useInsideUI); return 1;),
                        ZFN(LocalConfig::useInsideUI = ToBool(L, 1); return 0;))
        .StaticProperty("useInsideLua", ZFN(Push(L, LocalConfig::useInsideLua); return 1;),
                        ZFN(LocalConfig::useInsideLua = ToBool(L, 1); return 0;))
        .StaticProperty("useOutsideLua", ZFN(Push(L, LocalConfig::useOutsideLua); return 1;),
                        ZFN(LocalConfig::useOutsideLua = ToBool(L, 1); return 0;))
        .StaticProperty("useOutsideUI", ZFN(Push(L, LocalConfig::useOutsideUI); return 1;),
                        ZFN(LocalConfig::useOutsideUI = ToBool(L, 1); return 0;))
        .StaticProperty("noDebug", ZFN(Push(L, LocalConfig::noDebug.load()); return 1;),
                        ZFN(LocalConfig::noDebug = ToBool(L, 1); return 0;))
        .StaticProperty("useSDK", ZFN(Push(L, LocalConfig::useSDK); return 1;),
                        ZFN(LocalConfig::useSDK = ToBool(L, 1); return 0;))
        .StaticProperty("isSDKLoginSuccess", ZFN(Push(L, LocalConfig::isSDKLoginSuccess); return 1;),
                        ZFN(LocalConfig::isSDKLoginSuccess = ToBool(L, 1); return 0;))
        .StaticProperty("ptid", ZFN(Push(L, LocalConfig::ptid); return 1;),
                        ZFN(LocalConfig::ptid = CheckIntegral<std::int32_t>(L, 1, "ptid"); return 0;))
        .StaticProperty("testPTID", ZFN(Push(L, LocalConfig::testPTID); return 1;),
                        ZFN(LocalConfig::testPTID = CheckIntegral<std::int32_t>(L, 1, "testPTID"); return 0;))
        .StaticProperty(
            "languageType", ZFN(Push(L, LocalConfig::languageType); return 1;),
            ZFN(LocalConfig::languageType = CheckIntegral<std::int32_t>(L, 1, "languageType"); return 0;))
        .StaticProperty("isAuditing", ZFN(Push(L, LocalConfig::isAuditing); return 1;),
                        ZFN(LocalConfig::isAuditing = ToBool(L, 1); return 0;))
        .StaticProperty("ver", ZFN(Push(L, LocalConfig::ver); return 1;),
                        ZFN(LocalConfig::ver = CheckString(L, 1); return 0;))
        .StaticProperty("ShowFPS", ZFN(Push(L, LocalConfig::ShowFPS); return 1;),
                        ZFN(LocalConfig::ShowFPS = ToBool(L, 1); return 0;))
        .StaticProperty("isLowMemroy", ZFN(Push(L, LocalConfig::isLowMemroy); return 1;),
                        ZFN(LocalConfig::isLowMemroy = ToBool(L, 1); return 0;))
        .StaticProperty("SDKInit", ZFN(Push(L, LocalConfig::SDKInit); return 1;),
                        ZFN(LocalConfig::SDKInit = ToBool(L, 1); return 0;))
        .StaticProperty("forceUpdate", ZFN(Push(L, LocalConfig::forceUpdate); return 1;),
                        ZFN(LocalConfig::forceUpdate = ToBool(L, 1); return 0;))
        .StaticProperty(
            "isAuditingCode", ZFN(Push(L, LocalConfig::isAuditingCode); return 1;),
            ZFN(LocalConfig::isAuditingCode = CheckIntegral<std::int32_t>(L, 1, "isAuditingCode"); return 0;))
        .StaticProperty("sdkPlatform", ZFN(Push(L, LocalConfig::sdkPlatform); return 1;),
                        ZFN(LocalConfig::sdkPlatform = CheckString(L, 1); return 0;))
        .StaticProperty("channelName", ZFN(Push(L, LocalConfig::channelName); return 1;),
                        ZFN(LocalConfig::channelName = CheckString(L, 1); return 0;))
        .StaticProperty("channelId", ZFN(Push(L, LocalConfig::channelId); return 1;),
                        ZFN(LocalConfig::channelId = CheckString(L, 1); return 0;))
        .StaticProperty("cdnUrl", ZFN(Push(L, LocalConfig::cdnUrl); return 1;),
                        ZFN(LocalConfig::cdnUrl = CheckString(L, 1); return 0;))
        .StaticProperty("cdnNum", ZFN(Push(L, LocalConfig::cdnNum); return 1;),
                        ZFN(LocalConfig::cdnNum = CheckIntegral<std::int32_t>(L, 1, "cdnNum"); return 0;))
        .StaticProperty(
            "zoneCdnNum", ZFN(Push(L, LocalConfig::zoneCdnNum); return 1;),
            ZFN(LocalConfig::zoneCdnNum = CheckIntegral<std::int32_t>(L, 1, "zoneCdnNum"); return 0;))
        .StaticProperty("cdn2", ZFN(Push(L, LocalConfig::cdn2); return 1;),
                        ZFN(LocalConfig::cdn2 = CheckString(L, 1); return 0;))
        .StaticProperty("uid", ZFN(Push(L, LocalConfig::uid); return 1;),
                        ZFN(LocalConfig::uid = CheckString(L, 1); return 0;))
        .StaticProperty("baseUrl", ZFN(Push(L, LocalConfig::baseUrl); return 1;),
                        ZFN(LocalConfig::baseUrl = CheckString(L, 1); return 0;))
        .StaticProperty("apiUrl", ZFN(Push(L, LocalConfig::apiUrl); return 1;),
                        ZFN(LocalConfig::apiUrl = CheckString(L, 1); return 0;))
        .StaticProperty("commonUrl", ZFN(Push(L, LocalConfig::commonUrl); return 1;),
                        ZFN(LocalConfig::commonUrl = CheckString(L, 1); return 0;))
        .StaticProperty("testCdnUrl", ZFN(Push(L, LocalConfig::testCdnUrl); return 1;),
                        ZFN(LocalConfig::testCdnUrl = CheckString(L, 1); return 0;))
        .StaticProperty(
            "testCdnNum", ZFN(Push(L, LocalConfig::testCdnNum); return 1;),
            ZFN(LocalConfig::testCdnNum = CheckIntegral<std::int32_t>(L, 1, "testCdnNum"); return 0;))
        .StaticProperty("testPhpUrl", ZFN(Push(L, LocalConfig::testPhpUrl); return 1;),
                        ZFN(LocalConfig::testPhpUrl = CheckString(L, 1); return 0;))
        .StaticProperty("testDataUrl", ZFN(Push(L, LocalConfig::testDataUrl); return 1;),
                        ZFN(LocalConfig::testDataUrl = CheckString(L, 1); return 0;))
        .StaticProperty("testChannelName", ZFN(Push(L, LocalConfig::testChannelName); return 1;),
                        ZFN(LocalConfig::testChannelName = CheckString(L, 1); return 0;))
        .StaticProperty("noZoneState", ZFN(Push(L, LocalConfig::noZoneState); return 1;),
                        ZFN(LocalConfig::noZoneState = ToBool(L, 1); return 0;))
        .StaticProperty("intJHSDK", ZFN(Push(L, LocalConfig::intJHSDK); return 1;),
                        ZFN(LocalConfig::intJHSDK = CheckIntegral<std::int32_t>(L, 1, "intJHSDK"); return 0;))
        .StaticProperty("gameId", ZFN(Push(L, LocalConfig::gameId); return 1;),
                        ZFN(LocalConfig::gameId = CheckString(L, 1); return 0;))
        .StaticProperty("subGameId", ZFN(Push(L, LocalConfig::subGameId); return 1;),
                        ZFN(LocalConfig::subGameId = CheckString(L, 1); return 0;))
        .StaticProperty("zoneIp", ZFN(Push(L, LocalConfig::zoneIp); return 1;),
                        ZFN(LocalConfig::zoneIp = CheckString(L, 1); return 0;))
        .StaticProperty("zonePort", ZFN(Push(L, LocalConfig::zonePort); return 1;),
                        ZFN(LocalConfig::zonePort = CheckString(L, 1); return 0;))
        .StaticProperty("zoneId", ZFN(Push(L, LocalConfig::zoneId); return 1;),
                        ZFN(LocalConfig::zoneId = CheckString(L, 1); return 0;))
        .StaticProperty("uiVer", ZFN(Push(L, LocalConfig::uiVer); return 1;),
                        ZFN(LocalConfig::uiVer = CheckString(L, 1); return 0;))
        .StaticProperty("isCheckHotLogin", ZFN(Push(L, LocalConfig::isCheckHotLogin); return 1;),
                        ZFN(LocalConfig::isCheckHotLogin = ToBool(L, 1); return 0;))
        .StaticProperty("roleId", ZFN(Push(L, LocalConfig::roleId); return 1;),
                        ZFN(LocalConfig::roleId = CheckString(L, 1); return 0;))
        .StaticProperty("gameIsQuit", ZFN(Push(L, LocalConfig::gameIsQuit); return 1;),
                        ZFN(LocalConfig::gameIsQuit = ToBool(L, 1); return 0;))
        .StaticProperty("gameLife", ZFN(Push(L, LocalConfig::gameLife); return 1;),
                        ZFN(LocalConfig::gameLife = CheckIntegral<std::int32_t>(L, 1, "gameLife"); return 0;))
        .StaticProperty("isPAD", ZFN(Push(L, LocalConfig::isPAD); return 1;),
                        ZFN(LocalConfig::isPAD = ToBool(L, 1); return 0;))
        .StaticProperty("isLoginAnim", ZFN(Push(L, LocalConfig::isLoginAnim); return 1;),
                        ZFN(LocalConfig::isLoginAnim = ToBool(L, 1); return 0;))
        .StaticProperty("appid", ZFN(Push(L, LocalConfig::appid); return 1;),
                        ZFN(if (lua_isnil(L, 1)) LocalConfig::appid.reset();
                            else LocalConfig::appid = CheckString(L, 1); return 0;))
        .StaticProperty("appkey", ZFN(Push(L, LocalConfig::appkey); return 1;),
                        ZFN(if (lua_isnil(L, 1)) LocalConfig::appkey.reset();
                            else LocalConfig::appkey = CheckString(L, 1); return 0;))
        .StaticProperty("secretKey", ZFN(Push(L, LocalConfig::secretKey); return 1;),
                        ZFN(if (lua_isnil(L, 1)) LocalConfig::secretKey.reset();
                            else LocalConfig::secretKey = CheckString(L, 1); return 0;))
        .StaticProperty("productId", ZFN(Push(L, LocalConfig::productId); return 1;),
                        ZFN(LocalConfig::productId = CheckString(L, 1); return 0;))
        .StaticProperty("isQQPC", ZFN(Push(L, LocalConfig::isQQPC); return 1;),
                        ZFN(LocalConfig::isQQPC = ToBool(L, 1); return 0;))
        .StaticProperty("is360PC", ZFN(Push(L, LocalConfig::is360PC); return 1;),
                        ZFN(LocalConfig::is360PC = ToBool(L, 1); return 0;))
        .StaticProperty("downloadRes", ZFN(Push(L, LocalConfig::downloadRes); return 1;),
                        ZFN(LocalConfig::downloadRes = ToBool(L, 1); return 0;))
        .StaticProperty("downloadResUrl", ZFN(Push(L, LocalConfig::downloadResUrl); return 1;),
                        ZFN(LocalConfig::downloadResUrl = CheckString(L, 1); return 0;))
        .StaticProperty("isUnzipRes", ZFN(Push(L, LocalConfig::isUnzipRes); return 1;),
                        ZFN(LocalConfig::isUnzipRes = ToBool(L, 1); return 0;))
        .StaticProperty("appendAbRecord", ZFN(Push(L, LocalConfig::appendAbRecord); return 1;),
                        ZFN(LocalConfig::appendAbRecord = ToBool(L, 1); return 0;))
        .Static("GetPhpUrl", ZFN(Push(L, LocalConfig::GetPhpUrl()); return 1;))
        .Static("GetPhpApiUrl", ZFN(Push(L, LocalConfig::GetPhpApiUrl()); return 1;))
        .Static("GetPhpCommonUrl", ZFN(Push(L, LocalConfig::GetPhpCommonUrl()); return 1;))
        .Static("GetPTID", ZFN(Push(L, LocalConfig::GetPTID()); return 1;))
        .Static("GetCdnUrl", ZFN(Push(L, LocalConfig::GetCdnUrl()); return 1;))
        .Static("GetCdnNum", ZFN(Push(L, LocalConfig::GetCdnNum()); return 1;))
        .Static("GetDataBaseUrl", ZFN(Push(L, LocalConfig::GetDataBaseUrl()); return 1;))
        .Static("CreateDataBaseUrl", ZFN(LocalConfig::CreateDataBaseUrl(); return 0;))
        .StaticProperty("dataBaseUrl", ZFN(Push(L, LocalConfig::dataBaseUrl()); return 1;),
                        ZFN(LocalConfig::SetDataBaseUrl(CheckString(L, 1)); return 0;))
        .Static("GetVersionTranslate",
                ZFN(Push(L, LocalConfig::GetVersionTranslate(CheckString(L, 1))); return 1;))
        .Static("ChangeGameLife", ZFN(LocalConfig::ChangeGameLife(CheckInt(L, 1)); return 0;))
        .Static("CheckNewPackage", ZFN(LocalConfig::CheckNewPackage(); return 0;))
        .Alias("LocalConfig");

    // The logger as scripts use it: the caller text, when asked for, names the Lua caller.
    BindStatic(state.L(), "Zentho.util.LoggerHelper")
        .Static("Debug", ZFN(LoggerHelper::Debug(LuaLine(L, ToBool(L, 2)), false); return 0;))
        .Static("Info",
                ZFN(LoggerHelper::Info(LuaLine(L, lua_isnoneornil(L, 2) || ToBool(L, 2)), false); return 0;))
        .Static(
            "Warning",
            ZFN(LoggerHelper::Warning(LuaLine(L, lua_isnoneornil(L, 2) || ToBool(L, 2)), false); return 0;))
        .Static("Error",
                ZFN(LoggerHelper::Error(OptString(L, 1), lua_isnoneornil(L, 2) || ToBool(L, 2)); return 0;))
        .Static("Critical", ZFN(LoggerHelper::Critical(OptString(L, 1), ToBool(L, 2)); return 0;))
        .Static("reportData", ZFN(LoggerHelper::reportData(OptString(L, 1)); return 0;))
        .Alias("LoggerHelper");
}

}  // namespace ZenthoLua
