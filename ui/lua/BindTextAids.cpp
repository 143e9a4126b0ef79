// Lua bindings of the text helpers: vertex lists, CustomText and TextSymbolWrap.

#include "ui/lua/UiBindingSupport.h"

#include <stdexcept>
#include <string>
#include "engine/core/ComponentRegistry.h"
#include "foundation/Regex.h"
#include "ui/LayoutAids.h"
#include "ui/PointerRelays.h"
#include "ui/TextAids.h"

namespace Zentho::ui {

using namespace bindings;

namespace {

// A pattern is checked when it is set: one that does not compile would stop every wrap pass.
std::string CheckPattern(lua_State* L, int idx) {
    // The index is a parameter because the value sits at 2 for the instance property of
    // TextSymbolWrap and at 1 for the static one.
    std::string p = CheckString(L, idx);
    // The match is run just to have the pattern compiled. Its result is thrown away; what counts
    // is whether it throws.
    try {
        (void)util::Regex::IsMatch("", p);
    } catch (const std::invalid_argument& e) {
        // Throws the same type again with the property name in front, so the script author sees
        // which setting was wrong as well as the reason given by the regex code. Exceptions of
        // other types pass through unchanged.
        throw std::invalid_argument(std::string("bad value for 'strPunctuation' (") + e.what() + ")");
    }
    // The caller assigns this return value, so a pattern that fails above never replaces the one
    // in use.
    return p;
}

}  // namespace

// Binds the vertex containers first and then the two text components. Scripts get a vertex list
// from CustomText.NewUIVertexList, as the list class itself has no constructor here.
void BindTextAids(lua_State* L0) {
    using Engine::UIVertex;
    using List = std::vector<UIVertex>;
    // Positions are numbered from 0, unlike Lua tables: with a Count of 4 the valid indexes are 0
    // to 3, and 4 is an argument error. The negative test must stay ahead of the cast to size_t,
    // which would turn -1 into a huge index. GetPosition pushes the coordinates, so editing the
    // result does not move the vertex; SetPosition takes the new vector as its second argument, at
    // stack index 3.
    ClassBuilder(L0, Tag<List>(), "Engine.UIVertexList")
        .Property("Count", ZFN(Push(L, static_cast<int>(Check<List>(L, 1)->size())); return 1;))
        .Method("Clear", ZFN(Check<List>(L, 1)->clear(); return 0;))
        .Method("GetPosition",
                ZFN(auto* l = Check<List>(L, 1); int i = CheckInt(L, 2);
                    if (i < 0 || i >= static_cast<int>(l->size())) return luaL_argerror(L, 2,
                                                                                        "index out of range");
                    ZenthoLua::detail::PushVec3(L, (*l)[static_cast<std::size_t>(i)].position); return 1;))
        .Method("SetPosition", ZFN(auto* l = Check<List>(L, 1); int i = CheckInt(L, 2);
                                   if (i < 0 || i >= static_cast<int>(l->size())) return luaL_argerror(
                                       L, 2, "index out of range");
                                   (*l)[static_cast<std::size_t>(i)].position =
                                       ZenthoLua::detail::CheckFiniteVec3(L, 3, "position");
                                   return 0;));
    using VH = Engine::VertexHelper;
    // Both stream methods take an Engine.UIVertexList at stack index 2 and pass it by reference,
    // so the caller supplies the list and no new one is returned.
    ClassBuilder(L0, Tag<VH>(), "Engine.VertexHelper")
        .Property("currentVertCount", ZFN(Push(L, Check<VH>(L, 1)->currentVertCount()); return 1;))
        .Method("Clear", ZFN(Check<VH>(L, 1)->Clear(); return 0;))
        .Method("GetUIVertexStream", ZFN(Check<VH>(L, 1)->GetUIVertexStream(*Check<List>(L, 2)); return 0;))
        .Method("AddUIVertexTriangleStream",
                ZFN(Check<VH>(L, 1)->AddUIVertexTriangleStream(*Check<List>(L, 2)); return 0;));

    using T = CustomText;
    using Ev = void(Engine::PointerEventData&);
    // text is read through hookedText() but written to the raw field, so a script may read back
    // something other than what it set. Since the field is assigned directly, the setter has to
    // mark vertices and layout dirty itself; without those two calls nothing here would ask for
    // the new text to be rebuilt or measured again. NewUIVertexList hands out a handle to what
    // SharedUIVertexList returns.
    BindClass<T, Engine::Text>(L0, "CustomText")
        .Method("SetLuaGenerationTable",
                ZFN(luaL_checktype(L, 2, LUA_TTABLE);
                    Check<T>(L, 1)->SetLuaGenerationTable(*LuaState::From(L), 2); return 0;))
        .Method("NewUIVertexList", ZFN(PushHandle(L, Check<T>(L, 1)->SharedUIVertexList()); return 1;))
        .Property("text", ZFN(Push(L, Check<T>(L, 1)->hookedText()); return 1;),
                  ZFN(auto* t = Check<T>(L, 1); t->text = CheckString(L, 2); t->SetVerticesDirty();
                      t->SetLayoutDirty(); return 0;))
        .Property("preferredWidth", ZFN(Push(L, Check<T>(L, 1)->preferredWidth()); return 1;))
        .Property("preferredHeight", ZFN(Push(L, Check<T>(L, 1)->preferredHeight()); return 1;))
        .ZENTHO_DELEGATE_FIELD(T, Ev, onDown)
        .ZENTHO_DELEGATE_FIELD(T, Ev, onUp)
        .ZENTHO_DELEGATE_FIELD(T, Ev, onClick)
        .ZENTHO_DELEGATE_FIELD(T, Ev, onEnter)
        .ZENTHO_DELEGATE_FIELD(T, Ev, onExit)
        .ZHANDLER(T, OnPointerDown)
        .ZHANDLER(T, OnPointerUp)
        .ZHANDLER(T, OnPointerEnter)
        .ZHANDLER(T, OnPointerExit)
        .ZHANDLER(T, OnPointerClick);

    using W = TextSymbolWrap;
    // strPunctuation is a static member, so setting it through one instance changes it for all
    // TextSymbolWrap components. The instance forms call Check<W> merely to validate the object
    // and discard the result. The static forms have no object on the stack, hence the pattern at
    // index 1 instead of 2. Both setters run CheckPattern before they assign. Non_breaking_space
    // has no setter in either form.
    BindClass<W, Engine::Component>(L0, "TextSymbolWrap")
        .Property("textCom", ZFN(PushObject(L, Check<W>(L, 1)->textCom.get()); return 1;),
                  ZFN(Check<W>(L, 1)->textCom = Engine::WeakRef<Engine::Text>(CheckOpt<Engine::Text>(L, 2));
                      return 0;))
        .Property("strPunctuation", ZFN((void)Check<W>(L, 1); Push(L, W::strPunctuation); return 1;),
                  ZFN((void)Check<W>(L, 1); W::strPunctuation = CheckPattern(L, 2); return 0;))
        .Property("Non_breaking_space",
                  ZFN((void)Check<W>(L, 1); Push(L, std::string(W::Non_breaking_space)); return 1;))
        .StaticProperty("strPunctuation", ZFN(Push(L, W::strPunctuation); return 1;),
                        ZFN(W::strPunctuation = CheckPattern(L, 1); return 0;))
        .StaticProperty("Non_breaking_space", ZFN(Push(L, std::string(W::Non_breaking_space)); return 1;));
}

}  // namespace Zentho::ui
