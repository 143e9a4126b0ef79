// Lua bindings of the foundation classes the scripts reach: the device bridge and its companions, the
// scene, layer and maths utilities and the quaternion maths (tables in, plain numbers out: each out value
// has a placeholder argument and comes back as an extra result).

#include "foundation/AndroidUtil.h"
#include "foundation/GameObjectUtil.h"
#include "foundation/LayerUtil.h"
#include "foundation/MathUtil.h"
#include "foundation/RewriteQuaternion.h"
#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/LuaValues.h"

namespace ZenthoLua {

using namespace ZenthoBind;
using namespace Zentho::util;
using Rewrite::Quaternion;

namespace {

// Returns a quaternion to Lua as four separate numbers in the order x, y, z, w, so no table is
// created. The identity rotation arrives as 0, 0, 0, 1. Bindings return this function's result
// directly as their own result count.
int PushQuat(lua_State* L, Engine::Quat q) {
    Push(L, q.x);
    Push(L, q.y);
    Push(L, q.z);
    Push(L, q.w);
    // The count must equal the number of pushes: Lua takes that many values from the top of the
    // stack as results and ignores the arguments and placeholders lying below them.
    return 4;
}

// Quaternion operations are called with an exact argument count: ins then one placeholder per out value.
void Arity(lua_State* L, int n) {
    // An explicit nil counts as an argument, so scripts can pass nil for an unread placeholder but
    // cannot leave it out. Euler, for example, has three inputs and four outputs and expects 7;
    // ToEuler has one input and three outputs and expects 4. luaL_error does not return.
    if (lua_gettop(L) != n)
        luaL_error(L, "wrong number of arguments: %d given, %d expected", lua_gettop(L), n);
}

// Keeps "no data" apart from "empty data": a missing value becomes nil, while a present but empty
// block still goes through Push. Scripts can therefore test the result against nil.
void PushBytes(lua_State* L, const std::optional<AndroidUtil::Bytes>& b) {
    if (b)
        Push(L, *b);
    else
        lua_pushnil(L);
}

// For arguments where an object is required, since the callee takes a reference. Bindings whose
// callee takes a pointer use CheckOpt instead.
Engine::SceneObject& ObjArg(lua_State* L, int idx) {
    return *Check<Engine::SceneObject>(L, idx);
}

// Registers a getter that calls the AndroidUtil function on each read, so the script gets the
// current answer and not one stored at binding time. No setter is given. The result need not be an
// integer; Push is chosen by the function's return type.
#define ZINT(name) .StaticProperty(#name, ZFN(Push(L, AndroidUtil::name()); return 1;))
// For functions without parameters that give one result. The stringised name is also the Lua key,
// so renaming the C++ function renames what scripts must call.
#define ZSTATIC_RET(name) .Static(#name, ZFN(Push(L, AndroidUtil::name()); return 1;))
// The counterpart without a result: it returns 0, so a script that assigns the call gets nil.
#define ZSTATIC_VOID(name) .Static(#name, ZFN(AndroidUtil::name(); return 0;))
// Here the name is a variable, not a function, so reading and writing both go to the same
// LayerUtil static and a script's assignment is seen by C++ code that reads it later. The setter
// finds its value at index 1, because a static property has no self argument.
#define ZMASK(name)                                                  \
    .StaticProperty(#name, ZFN(Push(L, LayerUtil::name); return 1;), \
                    ZFN(LayerUtil::name = CheckIntegral<std::int32_t>(L, 1, #name); return 0;))

}  // namespace

void BindFoundation(LuaState& state) {
    // This state is used only for registering. The bodies inside ZFN work on L, the state of the
    // call being served, and must not use L0.
    lua_State* L0 = state.L();
    // Lua keys are case-sensitive, so setScreenBrightness, which takes a float, and
    // SetScreenBrightness, which takes an integer, are separate entries. The ZINT names, getIP
    // among them, are read as properties without parentheses. LoadByteByFile passes its path
    // through ScriptReadPath, while the two asset readers hand over the name as it is; all three
    // give nil when there is no data.
    BindStatic(L0, "Zentho.util.AndroidUtil")
        .Static("ReportMsg", ZFN(AndroidUtil::ReportMsg(CheckString(L, 1)); return 0;))
            ZSTATIC_RET(getScreenBrightness)
        .Static("setScreenBrightness", ZFN(AndroidUtil::setScreenBrightness(CheckFloat(L, 1)); return 0;))
        .Static("PSMDelayTime", ZFN(AndroidUtil::PSMDelayTime(CheckFloat(L, 1)); return 0;))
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

// Like ZMASK, this exposes a variable for reading and writing, but with a text check on
// assignment. It is undefined again after the one chain that uses it, so the short name does not
// leak into later bindings.
#define ZCC_STR(name)                                                      \
    .StaticProperty(#name, ZFN(Push(L, ChannelConstant::name); return 1;), \
                    ZFN(ChannelConstant::name = CheckString(L, 1); return 0;))
// Differs from the text form only in the check, so a field has to use the macro that fits its C++
// type.
#define ZCC_INT(name)                                                      \
    .StaticProperty(#name, ZFN(Push(L, ChannelConstant::name); return 1;), \
                    ZFN(ChannelConstant::name = CheckInt(L, 1); return 0;))
    // sourcePlatform is optional: assigning nil clears it, which differs from assigning an empty
    // string. appPtid goes through a getter and a setter function, so its assignment must not be
    // turned into a plain variable write. biPf has no setter, and biUID is a function that scripts
    // call with parentheses.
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

    // New hands a fresh object over through a unique_ptr, so C++ keeps no owner of it here. The
    // notification class below does the opposite: its Instance is pushed as a reference to an
    // object that C++ already holds.
    BindClass<IOSUtil>(L0, "IOSUtil")
        .Static("New", ZFN(PushOwned(L, std::make_unique<IOSUtil>()); return 1;));
    // Methods receive the object itself at index 1, so their own arguments start at 2. Instance is
    // a static property and has no object before it.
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

    // Instantiate picks its overload from the arguments. One argument clones plainly; a table in
    // second place means position, rotation and an optional parent; anything else is read as an
    // optional parent and a flag. Instantiate(obj, nil) has two arguments and so takes the last
    // form, not the first. Functions using CheckOpt leave the handling of an absent object to
    // GameObjectUtil.
    BindStatic(L0, "Zentho.util.GameObjectUtil")
        .Static(
            "Instantiate",
            ZFN(auto& t = ObjArg(L, 1); int n = lua_gettop(L); Engine::SceneObject* clone = nullptr;
                if (n == 1) clone = GameObjectUtil::Instantiate(t);
                else if (lua_istable(L, 2)) clone = GameObjectUtil::Instantiate(
                    t, detail::CheckVec3(L, 2), detail::CheckQuat(L, 3), CheckOpt<Engine::Transform>(L, 4));
                else clone = GameObjectUtil::Instantiate(t, CheckOpt<Engine::Transform>(L, 2), ToBool(L, 3));
                PushObject(L, clone); return 1;))
        .Static("DisposeGameObject",
                ZFN(GameObjectUtil::DisposeGameObject(CheckOpt<Engine::SceneObject>(L, 1)); return 0;))
        .Static("GetOrAddComponent",
                ZFN(PushEngineObject(
                        L, GameObjectUtil::GetOrAddComponent(CheckString(L, 1), ObjArg(L, 2), ToBool(L, 3)));
                    return 1;))
        .Static("AddToNoDestroy", ZFN(GameObjectUtil::AddToNoDestroy(ObjArg(L, 1)); return 0;))
        .Static("ChangeLayers", ZFN(GameObjectUtil::ChangeLayers(ObjArg(L, 1), CheckInt(L, 2)); return 0;))
        .Static(
            "ChangeObjLayer",
            ZFN(GameObjectUtil::ChangeObjLayer(*Check<Engine::Transform>(L, 1), CheckInt(L, 2)); return 0;))
        .Static(
            "ChangeLayersExcept",
            ZFN(GameObjectUtil::ChangeLayersExcept(ObjArg(L, 1), CheckInt(L, 2), CheckInt(L, 3)); return 0;))
        .Static("ChangeCanvasLayers",
                ZFN(GameObjectUtil::ChangeCanvasLayers(ObjArg(L, 1), CheckInt(L, 2)); return 0;))
        .Static("SetLocalPos",
                ZFN(GameObjectUtil::SetLocalPos(CheckOpt<Engine::SceneObject>(L, 1), detail::CheckVec3(L, 2));
                    return 0;))
        .Static("SetWorldPos",
                ZFN(GameObjectUtil::SetWorldPos(CheckOpt<Engine::SceneObject>(L, 1), detail::CheckVec3(L, 2));
                    return 0;))
        .Static("GetObjectPath",
                ZFN(Push(L, GameObjectUtil::GetObjectPath(CheckOpt<Engine::SceneObject>(L, 1))); return 1;))
        .Alias("GameObjectUtil");

    // The names bound with ZMASK can be assigned by scripts, whereas the Get functions are called
    // afresh each time and cannot be set.
    BindStatic(L0, "Zentho.util.LayerUtil") ZMASK(Default) ZMASK(Tile) ZMASK(Npc) ZMASK(Monster) ZMASK(Player)
        ZMASK(Terrain) ZMASK(SceneEffect) ZMASK(Pendant) ZMASK(Model) ZMASK(ShadowGround) ZMASK(Trigger)
            ZMASK(Story) ZMASK(SceneGameObjectHide) ZMASK(ModelNodeEffect) ZMASK(PhotographUI) ZMASK(ARPlane)
                ZMASK(ARSelf)
                    .Static("SetLayer", ZFN(LayerUtil::SetLayer(ObjArg(L, 1), CheckInt(L, 2)); return 0;))
                    .Static("GetNormalMapLayer", ZFN(Push(L, LayerUtil::GetNormalMapLayer()); return 1;))
                    .Static("GetNpcCamLayer", ZFN(Push(L, LayerUtil::GetNpcCamLayer()); return 1;))
                    .Static("GetSceneRoleLayer", ZFN(Push(L, LayerUtil::GetSceneRoleLayer()); return 1;))
                    .Static("GetStoryLayerCullingMask",
                            ZFN(Push(L, LayerUtil::GetStoryLayerCullingMask()); return 1;))
                    .Alias("LayerUtil");

    // Vectors come in as tables and the vector results go back as a single value, hence the count
    // of 1, unlike the quaternion functions below that spread their results over several numbers.
    // Scalars read with CheckFloat are narrowed to single precision before the calculation.
    BindStatic(L0, "Zentho.util.MathUtil")
        .Static("Cos", ZFN(Push(L, MathUtil::Cos(CheckFloat(L, 1))); return 1;))
        .Static("Sin", ZFN(Push(L, MathUtil::Sin(CheckFloat(L, 1))); return 1;))
        .Static("AxesTransfer",
                ZFN(detail::PushVec3(L, MathUtil::AxesTransfer(detail::CheckVec3(L, 1), CheckFloat(L, 2)));
                    return 1;))
        .Static("AxesTransfer2",
                ZFN(detail::PushVec2(L, MathUtil::AxesTransfer2(detail::CheckVec2(L, 1), CheckFloat(L, 2)));
                    return 1;))
        .Static("Cross",
                ZFN(Push(L, MathUtil::Cross(detail::CheckVec3(L, 1), detail::CheckVec3(L, 2))); return 1;))
        .Static(
            "RandPos",
            ZFN(detail::PushVec3(L, MathUtil::RandPos(detail::CheckVec3(L, 1), CheckFloat(L, 2))); return 1;))
        .Static("RandomInt", ZFN(Push(L, MathUtil::RandomInt(CheckInt(L, 1), CheckInt(L, 2))); return 1;))
        .Static("RandomFloat",
                ZFN(Push(L, MathUtil::RandomFloat(CheckFloat(L, 1), CheckFloat(L, 2))); return 1;))
        .Alias("MathUtil");

    // Results come back as numbers, and the input tables are not changed, even by the functions
    // whose names begin with Set: SetNormalize computes the same as Normalize. SetFromToRotation
    // and SetLookRotation check the quaternion at index 1 but calculate only from the vectors at 2
    // and 3. ToAngleAxis likewise checks its arguments at 2 and 3 without using their values, then
    // returns the angle followed by the axis. This table gets no short alias.
    BindStatic(L0, "Rewrite.Quaternion")
        .Static("Angle",
                ZFN(Arity(L, 2); Push(L, Quaternion::Angle(detail::CheckQuat(L, 1), detail::CheckQuat(L, 2)));
                    if (lua_isnil(L, 1) || lua_isnil(L, 2)) {
                        // With a nil operand the angle is defined as 0, so the number just
                        // calculated is taken off and replaced. The arguments are still at 1 and 2
                        // at this point because the result was pushed above them, and the swap
                        // leaves exactly one result for the return below.
                        lua_pop(L, 1);
                        Push(L, 0);
                    } return 1;))
        .Static("Dot",
                ZFN(Arity(L, 2); Push(L, Quaternion::Dot(detail::CheckQuat(L, 1), detail::CheckQuat(L, 2)));
                    return 1;))
        .Static("AngleAxis", ZFN(Arity(L, 6); return PushQuat(
                                     L, Quaternion::AngleAxis(CheckFloat(L, 1), detail::CheckVec3(L, 2)));))
        .Static("Euler",
                ZFN(Arity(L, 7); return PushQuat(
                        L, Quaternion::Euler(CheckFloat(L, 1), CheckFloat(L, 2), CheckFloat(L, 3)));))
        .Static("FromToRotation",
                ZFN(Arity(L, 6); return PushQuat(
                        L, Quaternion::FromToRotation(detail::CheckVec3(L, 1), detail::CheckVec3(L, 2)));))
        .Static("Inverse",
                ZFN(Arity(L, 5); return PushQuat(L, Quaternion::Inverse(detail::CheckQuat(L, 1)));))
        .Static("Lerp", ZFN(Arity(L, 7);
                            return PushQuat(L, Quaternion::Lerp(detail::CheckQuat(L, 1),
                                                                detail::CheckQuat(L, 2), CheckFloat(L, 3)));))
        .Static("LerpUnclamped",
                ZFN(Arity(L, 7); return PushQuat(
                        L, Quaternion::LerpUnclamped(detail::CheckQuat(L, 1), detail::CheckQuat(L, 2),
                                                     CheckFloat(L, 3)));))
        .Static("Slerp", ZFN(Arity(L, 7); return PushQuat(
                                 L, Quaternion::Slerp(detail::CheckQuat(L, 1), detail::CheckQuat(L, 2),
                                                      CheckFloat(L, 3)));))
        .Static("SlerpUnclamped",
                ZFN(Arity(L, 7); return PushQuat(
                        L, Quaternion::SlerpUnclamped(detail::CheckQuat(L, 1), detail::CheckQuat(L, 2),
                                                      CheckFloat(L, 3)));))
        .Static("LookRotation",
                ZFN(Arity(L, 6); return PushQuat(
                        L, Quaternion::LookRotation(detail::CheckVec3(L, 1), detail::CheckVec3(L, 2)));))
        .Static("Normalize",
                ZFN(Arity(L, 5); return PushQuat(L, Quaternion::Normalize(detail::CheckQuat(L, 1)));))
        .Static("SetNormalize",
                ZFN(Arity(L, 5); return PushQuat(L, Quaternion::Normalize(detail::CheckQuat(L, 1)));))
        .Static("RotateTowards",
                ZFN(Arity(L, 7); return PushQuat(
                        L, Quaternion::RotateTowards(detail::CheckQuat(L, 1), detail::CheckQuat(L, 2),
                                                     CheckFloat(L, 3)));))
        .Static("SetFromToRotation",
                ZFN(Arity(L, 7); detail::CheckQuat(L, 1); return PushQuat(
                        L, Quaternion::FromToRotation(detail::CheckVec3(L, 2), detail::CheckVec3(L, 3)));))
        .Static("SetLookRotation",
                ZFN(Arity(L, 7); detail::CheckQuat(L, 1); return PushQuat(
                        L, Quaternion::LookRotation(detail::CheckVec3(L, 2), detail::CheckVec3(L, 3)));))
        .Static("ToAngleAxis", ZFN(Arity(L, 7); Engine::Quat q = detail::CheckQuat(L, 1); CheckNumber(L, 2);
                                   detail::CheckVec3(L, 3); float angle = 0; Engine::Vec3 axis;
                                   Quaternion::ToAngleAxis(q, angle, axis); Push(L, angle); Push(L, axis.x);
                                   Push(L, axis.y); Push(L, axis.z); return 4;))
        .Static("ToEuler", ZFN(Arity(L, 4); auto e = Quaternion::ToEuler(detail::CheckQuat(L, 1));
                               Push(L, e.x); Push(L, e.y); Push(L, e.z); return 3;))
        .Static("eulerAngles", ZFN(Arity(L, 4); auto e = Quaternion::ToEuler(detail::CheckQuat(L, 1));
                                   Push(L, e.x); Push(L, e.y); Push(L, e.z); return 3;));
}

}  // namespace ZenthoLua
