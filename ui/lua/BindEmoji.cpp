// Lua bindings of the emoji text field EmojiField.

#include "ui/lua/UiBindingSupport.h"

#include <string>
#include "engine/core/ComponentRegistry.h"
#include "ui/EmojiField.h"
#include "ui/ScrollLoop.h"

namespace Zentho::ui {

using namespace bindings;

namespace {

// The # operator turns the member's name into the Lua name, so ZCONST(F, reg1) registers "reg1"
// and reads F::reg1. Macros ignore namespaces, hence the #undef at the end.
#define ZCONST(T, name) StaticProperty(#name, ZFN(Push(L, std::string(T::name)); return 1;))

}  // namespace

void BindEmoji(lua_State* L0) {
    using F = EmojiField;
    // textComponent is given a getter and no setter, so scripts can use the text but not swap it.
    // The ZCONST entries are static properties and need no field object to be read.
    BindClass<F, Engine::Component>(L0, "EmojiField")
        .Method("TransformText", ZFN(Push(L, Check<F>(L, 1)->TransformText(CheckString(L, 2))); return 1;))
        .Method("SetLayoutHorizontal", ZFN(Check<F>(L, 1)->SetLayoutHorizontal(); return 0;))
        .Method("SetLayoutVertical", ZFN(Check<F>(L, 1)->SetLayoutVertical(); return 0;))
        .Property("textComponent", ZFN(PushObject(L, Check<F>(L, 1)->textComponent()); return 1;))
        .ZENTHO_DELEGATE_FIELD(F, Engine::RectTransform * (Engine::Transform*, int), OnWillCreateItem)
        .ZENTHO_DELEGATE_FIELD(F, void(Engine::SceneObject*), OnWillDesrtoyItem)
        .ZCONST(F, reg1)
        .ZCONST(F, reg2)
        .ZCONST(F, reg3)
        .ZCONST(F, rep1)
        .ZCONST(F, rep2);
}

#undef ZCONST

}  // namespace Zentho::ui
