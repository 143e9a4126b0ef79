// Lua bindings of ZenthoLua.LuaUtil and ZenthoLua.LuaHelper. Out values come back as extra results: the
// caller passes a placeholder (nil) in each out position.

#include "engine/platform/Log.h"
#include "foundation/AndroidUtil.h"
#include "foundation/LoggerHelper.h"
#include "foundation/Utf16Text.h"
#include "runtime/CSEventTool.h"
#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/LuaUtil.h"
#include "runtime/lua/LuaValues.h"

namespace ZenthoLua {

using namespace ZenthoBind;
using Zentho::util::AndroidUtil;

namespace {

LuaUtil::NumberOrText NumberOrText(lua_State* L, int idx) {
    // A number arrives as a Lua double, exact for whole values up to 2^53. A larger one such as
    // 9007199254740993 comes through whole only as a text, which the next branch hands on
    // unparsed.
    if (lua_type(L, idx) == LUA_TNUMBER) return lua_tonumber(L, idx);
    if (lua_type(L, idx) == LUA_TSTRING) return CheckString(L, idx);
    if (lua_type(L, idx) == LUA_TBOOLEAN) return lua_toboolean(L, idx) ? 1.0 : 0.0;
    luaL_error(L, "bad argument #%d (number or string expected, got %s)", idx, luaL_typename(L, idx));
    return 0.0;
}

// A scene object or a transform argument, as a transform.
Engine::Transform* TransformArg(lua_State* L, int idx) {
    // To gives null for a kind that does not fit, which leads on to the next test. A transform is
    // returned as it is; a scene object or another component is asked for its transform.
    if (auto* t = To<Engine::Transform>(L, idx)) return t;
    if (auto* o = To<Engine::SceneObject>(L, idx)) return o->transform();
    if (auto* c = To<Engine::Component>(L, idx)) return c->transform();
    // This raises a Lua error and does not come back, so the nullptr below is not what callers
    // such as Child and Peer get to dereference; it is there for the compiler.
    luaL_error(L, "bad argument #%d (scene object or transform expected)", idx);
    return nullptr;
}

// Keeps a missing result apart from an empty one: no value becomes nil, while zero bytes still go
// through Push. Scripts can therefore test for nil to see whether there was a result at all.
void PushBytesOrNil(lua_State* L, const std::optional<Bytes>& b) {
    if (b)
        Push(L, *b);
    else
        lua_pushnil(L);
}

void CallLuaWith(lua_State* L, int fnIdx, int argIdx) {
    // Without a function at fnIdx nothing is called and no error is raised, so scripts may leave
    // the callback out.
    if (!lua_isfunction(L, fnIdx)) return;
    // The function must lie below its argument for the call, so it is pushed first. Both indexes
    // must be absolute, like the 2 and 1 the callers pass: a relative one could point at another
    // slot after the first push. The call takes one argument and asks for no results, and the
    // original values stay where they were.
    lua_pushvalue(L, fnIdx);
    lua_pushvalue(L, argIdx);
    LuaState::From(L)->Call(1, 0);
}

}  // namespace

// LuaPath returns its out value as a second result: the call fills kind, so kind must be pushed
// after it, not before. GetLuaRealPath also takes a starting kind from argument 2, or 0 when it is
// left out. Child picks its overload by the exact Lua type, so 1 is an index and "1" is a name.
// CheckNull is true for nil and for a boxed object that is no longer alive; a value without a box
// gives false.
void BindLuaUtil(LuaState& state) {
    lua_State* L0 = state.L();
    BindStatic(L0, "ZenthoLua.LuaUtil")
        .Static("Int", ZFN(Push(L, LuaUtil::Int(NumberOrText(L, 1))); return 1;))
        .Static("Long", ZFN(Push(L, LuaUtil::Long(NumberOrText(L, 1))); return 1;))
        .Static("Float", ZFN(Push(L, LuaUtil::Float(NumberOrText(L, 1))); return 1;))
        .Static("RandomInt", ZFN(Push(L, LuaUtil::RandomInt(CheckInt(L, 1), CheckInt(L, 2))); return 1;))
        .Static("Random", ZFN(Push(L, LuaUtil::Random(CheckFloat(L, 1), CheckFloat(L, 2))); return 1;))
        .Static("Uid", ZFN(Push(L, LuaUtil::Uid(CheckString(L, 1))); return 1;))
        .Static("GetTime", ZFN(Push(L, LuaUtil::GetTime()); return 1;))
        .Static("IsNumeric",
                ZFN(std::optional<std::string> s; if (!lua_isnoneornil(L, 1)) s = CheckString(L, 1);
                    Push(L, LuaUtil::IsNumeric(s)); return 1;))
        .Static("IsNumber", ZFN(Push(L, LuaUtil::IsNumber(OptString(L, 1))); return 1;))
        .Static("GetOrCreate", ZFN(PushEngineObject(L, LuaUtil::GetOrCreate(*Check<Engine::SceneObject>(L, 1),
                                                                            CheckString(L, 2)));
                                   return 1;))
        .Static("Child", ZFN(Engine::Transform* t = TransformArg(L, 1); if (lua_type(L, 2) == LUA_TNUMBER)
                                 PushObject(L, LuaUtil::Child(*t, CheckInt(L, 2)));
                             else PushObject(L, LuaUtil::Child(*t, CheckString(L, 2))); return 1;))
        .Static("Peer", ZFN(PushObject(L, LuaUtil::Peer(*TransformArg(L, 1), CheckString(L, 2))); return 1;))
        .Static("ClearChild", ZFN(LuaUtil::ClearChild(CheckOpt<Engine::Transform>(L, 1)); return 0;))
        .Static(
            "GetInParent",
            ZFN(PushEngineObject(L, LuaUtil::GetInParent(*TransformArg(L, 1), CheckString(L, 2))); return 1;))
        .Static("CheckNull",
                ZFN(Push(L, lua_isnoneornil(L, 1) || (ToBox(L, 1) && !BoxAlive(L, 1))); return 1;))
        .Static("AddComponent",
                ZFN(PushEngineObject(L, LuaUtil::AddComponent(*Check<Engine::SceneObject>(L, 1),
                                                              CheckString(L, 2), CheckString(L, 3)));
                    return 1;))
        .Static("PrepareFont",
                ZFN(LuaUtil::PrepareFont(*Check<Engine::Text>(L, 1), CheckString(L, 2), CheckInt(L, 3));
                    return 0;))
        .Static("SetColdMask",
                ZFN(LuaUtil::SetColdMask(CheckOpt<Engine::Image>(L, 1), CheckInt(L, 2)); return 0;))
        .Static("UnloadAsset", ZFN(LuaUtil::UnloadAsset(To<Engine::Object>(L, 1)); return 0;))
        .Static("SetBackgroundLoadingPriority",
                ZFN(LuaUtil::SetBackgroundLoadingPriority(CheckInt(L, 1)); return 0;))
        .Static("Encode", ZFN(Push(L, LuaUtil::Encode(CheckString(L, 1))); return 1;))
        .Static("Decode", ZFN(Push(L, LuaUtil::Decode(CheckString(L, 1))); return 1;))
        .Static("HashToMD5Hex", ZFN(Push(L, LuaUtil::HashToMD5Hex(CheckString(L, 1))); return 1;))
        .Static("md5", ZFN(Push(L, LuaUtil::md5(CheckString(L, 1))); return 1;))
        .Static("md5file", ZFN(Push(L, LuaUtil::md5file(detail::ScriptReadPath(L, 1))); return 1;))
        .Static("GetKey", ZFN(Push(L, LuaUtil::GetKey(CheckString(L, 1))); return 1;))
        .Static("GetInt", ZFN(Push(L, LuaUtil::GetInt(CheckString(L, 1))); return 1;))
        .Static("GetString", ZFN(Push(L, LuaUtil::GetString(CheckString(L, 1))); return 1;))
        .Static("HasKey", ZFN(Push(L, LuaUtil::HasKey(CheckString(L, 1))); return 1;))
        .Static("SetInt", ZFN(LuaUtil::SetInt(CheckString(L, 1), CheckInt(L, 2)); return 0;))
        .Static("SetString", ZFN(LuaUtil::SetString(CheckString(L, 1), CheckString(L, 2)); return 0;))
        .Static("RemoveData", ZFN(LuaUtil::RemoveData(CheckString(L, 1)); return 0;))
        .Static("copyText", ZFN(LuaUtil::copyText(CheckString(L, 1)); return 0;))
        .Static("LuaPath", ZFN(int kind = 0; Push(L, LuaUtil::LuaPath(CheckString(L, 1), kind));
                               Push(L, kind); return 2;))
        .Static("GetLuaRealPath",
                ZFN(int kind = OptIntegral<int>(L, 2, 0);
                    Push(L, LuaUtil::GetLuaRealPath(CheckString(L, 1), kind)); Push(L, kind); return 2;))
        .Static("GetRealPath", ZFN(Push(L, LuaUtil::GetRealPath(CheckString(L, 1))); return 1;))
        .Static("LoadLuaBytes", ZFN(PushBytesOrNil(L, LuaUtil::LoadLuaBytes(CheckString(L, 1))); return 1;))
        .Static("ReadFile", ZFN(Push(L, LuaUtil::ReadFile(CheckString(L, 1))); return 1;))
        .Static("GetFileText", ZFN(Push(L, LuaUtil::GetFileText(detail::ScriptReadPath(L, 1))); return 1;))
        .Static("GetRelativePath", ZFN(Push(L, LuaUtil::GetRelativePath()); return 1;))
        .Static("AppContentPath", ZFN(Push(L, LuaUtil::AppContentPath()); return 1;))
        .Static("SearchLuaPath", ZFN(Push(L, LuaUtil::SearchLuaPath(CheckString(L, 1))); return 1;))
        .Static("AddLuaPath", ZFN(LuaUtil::AddLuaPath(CheckString(L, 1)); return 0;))
        .Static("RemoveLuaPath", ZFN(LuaUtil::RemoveLuaPath(CheckString(L, 1)); return 0;))
        .Static("LuaWrapPath", ZFN(Push(L, LuaUtil::LuaWrapPath()); return 1;))
        .Static("Log", ZFN(LuaUtil::Log(OptString(L, 1)); return 0;))
        .Static("LogWarning", ZFN(LuaUtil::LogWarning(OptString(L, 1)); return 0;))
        .Static("LogError", ZFN(LuaUtil::LogError(OptString(L, 1), ToBool(L, 2)); return 0;))
        .Static("reportBIData", ZFN(LuaUtil::reportBIData(OptString(L, 1)); return 0;))
        .Static("SendCmd",
                // A missing command is ignored, as the session's listener does.
                ZFN(if (lua_isnoneornil(L, 1)) {
                    // This branch leaves before anything is sent, so listeners of SEND_CMD do not
                    // receive an array around a nil. With a command, the converted value is the
                    // single element of the array.
                    Zentho::util::LoggerHelper::Debug("SendCmd: no command, nothing sent");
                    return 0;
                } CSEventTool::Send("SEND_CMD", ObjectArray{ToAny(*LuaState::From(L), 1)});
                    return 0;))
        .Static("LoadAsset",
                ZFN(PushObject(L, LuaUtil::LoadAsset(ToAny(*LuaState::From(L), 1), CheckString(L, 2)));
                    return 1;))
        .Static("LoadPrefab", ZFN(PushObject(L, LuaUtil::LoadPrefab(CheckString(L, 1))); return 1;))
        .Static("ClearMemory", ZFN(LuaUtil::ClearMemory(); return 0;))
        .Static("SetBuglyKey", ZFN(LuaUtil::SetBuglyKey(CheckString(L, 1), OptString(L, 2)); return 0;))
        .Static("SetSilentDownRate", ZFN(LuaUtil::SetSilentDownRate(CheckInt(L, 1)); return 0;))
        .Static("NetAvailable", ZFN(Push(L, LuaUtil::NetAvailable()); return 1;))
        .Static("IsWifi", ZFN(Push(L, LuaUtil::IsWifi()); return 1;))
        .Static("isApplePlatform", ZFN(Push(L, LuaUtil::isApplePlatform()); return 1;))
        .Static("isWifiNet", ZFN(Push(L, AndroidUtil::isWifiNet()); return 1;))
        .Static("netWorkType", ZFN(Push(L, AndroidUtil::netWorkType()); return 1;))
        .Static("batteryLevel", ZFN(Push(L, AndroidUtil::batteryLevel()); return 1;))
        .Static("isbatteryCharge", ZFN(Push(L, AndroidUtil::isbatteryCharge()); return 1;))
        .Static("GetCpuInfo", ZFN(Push(L, AndroidUtil::GetCpuInfo()); return 1;))
        .Static("SetScreenBrightness", ZFN(AndroidUtil::SetScreenBrightness(CheckInt(L, 1)); return 0;))
        .Static("GetScreenBrightness", ZFN(Push(L, AndroidUtil::GetScreenBrightness()); return 1;))
        .Static("ScanQrCode", ZFN(AndroidUtil::ScanQrCode(); return 0;))
        .Static("CheckEnvironment", ZFN(Push(L, true); return 1;))
        .Static("CheckGetHasAndroidAR", ZFN(Push(L, true); return 1;))
        .Static("CheckIsUseNewMainUIPackage", ZFN(Push(L, true); return 1;))
        .Static("CheckIOSShareByIpad", ZFN(Push(L, true); return 1;))
        .Static("Vibrate", ZFN((void)L; return 0;))
        .Static("BeginSample", ZFN((void)L; return 0;))
        .Static("EndSample", ZFN((void)L; return 0;))
        .Static("OpenIOSEvaluation", ZFN((void)L; return 0;))
        .Static("LuaListenerChanged", ZFN((void)L; return 0;))
        .Alias("LuaUtil");

    // Some entries give scripts a second name for a call already bound above: CopyToClipBoard is
    // copyText and CheckIsWifi is isWifiNet, so a change to the wrapped function shows under both.
    // OnCallLuaFunc and OnJsonCallFunc both hand argument 1 to the function at index 2, but the
    // first calls it before logging and the second after. Their lengths differ too: the first
    // counts bytes and the second UTF-16 units, so a UTF-8 "é" counts as 2 and as 1.
    BindStatic(L0, "ZenthoLua.LuaHelper")
        .Static("GetType", ZFN(PushPath(L, CheckString(L, 1)); if (!lua_istable(L, -1)) {
                    // The value found under the path is not a table, so nil takes its place and
                    // the stack still holds one result. A path that leads to a function or a
                    // number thus looks the same to the script as one that leads nowhere.
                    lua_pop(L, 1);
                    lua_pushnil(L);
                } return 1;))
        .Static("GameObjectSendMessage",
                ZFN(LuaHelper::GameObjectSendMessage(*Check<Engine::SceneObject>(L, 1), CheckString(L, 2),
                                                     ToAny(*LuaState::From(L), 3), ToBool(L, 4));
                    return 0;))
        .Static("OnCallLuaFunc",
                ZFN(std::size_t n = 0; luaL_checklstring(L, 1, &n); CallLuaWith(L, 2, 1);
                    Engine::Log::Warning("OnCallLuaFunc length:>>" + std::to_string(n)); return 0;))
        .Static("OnJsonCallFunc", ZFN(std::string s = CheckString(L, 1);
                                      Engine::Log::Warning("OnJsonCallback data:>>" + s + " lenght:>>" +
                                                           std::to_string(Zentho::util::Utf16Length(s)));
                                      CallLuaWith(L, 2, 1); return 0;))
        .Static("CopyToClipBoard", ZFN(LuaUtil::copyText(CheckString(L, 1)); return 0;))
        .Static("CheckIsWifi", ZFN(Push(L, AndroidUtil::isWifiNet()); return 1;))
        .Static("GetWifiStrength", ZFN(Push(L, AndroidUtil::wifiLevel()); return 1;))
        .Static("GetNetworkType", ZFN(Push(L, AndroidUtil::netWorkType()); return 1;))
        .Static("IsbatteryCharge", ZFN(Push(L, AndroidUtil::isbatteryCharge()); return 1;))
        .Static("GetBatteryLevel", ZFN(Push(L, AndroidUtil::batteryLevel()); return 1;))
        .Static("GetImeiStr", ZFN(Push(L, AndroidUtil::imeiStr()); return 1;))
        .Static("GetNotchHeight", ZFN(Push(L, LuaHelper::GetNotchHeight()); return 1;))
        .Static("GetTextContent",
                ZFN(Push(L, LuaHelper::GetTextContent(CheckString(L, 1), CheckString(L, 2))); return 1;))
        .Static("GetBytes",
                ZFN(PushBytesOrNil(L, LuaHelper::GetBytes(CheckString(L, 1), CheckString(L, 2))); return 1;))
        .Static("GetByteList",
                ZFN(
                    auto grid = LuaHelper::GetByteList(CheckString(L, 1), CheckString(L, 2), CheckInt(L, 3),
                                                       CheckInt(L, 4), CheckInt(L, 5));
                    if (!grid) {
                        // No grid gives nil, which a script can tell from the empty table that a
                        // grid without entries gives.
                        lua_pushnil(L);
                        return 1;
                    } lua_newtable(L);
                    for (const auto& [key, bytes]
                         : *grid) {
                        // The size is given in advance, so filling the list needs no regrowth.
                        // This table lies above the outer one; in both lua_rawseti calls the value
                        // to store is on top and its table just below, hence the -2.
                        lua_createtable(L, static_cast<int>(bytes.size()), 0);
                        for (std::size_t i = 0; i < bytes.size(); ++i) {
                            lua_pushnumber(L, bytes[i]);
                            // Lua lists start at 1, so the byte at i goes to i + 1: bytes {7, 9}
                            // give t[1] = 7 and t[2] = 9. The call also pops the number, which
                            // leaves the inner table on top for the next byte.
                            lua_rawseti(L, -2, static_cast<int>(i + 1));
                        }
                        // The outer table takes the grid's own key without a shift, unlike the
                        // bytes within, so a key of 0 would stay 0 and ipairs would not visit it.
                        // Storing pops the inner table, and after the last key the outer table is
                        // on top as the single result.
                        lua_rawseti(L, -2, key);
                    } return 1;))
        .Alias("LuaHelper");
}

}  // namespace ZenthoLua
