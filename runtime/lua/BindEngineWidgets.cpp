// Lua bindings of the engine stand-in's widget components the scripts use: buttons, images and texts.

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/LuaValues.h"

namespace ZenthoLua {

using namespace ZenthoBind;
using Engine::Component;

void BindEngineWidgets(LuaState& state) {
    lua_State* L0 = state.L();
    BindClass<Engine::Button, Component>(L0, "Engine.Button")
        .Property("interactable", ZFN(Push(L, Check<Engine::Button>(L, 1)->interactable); return 1;),
                  ZFN(Check<Engine::Button>(L, 1)->interactable = ToBool(L, 2); return 0;))
        .Method("Click", ZFN(Check<Engine::Button>(L, 1)->Click(); return 0;));

    BindClass<Engine::Image, Component>(L0, "Engine.Image")
        .Property(
            "fillAmount", ZFN(Push(L, Check<Engine::Image>(L, 1)->fillAmount); return 1;),
            ZFN(Check<Engine::Image>(L, 1)->fillAmount = CheckFiniteFloat(L, 2, "fillAmount"); return 0;))
        .Property("type", ZFN(Push(L, static_cast<int>(Check<Engine::Image>(L, 1)->type)); return 1;))
        .Property("fillMethod",
                  ZFN(Push(L, static_cast<int>(Check<Engine::Image>(L, 1)->fillMethod)); return 1;));

    BindClass<Engine::Text, Component>(L0, "Engine.Text")
        .Property("text", ZFN(Push(L, Check<Engine::Text>(L, 1)->text); return 1;),
                  ZFN(Check<Engine::Text>(L, 1)->text = CheckString(L, 2); return 0;));

    RegisterDynamicType<Engine::Button>();
    RegisterDynamicType<Engine::Image>();
    RegisterDynamicType<Engine::Text>();
}

}  // namespace ZenthoLua
