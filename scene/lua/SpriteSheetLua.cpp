// Lua binding of the sprite-sheet animators the scripts drive: BattleReviewArmyCtrl and ViewFieldAnimCtrl.

#include <limits>

#include "bind/LuaState.h"
#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/LuaValues.h"
#include "scene/SpriteSheets.h"

namespace Zentho::scene {

void BindSpriteSheets(lua_State* L0);

namespace {

using namespace ZenthoBind;

BattleReviewArmyCtrl& B(lua_State* L) {
    return *Check<BattleReviewArmyCtrl>(L, 1);
}
ViewFieldAnimCtrl& V(lua_State* L) {
    return *Check<ViewFieldAnimCtrl>(L, 1);
}

// Builds a new table from the vector, so a script that edits an element changes only its copy. To
// change the component it has to assign the whole table back, which goes through ReadList.
template <class T>
int PushList(lua_State* L, const std::vector<T>& v) {
    lua_createtable(L, static_cast<int>(v.size()), 0);
    for (std::size_t i = 0; i < v.size(); ++i) {
        lua_pushnumber(L, static_cast<lua_Number>(v[i]));
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

// Reads a Lua list into a new vector, with nil meaning an empty one. The setters assign the result
// only after every element has passed, so a bad element raises an error and leaves the component's
// old list in place.
template <class T>
std::vector<T> ReadList(lua_State* L, int idx) {
    std::vector<T> out;
    if (lua_isnil(L, idx)) return out;
    luaL_checktype(L, idx, LUA_TTABLE);
    const int n = static_cast<int>(lua_objlen(L, idx));
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, idx, i);
        // Numeric strings are converted, and other non-numbers read as 0: {4, "8", true} gives 4,
        // 8, 0.
        const double v = lua_tonumber(L, -1);
        // Popped before the range checks, so each round leaves the stack level and a long list
        // cannot fill it.
        lua_pop(L, 1);
        if constexpr (std::is_integral_v<T>) {
            // Negated so that NaN is refused along with numbers too large for an int; the cast
            // below would be undefined for either.
            if (!(v >= -2147483648.0 && v <= 2147483647.0))
                luaL_argerror(L, idx, "element out of range for an int");
        } else {
            // Speeds and frame counts are stepped every frame: only kept-range floats.
            if (!ZenthoBind::KeptInRange(v)) luaL_argerror(L, idx, "element out of range for a kept float");
        }
        // For int lists the fraction is cut off here, so 3.7 is stored as 3.
        out.push_back(static_cast<T>(v));
    }
    return out;
}

}  // namespace

// The list properties copy in both directions, unlike the scalar ones, which read and write the
// field directly. PlayOnce takes an optional callback as its third argument: if it is absent or
// nil, an empty callback is passed on, otherwise the Lua function is wrapped in a delegate that
// takes an int.
void BindSpriteSheets(lua_State* L0) {
    BindClass<Engine::RawImage, Engine::Component>(L0, "Engine.RawImage");
    BindClass<BattleReviewArmyCtrl, Engine::Component>(L0, "BattleReviewArmyCtrl")
        .Property("scaleSize", ZFN(Push(L, B(L).scaleSize); return 1;),
                  ZFN(B(L).scaleSize = ZenthoLua::detail::KeptFloat(L, 2, "scaleSize"); return 0;))
        .Property("speedMul", ZFN(Push(L, B(L).speedMul); return 1;),
                  ZFN(B(L).speedMul = ZenthoLua::detail::KeptFloat(L, 2, "speedMul"); return 0;))
        .Property("isPlaying", ZFN(Push(L, B(L).isPlaying); return 1;),
                  ZFN(B(L).isPlaying = lua_toboolean(L, 2) != 0; return 0;))
        .Property("tileX", ZFN(return PushList(L, B(L).tileX);),
                  ZFN(B(L).tileX = ReadList<int>(L, 2); return 0;))
        .Property("tileY", ZFN(return PushList(L, B(L).tileY);),
                  ZFN(B(L).tileY = ReadList<int>(L, 2); return 0;))
        .Property("speed", ZFN(return PushList(L, B(L).speed);),
                  ZFN(B(L).speed = ReadList<float>(L, 2); return 0;))
        .Property("maxFrames", ZFN(return PushList(L, B(L).maxFrames);),
                  ZFN(B(L).maxFrames = ReadList<float>(L, 2); return 0;))
        .Property(
            "img", ZFN(PushObject(L, B(L).img.get()); return 1;),
            ZFN(BattleReviewArmyCtrl& self = B(L);
                if (lua_isnil(L, 2)) {
                    // Nil detaches the image; it is handled first because the component check
                    // below is meant for an actual object.
                    self.img = nullptr;
                    return 0;
                }
                // Pushed under whichever UI class was registered for it: accept any component that is one.
                auto* raw = dynamic_cast<Engine::RawImage*>(Check<Engine::Component>(L, 2));
                if (!raw) luaL_argerror(L, 2, "Engine.RawImage expected"); self.img = raw; return 0;))
        .Property(
            "texs",
            ZFN(auto& t = B(L).texs; lua_createtable(L, static_cast<int>(t.size()), 0);
                for (std::size_t i = 0; i < t.size(); ++i) {
                    // Textures are pushed as engine objects in slot order, with C++ index 0
                    // landing at Lua index 1.
                    PushObject(L, t[i].get());
                    lua_rawseti(L, -2, static_cast<int>(i + 1));
                } return 1;),
            ZFN(auto& self = B(L); self.texs.clear(); if (!lua_isnil(L, 2)) {
                luaL_checktype(L, 2, LUA_TTABLE);
                const int n = static_cast<int>(lua_objlen(L, 2));
                for (int i = 1; i <= n; ++i) {
                    lua_rawgeti(L, 2, i);
                    // A nil inside the counted length keeps its place as a null texture, so the
                    // ones after it do not shift to other indices.
                    auto* tex = lua_isnil(L, -1) ? nullptr : Check<Engine::Texture>(L, -1);
                    // The list takes shared ownership, so a texture stays alive here even after
                    // the script drops its own reference. The cast is needed because
                    // shared_from_this yields a pointer to a base type.
                    self.texs.push_back(
                        tex ? std::static_pointer_cast<Engine::Texture>(tex->shared_from_this()) : nullptr);
                    // The element stays on the stack until its texture has been stored, then goes,
                    // so that index 2 remains the list and the stack does not grow.
                    lua_pop(L, 1);
                }
            } return 0;))
        .Method("PlayLoop", ZFN(B(L).PlayLoop(CheckInt(L, 2)); return 0;))
        .Method("PlayOnce",
                ZFN(BattleReviewArmyCtrl& self = B(L); const int id = CheckInt(L, 2);
                    BattleReviewActionCallBack cb;
                    if (!lua_isnoneornil(L, 3)) cb = MakeDelegate<void(int)>(*LuaState::From(L), 3);
                    self.PlayOnce(id, std::move(cb)); return 0;))
        .Method("OnOutsideUpdate", ZFN(B(L).OnOutsideUpdate(); return 0;));
// Uses the field's name as the Lua name too: ZENTHO_VF_INT(maxFrame) gives a property "maxFrame"
// that reads and writes V(L).maxFrame. It has no leading dot, which is why each use in the chain
// below supplies one. Renaming such a field would therefore also rename what scripts see.
#define ZENTHO_VF_INT(field) \
    Property(#field, ZFN(Push(L, V(L).field); return 1;), ZFN(V(L).field = CheckInt(L, 2); return 0;))
    // The frame properties and "speed" write straight into the fields, with no call to the
    // animator. Setting "viewFieldGo" to nil clears the reference, and anything else must be a
    // scene object.
    BindClass<ViewFieldAnimCtrl, Engine::Component>(L0, "ViewFieldAnimCtrl")
        .Property(
            "viewFieldGo", ZFN(PushObject(L, V(L).viewFieldGo.get()); return 1;),
            ZFN(V(L).viewFieldGo = lua_isnil(L, 2) ? nullptr : Check<Engine::SceneObject>(L, 2); return 0;))
        .ZENTHO_VF_INT(maxFrame)
        .ZENTHO_VF_INT(anim1Start)
        .ZENTHO_VF_INT(anim1End)
        .ZENTHO_VF_INT(anim2Start)
        .ZENTHO_VF_INT(anim2End)
        .Property("speed", ZFN(Push(L, V(L).speed); return 1;),
                  ZFN(V(L).speed = ZenthoLua::detail::KeptFloat(L, 2, "speed"); return 0;))
        .Method("PlayAnim1", ZFN(V(L).PlayAnim1(); return 0;))
        .Method("PlayAnim1End", ZFN(V(L).PlayAnim1End(); return 0;))
        .Method("PlayAnim2", ZFN(V(L).PlayAnim2(); return 0;))
        .Method("PlayAnim2End", ZFN(V(L).PlayAnim2End(); return 0;))
        .Method("Stop", ZFN(V(L).Stop(); return 0;));
#undef ZENTHO_VF_INT
    // Registers the component types bound above, so an image or animator that reaches Lua as a
    // general engine object still offers its own members.
    ZenthoLua::RegisterDynamicType<Engine::RawImage>();
    ZenthoLua::RegisterDynamicType<BattleReviewArmyCtrl>();
    ZenthoLua::RegisterDynamicType<ViewFieldAnimCtrl>();
}

}  // namespace Zentho::scene
