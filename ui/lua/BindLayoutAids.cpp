// Lua bindings of the layout helpers: TextLayoutElement, RefLayoutElement, the character selector and
// FontTestWidth.

#include "ui/lua/UiBindingSupport.h"

#include "engine/core/ComponentRegistry.h"
#include "ui/LayoutAids.h"
#include "ui/PointerRelays.h"
#include "ui/TextAids.h"

namespace Zentho::ui {

using namespace bindings;

// Registers the helper classes one after another. The two shared types, SelectEvent and
// Engine.Font, are registered ahead of the components whose properties take them, CharSelector and
// FontTestWidth.
void BindLayoutAids(lua_State* L0) {
    using T = TextLayoutElement;
    // autoAlignment is the one writable property of this class. The size properties have a getter
    // alone and call the element's methods on each read, so a script sees the current result and
    // cannot override it. Setting autoAlignment stores the flag and no more; UpdateAlignment is a
    // separate call.
    BindClass<T, Engine::Component>(L0, "TextLayoutElement")
        .Method("UpdateAlignment", ZFN(Check<T>(L, 1)->UpdateAlignment(); return 0;))
        .Property("autoAlignment", ZFN(Push(L, Check<T>(L, 1)->autoAlignment); return 1;),
                  ZFN(Check<T>(L, 1)->autoAlignment = ToBool(L, 2); return 0;))
        .Property("minHeight", ZFN(Push(L, Check<T>(L, 1)->minHeight()); return 1;))
        .Property("preferredWidth", ZFN(Push(L, Check<T>(L, 1)->preferredWidth()); return 1;))
        .Property("preferredHeight", ZFN(Push(L, Check<T>(L, 1)->preferredHeight()); return 1;))
        .Property("flexibleWidth", ZFN(Push(L, Check<T>(L, 1)->flexibleWidth()); return 1;))
        .Property("flexibleHeight", ZFN(Push(L, Check<T>(L, 1)->flexibleHeight()); return 1;));

    using R = RefLayoutElement;
    using O = R::LayoutObject;
    // LayoutObject is bound with ClassBuilder directly, as it is a plain value and no component.
    // New builds one and hands its unique_ptr to the Lua side. layoutType is limited to 0 to 5
    // before the cast to the enum, so 6 is an argument error. The layoutGroup setter asks for a
    // GridLayoutGroup although the field itself is a reference to the wider LayoutGroup.
    ClassBuilder(L0, Tag<O>(), "RefLayoutElement.LayoutObject")
        .Static("New", ZFN(PushOwned(L, std::make_unique<O>()); return 1;))
        .Property(
            "layoutType", ZFN(Push(L, static_cast<int>(Check<O>(L, 1)->m_LayoutType)); return 1;),
            ZFN(int t = CheckInt(L, 2); if (t < 0 || t > 5) return luaL_argerror(L, 2, "layout type 0 to 5");
                Check<O>(L, 1)->m_LayoutType = static_cast<R::LayoutType>(t); return 0;))
        .Property("text", ZFN(PushObject(L, Check<O>(L, 1)->m_Text.get()); return 1;),
                  ZFN(Check<O>(L, 1)->m_Text = Engine::WeakRef<Engine::Text>(CheckOpt<Engine::Text>(L, 2));
                      return 0;))
        .Property("rectTransform", ZFN(PushObject(L, Check<O>(L, 1)->m_RectTransform.get()); return 1;),
                  ZFN(Check<O>(L, 1)->m_RectTransform =
                          Engine::WeakRef<Engine::RectTransform>(CheckOpt<Engine::RectTransform>(L, 2));
                      return 0;))
        .Property("layoutGroup", ZFN(PushObject(L, Check<O>(L, 1)->m_LayoutGroup.get()); return 1;),
                  ZFN(Check<O>(L, 1)->m_LayoutGroup =
                          Engine::WeakRef<Engine::LayoutGroup>(CheckOpt<Engine::GridLayoutGroup>(L, 2));
                      return 0;));
    // Reading elements yields a new table of copies. A script that runs r.elements[1].layoutType =
    // 2 changes a copy and leaves the component alone; it has to keep the table, edit it and
    // assign it back. The setter collects the entries in a local list and moves that into
    // m_Elements at the end, so the old list stays until the whole table has been read. For
    // preferredWidth and preferredHeight, nil is passed on as 0.
    BindClass<R, Engine::Component>(L0, "RefLayoutElement")
        .Property("elements",
                  ZFN(auto* r = Check<R>(L, 1); lua_createtable(L, static_cast<int>(r->m_Elements.size()), 0);
                      for (std::size_t i = 0; i < r->m_Elements.size(); ++i) {
                          // The copy constructor runs here, so the Lua object does not point into
                          // m_Elements, whose storage may move or go away when the list is
                          // assigned again.
                          PushOwned(L, std::make_unique<O>(r->m_Elements[i]));
                          // lua_rawseti pops the value it stores, which leaves the table on top
                          // for the next round. The element at 0 goes to key 1, as Lua sequences
                          // start at 1.
                          lua_rawseti(L, -2, static_cast<int>(i) + 1);
                      } return 1;),
                  ZFN(auto* r = Check<R>(L, 1); luaL_checktype(L, 2, LUA_TTABLE); std::vector<O> list;
                      for (int i = 1; i <= static_cast<int>(lua_objlen(L, 2)); ++i) {
                          lua_rawgeti(L, 2, i);
                          // push_back copies the object out of its Lua box, so the stored element
                          // shares nothing with the script's object after the assignment.
                          list.push_back(*Check<O>(L, -1));
                          // Drops the entry pushed by lua_rawgeti. Without this the stack would
                          // grow by one slot per element and could run past its guaranteed room on
                          // a long table.
                          lua_pop(L, 1);
                      } r->m_Elements = std::move(list);
                      return 0;))
        .Property("space", ZFN(Push(L, Check<R>(L, 1)->m_Space); return 1;),
                  ZFN(Check<R>(L, 1)->m_Space = CheckFinite(L, 2, "space"); return 0;))
        .ZENTHO_DELEGATE_FIELD(R, float(int), calculatePreferWidth)
        .ZENTHO_DELEGATE_FIELD(R, float(int), calculatePreferHeight)
        .Property("preferredWidth", ZFN(Push(L, Check<R>(L, 1)->preferredWidth()); return 1;),
                  ZFN(Check<R>(L, 1)->SetPreferredWidth(
                      lua_isnoneornil(L, 2) ? 0.0f : CheckFinite(L, 2, "preferredWidth"));
                      return 0;))
        .Property("preferredHeight", ZFN(Push(L, Check<R>(L, 1)->preferredHeight()); return 1;),
                  ZFN(Check<R>(L, 1)->SetPreferredHeight(
                      lua_isnoneornil(L, 2) ? 0.0f : CheckFinite(L, 2, "preferredHeight"));
                      return 0;));

    using CS = User::CharSelector;
    using SE = CS::SelectEvent;
    // SelectEvent is made with make_shared because a script and a selector may hold the same event
    // at once. AddListener tests for a function first, so a wrong argument is reported before a
    // delegate is built from stack index 2.
    ClassBuilder(L0, Tag<SE>(), "User.CharSelector.SelectEvent")
        .Static("New", ZFN(PushShared(L, std::make_shared<SE>()); return 1;))
        .Method("AddListener",
                ZFN(luaL_checktype(L, 2, LUA_TFUNCTION);
                    Check<SE>(L, 1)->AddListener(MakeDelegate<void(int)>(*LuaState::From(L), 2)); return 0;))
        .Method("RemoveAllListeners", ZFN(Check<SE>(L, 1)->RemoveAllListeners(); return 0;))
        .Method("Invoke", ZFN(Check<SE>(L, 1)->Invoke(CheckInt(L, 2)); return 0;));
    // selectEvent is shared, not cloned: the setter copies a shared_ptr, so a listener that a
    // script adds to the event after assigning it is also seen by the selector. Assigning nil
    // takes the event off the selector, while a script that still holds the event keeps it alive.
    BindClass<CS, Engine::Component>(L0, "User.CharSelector")
        .Property("hasLink", ZFN(Push(L, Check<CS>(L, 1)->hasLink); return 1;),
                  ZFN(Check<CS>(L, 1)->hasLink = ToBool(L, 2); return 0;))
        .Property("selectEvent", ZFN(PushShared(L, Check<CS>(L, 1)->selectEvent); return 1;),
                  ZFN(auto* cs = Check<CS>(L, 1); if (lua_isnoneornil(L, 2)) cs->selectEvent = nullptr; else {
                      Box* b = ToBox(L, 2);
                      // The tag is compared by address and must be that of SelectEvent itself.
                      // This test has to come before the cast below, since static_cast checks
                      // nothing at run time and would read a box of another type as a shared_ptr.
                      // A box with an empty holder is refused for the same reason: there is
                      // nothing to dereference.
                      if (!b || b->tag != &Tag<SE>() || !b->holder)
                          return luaL_argerror(L, 2, "SelectEvent expected");
                      // Copying the shared_ptr adds an owner, so the event outlives the Lua box it
                      // came from.
                      cs->selectEvent = *static_cast<std::shared_ptr<SE>*>(b->holder);
                  } return 0;))
        .ZHANDLER(CS, OnPointerEnter)
        .ZHANDLER(CS, OnPointerExit)
        .ZHANDLER(CS, OnPointerClick);

    // New gives scripts a Font held by shared_ptr, which is the form that the font setter of
    // FontTestWidth takes out of the box.
    BindClass<Engine::Font, Engine::Object>(L0, "Engine.Font")
        .Static("New", ZFN(PushShared(L, std::make_shared<Engine::Font>()); return 1;));
    using FW = FontTestWidth;
    // The two measuring methods differ in the size argument: GetFontPreferredSizeBySize reads it
    // from stack index 3, GetFontPreferredSize passes the text alone. The font property follows
    // the same pattern as selectEvent above, with nil clearing it.
    BindClass<FW, Engine::Component>(L0, "FontTestWidth")
        .Method("GetFontPreferredSize",
                ZFN(Push(L, Check<FW>(L, 1)->GetFontPreferredSize(CheckString(L, 2))); return 1;))
        .Method("GetFontPreferredSizeBySize",
                ZFN(Push(L, Check<FW>(L, 1)->GetFontPreferredSizeBySize(CheckString(L, 2), CheckInt(L, 3)));
                    return 1;))
        .Property("font", ZFN(PushShared(L, Check<FW>(L, 1)->font); return 1;),
                  ZFN(auto* fw = Check<FW>(L, 1); if (lua_isnoneornil(L, 2)) fw->font = nullptr; else {
                      Box* b = ToBox(L, 2);
                      // An exact tag match is required, as with SelectEvent, because the holder is
                      // cast without any further test.
                      if (!b || b->tag != &Tag<Engine::Font>() || !b->holder)
                          return luaL_argerror(L, 2, "font expected");
                      fw->font = *static_cast<std::shared_ptr<Engine::Font>*>(b->holder);
                  } return 0;));
}

}  // namespace Zentho::ui
