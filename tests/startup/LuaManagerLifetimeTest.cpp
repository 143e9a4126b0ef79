// Managers that can be disposed, kept by a Lua script across their Dispose: the kept value reads as
// missing and a call on it fails with an error naming the class, never touching freed memory.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "assets/AssetLoader2.h"
#include "assets/AssetsWeakMgr.h"
#include "assets/VerMgr.h"
#include "assets/lua/AssetsLua.h"
#include "net/ServerHandler.h"
#include "net/lua/NetLua.h"
#include "runtime/TimerManager2.h"
#include "startup/SilentDownloadMgr.h"
#include "startup/lua/StartupLua.h"
#include "tests/runtime/lua/LuaTestSupport.h"

namespace {

class LuaManagerLifetimeTest : public lua_test::LuaHostTest {
  protected:
    // The managers are process-wide, and the loop below leaves new instances behind by reading
    // Instance after each disposal. They are disposed here before the base class takes down its
    // own part.
    void TearDown() override {
        Zentho::Sys::AssetLoader2::Dispose();
        Zentho::Sys::SilentDownloadMgr::DisposeClass();
        Zentho::Sys::RemoteAssetMgr::DisposeClass();
        Zentho::net::ServerHandler::DisposeClass();
        Zentho::Sys::VerMgr::Dispose();
        Zentho::util::TimerManager2::Reset();
        LuaHostTest::TearDown();
    }
    // Gives an empty string for anything but a string or number, booleans included, which is why
    // the scripts pass their results through tostring. The text is copied before the pop, since
    // Lua may free it afterwards.
    std::string Global(const char* name) {
        lua_getglobal(lua().L(), name);
        std::string v = lua_isstring(lua().L(), -1) ? lua_tostring(lua().L(), -1) : "";
        lua_pop(lua().L(), 1);
        return v;
    }
};

TEST_F(LuaManagerLifetimeTest, AKeptManagerReadsAsMissingOnceDisposed) {
    // Each row sets one of the two dispose ways and leaves the other null. The uses cover property
    // writes, property reads and method calls. In the first row the manager goes away indirectly,
    // through AssetLoader2.
    struct Case {
        const char* cls;
        const char* disposeLua;               // run by the script, or
        std::function<void()> disposeNative;  // by the client (a restart)
        const char* use;
    } cases[] = {
        {"Zentho.Sys.AssetsWeakMgr", "Zentho.Sys.AssetLoader2.Dispose()", nullptr, "m.isMustNoZero = false"},
        {"Zentho.Sys.AssetsWeakMgr", "Zentho.Sys.AssetsWeakMgr.DisposeClass()", nullptr, "m:InitData()"},
        {"Zentho.game.wordfilter.WordFilter", "Zentho.game.wordfilter.WordFilter.Dispose()", nullptr,
         "return m.loadComplete"},
        {"Zentho.Sys.RemoteAssetMgr", "Zentho.Sys.RemoteAssetMgr.DisposeClass()", nullptr,
         "return m:CheckUIIsInLocal('a', 'b')"},
        {"Zentho.util.TimeCtrl", "Zentho.util.TimeCtrl.DisposeClass()", nullptr, "return m:GetNowTimeMs()"},
        {"Zentho.Sys.SilentDownloadMgr", "Zentho.Sys.SilentDownloadMgr.DisposeClass()", nullptr,
         "m.curIdx = 3"},
        {"Zentho.net.ServerHandler", nullptr, [] { Zentho::net::ServerHandler::DisposeClass(); },
         "m:CloseAllSockets()"},
    };
    // The scripts reach the classes by their full names, so the bindings must be registered before
    // the first Run.
    Zentho::Sys::RegisterLuaBindings(lua());
    Zentho::Sys::RegisterStartupLuaBindings(lua());
    Zentho::net::RegisterLuaBindings(lua());
    for (const auto& c : cases) {
        // m is a Lua global, so it outlives this script and still holds the manager after the
        // disposal.
        Run(std::string("m = ") + c.cls + ".Instance; alive = tostring(m ~= nil)");
        EXPECT_EQ(Global("alive"), "true") << c.cls;
        if (c.disposeLua) Run(c.disposeLua);
        if (c.disposeNative) c.disposeNative();
        // pcall turns the expected error into values that can be read back: ok becomes "false" and
        // err the message.
        Run(std::string("ok, err = pcall(function() ") + c.use +
            " end); ok = tostring(ok); err = tostring(err)");
        EXPECT_EQ(Global("ok"), "false") << c.cls;
        EXPECT_NE(Global("err").find("disposed"), std::string::npos) << c.cls << ": " << Global("err");
        EXPECT_NE(Global("err").find(c.cls), std::string::npos) << c.cls << ": " << Global("err");
        // A fresh instance is a different, live object.
        Run(std::string("fresh = tostring(") + c.cls + ".Instance ~= nil and " + c.cls + ".Instance ~= m)");
        // m must still be held here, because the script compares the new instance with it.
        EXPECT_EQ(Global("fresh"), "true") << c.cls;
        // Dropping m and collecting at once makes Lua clean up the stale value while the new
        // instance is alive, before the next row reuses the name.
        Run("m = nil; collectgarbage()");
    }
}

}  // namespace
