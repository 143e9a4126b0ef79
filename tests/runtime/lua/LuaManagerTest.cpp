/*
 * Drives a LuaManager that sits on a scene object inside a stepped player, covering calls into
 * Lua, module loading, shutdown, and the bus, timers and coroutines that scripts use. A test body
 * loads Lua code with Run or DoFile, advances the fake clock with Frame where time matters, then
 * checks Lua globals, collected log lines or C++ state. Asserts inside Run are relied on to fail
 * the test, whereas an error under CallFunction is logged and reported through its result. Tests
 * that close the manager set manager_ to null, so that TearDown does not close it again.
 */
#include <gtest/gtest.h>

#include "engine/core/Transform.h"
#include "foundation/Diagnostics.h"
#include "runtime/TimerManager2.h"
#include "tests/runtime/lua/LuaTestSupport.h"

namespace {

using lua_test::LuaHostTest;

TEST_F(LuaHostTest, OpensTheNineModulesInOrderAndIsTheInstance) {
    EXPECT_EQ(ZenthoLua::LuaManager::Instance(), manager_);
    const std::vector<std::string> expected = {"pb",  "protobuf_c",  "lpeg",     "cjson", "cjson.safe",
                                               "bit", "socket.core", "lsqlite3", "pdb"};
    EXPECT_EQ(manager_->openedModules(), expected);
    ASSERT_NE(manager_->loop(), nullptr);
    EXPECT_EQ(manager_->loop()->sceneObject(), hostObject_);
    // An empty stack shows that opening the modules left no value behind; later calls count on
    // this balance.
    EXPECT_EQ(lua_gettop(lua().L()), 0);
}

TEST_F(LuaHostTest, CallFunctionOnAMissingFunctionDoesNothing) {
    Run("Handler = { present = function(a, b, c) Handler.got = a .. b .. tostring(c) end, notfn = 1 }");
    // Four ways to miss: an absent field, a value that is not a function, an absent table, and a
    // lookup that goes on through a function.
    for (const char* name : {"Handler.absent", "Handler.notfn", "Nope.fn", "Handler.present.deeper"}) {
        EXPECT_NO_THROW(manager_->CallFunction(name, 1, 2)) << name;
        EXPECT_FALSE(manager_->GetFunction(name).valid()) << name;
    }
    manager_->CallFunction("Handler.present", std::string("a"), 2, true);
    Run("assert(Handler.got == 'a2true')");
    // With no function to call, the typed form answers the zero value of its result type.
    EXPECT_EQ(manager_->InvokeFunction<int>("Handler.absent"), 0);
    Run("function Twice(x) return x * 2 end");
    EXPECT_EQ(manager_->InvokeFunction<int>("Twice", 21), 42);
    EXPECT_EQ(lua_gettop(lua().L()), 0);
}

TEST_F(LuaHostTest, LuaErrorsAreLoggedAndTheCallAnswersFailed) {
    Run("function Fails() error('broken on purpose') end");
    // Starts as true so that the check below passes only if the call really assigned false.
    bool ok = true;
    EXPECT_NO_THROW(ok = manager_->CallFunction("Fails"));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(Logged("Lua error in Fails:"));
    EXPECT_TRUE(Logged("broken on purpose"));
    EXPECT_TRUE(Logged("stack traceback"));
    EXPECT_EQ(lua_gettop(lua().L()), 0);
}

TEST_F(LuaHostTest, PrepareFileRequiresTheDottedModuleOnce) {
    EXPECT_TRUE(manager_->PrepareFile("util_helper.lua"));
    EXPECT_TRUE(manager_->PrepareFile("util_helper.lua"));
    EXPECT_TRUE(manager_->PrepareFile("util_helper"));
    EXPECT_EQ(Number("helper_loads"), 1);  // Lua's module cache serves the second name
    // Three calls with two spellings leave two entries: names are recorded as given, and a
    // repeated name is not added again.
    EXPECT_EQ(manager_->requiredFiles().size(), 2u);
    // A failed load reaches the caller as an exception, unlike an error inside CallFunction, which
    // is only logged.
    EXPECT_THROW(manager_->PrepareFile("ui/DoesNotExist.lua"), ZenthoBind::LuaException);
}

TEST_F(LuaHostTest, GetMemIsNotLargerAfterAFullCollection) {
    Run("local t = {} for i = 1, 20000 do t[i] = {i} end t = nil");
    int before = manager_->GetMem();
    manager_->LuaGC();
    // Equality is allowed because the incremental collector may already have freed the table
    // before the first reading.
    EXPECT_LE(manager_->GetMem(), before);
}

TEST_F(LuaHostTest, CloseDropsTheStateButKeepsTheInstance) {
    Run("function Later() end");
    auto fn = manager_->GetFunction("Later");
    manager_->Close();
    EXPECT_EQ(manager_->lua(), nullptr);
    EXPECT_EQ(manager_->loop(), nullptr);
    EXPECT_EQ(manager_->loader(), nullptr);
    EXPECT_EQ(ZenthoLua::LuaManager::Instance(), manager_);
    // A function handle taken before Close must notice that its state is gone instead of using a
    // dead reference.
    EXPECT_FALSE(fn.valid());
    EXPECT_NO_THROW(manager_->CallFunction("Later"));
    manager_ = nullptr;
}

TEST_F(LuaHostTest, StartScriptListensOnTheBusSetsTimersAndPreferences) {
    manager_->DoFile("LuaGameStart");
    manager_->CallFunction("LuaGameStart.InitLua");

    std::vector<std::string> pongs;
    CSEventTool::Add("TEST_PONG", CSEventTool::EventBack([&](const ObjectArray& args) {
                         // The cast to double fits both sends below, because a Lua number comes
                         // back as a double even where an int32 went in.
                         pongs.push_back(std::to_string(std::any_cast<double>(args.at(0))) + "/" +
                                         std::any_cast<std::string>(args.at(1)));
                     }));
    CSEventTool::Send("TEST_PING", {std::int32_t{21}});
    CSEventTool::SendMain("TEST_PING", {4.5});
    // Send runs its listeners at once, while SendMain waits in the queue that the next Frame
    // pumps. So 21 has already come back as 42, and 4.5 comes back as 9 only after the frame.
    EXPECT_EQ(pongs.size(), 1u);
    Frame();
    ASSERT_EQ(pongs.size(), 2u);
    EXPECT_EQ(pongs[0], std::to_string(42.0) + "/pong");
    EXPECT_EQ(pongs[1], std::to_string(9.0) + "/pong");

    // A failing listener is logged and the bus goes on.
    EXPECT_NO_THROW(CSEventTool::Send("TEST_BAD"));
    CSEventTool::Send("TEST_PING", {1.0});
    EXPECT_EQ(pongs.size(), 3u);

    // Forty steps of 0.1 give the script's timers about four seconds of fake time.
    for (int i = 0; i < 40; ++i) Frame(0.1);
    EXPECT_TRUE(Logged("Lua error in CSEventTool listener of TEST_BAD:"));
    EXPECT_TRUE(Logged("timer exploded"));  // a failing Lua timer is logged and the clock goes on
    Run("assert(LuaGameStart.done == true, 'countdown done')");
    Run("assert(LuaGameStart.doneId == LuaGameStart.countId)");
    Run("assert(LuaGameStart.ticks >= 1)");
    EXPECT_TRUE(Engine::PreferenceStore::HasKey("test_sound"));
    EXPECT_FALSE(Engine::PreferenceStore::HasKey("sound"));

    manager_->CallFunction("LuaGameStart.DisposeLua");
    // The count stays at 3 because DisposeLua took the script's listener off the bus.
    CSEventTool::Send("TEST_PING", {1.0});
    EXPECT_EQ(pongs.size(), 3u);
}

TEST_F(LuaHostTest, LuaDelegatesKeepTheIdentityOfTheLuaFunction) {
    Run(R"LUA(
        hits = 0
        local function h() hits = hits + 1 end
        id1 = CSEventTool.Add("SAME", h)
        id2 = CSEventTool.Add("SAME", h)
        CSEventTool.Send("SAME")
        CSEventTool.Remove("SAME", id1)
        CSEventTool.Send("SAME")
    )LUA");
    // The first send reaches both registrations and the second only the one left after id1 is
    // removed, so 2 + 1 = 3. Removal goes by id, not by function.
    EXPECT_EQ(Number("hits"), 3);
    EXPECT_NE(Number("id1"), Number("id2"));
}

TEST_F(LuaHostTest, LooperDrivesBeatsAndRoutines) {
    Run(R"LUA(
        beats = 0
        UpdateBeat:Add(function(dt) beats = beats + 1 end)
        UpdateBeat:Add(function() error("beat handler fails") end)
        phase = "start"
        coroutine.start(function()
            coroutine.step(2)
            phase = "stepped"
            coroutine.wait(0.5)
            phase = "waited"
        end)
    )LUA");
    Frame(0.1);
    Frame(0.1);
    Run("assert(phase == 'stepped', phase)");
    // Six steps make 0.6 seconds, a little over the 0.5 the coroutine waits for.
    for (int i = 0; i < 6; ++i) Frame(0.1);
    Run("assert(phase == 'waited', phase)");
    // Eight frames have run by now, and the handler that fails beside the counter must not cost it
    // a beat.
    EXPECT_GE(Number("beats"), 8);
    EXPECT_TRUE(Logged("beat handler fails"));
}

TEST_F(LuaHostTest, ScriptsRunThroughTheRealHost) {
    for (const char* script : {"Int64AndBuffer", "Quaternion", "FoundationSurface", "RuntimeSurface"}) {
        SCOPED_TRACE(script);
        EXPECT_NO_THROW(manager_->DoFile(script));
    }
    Run("assert(int64_ok and quaternion_ok and foundation_surface_ok and runtime_surface_ok)");
}

}  // namespace

