// Lua bindings of the device bridge: AndroidUtil (the host's calls and values), the channel constants, and
// the iOS utility and notification stand-ins.

#include "foundation/AndroidUtil.h"
#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/LuaValues.h"

namespace ZenthoLua {

using namespace ZenthoBind;
using namespace Zentho::util;

namespace {

// Publishes the device calls, the channel settings and the iOS helpers to Lua. Short macros
// generate the repetitive entries, and those that need argument checks or conversions are written
// out between them. Device values are fetched by calling C++ at the moment a script reads them,
// while the channel settings are shared C++ variables that scripts can also change. Byte results
// pass through PushBytes, which turns an absent result into nil, so a script can tell a failed
// read from data that is merely empty.
void PushBytes(lua_State* L, const std::optional<AndroidUtil::Bytes>& b) {
    if (b)
        Push(L, *b);
    else
        lua_pushnil(L);
}

// A property whose getter calls the C++ function on each read, so a script writes
// AndroidUtil.batteryLevel without parentheses. Despite the macro's name nothing restricts it to
// integers; Push goes by the type the function returns. The expansion starts with a dot, so it
// works only inside a builder chain.
#define ZINT(name) .StaticProperty(#name, ZFN(Push(L, AndroidUtil::name()); return 1;))
// A function the script has to call, with one result; #name keeps the Lua key spelled exactly as
// in C++.
#define ZSTATIC_RET(name) .Static(#name, ZFN(Push(L, AndroidUtil::name()); return 1;))
// For calls made only for their effect: the lambda returns 0, so the script receives no value.
#define ZSTATIC_VOID(name) .Static(#name, ZFN(AndroidUtil::name(); return 0;))

}  // namespace

void BindDeviceBridge(LuaState& state) {
    lua_State* L0 = state.L();
    // Lua keys are case-sensitive, so getScreenBrightness and GetScreenBrightness are separate
    // entries. Their setters differ as well: the lower-case one takes a float and the other an
    // integer.
    BindStatic(L0, "Zentho.util.AndroidUtil")
        .Static("ReportMsg", ZFN(AndroidUtil::ReportMsg(CheckString(L, 1)); return 0;))
            ZSTATIC_RET(getScreenBrightness)
        .Static("setScreenBrightness", ZFN(AndroidUtil::setScreenBrightness(detail::KeptFloat(L, 1, nullptr)); return 0;))
        .Static("PSMDelayTime", ZFN(AndroidUtil::PSMDelayTime(detail::KeptFloat(L, 1, nullptr)); return 0;))
            ZSTATIC_RET(PSMGetDelayTime) ZSTATIC_VOID(PSMStart) ZSTATIC_VOID(PSMEnd)
                ZSTATIC_RET(getUnixTimeByCalendar) ZSTATIC_RET(getElectricValue) ZSTATIC_RET(getPackageName)
                    ZSTATIC_RET(GetDownLoadPath)
        .Static("CopyLabelText", ZFN(AndroidUtil::CopyLabelText(CheckString(L, 1)); return 0;))
            ZSTATIC_VOID(ShowExit) ZSTATIC_VOID(ExitGame) ZSTATIC_VOID(ScanQrCode) ZSTATIC_RET(GetMemInfo)
                ZSTATIC_RET(GetUSS) ZSTATIC_VOID(TestCrash) ZSTATIC_RET(GetVersionName)
                    ZSTATIC_RET(GetVersionCode) ZSTATIC_VOID(Restart) ZSTATIC_RET(getFileDir)
                        ZSTATIC_RET(GetDCIMPath)
        .Static("RefreshFile", ZFN(AndroidUtil::RefreshFile(CheckString(L, 1)); return 0;)) ZINT(batteryLevel)
            ZINT(isbatteryCharge) ZINT(isWifiNet) ZINT(wifiLevel) ZINT(netWorkType) ZINT(getIP) ZINT(imeiStr)
                ZSTATIC_RET(GetCpuInfo) ZSTATIC_VOID(HideSplashScreen) ZSTATIC_RET(GetScreenBrightness)
        .Static("SetScreenBrightness", ZFN(AndroidUtil::SetScreenBrightness(CheckInt(L, 1)); return 0;))
        .Static("LoadByteByFile",
                ZFN(PushBytes(L, AndroidUtil::LoadByteByFile(detail::ScriptReadPath(L, 1))); return 1;))
        .Static("GetStreamAssetByte",
                ZFN(PushBytes(L, AndroidUtil::GetStreamAssetByte(CheckString(L, 1))); return 1;))
        .Static("ReadAssetFile", ZFN(PushBytes(L, AndroidUtil::ReadAssetFile(CheckString(L, 1))); return 1;))
            ZSTATIC_RET(GetChannelID) ZSTATIC_RET(GetQQAid) ZSTATIC_RET(GetIsMainGame)
                ZSTATIC_RET(GetCountryCode4Kimvo)
        .Alias("AndroidUtil");

// Reads and writes the C++ variable itself, so a script's assignment is seen at once by C++ code
// using the same setting. A static setter has no receiver, hence the new value sits at index 1.
#define ZCC_STR(name)                                                      \
    .StaticProperty(#name, ZFN(Push(L, ChannelConstant::name); return 1;), \
                    ZFN(ChannelConstant::name = CheckString(L, 1); return 0;))
// As ZCC_STR, but the assigned value has to pass CheckInt.
#define ZCC_INT(name)                                                      \
    .StaticProperty(#name, ZFN(Push(L, ChannelConstant::name); return 1;), \
                    ZFN(ChannelConstant::name = CheckInt(L, 1); return 0;))
    // The entries written out by hand do not fit the macros. sourcePlatform is optional, and
    // assigning nil clears it instead of failing the string check. appPtid goes through accessor
    // functions rather than a plain variable. biPf has no setter, and biUID is a function to be
    // called, not a property.
    BindStatic(L0, "Zentho.util.ChannelConstant") ZCC_STR(pf) ZCC_STR(snid) ZCC_INT(subChannel)
        ZCC_STR(extraChannel) ZCC_STR(productName) ZCC_STR(pfChannel) ZCC_INT(pfptid) ZCC_STR(versionCheckBG)
            .StaticProperty("sourcePlatform", ZFN(Push(L, ChannelConstant::sourcePlatform); return 1;),
                            ZFN(if (lua_isnil(L, 1)) ChannelConstant::sourcePlatform.reset();
                                else ChannelConstant::sourcePlatform = CheckString(L, 1); return 0;))
            .StaticProperty("appPtid", ZFN(Push(L, ChannelConstant::appPtid()); return 1;),
                            ZFN(ChannelConstant::SetAppPtid(CheckInt(L, 1)); return 0;))
            .StaticProperty("biPf", ZFN(Push(L, ChannelConstant::biPf()); return 1;))
            .Static("biUID", ZFN(Push(L, ChannelConstant::biUID()); return 1;))
            .Alias("ChannelConstant");
#undef ZCC_STR
#undef ZCC_INT

    // New hands over a unique_ptr, so the C++ side keeps no ownership of the object it creates for
    // the script.
    BindClass<IOSUtil>(L0, "IOSUtil")
        .Static("New", ZFN(PushOwned(L, std::make_unique<IOSUtil>()); return 1;));
    // Scripts get the one shared object through Instance, which pushes its address without handing
    // over ownership; there is no New here. The methods then take that object at index 1 and their
    // own arguments from 2.
    BindClass<iOSNotificationMessage>(L0, "iOSNotificationMessage")
        .StaticProperty("Instance", ZFN(PushRef(L, &iOSNotificationMessage::Instance()); return 1;))
        .Method("resetiOSNotificationMessages",
                ZFN(Check<iOSNotificationMessage>(L, 1)->resetiOSNotificationMessages(CheckString(L, 2));
                    return 0;))
        .Method("NotificationMessage", ZFN(Check<iOSNotificationMessage>(L, 1)->NotificationMessage(
                                           CheckString(L, 2), CheckInt(L, 3), ToBool(L, 4));
                                           return 0;))
        .Method("OnApplicationPause",
                ZFN(Check<iOSNotificationMessage>(L, 1)->OnApplicationPause(ToBool(L, 2)); return 0;))
        .Method("CleanNotification",
                ZFN(Check<iOSNotificationMessage>(L, 1)->CleanNotification(); return 0;));
}

}  // namespace ZenthoLua
