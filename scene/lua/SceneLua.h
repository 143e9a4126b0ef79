#pragma once
// The scene helpers' Lua surface: the keyword tree and the other helpers the scripts call.

namespace ZenthoBind {
class LuaState;
}

namespace Zentho::scene {

// Registers the classes in `state` (after the host's own bindings).
void RegisterLuaBindings(ZenthoBind::LuaState& state);

}  // namespace Zentho::scene
