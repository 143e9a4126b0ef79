// The channel facade and the Android controllers driven by tests/lua/ChannelFacade.lua through the real
// Lua host and the fake Android host. The script runs one phase per frame; `FakeHost` gives it the host's
// call log, scripted replies, manifest values and the raw preferences.

#include <gtest/gtest.h>

#include <fstream>

#include "bind/Stack.h"
#include "engine/platform/Application.h"
#include "net/CSWWWMgr.h"
#include "platform/GalleryUtil.h"
#include "platform/HomeMgr.h"
#include "tests/runtime/lua/LuaTestSupport.h"

namespace {

using lua_test::LuaHostTest;

// The functions handed to Lua are plain C functions without captures, so they reach the host
// through this pointer. It does not own the host; SetUp points it at the fixture's host and
// TearDown clears it before that host goes away.
Engine::FakeHostActivity* g_host = nullptr;

// Pushes exactly one value, whatever the variant holds, which the lua_rawseti after it relies on.
// The bool branch has to precede the arithmetic one, because bool counts as arithmetic and true
// would otherwise reach the script as the number 1.
void PushHostValue(lua_State* L, const Engine::HostValue& v) {
    std::visit(
        [L](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::string>)
                lua_pushlstring(L, x.data(), x.size());
            else if constexpr (std::is_same_v<T, bool>)
                lua_pushboolean(L, x);
            else if constexpr (std::is_arithmetic_v<T>)
                lua_pushnumber(L, static_cast<lua_Number>(x));
            else
                lua_pushnil(L);
        },
        v);
}

// Returns a list of calls in the order they were made, each a table with the method name at 1 and
// the arguments from 2 on: a call M with a and b becomes {"M", a, b}. An argument pushed as nil
// leaves a hole, so the length operator is not a dependable argument count for such a call.
int Calls(lua_State* L) {
    auto calls = g_host->calls();
    lua_createtable(L, static_cast<int>(calls.size()), 0);
    int i = 0;
    for (const auto& c : calls) {
        lua_createtable(L, static_cast<int>(c.args.size()) + 1, 0);
        lua_pushstring(L, c.method.c_str());
        lua_rawseti(L, -2, 1);
        for (std::size_t k = 0; k < c.args.size(); ++k) {
            PushHostValue(L, c.args[k]);
            lua_rawseti(L, -2, static_cast<int>(k) + 2);
        }
        // The finished call table is on top with the outer list below it; storing it pops it, so
        // the stack is level again for the next call.
        lua_rawseti(L, -2, ++i);
    }
    return 1;
}

class ChannelLuaTest : public LuaHostTest {
  protected:
    void SetUp() override {
        LuaHostTest::SetUp();
        Zentho::Sys::LocalConfig::ResetForTests();
        Engine::Application::SetPlatform(Engine::RuntimePlatform::Android);
        Engine::Application::SetVersion("9.9.9");
        g_host = host_.get();
        host_->SetAnswer("GetQZGameId", Engine::HostValue{std::string("G7")});
        host_->SetAnswer("GetQZSubGameId", Engine::HostValue{std::string("S8")});
        // The facade installs its bindings on first use; the state is made again to carry them.
        Zentho::Sys::HomeMgr::Instance();
        Zentho::Sys::GalleryUtil::GetInstance();
        manager_->Close();
        ZenthoLua::LuaManager::ClearInstance();
        manager_ = hostObject_->AddComponent<ZenthoLua::LuaManager>();
        // The state is fetched only now, because the one the base fixture made was closed with the
        // old manager.
        lua_State* L = lua().L();
        lua_newtable(L);
        lua_pushcfunction(L, Calls);
        lua_setfield(L, -2, "calls");
        lua_pushcfunction(L, [](lua_State*) -> int {
            g_host->ClearCalls();
            return 0;
        });
        lua_setfield(L, -2, "clear");
        lua_pushcfunction(L, [](lua_State* L) -> int {
            g_host->ScheduleReply("BaseSDKRoot", luaL_checkstring(L, 1), luaL_checkstring(L, 2));
            return 0;
        });
        lua_setfield(L, -2, "reply");
        lua_pushcfunction(L, [](lua_State* L) -> int {
            g_host->SetMetaData(luaL_checkstring(L, 1), luaL_checkstring(L, 2));
            return 0;
        });
        lua_setfield(L, -2, "meta");
        // The string is pushed with its length, so a stored value with a zero byte inside arrives
        // whole.
        lua_pushcfunction(L, [](lua_State* L) -> int {
            std::string v = Engine::PreferenceStore::GetString(luaL_checkstring(L, 1));
            lua_pushlstring(L, v.data(), v.size());
            return 1;
        });
        lua_setfield(L, -2, "pref");
        lua_setglobal(L, "FakeHost");
        // The script is loaded after the global is set, so FakeHost is already there when its
        // top-level code runs.
        manager_->DoFile("ChannelFacade");
    }
    void TearDown() override {
        g_host = nullptr;
        Zentho::Sys::LocalConfig::ResetForTests();
        Engine::Application::Reset();
        LuaHostTest::TearDown();
    }

    // Runs every phase of the script for one "sdk_platform" value, a frame between phases.
    void RunPhases(const std::string& kind) {
        // The kind is pasted into Lua source between single quotes, so it must not contain a quote
        // or a backslash.
        Run("phases = ChannelFacade.Phases('" + kind + "')");
        lua_State* L = lua().L();
        luaL_dostring(L, "return #phases");
        int n = static_cast<int>(lua_tonumber(L, -1));
        lua_pop(L, 1);
        // Without this check an empty phase list would let the loop run zero times and the test
        // pass.
        ASSERT_GT(n, 1);
        for (int i = 1; i <= n; ++i) {
            SCOPED_TRACE(kind + " phase " + std::to_string(i));
            Run("phases[" + std::to_string(i) + "]()");
            Frame();
        }
    }
};

TEST_F(ChannelLuaTest, GalleryOperationsFromLua) {
    Engine::Texture face(4, 4);
    std::filesystem::create_directories(root_ / "face");
    auto png = face.EncodeToPNG();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the script can look for it.
    std::ofstream(root_ / "face" / "777.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    Zentho::net::CSWWWMgr::md5Key() = "mk";
    manager_->DoFile("GalleryFace");
    Run("GalleryFace.Run()");
    Zentho::net::CSWWWMgr::md5Key() = "";
    // Checks that the script got to its end; a run that stopped early without an error would
    // otherwise pass.
    Run("assert(GalleryFace.done)");
}

TEST_F(ChannelLuaTest, WithoutAChannelNothingReachesTheHost) {
    RunPhases("");
}
TEST_F(ChannelLuaTest, MakerControllerLogsInPaysTracksAndExits) {
    RunPhases("tavok");
}
TEST_F(ChannelLuaTest, PublisherControllerLogsInPaysTracksAndExits) {
    RunPhases("qz");
}

}  // namespace
