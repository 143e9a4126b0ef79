// Lua bindings of the small widgets: the pointer click, the drop-down, the sprite switch and the toggle.

#include "ui/lua/UiBindingSupport.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/ui/Layout.h"
#include "ui/UIDropdown.h"
#include "ui/UIListVariants.h"
#include "ui/UserLoopLayout.h"

namespace Zentho::ui {

using namespace bindings;

// Registers PointerClick before UIDropdown, whose mode property takes a reference to one.
void BindSmallWidgets(lua_State* L0) {
    using User::UIDropdown;
    // No members are added: the binding gives scripts a type that they can hold and assign to
    // UIDropdown.mode.
    BindClass<User::PointerClick, Engine::Component>(L0, "User.PointerClick");
    // OnPointerClick builds a default event itself, so Lua calls it with no argument and the
    // handler sees no real pointer data. DrawList and the count setter share the limit of UIList,
    // but the setter merely stores the number and does not draw. onInitializeItem and
    // OnRendererSelect can be written but not read: they pass through setter methods of the
    // drop-down, while OnRendererClick is an ordinary delegate field. selectedIndex is read-only;
    // Select is the way to change it.
    BindClass<UIDropdown, Engine::Component>(L0, "User.UIDropdown")
        .Method("DrawList", ZFN(Check<UIDropdown>(L, 1)->DrawList(CheckCountAtMost(
                                L, 2, "count", User::UIList::kMaxCount, "User.UIList.kMaxCount"));
                                return 0;))
        .Method("OnPointerClick",
                ZFN(Engine::PointerEventData e; Check<UIDropdown>(L, 1)->OnPointerClick(e); return 0;))
        .Method("Open", ZFN(Check<UIDropdown>(L, 1)->Open(); return 0;))
        .Method("Select", ZFN(Check<UIDropdown>(L, 1)->Select(CheckInt(L, 2)); return 0;))
        .ZENTHO_DELEGATE_FIELD(UIDropdown, void(SceneObject*, int, int), OnRendererClick)
        .ZENTHO_DELEGATE_FIELD(UIDropdown, void(), OnListWillOpen)
        .ZENTHO_DELEGATE_FIELD(UIDropdown, void(), OnListWillClose)
        .Property("mode", ZFN(PushObject(L, Check<UIDropdown>(L, 1)->mode.get()); return 1;),
                  ZFN(Check<UIDropdown>(L, 1)->mode = CheckOpt<User::PointerClick>(L, 2); return 0;))
        .Property("list", ZFN(PushObject(L, Check<UIDropdown>(L, 1)->list.get()); return 1;),
                  ZFN(Check<UIDropdown>(L, 1)->list = CheckOpt<User::UIList>(L, 2); return 0;))
        .Property("count", ZFN(Push(L, Check<UIDropdown>(L, 1)->count); return 1;),
                  ZFN(Check<UIDropdown>(L, 1)->count =
                          CheckCountAtMost(L, 2, "count", User::UIList::kMaxCount, "User.UIList.kMaxCount");
                      return 0;))
        .Property("selectedIndex", ZFN(Push(L, Check<UIDropdown>(L, 1)->selectedIndex()); return 1;))
        .Property("onInitializeItem", nullptr,
                  ZFN(Check<UIDropdown>(L, 1)->SetOnInitializeItem(
                      MakeDelegate<void(SceneObject*, int, int)>(*LuaState::From(L), 2));
                      return 0;))
        .Property("OnRendererSelect", nullptr,
                  ZFN(Check<UIDropdown>(L, 1)->SetOnRendererSelect(
                      MakeDelegate<void(SceneObject*, int, int, bool)>(*LuaState::From(L), 2));
                      return 0;));
    using User::UISpriteSwitch;
    // sprites is exchanged as a whole. The getter builds a new table whose entries share the
    // sprites, so replacing an entry in that table leaves the component unchanged until the table
    // is assigned back. In the setter nil and an empty table have the same result, an empty list.
    // The new list is collected in out and moved over at the end, so one bad entry leaves the
    // former sprites in place.
    BindClass<UISpriteSwitch, Engine::Component>(L0, "User.UISpriteSwitch")
        .Method("Select", ZFN(Check<UISpriteSwitch>(L, 1)->Select(CheckInt(L, 2)); return 0;))
        .Property("sprites",
                  ZFN(auto& v = Check<UISpriteSwitch>(L, 1)->sprites;
                      lua_createtable(L, static_cast<int>(v.size()), 0);
                      for (std::size_t i = 0; i < v.size(); ++i) {
                          PushShared(L, v[i]);
                          // Vector index 0 becomes key 1. The store also pops the sprite, so the
                          // table is again on top for the next one.
                          lua_rawseti(L, -2, static_cast<int>(i + 1));
                      } return 1;),
                  ZFN(auto* s = Check<UISpriteSwitch>(L, 1); std::vector<std::shared_ptr<Engine::Sprite>> out;
                      if (!lua_isnoneornil(L, 2)) {
                          // Comes before lua_objlen because that call also gives a length for
                          // strings, and a string is not a list of sprites.
                          luaL_checktype(L, 2, LUA_TTABLE);
                          // For a table with holes the length may be any border: {a, nil, c} can
                          // count as 1 or as 3. Scripts should pass a sequence without gaps.
                          const int n = static_cast<int>(lua_objlen(L, 2));
                          for (int i = 1; i <= n; ++i) {
                              lua_rawgeti(L, 2, i);
                              Box* b = ToBox(L, -1);
                              // Tests the box, its exact type and its holder in this order, each
                              // being needed for the next step. The cast below relies on the tag,
                              // as a static_cast would accept a box of any type. The index in the
                              // message is the Lua one, starting at 1.
                              if (!b || b->tag != &Tag<Engine::Sprite>() || !b->holder)
                                  return luaL_error(L, "sprites[%d] is not a sprite", i);
                              // Copies the shared_ptr, so the component becomes a further owner
                              // and the sprite does not depend on the script keeping its table.
                              out.push_back(*static_cast<std::shared_ptr<Engine::Sprite>*>(b->holder));
                              // Removes the entry once its pointer has been copied; the stack then
                              // holds the same slots at the start of each round.
                              lua_pop(L, 1);
                          }
                      } s->sprites = std::move(out);
                      return 0;));
    using User::UIToggle;
    // isOn is written through SetIsOn, not as a field, so the toggle can react to the change.
    // OnPointerClick works with a default event, as in the drop-down. onValueChanged is an event
    // object that can be read, and replaced by another event that carries a bool.
    BindClass<UIToggle, Engine::Component>(L0, "User.UIToggle")
        .Method("OnPointerClick",
                ZFN(Engine::PointerEventData e; Check<UIToggle>(L, 1)->OnPointerClick(e); return 0;))
        .Property(
            "onValueChanged", ZFN(PushEvent(L, Check<UIToggle>(L, 1)->onValueChanged); return 1;),
            ZFN(Check<UIToggle>(L, 1)->onValueChanged = CheckEvent<Engine::UIEvent<bool>>(L, 2); return 0;))
        .Property("active", ZFN(PushObject(L, Check<UIToggle>(L, 1)->active.get()); return 1;),
                  ZFN(Check<UIToggle>(L, 1)->active = CheckOpt<Engine::Graphic>(L, 2); return 0;))
        .Property("deactive", ZFN(PushObject(L, Check<UIToggle>(L, 1)->deactive.get()); return 1;),
                  ZFN(Check<UIToggle>(L, 1)->deactive = CheckOpt<Engine::Graphic>(L, 2); return 0;))
        .Property("isOn", ZFN(Push(L, Check<UIToggle>(L, 1)->isOn()); return 1;),
                  ZFN(Check<UIToggle>(L, 1)->SetIsOn(ToBool(L, 2)); return 0;));
}

}  // namespace Zentho::ui
