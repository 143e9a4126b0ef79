// Lua bindings of the engine stand-in's widget components the scripts use: buttons, images and texts.

#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/LuaValues.h"

namespace ZenthoLua {

using namespace ZenthoBind;
using Engine::Component;

namespace {

// The sprite at idx as the image keeps it (nil clears it); the image shares the asset with the script.
std::shared_ptr<Engine::Sprite> SharedSprite(lua_State* L, int idx) {
    Engine::Sprite* s = CheckOpt<Engine::Sprite>(L, idx);
    if (!s) return nullptr;
    auto p = s->weak_from_this().lock();
    if (!p) luaL_argerror(L, idx, "a sprite the engine owns expected");
    return std::static_pointer_cast<Engine::Sprite>(p);
}

// A font size: a whole number of pixels (0: the font's own) up to a bound no screen needs to pass (the glyph
// cache allocates by it).
int CheckFontSize(lua_State* L, int idx) {
    constexpr int kMaxFontSize = 1024;
    const int v = CheckInt(L, idx, "fontSize");
    if (v < 0 || v > kMaxFontSize) RangeError(L, idx, "fontSize", v, 0, kMaxFontSize);
    return v;
}

}  // namespace

void BindEngineWidgets(LuaState& state) {
    lua_State* L0 = state.L();
    BindClass<Engine::Button, Component>(L0, "Engine.Button")
        .Property("interactable", ZFN(Push(L, Check<Engine::Button>(L, 1)->interactable); return 1;),
                  ZFN(Check<Engine::Button>(L, 1)->interactable = ToBool(L, 2); return 0;))
        .Method("Click", ZFN(Check<Engine::Button>(L, 1)->Click(); return 0;));

    BindClass<Engine::Image, Component>(L0, "Engine.Image")
        .Property(
            "fillAmount", ZFN(Push(L, Check<Engine::Image>(L, 1)->fillAmount); return 1;),
            ZFN(Check<Engine::Image>(L, 1)->fillAmount = ZenthoLua::detail::KeptFloat(L, 2, "fillAmount");
                return 0;))
        .Property("sprite", ZFN(PushObject(L, Check<Engine::Image>(L, 1)->sprite.get()); return 1;),
                  ZFN(auto* g = Check<Engine::Image>(L, 1); g->sprite = SharedSprite(L, 2); g->SetAllDirty();
                      return 0;))
        .Property("color", ZFN(return detail::PushColor(L, Check<Engine::Image>(L, 1)->color);),
                  ZFN(auto* g = Check<Engine::Image>(L, 1); g->color = detail::CheckKeptColor(L, 2, "color");
                      g->SetVerticesDirty(); return 0;))
        .Property("type", ZFN(Push(L, static_cast<int>(Check<Engine::Image>(L, 1)->type)); return 1;))
        .Property("fillMethod",
                  ZFN(Push(L, static_cast<int>(Check<Engine::Image>(L, 1)->fillMethod)); return 1;));

    BindClass<Engine::Text, Component>(L0, "Engine.Text")
        .Property("text", ZFN(Push(L, Check<Engine::Text>(L, 1)->text); return 1;),
                  ZFN(Check<Engine::Text>(L, 1)->text = CheckString(L, 2); return 0;))
        .Property("color", ZFN(return detail::PushColor(L, Check<Engine::Text>(L, 1)->color);),
                  ZFN(auto* g = Check<Engine::Text>(L, 1); g->color = detail::CheckKeptColor(L, 2, "color");
                      g->SetVerticesDirty(); return 0;))
        .Property("fontSize", ZFN(Push(L, Check<Engine::Text>(L, 1)->fontSize); return 1;),
                  ZFN(auto* g = Check<Engine::Text>(L, 1); g->fontSize = CheckFontSize(L, 2);
                      g->SetAllDirty(); return 0;));

    RegisterDynamicType<Engine::Button>();
    RegisterDynamicType<Engine::Image>();
    RegisterDynamicType<Engine::Text>();
}

}  // namespace ZenthoLua
