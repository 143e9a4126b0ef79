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

// Runs Lua scripts against the bound asset classes and checks the outcome from both the script and
// the C++ side. One test executes a whole script file while a hook records bundle unloads; the
// other drives VerMgr through short inline chunks that pass state to each other in Lua globals.
// The bindings must be registered before a script runs. VerMgr and TimerManager2 keep static state
// that would outlive the fixture, so each test ends by disposing one and resetting the other.
class AssetsLuaTest : public lua_test::LuaHostTest {};

TEST_F(AssetsLuaTest, TheScriptReachesEveryBoundMember) {
    std::vector<std::string> unloaded;
    // The hook is static but captures the local list by reference, so it has to be replaced before
    // this test returns.
    Zentho::Sys::AssetsWeakMgr::loaderHooks().unloadAssetBundle = [&](const std::string& b, bool unloadLoaded,
                                                                      bool) {
        EXPECT_TRUE(unloadLoaded);
        unloaded.push_back(b);
    };
    Zentho::Sys::RegisterLuaBindings(lua());
    EXPECT_NO_THROW(manager_->DoFile("AssetsBindings"));
    Run("assert(assets_ok)");
    EXPECT_EQ(unloaded, std::vector<std::string>{"prefab/lua.vexa3d"});
    // Nothing on the C++ side disposes the cache here, so this passes only if the script leaves no
    // instance behind.
    EXPECT_FALSE(Zentho::Sys::AssetsWeakMgr::HasInstance());
    Zentho::Sys::AssetsWeakMgr::loaderHooks() = {};
    Zentho::Sys::VerMgr::Dispose();
    Zentho::util::TimerManager2::Reset();
}

// The table keeps its own checked copy of what a script hands it: a later change of the script's entry
// reaches neither the table nor "ver.ini", and an entry the record cannot hold is refused.
TEST_F(AssetsLuaTest, AScriptsEntryChangedAfterItsUpdateLeavesTheStoredOneAlone) {
    struct Case {
        const char* change;
    } cases[] = {{"e.pos = 0"}, {"e.len = -5"}, {"e.tp = 200"}, {"e.sub = 256"}, {"e.ck = 'short'"}};
    Zentho::Sys::RegisterLuaBindings(lua());
    // These helpers are globals because later Run calls use them. An id is one hex digit repeated
    // 32 times (n = 1 gives 32 ones), so each case gets its own row; n = 16 would give 64
    // characters.
    Run(R"(
        M = Zentho.Sys.VerMgr
        function entry(n)
            local e = Zentho.Sys.VerData.New()
            e.id = string.rep(string.format("%x", n), 32)
            e.ck = string.rep("c", 32)
            e.len = 7
            e.pos = 2
            e.tp = 1
            e.sub = 3
            return e
        end
        function same(e)
            return e ~= nil and e.len == 7 and e.pos == 2 and e.tp == 1 and e.sub == 3 and e.ck == string.rep("c", 32)
        end
    )");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        ++n;
        Run("M.Instance:PrepareDb2() e = entry(" + std::to_string(n) + ") M.Instance:UpdateVerDb(e) " +
            c.change + " M.Instance:Save()");
        Run("id = e.id ok_now = same(M.Instance:GetVerDataById(id))");
        // Disposing drops the instance in memory, so the second lookup can succeed only with what
        // Save wrote out.
        Run("M.Dispose() M.Instance:PrepareDb2() ok_later = same(M.Instance:GetVerDataById(id))");
        Run("assert(ok_now, 'the stored entry changed') assert(ok_later, 'the entry was lost in a restart')");
    }
    // The loop used ids 1 to 5, so id 9 has no earlier row and nil really means the entry was
    // refused.
    Run("local e = entry(9) e.sub = 256 M.Instance:UpdateVerDb(e) assert(M.Instance:GetVerDataById(e.id) == "
        "nil)");
    Zentho::Sys::VerMgr::Dispose();
    Zentho::util::TimerManager2::Reset();
}

}  // namespace
