// Lua bindings of the avatar service: the operations Lua calls on `GalleryUtil` and its photo callback
// type. A Lua callback receives the delivered values as its arguments ([image id, sprite] or [sprite]).

#include "bind/ClassBinder.h"
#include "bind/LuaFunction.h"
#include "bind/Stack.h"
#include "platform/GalleryUtil.h"
#include "platform/lua/PlatformBindings.h"
#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/LuaManager.h"
#include "runtime/lua/LuaValues.h"

namespace Zentho::Sys {

namespace {

using namespace ZenthoBind;

// luaL_error doesn't return, so the dereference below is reached only with a host present.
LuaState& StateOf(lua_State* L) {
    LuaState* s = LuaState::From(L);
    if (!s) luaL_error(L, "no Lua host");
    return *s;
}

// The object is argument 1 of a method call, which is why the methods' own arguments start at
// index 2 and those of the statics at 1.
GalleryUtil& Self(lua_State* L) {
    return *Check<GalleryUtil>(L, 1);
}

// Nil or a missing argument gives an empty callback, and anything else but a function is a Lua
// error. The reference is shared, so copies of the callback hold one Lua function, released with
// the last copy.
GalleryUtil::LuaCallback Callback(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return {};
    luaL_checktype(L, idx, LUA_TFUNCTION);
    LuaState& state = StateOf(L);
    auto ref = std::make_shared<LuaFunctionRef>(state, idx);
    return GalleryUtil::LuaCallback::Script(
        &state, ref->identity(),
        [ref](const ObjectArray& args) {
            if (!ref->Push()) return;
            // Uses the host's state rather than the L of the binding call, which may be a
            // coroutine that has ended by the time the result arrives. The argument count passed
            // to TryCall must equal the values pushed here.
            lua_State* S = ref->state()->L();
            for (const auto& a : args) ZenthoLua::PushAny(S, a);
            ref->state()->TryCall(static_cast<int>(args.size()), 0, "GalleryUtil.callback");
        },
        "GalleryCallback");
}

// Works like Callback, but the Lua function gets exactly two texts, the path and then the error
// message.
GalleryUtil::SaveGamePhotograhImgCallBack PhotoCallback(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return {};
    luaL_checktype(L, idx, LUA_TFUNCTION);
    auto ref = std::make_shared<LuaFunctionRef>(StateOf(L), idx);
    return [ref](const std::string& path, const std::string& errorMsg) {
        if (!ref->Push()) return;
        lua_State* S = ref->state()->L();
        Push(S, path);
        Push(S, errorMsg);
        ref->state()->TryCall(2, 0, "GalleryUtil.photoCallback");
    };
}

// A table of text pairs in the order Lua iterates them; the signature sorts the keys itself.
ParamMap PairsOf(lua_State* L, int idx) {
    // idx must be absolute, since the key pushed for lua_next would shift a negative index.
    luaL_checktype(L, idx, LUA_TTABLE);
    ParamMap m;
    lua_pushnil(L);
    while (lua_next(L, idx) != 0) {
        // The type is checked before lua_tostring, which would turn a number key into a text in
        // place and confuse lua_next.
        if (lua_type(L, -2) != LUA_TSTRING) luaL_error(L, "GetArgsSignStr: keys must be texts");
        std::string key = lua_tostring(L, -2);
        std::size_t n = 0;
        // Number values are accepted and become text, so 5 gives "5"; tables, booleans and other
        // types raise a Lua error.
        const char* v = luaL_checklstring(L, -1, &n);
        m.Put(key, std::string(v, n));
        // Drops the value but leaves the key, from which lua_next continues.
        lua_pop(L, 1);
    }
    return m;
}

void BindGallery(LuaState& state) {
    lua_State* L0 = state.L();
    BindClass<Engine::Sprite, Engine::Object>(L0, "Engine.Sprite")
        .Property("texture", ZFN(PushShared(L, Check<Engine::Sprite>(L, 1)->texture()); return 1;));
    // Lets PushAny hand a sprite held in an ObjectArray to Lua, which the callbacks made by
    // Callback depend on.
    ZenthoLua::RegisterAnyPusher<std::shared_ptr<Engine::Sprite>>(
        [](lua_State* L, const std::shared_ptr<Engine::Sprite>& s) { PushShared(L, s); });

    // SaveGamePhotograhImg takes shared ownership of the texture, so it can outlive Lua's
    // reference; an argument that isn't a texture is passed on as an empty image.
    BindClass<GalleryUtil>(L0, "Zentho.Sys.GalleryUtil")
        .Alias("GalleryUtil")
        .Static("GetInstance", ZFN(PushObject(L, GalleryUtil::GetInstance()); return 1;))
        .Method("SetFaceImageSize", ZFN(Self(L).SetFaceImageSize(); return 0;))
        .Method("SelectFaceImg", ZFN(Self(L).SelectFaceImg(Callback(L, 2)); return 0;))
        .Method("GetFaceSpriteById",
                ZFN(auto spr = Self(L).GetFaceSpriteById(CheckNumber(L, 2), Callback(L, 3));
                    PushShared(L, spr); return 1;))
        .Method("SaveGamePhotograhImg",
                ZFN(auto* tex = To<Engine::Texture>(L, 2); std::shared_ptr<Engine::Texture> img;
                    if (tex) img = std::static_pointer_cast<Engine::Texture>(tex->shared_from_this());
                    Self(L).SaveGamePhotograhImg(img, PhotoCallback(L, 3)); return 0;))
        .Method("GetArgsSignStr", ZFN(Push(L, Self(L).GetArgsSignStr(PairsOf(L, 2))); return 1;))
        .Static("HttpPost",
                ZFN(Push(L, GalleryUtil::HttpPost(CheckString(L, 1), CheckString(L, 2))); return 1;))
        .Method("ScreenShoot", ZFN(Self(L).ScreenShoot(CheckString(L, 2)); return 0;))
        .Method("SaveImgToGallery", ZFN(Self(L).SaveImgToGallery(CheckString(L, 2)); return 0;))
        .Method("SaveImageToPhotosAlbumCallBack",
                ZFN(Self(L).SaveImageToPhotosAlbumCallBack(CheckString(L, 2)); return 0;))
        // The callback type: a Lua function stands for it; this checks it and hands it back.
        .Static("SaveGamePhotograhImgCallBack",
                ZFN(luaL_checktype(L, 1, LUA_TFUNCTION); lua_pushvalue(L, 1); return 1;));
}

}  // namespace

// Stays outside the anonymous namespace because InstallLuaBindings calls it through its own
// forward declaration, which must match this signature.
void InstallGalleryBindings() {
    ZenthoLua::AddBindings("platform.GalleryUtil", BindGallery);
}

}  // namespace Zentho::Sys
