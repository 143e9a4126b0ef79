#pragma once
// The asset layer's Lua surface: `Zentho.Sys.VerMgr` (the version database), `Zentho.Sys.VerData` with
// its `ResPos` and `ResType` values, `Zentho.Sys.AssetsWeakMgr` (the weak cache) and the record
// `Zentho.Sys.LoadSceneData`. Out-parameters come back as extra results (path, pos).

namespace ZenthoBind {
class LuaState;
}

namespace Zentho::Sys {

// Registers the classes in `state` (after the host's own bindings).
void RegisterLuaBindings(ZenthoBind::LuaState& state);

}  // namespace Zentho::Sys
