// The asset classes reached from a Lua script through the real Lua host.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/AssetsWeakMgr.h"
#include "assets/VerMgr.h"
#include "assets/lua/AssetsLua.h"
#include "runtime/TimerManager2.h"
#include "tests/runtime/lua/LuaTestSupport.h"

namespace {

class AssetsLuaTest : public lua_test::LuaHostTest {};

TEST_F(AssetsLuaTest, TheScriptReachesEveryBoundMember) {
    std::vector<std::string> unloaded;
    Zentho::Sys::AssetsWeakMgr::loaderHooks().unloadAssetBundle = [&](const std::string& b, bool unloadLoaded,
                                                                      bool) {
        EXPECT_TRUE(unloadLoaded);
        unloaded.push_back(b);
    };
    Zentho::Sys::RegisterLuaBindings(lua());
    EXPECT_NO_THROW(manager_->DoFile("AssetsBindings"));
    Run("assert(assets_ok)");
    EXPECT_EQ(unloaded, std::vector<std::string>{"prefab/lua.vexa3d"});
    EXPECT_FALSE(Zentho::Sys::AssetsWeakMgr::HasInstance());
    Zentho::Sys::AssetsWeakMgr::loaderHooks() = {};
    Zentho::Sys::VerMgr::Dispose();
    Zentho::util::TimerManager2::Reset();
}

}  // namespace
