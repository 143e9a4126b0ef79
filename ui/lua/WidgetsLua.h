#pragma once
// Lua surface of the widgets beyond the lists: the pointer relays (EventListener, MonoClickListener,
// EmptyClickClose) and the text, layout and mesh helpers bound alongside them.

namespace ZenthoBind {
class LuaState;
}

namespace Zentho::ui {

void RegisterWidgetComponentTypes();
void RegisterWidgetBindings(ZenthoBind::LuaState& state);

}  // namespace Zentho::ui
