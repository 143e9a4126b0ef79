#pragma once
// The UI widgets' Lua surface: the item lists (User.UIList and its variants), the recycling grid
// GridAndLoop, the drop-down and toggles, the paged chat list User.UserLoopLayout, and the engine UI types
// they hand to Lua (rectangles, scroll views, toolkit events, sprites). Callback fields take Lua functions
// through the binding layer's delegates; reading one gives back the function that was written.

namespace ZenthoBind {
class LuaState;
}

namespace Zentho::ui {

// Registers the widgets' component type names (safe to call more than once).
void RegisterComponentTypes();
// Registers the classes in `state` (after the host's own bindings).
void RegisterLuaBindings(ZenthoBind::LuaState& state);

}  // namespace Zentho::ui
