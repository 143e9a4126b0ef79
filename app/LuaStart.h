#pragma once
// The Lua start of the headless client: the frame pump with its standard callbacks, the catalogue codec as
// Lua's `pb`, the Lua host on the persistent boot object, the connection's Lua surface and receiver, then
// "LuaGameStart" and "LuaGameStart.InitLua". The boot component of the start-up subsystem does this in the
// full game; the headless client does only this part.

namespace Engine {
class SceneObject;
}

namespace zentho_client {

// False (logged) when the Lua start failed; the client keeps running either way.
bool StartLua(Engine::SceneObject& bootObject);
// "LuaGameStart.DisposeLua", the session, then the Lua host.
void StopLua();

}  // namespace zentho_client
