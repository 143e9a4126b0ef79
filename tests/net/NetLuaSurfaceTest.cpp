// The server-connection classes' Lua surface, checked by tests/lua/NetSurface.lua through the real host.

#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/loop/Player.h"
#include "engine/platform/Application.h"
#include "net/lua/NetLua.h"
#include "runtime/lua/LuaManager.h"

namespace {

// Registers the net bindings on a fresh Lua host before running the script, since its checks need
// them. A clean run is not enough: the script must also leave the global net_surface_ok truthy.
// ZENTHO_SOURCE_DIR in the environment overrides the compiled-in path, and the closing calls undo
// process-wide state.
TEST(NetLuaSurface, ScriptsSeeTheCommandInItsDocumentedShape) {
    const char* env = std::getenv("ZENTHO_SOURCE_DIR");
    Engine::Application::SetStreamingAssetsPath(std::string(env ? env : ZENTHO_SOURCE_DIR) + "/tests");
    Engine::Player player;
    auto* obj = Engine::SceneObject::Create("LuaHost");
    auto* host = obj->AddComponent<ZenthoLua::LuaManager>();
    Zentho::net::RegisterLuaBindings(*host->lua());
    EXPECT_NO_THROW(host->DoFile("NetSurface"));
    EXPECT_NO_THROW(host->lua()->DoString("assert(net_surface_ok)"));
    host->Close();
    ZenthoLua::LuaManager::ClearInstance();
    Engine::Application::Reset();
}

}  // namespace
