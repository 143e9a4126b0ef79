#pragma once
// The UI widgets' Lua surface: every widget class and the engine UI types they hand to Lua (rectangles,
// scroll views, toolkit events, sprites). One file per class family, ui/lua/Bind<Family>.cpp, registered
// here in one place (UILua.cpp). Callback fields take Lua functions through the binding layer's delegates;
// reading one gives back the function that was written.

namespace ZenthoBind {
class LuaState;
}

namespace Zentho::ui {

// Registers the widgets' component type names (safe to call more than once).
void RegisterComponentTypes();
// Registers the classes in `state` (after the host's own bindings), family by family in a fixed order.
void RegisterLuaBindings(ZenthoBind::LuaState& state);

}  // namespace Zentho::ui
