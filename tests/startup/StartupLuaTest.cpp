// The background downloader's members reached from a Lua script through the real Lua host.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "assets/VerMgr.h"
#include "assets/lua/AssetsLua.h"
#include "runtime/TimerManager2.h"
#include "startup/SilentDownloadMgr.h"
#include "startup/lua/StartupLua.h"
#include "tests/runtime/lua/LuaTestSupport.h"

namespace {

using Zentho::Sys::RemoteAssetMgr;
using Zentho::Sys::SilentDownloadMgr;

class StartupLuaTest : public lua_test::LuaHostTest {};

TEST_F(StartupLuaTest, TheScriptReachesEveryBoundMember) {
    std::vector<std::string> asked;
    auto oldLocal = RemoteAssetMgr::isLocal;
    const std::set<std::string> local = {"screen_ok", "sub_ok"};
    RemoteAssetMgr::isLocal = [&](const std::string& b) {
        asked.push_back(b);
        return local.count(b) > 0;
    };
    std::vector<std::string> recorded;
    auto oldAdd = SilentDownloadMgr::dependsOf;
    SilentDownloadMgr::dependsOf = [&](const std::string& b) -> std::optional<std::vector<std::string>> {
        recorded.push_back(b);
        return std::nullopt;
    };
    Zentho::Sys::RegisterLuaBindings(lua());
    Zentho::Sys::RegisterStartupLuaBindings(lua());
    EXPECT_NO_THROW(manager_->DoFile("SilentDownloadBindings"));
    Run("assert(silent_ok)");
    // Lua's AddUIDownload asked for the sub-screens; the screen check skipped the army widget and queued
    // "screen_b" at the top level before the instance was disposed.
    EXPECT_EQ(recorded, (std::vector<std::string>{"sub_a", "no_entry", "screen_b"}));
    EXPECT_EQ(asked, (std::vector<std::string>{"sub_ok", "screen_ok", "sub_ok", "screen_b"}));
    EXPECT_FALSE(SilentDownloadMgr::HasInstance());
    RemoteAssetMgr::isLocal = oldLocal;
    SilentDownloadMgr::dependsOf = oldAdd;
    Zentho::Sys::VerMgr::Dispose();
    Zentho::util::TimerManager2::Reset();
}

}  // namespace