namespace {
using lua_test::LuaHostTest;
TEST_F(LuaHostTest, ScriptsReadAndWriteTheConfigurationRecord) {
    Zentho::Sys::LocalConfig::zoneId = "z7";
    Run(R"LUA(
        assert(LocalConfig.zoneId == "z7")
        LocalConfig.gameLife = 5
        LocalConfig.isLowMemroy = true
        LoggerHelper.Info("from lua")
    )LUA");
    EXPECT_EQ(Zentho::Sys::LocalConfig::gameLife, 5);
    EXPECT_TRUE(Zentho::Sys::LocalConfig::isLowMemroy);
    EXPECT_TRUE(Logged("from lua"));
    // SetUp resets just gameLife and isPAD, so the other static fields changed here need this
    // reset.
    Zentho::Sys::LocalConfig::ResetForTests();
}
}  // namespace

namespace {
TEST_F(LuaHostTest, TimerHeapsAndTheListeningBaseFromLua) {
    Run(R"LUA(
        fired = 0
        local function tick() fired = fired + 1 end
        TimerManager2.AddTimer(0, 0, tick)
        TimerManager2.CallNextFrame(function() nextFrame = true end)
        got = {}
        base = BaseClass.New()
        base:AddEventListen("BASE_EVT", function(a, b) got[#got + 1] = a .. b end)
    )LUA");
    // Frame pumps the timers and Tick runs them again, yet the timer with zero interval must fire
    // once over all three rounds.
    for (int i = 0; i < 3; ++i) {
        Frame(0.02);
        Zentho::util::TimerManager2::Tick();
    }
    CSEventTool::Send("BASE_EVT", {std::string("x"), std::string("y")});
    Run("assert(fired == 1 and nextFrame == true, tostring(fired))");
    Run("assert(got[1] == 'xy'); base:Dispose()");
    CSEventTool::Send("BASE_EVT", {std::string("x"), std::string("y")});
    Run("assert(#got == 1)");
    Zentho::util::TimerManager2::Reset();
}
}  // namespace

namespace {
TEST_F(LuaHostTest, TheFrameRateOverlayShowsTheHostMemory) {
    auto* fps = Engine::SceneObject::Create("FPS")->AddComponent<Zentho::util::ShowFPS>();
    fps->f_LastInterval = 0;
    fps->i_Frames = 10;
    fps->Measure(1);
    EXPECT_NE(fps->info.find("\nlua:"), std::string::npos) << fps->info;
    EXPECT_NE(fps->info.find("MB\nUSS:"), std::string::npos) << fps->info;
    manager_->Close();
    // The overlay finds the host through the instance, which Close leaves in place, so it is
    // cleared as well before measuring again.
    ZenthoLua::LuaManager::ClearInstance();
    fps->Measure(2);
    EXPECT_EQ(fps->info.find("lua:"), std::string::npos) << fps->info;
    manager_ = nullptr;
}
}  // namespace
