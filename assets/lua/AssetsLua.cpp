/*
 * Fills a Lua state with the classes through which scripts edit version records, drive the version
 * database and steer the weak asset cache. RegisterLuaBindings hands the lua_State to one Bind
 * function after another, and these chain their accessors onto BindClass. When a script calls an
 * accessor, it reads its object at stack index 1 through Check, converts the other arguments with
 * the small helpers at the top, calls the C++ object and returns the number of results it pushed.
 * Version records cross the border as shared pointers, so Lua and the manager can hold the same
 * one.
 */
#include "assets/lua/AssetsLua.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "assets/AssetsWeakMgr.h"
#include "assets/PoolGameObject.h"
#include "assets/VerMgr.h"
#include "bind/LuaState.h"
#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/LuaValues.h"

namespace ZenthoBind {
// Routes a generic Push of a VerDataPtr to PushShared. A specialisation has to be declared before
// the first use that would instantiate the primary template, so it stays above the binders.
template <>
struct Pusher<Zentho::Sys::VerDataPtr> {
    static void Push(lua_State* L, const Zentho::Sys::VerDataPtr& e) { PushShared(L, e); }
};
}  // namespace ZenthoBind

namespace Zentho::Sys {

// Defined in its own source file, so it must be declared outside the unnamed namespace below;
// inside it, the name would mean a different, local function with no body.
void BindAssetLoader(lua_State* L);

namespace {

using ZenthoBind::BindClass;
using ZenthoBind::BindStatic;
using ZenthoBind::Check;
using ZenthoBind::CheckString;
using ZenthoBind::Push;
using ResPos = VerData::ResPos;
using ResType = VerData::ResType;

// A whole number that fits int32; anything else is refused naming the argument.
std::int32_t CheckInt32(lua_State* L, int idx, const char* what) {
    lua_Number n = luaL_checknumber(L, idx);
    // The finite test stops NaN and the infinities, the floor test stops fractions such as 2.5,
    // and the limits stop 2147483648. All of it has to precede the cast, because converting an
    // out-of-range floating value to an integer is undefined in C++. luaL_error does not return,
    // so the cast only sees a number that fits.
    if (!std::isfinite(n) || n != std::floor(n) || n < std::numeric_limits<std::int32_t>::min() ||
        n > std::numeric_limits<std::int32_t>::max())
        luaL_error(L, "%s: %f is not a 32-bit whole number", what, n);
    return static_cast<std::int32_t>(n);
}

std::uint8_t CheckByte(lua_State* L, int idx, const char* what) {
    std::int32_t v = CheckInt32(L, idx, what);
    // The bounds are inclusive: 0 and 255 pass, -1 and 256 raise an error. Without the test the
    // narrowing cast would wrap and turn 256 into 0.
    if (v < 0 || v > 255) luaL_error(L, "%s: %d is out of range", what, v);
    return static_cast<std::uint8_t>(v);
}

VerDataPtr CheckEntry(lua_State* L, int idx) {
    // Gives the callee shared ownership of the record Lua holds, not a copy of it.
    // shared_from_this needs a record that a shared_ptr already owns; New and clone ensure that by
    // using make_shared.
    return Check<VerData>(L, idx)->shared_from_this();
}
VerDataPtr OptEntry(lua_State* L, int idx) {
    // A nil or missing argument becomes a null pointer, which CheckVerDataIsInLocal then receives.
    // Any other value still has to pass CheckEntry.
    if (lua_isnoneornil(L, idx)) return nullptr;
    return CheckEntry(L, idx);
}

int PushList(lua_State* L, const std::vector<VerDataPtr>& list) {
    // The table is created even when there is nothing to put in it, so an empty list reaches Lua
    // as an empty table and scripts can loop over it without a nil test.
    lua_createtable(L, static_cast<int>(list.size()), 0);
    for (std::size_t i = 0; i < list.size(); ++i) {
        ZenthoBind::PushShared(L, list[i]);
        // Moves C++ index 0 to Lua index 1 and pops the record, leaving the table on top for the
        // next round. Three records fill keys 1 to 3 in list order.
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

VerMgr& Mgr(lua_State* L) {
    return *Check<VerMgr>(L, 1);
}

void BindVerData(lua_State* L) {
    // Getters read the record at index 1, and setters take the new value at index 2. Whole-number
    // setters go through CheckInt32 or CheckByte first, so len = 1.5 or pos = 300 raises an error
    // and leaves the field as it was. pos and tp are enums in C++ but plain numbers in Lua, to be
    // compared with the two tables filled below. clone puts its result in a new shared_ptr, so the
    // copy can be passed to the manager like any other record.
    BindClass<VerData>(L, "Zentho.Sys.VerData")
        .Static("New", ZFN(ZenthoBind::PushShared(L, std::make_shared<VerData>()); return 1;))
        .Constant("DATA_LEN", VerData::DATA_LEN)
        .Property("id", ZFN(Push(L, Check<VerData>(L, 1)->id); return 1;),
                  ZFN(Check<VerData>(L, 1)->id = CheckString(L, 2); return 0;))
        .Property("ck", ZFN(Push(L, Check<VerData>(L, 1)->ck); return 1;),
                  ZFN(Check<VerData>(L, 1)->ck = CheckString(L, 2); return 0;))
        .Property("len", ZFN(Push(L, Check<VerData>(L, 1)->len); return 1;),
                  ZFN(Check<VerData>(L, 1)->len = CheckInt32(L, 2, "len"); return 0;))
        .Property("pos", ZFN(Push(L, static_cast<int>(Check<VerData>(L, 1)->pos)); return 1;),
                  ZFN(Check<VerData>(L, 1)->pos = static_cast<ResPos>(CheckByte(L, 2, "pos")); return 0;))
        .Property("tp", ZFN(Push(L, static_cast<int>(Check<VerData>(L, 1)->tp)); return 1;),
                  ZFN(Check<VerData>(L, 1)->tp = static_cast<ResType>(CheckByte(L, 2, "tp")); return 0;))
        .Property("sub", ZFN(Push(L, Check<VerData>(L, 1)->sub()); return 1;),
                  ZFN(Check<VerData>(L, 1)->sub(CheckInt32(L, 2, "sub")); return 0;))
        .Property("idx", ZFN(Push(L, Check<VerData>(L, 1)->idx); return 1;),
                  ZFN(Check<VerData>(L, 1)->idx = CheckInt32(L, 2, "idx"); return 0;))
        .Property("dirty", ZFN(Push(L, Check<VerData>(L, 1)->dirty); return 1;),
                  ZFN(Check<VerData>(L, 1)->dirty = lua_toboolean(L, 2) != 0; return 0;))
        .Property("assetBundleName", ZFN(Push(L, Check<VerData>(L, 1)->assetBundleName); return 1;),
                  ZFN(Check<VerData>(L, 1)->assetBundleName = CheckString(L, 2); return 0;))
        .Property("silentLoadType", ZFN(Push(L, Check<VerData>(L, 1)->silentLoadType); return 1;),
                  ZFN(Check<VerData>(L, 1)->silentLoadType = CheckInt32(L, 2, "silentLoadType"); return 0;))
        .Method("GetFileName",
                ZFN(Push(L, Check<VerData>(L, 1)->GetFileName(lua_toboolean(L, 2) != 0)); return 1;))
        .Method("GetUrlName", ZFN(Push(L, Check<VerData>(L, 1)->GetUrlName()); return 1;))
        .Method(
            "GetSaltFileName",
            ZFN(Push(L, Check<VerData>(L, 1)->GetSaltFileName(CheckString(L, 2), lua_toboolean(L, 3) != 0));
                return 1;))
        .Method("FromStr", ZFN(Push(L, Check<VerData>(L, 1)->FromStr(CheckString(L, 2))); return 1;))
        .Method("clone",
                ZFN(ZenthoBind::PushShared(L, std::make_shared<VerData>(Check<VerData>(L, 1)->clone()));
                    return 1;))
        .Method("ToString", ZFN(Push(L, Check<VerData>(L, 1)->ToString()); return 1;));
    // The value sets as plain number tables.
    ZenthoBind::PushTablePath(L, "Zentho.Sys.VerData.ResPos");
    // These numbers are written by hand and have to equal the ResPos enumerators, because the pos
    // getter sends the raw integer: a script compares a 2 with ResPos.LOCAL. The first row spells
    // out std::pair so that the list's type can be deduced; with bare braces in every row the loop
    // would not compile.
    for (auto [name, v] : {std::pair{"ORIG", 1},
                           {"LOCAL", 2},
                           {"REMOTE_RES", 3},
                           {"REMOTE_DATA", 4},
                           {"REMOTE_APP", 5},
                           {"NULL", 6}}) {
        lua_pushnumber(L, v);
        // Takes the number off the stack, so the table is on top again and the single pop after
        // the loop is enough.
        lua_setfield(L, -2, name);
    }
    lua_pop(L, 1);
    // This table has its own numbering: NULL is 11 here but 6 in ResPos, so the two are not
    // interchangeable. Scripts use the keys exactly as spelled, UI_DOWM included, so renaming one
    // breaks its users.
    ZenthoBind::PushTablePath(L, "Zentho.Sys.VerData.ResType");
    for (auto [name, v] : {std::pair{"DATA", 1},
                           {"LUA", 2},
                           {"UI", 3},
                           {"MODEL_INIT", 4},
                           {"MODEL_DOWN", 5},
                           {"DATA_UPDATE", 6},
                           {"UI_DOWM", 7},
                           {"DATA2", 8},
                           {"DATA2_UPDATE", 9},
                           {"APP", 10},
                           {"NULL", 11}}) {
        lua_pushnumber(L, v);
        lua_setfield(L, -2, name);
    }
    lua_pop(L, 1);
}

void BindVerMgr(lua_State* L) {
    // Static entries, the VER_SALT setter among them, find their first argument at index 1;
    // methods find theirs at 2, after the manager. VER_SALT reads as nil when empty and takes nil
    // as empty, so Lua sees a single form of unset. GetRealPath, GetAssetUrl and GetSyncAssetUrl
    // store the returned string in a local first, so that the call is over before pos is pushed;
    // they return 2, for the string and the position.
    BindClass<VerMgr>(L, "Zentho.Sys.VerMgr")
        .StaticProperty("Instance", ZFN(ZenthoBind::PushShared(L, VerMgr::Instance()); return 1;))
        .StaticProperty(
            "VER_SALT",
            ZFN(if (VerMgr::VER_SALT.empty()) lua_pushnil(L); else Push(L, VerMgr::VER_SALT); return 1;),
            ZFN(VerMgr::VER_SALT = lua_isnil(L, 1) ? std::string() : CheckString(L, 1); return 0;))
        .Static("CheckVerDataIsInLocal",
                ZFN(Push(L, VerMgr::CheckVerDataIsInLocal(OptEntry(L, 1))); return 1;))
        .Static(
            "CheckIsInLocalByPos",
            ZFN(Push(L, VerMgr::CheckIsInLocalByPos(static_cast<ResPos>(CheckByte(L, 1, "pos")))); return 1;))
        .Static("Dispose", ZFN(VerMgr::Dispose(); return 0;))
        .Method("PrepareDb2", ZFN(Mgr(L).PrepareDb2(); return 0;))
        .Method("LoadTempVerFile", ZFN(Mgr(L).LoadTempVerFile(); return 0;))
        .Method("Save", ZFN(Mgr(L).Save(); return 0;))
        .Method("SaveTempVerFile", ZFN(Mgr(L).SaveTempVerFile(CheckEntry(L, 2)); return 0;))
        .Method("DelTempVerFile", ZFN(Mgr(L).DelTempVerFile(); return 0;))
        .Method("UpdateVerDb", ZFN(Mgr(L).UpdateVerDb(CheckEntry(L, 2)); return 0;))
        .Method("WriteVerDb", ZFN(Mgr(L).WriteVerDb(CheckEntry(L, 2)); return 0;))
        .Method("DelVerDb", ZFN(Mgr(L).DelVerDb(CheckEntry(L, 2)); return 0;))
        .Method("DelVerById", ZFN(Mgr(L).DelVerById(CheckString(L, 2)); return 0;))
        .Method("BeginTrans", ZFN(Mgr(L).BeginTrans(); return 0;))
        .Method("EndTrans", ZFN(Mgr(L).EndTrans(); return 0;))
        .Method("GetVerDataList",
                ZFN(auto list = Mgr(L).GetVerDataList(); lua_createtable(L, 0, static_cast<int>(list.size()));
                    for (const auto& [id, e]
                         : list) {
                        ZenthoBind::PushShared(L, e);
                        // Stores the record under its id and pops it. Scripts therefore look
                        // entries up by id and get no order from this table, unlike the numbered
                        // ones PushList builds.
                        lua_setfield(L, -2, id.c_str());
                    } return 1;))
        .Method("GetVerDataCount", ZFN(Push(L, Mgr(L).GetVerDataCount()); return 1;))
        .Method("GetVerDataById",
                ZFN(ZenthoBind::PushShared(L, Mgr(L).GetVerDataById(CheckString(L, 2))); return 1;))
        .Method("GetVerDataByRealName",
                ZFN(ZenthoBind::PushShared(L, Mgr(L).GetVerDataByRealName(CheckString(L, 2))); return 1;))
        .Method("GetResPosByRealName",
                ZFN(Push(L, static_cast<int>(Mgr(L).GetResPosByRealName(CheckString(L, 2)))); return 1;))
        .Method("GetVerData",
                ZFN(ZenthoBind::PushShared(L, Mgr(L).GetVerData(CheckString(L, 2), CheckString(L, 3)));
                    return 1;))
        .Method(
            "GetResPos",
            ZFN(Push(L, static_cast<int>(Mgr(L).GetResPos(CheckString(L, 2), CheckString(L, 3)))); return 1;))
        .Method("GetRealPath", ZFN(ResPos pos; std::string path = Mgr(L).GetRealPath(
                                                   CheckString(L, 2), pos, lua_toboolean(L, 3) != 0);
                                   Push(L, path); Push(L, static_cast<int>(pos)); return 2;))
        .Method("GetAssetUrl", ZFN(ResPos pos; std::string url = Mgr(L).GetAssetUrl(CheckString(L, 2),
                                                                                    CheckString(L, 3), pos);
                                   Push(L, url); Push(L, static_cast<int>(pos)); return 2;))
        .Method("GetSyncAssetUrl", ZFN(ResPos pos; std::string url = Mgr(L).GetSyncAssetUrl(
                                                       CheckString(L, 2), CheckString(L, 3), pos);
                                       Push(L, url); Push(L, static_cast<int>(pos)); return 2;))
        .Method("GetHotDownloadList", ZFN(return PushList(L, Mgr(L).GetHotDownloadList());))
        .Method("GetSilentDownloadList", ZFN(return PushList(L, Mgr(L).GetSilentDownloadList());))
        .Method("GetUIFirstDownloadList", ZFN(return PushList(L, Mgr(L).GetUIFirstDownloadList());));
}

// A sweep period in milliseconds: NaN has no timer period.
double CheckPeriod(lua_State* L, int idx) {
    lua_Number v = luaL_checknumber(L, idx);
    // NaN is neither below, above nor equal to any number, so comparing elapsed time with it would
    // never succeed. Zero, negative and infinite periods are passed on unchanged.
    if (std::isnan(v)) luaL_argerror(L, idx, "a period in milliseconds expected, got NaN");
    return v;
}

AssetsWeakMgr& Weak(lua_State* L) {
    return *Check<AssetsWeakMgr>(L, 1);
}

void BindWeakMgr(lua_State* L) {
    // Instance methods and properties all go through Weak, so the object is checked again on each
    // call, even if a script has kept it across DisposeClass. Flags follow Lua truth, where only
    // nil and false count as false: Urgent = 0 switches it on. Urgent runs through a getter and
    // setter, while the other flags and both periods are plain fields. A period is stored only
    // after CheckPeriod accepts it, so an error keeps the old one.
    BindClass<AssetsWeakMgr>(L, "Zentho.Sys.AssetsWeakMgr")
        .StaticProperty("Instance",
                        ZFN(ZenthoBind::PushHandle(L, AssetsWeakMgr::SharedInstance()); return 1;))
        .Static("DisposeClass", ZFN(AssetsWeakMgr::DisposeClass(); return 0;))
        .Method("InitData", ZFN(Weak(L).InitData(); return 0;))
        // The manager is looked up after the arguments: a finaliser run by their conversion may dispose it.
        .Method("setMainAssets",
                ZFN(std::string sub = CheckString(L, 2); std::string bundle = CheckString(L, 3);
                    auto* asset = ZenthoBind::To<Engine::Object>(L, 4); std::string name = CheckString(L, 5);
                    std::string type = CheckString(L, 6);
                    Weak(L).setMainAssets(sub, bundle, asset, name, type); return 0;))
        .Method("getMainAssets", ZFN(ZenthoLua::PushEngineObject(
                                         L, Weak(L).getMainAssets(CheckString(L, 2), CheckString(L, 3),
                                                                  CheckString(L, 4), CheckString(L, 5)));
                                     return 1;))
        .Method("setMainAssetsToNullByHandle",
                ZFN(Weak(L).setMainAssetsToNullByHandle(CheckString(L, 2), CheckString(L, 3)); return 0;))
        .Method("clearAllMainResAssetByHandle", ZFN(Weak(L).clearAllMainResAssetByHandle(); return 0;))
        .Method("clearAllAssets", ZFN(Weak(L).clearAllAssets(); return 0;))
        .Method("addGameObjectName", ZFN(Weak(L).addGameObjectName(CheckString(L, 2)); return 0;))
        .Method("addDynamicSceneAssetBundleName",
                ZFN(Weak(L).addDynamicSceneAssetBundleName(CheckString(L, 2)); return 0;))
        .Method("StartCheckGC", ZFN(Weak(L).StartCheckGC(); return 0;))
        .Method("checkGC", ZFN(Weak(L).checkGC(lua_toboolean(L, 2) != 0); return 0;))
        .Method("checkGCWrap", ZFN(Weak(L).checkGCWrap(); return 0;))
        .Property("Urgent", ZFN(Push(L, Weak(L).Urgent()); return 1;),
                  ZFN(Weak(L).Urgent(lua_toboolean(L, 2) != 0); return 0;))
        .Property("isUnloadLoadedAssets", ZFN(Push(L, Weak(L).isUnloadLoadedAssets); return 1;),
                  ZFN(Weak(L).isUnloadLoadedAssets = lua_toboolean(L, 2) != 0; return 0;))
        .Property("isMustNoZero", ZFN(Push(L, Weak(L).isMustNoZero); return 1;),
                  ZFN(Weak(L).isMustNoZero = lua_toboolean(L, 2) != 0; return 0;))
        .Property("CheckGCTime", ZFN(Push(L, Weak(L).CheckGCTime); return 1;),
                  ZFN(Weak(L).CheckGCTime = CheckPeriod(L, 2); return 0;))
        .Property("CheckGCTimeLoeMemory", ZFN(Push(L, Weak(L).CheckGCTimeLoeMemory); return 1;),
                  ZFN(Weak(L).CheckGCTimeLoeMemory = CheckPeriod(L, 2); return 0;));
}

void BindLoadSceneData(lua_State* L) {
    // New hands Lua a shared record, which the script then fills one property at a time, in
    // whatever order it likes. Assigning nil to either flag stores false. The key isAddtive has to
    // be used as spelled.
    BindClass<LoadSceneData>(L, "Zentho.Sys.LoadSceneData")
        .Static("New", ZFN(ZenthoBind::PushShared(L, std::make_shared<LoadSceneData>()); return 1;))
        .Property("assetBundleName", ZFN(Push(L, Check<LoadSceneData>(L, 1)->assetBundleName); return 1;),
                  ZFN(Check<LoadSceneData>(L, 1)->assetBundleName = CheckString(L, 2); return 0;))
        .Property("sceneName", ZFN(Push(L, Check<LoadSceneData>(L, 1)->sceneName); return 1;),
                  ZFN(Check<LoadSceneData>(L, 1)->sceneName = CheckString(L, 2); return 0;))
        .Property("isAddtive", ZFN(Push(L, Check<LoadSceneData>(L, 1)->isAddtive); return 1;),
                  ZFN(Check<LoadSceneData>(L, 1)->isAddtive = lua_toboolean(L, 2) != 0; return 0;))
        .Property("loadOnly", ZFN(Push(L, Check<LoadSceneData>(L, 1)->loadOnly); return 1;),
                  ZFN(Check<LoadSceneData>(L, 1)->loadOnly = lua_toboolean(L, 2) != 0; return 0;));
}

}  // namespace

void RegisterLuaBindings(ZenthoBind::LuaState& state) {
    lua_State* L = state.L();
    BindVerData(L);
    BindVerMgr(L);
    BindWeakMgr(L);
    BindLoadSceneData(L);
    // Its classes name Engine::Object and Engine::Component as bases. None of the binders called
    // here registers those two, so they have to be in the state beforehand.
    BindAssetLoader(L);
}

}  // namespace Zentho::Sys
