#include "app/LuaStart.h"

#include <exception>

#include "assets/lua/AssetsLua.h"
#include "engine/core/SceneObject.h"
#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"
#include "net/ServerHandler.h"
#include "net/lua/NetLua.h"
#include "proto/core/LuaPb.h"
#include "runtime/CSUpdateMgr.h"
#include "runtime/lua/LuaManager.h"
#include "scene/lua/SceneLua.h"
#include "ui/lua/UILua.h"

namespace zentho_client {

using Zentho::util::LoggerHelper;

bool StartLua(Engine::SceneObject& bootObject) {
    CSUpdateMgr::Instance()->Init();
    Zentho::net::ServerHandler::InstallTick();
    Zentho::proto::InstallLuaPb();
    auto* host = ZenthoLua::LuaManager::Instance();
    if (!host) host = bootObject.AddComponent<ZenthoLua::LuaManager>();
    if (!host || !host->lua()) {
        LoggerHelper::Error("the Lua host did not start", false);
        return false;
    }
    Zentho::net::RegisterLuaBindings(*host->lua());
    Zentho::Sys::RegisterLuaBindings(*host->lua());
    Zentho::net::InstallLuaReceiver();
    Zentho::ui::RegisterLuaBindings(*host->lua());
    Zentho::scene::RegisterLuaBindings(*host->lua());
    try {
        Zentho::Sys::LocalConfig::gameLife = Zentho::Sys::GameLifeType::READY;
        host->DoFile("LuaGameStart");
        host->CallFunction("LuaGameStart.InitLua");
    } catch (const std::exception& e) {
        LoggerHelper::Except(e, "LuaGameStart failed");
        return false;
    }
    return true;
}

void StopLua() {
    auto* host = ZenthoLua::LuaManager::Instance();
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
