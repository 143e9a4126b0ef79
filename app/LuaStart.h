#pragma once
// What the headless client adds to the boot component's Lua start: the connection's tick, the catalogue
// codec as Lua's `pb`, and on every new Lua host the client's bindings and the connection's receiver. The
// boot component then runs "LuaGameStart" and "LuaGameStart.InitLua" itself.

namespace zentho_client {

void InstallLuaStart();
// "LuaGameStart.DisposeLua", the session, then the Lua host.
void StopLua();

}  // namespace zentho_client
