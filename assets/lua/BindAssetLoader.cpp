// Lua surface of the asset facade `Zentho.Sys.AssetLoader2`: its static settings, loads, location
// queries, unscramble routines, plain files and shaders. Callbacks are Lua functions called with the asset
// (or nil) and the argument list as a table; out-parameters come back as extra results.

#include <string>
#include <vector>

#include "assets/AssetLoader2.h"
#include "assets/lua/AssetsLua.h"
#include "bind/LuaFunction.h"
#include "bind/LuaState.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Texture.h"
#include "foundation/LoggerHelper.h"
#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/LuaValues.h"

namespace Zentho::Sys {

namespace {

using ZenthoBind::BindClass;
using ZenthoBind::Check;
using ZenthoBind::CheckBytes;
using ZenthoBind::CheckString;
using ZenthoBind::OptString;
using ZenthoBind::Push;
using ZenthoBind::PushObject;

// The facade of a call. Calls that convert arguments a finaliser could run during (strings made from
// numbers, references to functions and tables) look it up after them, so one disposed meanwhile is a Lua
// error naming the class, not a call on a torn-down facade.
AssetLoader2& Self(lua_State* L) {
    // A colon call puts the facade at index 1. Use the reference within the current call only,
    // since a script may call Dispose before the next one.
    return *Check<AssetLoader2>(L, 1);
}

void PushAsset(lua_State* L, Engine::Object* o) {
    // Whatever IsAlive rejects becomes nil, so a script can test a failed load with a plain nil
    // check. Both branches leave a value for the caller to count, which the load callback relies
    // on when it announces two arguments.
    if (IsAlive(o))
        ZenthoLua::PushEngineObject(L, o);
    else
        lua_pushnil(L);
}

void PushBytesOrNil(lua_State* L, const std::optional<std::vector<std::uint8_t>>& b) {
    // Tests whether there is a value, not whether it has content: a present but empty byte vector
    // is pushed as bytes, and only an absent one becomes nil. Scripts can thus tell an empty file
    // from a missing result.
    if (b)
        Push(L, *b);
    else
        lua_pushnil(L);
}

Engine::SceneObject* OptSceneObject(lua_State* L, int idx) {
    // No argument is a valid choice here and gives a null pointer, which the load and shader calls
    // receive as the absence of a scene object.
    if (lua_isnoneornil(L, idx)) return nullptr;
    if (auto* go = ZenthoBind::To<Engine::SceneObject>(L, idx)) return go;
    // A transform is accepted in place of its scene object, so scripts may pass whichever they
    // have at hand.
    if (auto* t = ZenthoBind::To<Engine::Transform>(L, idx)) return t->sceneObject();
    luaL_error(L, "bad argument #%d (scene object expected)", idx);
    // Not reached, because luaL_error leaves the function; its declared int result hides that from
    // the compiler, which would otherwise miss a return value.
    return nullptr;
}

// A Lua function as a load callback: the asset (nil for none) and the argument list as a table. An
// error inside it is logged and does not stop the delivery of the other callbacks.
LoadAssetCallback CheckCallback(lua_State* L, int idx) {
    // An empty callback lets a script start a load without asking to be told about the result.
    // Anything else that is not a function is refused on the next line.
    if (lua_isnoneornil(L, idx)) return {};
    luaL_checktype(L, idx, LUA_TFUNCTION);
    auto* state = ZenthoBind::LuaState::From(L);
    // The lambda below may be copied along with the callback, so the copies share one reference
    // through a shared_ptr. The Lua function stays referenced until the last copy is gone, even if
    // the script has dropped it by then.
    auto ref = std::make_shared<ZenthoBind::LuaFunctionRef>(*state, idx);
    return LoadAssetCallback::Script(
        state, ref->identity(),
        [ref](Engine::Object* asset, const ObjectArray& args) {
            // Delivery can come long after the request, when the Lua state may have gone. The
            // state is therefore asked for again through the reference instead of using the
            // pointer from the time of the call, and if there is no state or no function to push,
            // the delivery ends quietly.
            auto* st = ref->state();
            if (!st || !ref->Push()) return;
            PushAsset(st->L(), asset);
            ZenthoLua::PushObjectArray(st->L(), args);
            // The 2 stands for the asset and the argument table pushed above the function, and the
            // 0 says that results are dropped. Pushing another value means raising the first
            // number as well.
            st->TryCall(2, 0, "AssetLoader2.loadCallback");
        },
        "LoadAssetCallback");
}

ObjectArray OptArgs(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return {};
    auto* state = ZenthoBind::LuaState::From(L);
    // A single value that is not a table becomes a list of one, so passing 7 has the same effect
    // as passing {7}. To deliver a table itself as one argument, a script has to wrap it in
    // another table.
    if (!lua_istable(L, idx)) return {ZenthoLua::ToKeptAny(*state, idx)};
    ObjectArray out;
    // Only the array part counts: {7, "a", x = 1} gives two arguments and x is ignored. A nil
    // inside the list makes its length unreliable in Lua, so scripts should avoid gaps.
    int n = static_cast<int>(lua_objlen(L, idx));
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, idx, i);
        // The element has just been pushed, so lua_gettop gives its absolute index. The pop that
        // follows keeps the stack level however long the list is.
        out.push_back(ZenthoLua::ToKeptAny(*state, lua_gettop(L)));
        lua_pop(L, 1);
    }
    return out;
}

