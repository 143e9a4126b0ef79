/*
 * Hooks the client's native bindings into the Lua host GameLoader passes to onLuaHost, and takes
 * Lua and the server connection down in StopLua. InstallLuaStart has to run before the host is
 * started, or the callback is not there to call.
 */
#include "app/LuaStart.h"

#include <exception>

#include "assets/lua/AssetsLua.h"
#include "foundation/LoggerHelper.h"
#include "net/ServerHandler.h"
#include "net/lua/NetLua.h"
#include "proto/core/LuaPb.h"
#include "runtime/lua/LuaManager.h"
#include "scene/lua/SceneLua.h"
#include "startup/GameLoader.h"
#include "startup/lua/StartupLua.h"
#include "ui/lua/UILua.h"

namespace zentho_client {

using Zentho::util::LoggerHelper;

void InstallLuaStart() {
    Zentho::net::ServerHandler::InstallTick();
    Zentho::proto::InstallLuaPb();
    Zentho::Sys::GameLoader::onLuaHost = [](ZenthoLua::LuaManager& host) {
        Zentho::net::RegisterLuaBindings(*host.lua());
        Zentho::Sys::RegisterLuaBindings(*host.lua());
        Zentho::net::InstallLuaReceiver();
        Zentho::ui::RegisterLuaBindings(*host.lua());
        Zentho::scene::RegisterLuaBindings(*host.lua());
        Zentho::Sys::RegisterStartupLuaBindings(*host.lua());
    };
}

void StopLua() {
    auto* host = ZenthoLua::LuaManager::Instance();
    // The dispose function needs a host that is still open. A throw from it is logged, so the
    // connection and the host are still closed below.
    if (host && host->lua() && !host->lua()->closed()) {
        try {
            host->CallFunction("LuaGameStart.DisposeLua");
        } catch (const std::exception& e) {
            LoggerHelper::Except(e, "LuaGameStart.DisposeLua failed");
        }
    }
    Zentho::net::ServerHandler::DisposeClass();
    if (host) host->Close();
}

}  // namespace zentho_client
