// Lua bindings of the world-space text FontText3D.

#include "ui/lua/UiBindingSupport.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/render/Renderer.h"
#include "ui/FontText3D.h"

namespace Zentho::ui {

using namespace bindings;

namespace {

// Gives Lua a table with the keys r, g, b and a. All four are written, so alpha is present even
// when it is 1.
void PushColor(lua_State* L, Engine::Color c) {
    ZenthoLua::detail::PushNumberFields(L, {{"r", c.r}, {"g", c.g}, {"b", c.b}, {"a", c.a}});
}

}  // namespace

// Text, size and colour are each reachable in two ways. The plain names go through SetText,
// SetFontSize and SetFontColor; the names with an underscore write the field directly and so skip
// whatever those setters do.
void BindWorldText(lua_State* L0) {
    using T = FontText3D;
    // The font and material setters return what SetShared returns: 0 after storing or clearing,
    // while a wrong type ends in an argument error. OnFontRebuild uses SetShared on a local
    // pointer, so the component's own font field stays as it is. That local keeps the font alive
    // until the call is over, and a nil argument arrives in OnFontRebuild as a null pointer.
    BindClass<T, Engine::Component>(L0, "FontText3D")
        .Property("text", ZFN(Push(L, Check<T>(L, 1)->text()); return 1;),
                  ZFN(Check<T>(L, 1)->SetText(CheckString(L, 2)); return 0;))
        .Property("fontSize", ZFN(Push(L, Check<T>(L, 1)->fontSize()); return 1;),
                  ZFN(Check<T>(L, 1)->SetFontSize(CheckInt(L, 2)); return 0;))
        .Property("fontColor", ZFN(PushColor(L, Check<T>(L, 1)->fontColor()); return 1;),
                  ZFN(Check<T>(L, 1)->SetFontColor(ZenthoLua::detail::CheckKeptColor(L, 2, "fontColor"));
                      return 0;))
        .Property("_text", ZFN(Push(L, Check<T>(L, 1)->_text); return 1;),
                  ZFN(Check<T>(L, 1)->_text = CheckString(L, 2); return 0;))
        .Property("_fontSize", ZFN(Push(L, Check<T>(L, 1)->_fontSize); return 1;),
                  ZFN(Check<T>(L, 1)->_fontSize = CheckInt(L, 2); return 0;))
        .Property("_fontColor", ZFN(PushColor(L, Check<T>(L, 1)->_fontColor); return 1;),
                  ZFN(Check<T>(L, 1)->_fontColor = ZenthoLua::detail::CheckKeptColor(L, 2, "_fontColor");
                      return 0;))
        .Property("font", ZFN(PushShared(L, Check<T>(L, 1)->font); return 1;),
                  ZFN(return SetShared(L, Check<T>(L, 1)->font, "font expected");))
        .Property("material", ZFN(PushShared(L, Check<T>(L, 1)->material); return 1;),
                  ZFN(return SetShared(L, Check<T>(L, 1)->material, "material expected");))
        .Property("anchor", ZFN(Push(L, Check<T>(L, 1)->anchor); return 1;),
                  ZFN(Check<T>(L, 1)->anchor = CheckInt(L, 2); return 0;))
        .Property("isBold", ZFN(Push(L, Check<T>(L, 1)->isBold); return 1;),
                  ZFN(Check<T>(L, 1)->isBold = ToBool(L, 2); return 0;))
        .Property("isForceUpdate", ZFN(Push(L, Check<T>(L, 1)->isForceUpdate); return 1;),
                  ZFN(Check<T>(L, 1)->isForceUpdate = ToBool(L, 2); return 0;))
        .ZENTHO_DELEGATE_FIELD(T, void(Engine::Bounds), onUpdateBounds)
        .Method("ForceRebuild", ZFN(Check<T>(L, 1)->ForceRebuild(); return 0;))
        .Method("OnFontRebuild", ZFN(auto* t = Check<T>(L, 1); std::shared_ptr<Engine::Font> f;
                                     if (int r = SetShared(L, f, "font expected")) return r;
                                     t->OnFontRebuild(f.get()); return 0;));
}

}  // namespace Zentho::ui