std::vector<std::string> CheckStringList(lua_State* L, int idx) {
    // Unlike OptArgs, this takes neither nil nor a lone string; the caller has to pass a table,
    // which may be empty.
    luaL_checktype(L, idx, LUA_TTABLE);
    std::vector<std::string> out;
    int n = static_cast<int>(lua_objlen(L, idx));
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, idx, i);
        // The string is copied into the vector before the pop, after which Lua is free to collect
        // its own. An element CheckString refuses ends the whole call, so PreLoadUI starts with a
        // complete list or not at all.
        out.push_back(CheckString(L, lua_gettop(L)));
        lua_pop(L, 1);
    }
    return out;
}

int PushStringListOrNil(lua_State* L, const std::optional<std::vector<std::string>>& list) {
    // Keeps no list apart from an empty list: the first gives nil, the second an empty table.
    // Either way one value is pushed and 1 returned, so GetUIDepends can return this result
    // directly.
    if (!list) {
        lua_pushnil(L);
        return 1;
    }
    lua_createtable(L, static_cast<int>(list->size()), 0);
    for (std::size_t i = 0; i < list->size(); ++i) {
        Push(L, (*list)[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

std::string TypeArg(lua_State* L, int idx) {
    // The type is optional in LoadUI, loadUIObject, LoadAssetSync and LoadUIAsync; leaving it out
    // asks for a GameObject.
    return OptString(L, idx, "GameObject");
}

}  // namespace

// Called from RegisterLuaBindings, hence its place outside the unnamed namespace that keeps the
// helpers above local to this source file.
void BindAssetLoader(lua_State* L) {
    // Shaders reach Lua through the facade only; the class is bound here for them.
    BindClass<Engine::Shader, Engine::Object>(L, "Engine.Shader")
        .Property("isSupported", ZFN(Push(L, Check<Engine::Shader>(L, 1)->isSupported()); return 1;));
    // GetShader and GetShaderByName return through PushAsset, which takes a plain Engine::Object
    // pointer, so the static type is lost on the way to Lua. The type is registered here for such
    // pushes by run-time type.
    ZenthoLua::RegisterDynamicType<Engine::Shader>();
    // The asynchronous loads convert each argument in its own statement and call Self last.
    // GetLuaRealPath starts pos from argument 2, or from 2 (LOCAL) if that is omitted, and returns
    // it after the path. ReplaceShader chooses its overload by the argument count, facade
    // included: 4 or more passes both strings, 3 passes one, fewer passes only the scene object,
    // and an explicit nil counts as an argument. LoadUISprite instead tests argument 3, so nil and
    // a missing value both pick the short form.
    BindClass<AssetLoader2, Engine::Component>(L, "Zentho.Sys.AssetLoader2")
        .StaticProperty("Instance", ZFN(PushObject(L, AssetLoader2::Instance()); return 1;))
        .StaticProperty("LOAD_MANIFEST_READY", ZFN(Push(L, AssetLoader2::LOAD_MANIFEST_READY); return 1;))
        .StaticProperty("UNLOAD_BUNDLE", ZFN(Push(L, AssetLoader2::UNLOAD_BUNDLE); return 1;))
        .StaticProperty("debugRes", ZFN(Push(L, AssetLoader2::debugRes); return 1;),
                        ZFN(AssetLoader2::debugRes = lua_toboolean(L, 1) != 0; return 0;))
        .StaticProperty("debugTextureRef", ZFN(Push(L, AssetLoader2::debugTextureRef); return 1;),
                        ZFN(AssetLoader2::debugTextureRef = lua_toboolean(L, 1) != 0; return 0;))
        .StaticProperty(
            "resEncryptKey",
            ZFN(if (AssetLoader2::resEncryptKey.empty()) lua_pushnil(L);
                else Push(L, AssetLoader2::resEncryptKey); return 1;),
            ZFN(AssetLoader2::resEncryptKey = lua_isnil(L, 1) ? std::string() : CheckString(L, 1); return 0;))
        .StaticProperty(
            "luaEncryptKey", ZFN(Push(L, AssetLoader2::luaEncryptKey); return 1;),
            ZFN(AssetLoader2::luaEncryptKey = lua_isnil(L, 1) ? std::string() : CheckString(L, 1); return 0;))
        .Static("Dispose", ZFN(AssetLoader2::Dispose(); return 0;))
        .Static(
            "decodeLua",
            ZFN(Push(L, AssetLoader2::decodeLua(CheckBytes(L, 1), OptString(L, 2), lua_toboolean(L, 3) != 0));
                return 1;))
        .Static("GetLuaRealPath", ZFN(auto pos = static_cast<VerData::ResPos>(luaL_optinteger(L, 2, 2));
                                      Push(L, AssetLoader2::GetLuaRealPath(CheckString(L, 1), pos));
                                      Push(L, static_cast<int>(pos)); return 2;))
        .Static(
            "CheckShader",
            ZFN(Push(L, AssetLoader2::CheckShader(ZenthoBind::To<Engine::Shader>(L, 1), CheckString(L, 2)));
                return 1;))
        .Property("encryptPath", ZFN(Push(L, Self(L).encryptPath); return 1;),
                  ZFN(Self(L).encryptPath = lua_toboolean(L, 2) != 0; return 0;))
        .Property("canUnloadUnusedAssets", ZFN(Push(L, Self(L).canUnloadUnusedAssets); return 1;),
                  ZFN(Self(L).canUnloadUnusedAssets = lua_toboolean(L, 2) != 0; return 0;))
        .Property("curMainAb", ZFN(Push(L, Self(L).curMainAb); return 1;))
        .Method("Initialize", ZFN(Self(L).Initialize(); return 0;))
        .Method("LoadUI", ZFN(PushObject(L, Self(L).LoadUI(CheckString(L, 2), CheckString(L, 3),
                                                           TypeArg(L, 4), OptSceneObject(L, 5)));
                              return 1;))
        .Method(
            "LuaLoadUI",
            ZFN(PushObject(L, Self(L).LuaLoadUI(CheckString(L, 2), CheckString(L, 3), OptSceneObject(L, 4)));
                return 1;))
        .Method(
            "LuaLoadUIGameObject",
            ZFN(PushObject(L, Self(L).LuaLoadUIGameObject(CheckString(L, 2), CheckString(L, 3))); return 1;))
        .Method(
            "loadUIObject",
            ZFN(PushAsset(L, Self(L).loadUIObject(CheckString(L, 2), CheckString(L, 3), TypeArg(L, 4)).get());
                return 1;))
        .Method("LoadAssetSync",
                ZFN(PushAsset(
                        L, Self(L).LoadAssetSync(CheckString(L, 2), CheckString(L, 3), TypeArg(L, 4)).get());
                    return 1;))
        .Method("LuaLoadText", ZFN(auto t = Self(L).LuaLoadText(CheckString(L, 2), CheckString(L, 3));
                                   if (t) Push(L, *t); else lua_pushnil(L); return 1;))
        .Method(
            "LoadAssetBytes",
            ZFN(PushBytesOrNil(L, Self(L).LoadAssetBytes(CheckString(L, 2), CheckString(L, 3))); return 1;))
        .Method("LoadUISprite", ZFN(auto& s = Self(L); PushAsset(
                                        L, lua_isnoneornil(L, 3)
                                               ? s.LoadUISprite(CheckString(L, 2)).get()
                                               : s.LoadUISprite(CheckString(L, 2), CheckString(L, 3)).get());
                                    return 1;))
        .Method("LoadUITexture", ZFN(PushAsset(L, Self(L).LoadUITexture(CheckString(L, 2)).get()); return 1;))
        .Method("LoadUIRawTexture",
                ZFN(PushAsset(L, Self(L).LoadUIRawTexture(CheckString(L, 2)).get()); return 1;))
        .Method("PreLoadUI", ZFN(Self(L).PreLoadUI(CheckStringList(L, 2)); return 0;))
        .Method(
            "LoadUIAsync",
            ZFN(std::string bundle = CheckString(L, 2); std::string asset = CheckString(L, 3);
                std::string type = TypeArg(L, 4); auto cb = CheckCallback(L, 5); auto args = OptArgs(L, 6);
                Push(L, Self(L).LoadUIAsync(bundle, asset, type, std::move(cb), std::move(args))); return 1;))
        .Method(
            "LoadUISpriteAsync",
            ZFN(std::string bundle = CheckString(L, 2); std::string asset = CheckString(L, 3);
                auto cb = CheckCallback(L, 4); auto args = OptArgs(L, 5);
                Push(L, Self(L).LoadUISpriteAsync(bundle, asset, std::move(cb), std::move(args))); return 1;))
        .Method("RemoveUICallBack",
                ZFN(Self(L).RemoveUICallBack(CheckString(L, 2), ZenthoBind::CheckId(L, 3)); return 0;))
        .Method("CheckUIInLocal", ZFN(Push(L, Self(L).CheckUIInLocal(OptString(L, 2))); return 1;))
        .Method("GetUIDepends", ZFN(return PushStringListOrNil(L, Self(L).GetUIDepends(CheckString(L, 2)));))
        .Method("GetResPos",
                ZFN(Push(L, static_cast<int>(Self(L).GetResPos(CheckString(L, 2), CheckString(L, 3))));
                    return 1;))
        .Method("GetVideoUrl", ZFN(Push(L, Self(L).GetVideoUrl(OptString(L, 2))); return 1;))
        .Method("decodeRes", ZFN(Push(L, Self(L).decodeRes(CheckBytes(L, 2))); return 1;))
        .Method("LoadUITextureOutSide",
                ZFN(std::string name = CheckString(L, 2);
                    PushAsset(L, Self(L).LoadUITextureOutSide(name).get()); return 1;))
        .Method("LoadUIRawTextureOutSide",
                ZFN(std::string name = CheckString(L, 2);
                    PushAsset(L, Self(L).LoadUIRawTextureOutSide(name).get()); return 1;))
        .Method("LoadBytesOutSide",
                ZFN(PushBytesOrNil(L, Self(L).LoadBytesOutSide(CheckString(L, 2))); return 1;))
        .Method("LoadTxtOutSide", ZFN(Push(L, Self(L).LoadTxtOutSide(CheckString(L, 2))); return 1;))
        .Method("LoadRes", ZFN(auto t = Self(L).LoadRes(CheckString(L, 2)); if (t) Push(L, *t);
                               else lua_pushnil(L); return 1;))
        .Method("GetShaderByName", ZFN(PushAsset(L, Self(L).GetShaderByName(CheckString(L, 2))); return 1;))
        .Method("GetShader", ZFN(PushAsset(L, Self(L).GetShader(CheckString(L, 2))); return 1;))
        .Method("ReplaceShader",
                ZFN(auto& s = Self(L); auto* go = OptSceneObject(L, 2);
                    if (lua_gettop(L) >= 4) s.ReplaceShader(go, CheckString(L, 3), CheckString(L, 4));
                    else if (lua_gettop(L) == 3) s.ReplaceShader(go, CheckString(L, 3));
                    else s.ReplaceShader(go); return 0;))
        .Method("ReplaceSceneShader", ZFN(Self(L).ReplaceSceneShader(); return 0;))
        .Method("UnloadUnusedAssets", ZFN(Self(L).UnloadUnusedAssets(); return 0;))
        .Method("SetMainUIAb", ZFN(Self(L).SetMainUIAb(CheckString(L, 2)); return 0;))
        .Method("DumpUIAsset", ZFN(Self(L).DumpUIAsset(); return 0;))
        .Method("LoadAudio",
                ZFN(Self(L).LoadAudio(CheckString(L, 2), CheckCallback(L, 3), OptArgs(L, 4)); return 0;));
}

}  // namespace Zentho::Sys
