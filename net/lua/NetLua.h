#pragma once
// The server connection's Lua surface: the raw command `Cmd.ByteCmd`, the session `Zentho.net.ServerHandler`
// and the keyed HTTP requests `Zentho.net.CSWWWMgr`; and the receiver through which received commands reach
// the Lua function "CmdHandler.OnRecvCmd" of the Lua host.

namespace ZenthoBind {
class LuaState;
}

namespace Zentho::net {

// Registers the classes in `state` (after the host's own bindings).
void RegisterLuaBindings(ZenthoBind::LuaState& state);
// Makes the session look up "CmdHandler.OnRecvCmd" in the Lua host (once per Lua state).
void InstallLuaReceiver();

}  // namespace Zentho::net
