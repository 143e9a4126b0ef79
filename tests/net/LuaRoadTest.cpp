// The road of one server command through the real Lua host: Lua builds a ByteCmd and raises "SEND_CMD",
// the peer answers, and the reply reaches "CmdHandler.OnRecvCmd" on the main thread.

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <memory>

#include "NetTestUtil.h"
#include "app/devserver/DevServer.h"
#include "engine/core/SceneObject.h"
#include "engine/loop/Player.h"
#include "foundation/LocalConfig.h"
#include "net/ServerHandler.h"
#include "net/lua/NetLua.h"
#include "proto/core/ByteCmd.h"
#include "runtime/CSEventTool.h"
#include "runtime/lua/LuaManager.h"

namespace {

using Zentho::devserver::ServerFrame;

// The steps are split over several Lua chunks because C++ has to wait between them: connect, send,
// then poll for the reply.
TEST(LuaRoad, ACommandSentFromLuaIsAnsweredThroughCmdHandler) {
    nettest::ResetSession();
    Engine::Player player;
    Zentho::devserver::GamePeer peer;
    ASSERT_NE(peer.Listen(), 0);
    // The peer echoes each frame back with its body reversed.
    peer.SetHandler([](Zentho::devserver::Connection&, const Zentho::devserver::ClientFrame& f) {
        // Reversing the body proves the reply came back through the peer: "abc" goes out and "cba"
        // must return, so a locally looped command would not pass.
        std::vector<uint8_t> body(f.body.rbegin(), f.body.rend());
        return ServerFrame(f.byCmd, f.byParam, body);
    });
    // The address has to be in place before the script runs, because it calls start() with no
    // arguments. The port is chosen by Listen(), so it is read from the peer and stored as text.
    Zentho::Sys::LocalConfig::zoneIp = "127.0.0.1";
    Zentho::Sys::LocalConfig::zonePort = std::to_string(peer.port());

    auto* obj = Engine::SceneObject::Create("LuaHost");
    auto* host = obj->AddComponent<ZenthoLua::LuaManager>();
    ASSERT_NE(ZenthoLua::LuaManager::Instance(), nullptr);
    // Bindings come before any script: the chunk below already uses ByteCmd and
    // Zentho.net.ServerHandler.
    Zentho::net::RegisterLuaBindings(*host->lua());
    Zentho::net::InstallLuaReceiver();
    // The command is built in a local, which ends with this chunk, so it is also stored in the
    // global "pending" for the later chunk that sends it. The handler flattens each reply into one
    // string of ids and body, which a single comparison can check.
    host->lua()->DoString(R"(
        received = {}
        CmdHandler = { OnRecvCmd = function(cmd)
            received[#received + 1] = cmd.cmdVal .. "/" .. cmd.paramVal .. ":" .. cmd:ReadBuffer()
        end }
        local cmd = ByteCmd.New()
        cmd.cmdVal = 14
        cmd.paramVal = 3
        cmd:WriteBuffer("abc")
        Zentho.net.ServerHandler.Instance:start()
        pending = cmd
    )");
    // Created after start() has already run, so the test relies on the connect event being raised
    // while pumping, not inside start().
    nettest::EventLog events({"ON_LOGIN_SOCKET_CONNECT"});
    ASSERT_TRUE(nettest::PumpUntil([&] { return events.Count("ON_LOGIN_SOCKET_CONNECT") == 1; }));
    host->lua()->DoString("LuaUtil.SendCmd(pending)");
    ASSERT_TRUE(peer.WaitFrames(1));
    EXPECT_EQ(peer.Frames()[0].body, (std::vector<uint8_t>{'a', 'b', 'c'}));
    // A global function gives the C++ loop something to poll, since InvokeFunction calls Lua by
    // name.
    host->lua()->DoString("function receivedCount() return #received end");
    // Tick() runs inside the condition, so each pass first dispatches what has arrived and then
    // asks Lua whether the handler has seen it.
    ASSERT_TRUE(nettest::PumpUntil([&] {
        Zentho::net::ServerHandler::Tick();
        return host->InvokeFunction<double>("receivedCount") >= 1;
    }));
    // Ids 14 and 3 are echoed unchanged, and only the body is reversed.
    host->lua()->DoString("assert(received[1] == '14/3:cba', tostring(received[1]))");
    nettest::ResetSession();
    host->Close();
}

}  // namespace

namespace {

// The script keeps one command and rewrites it between sends: each frame carries what the command held
// when it was sent. The id setters refuse numbers their 32-bit fields cannot hold.
TEST(LuaRoad, AReusedCommandSendsEachBodyAndIdSettersRefuseWhatDoesNotFit) {
    nettest::ResetSession();
    Engine::Player player;
    Zentho::devserver::GamePeer peer;
    ASSERT_NE(peer.Listen(), 0);
    Zentho::Sys::LocalConfig::zoneIp = "127.0.0.1";
    Zentho::Sys::LocalConfig::zonePort = std::to_string(peer.port());
    auto* obj = Engine::SceneObject::Create("LuaHost");
    auto* host = obj->AddComponent<ZenthoLua::LuaManager>();
    Zentho::net::RegisterLuaBindings(*host->lua());
    // The script needs the port the peer really listens on: port + 65536 cut to 16 bits is that
    // same port, so a wrapping conversion would connect successfully instead of being refused.
    lua_pushinteger(host->lua()->L(), peer.port());
    lua_setglobal(host->lua()->L(), "ZONE_PORT");
    // The refused values are those a plain cast would hide: 2^32 + 5 cut to 32 bits is 5, and 2^32
    // is 0. The later check that both ids are still 0 shows a refused write leaves the field
    // alone, and 4294967295 is the largest id that fits. For a NaN port only the word "port" is
    // matched, because the printed form of NaN differs between platforms.
    host->lua()->DoString(R"(
        local cmd = ByteCmd.New()
        local refused = {
            {"cmdVal", -1}, {"cmdVal", 2^32 + 5}, {"cmdVal", 2^32}, {"paramVal", 0/0},
            {"timestampVal", -1}, {"paramVal", 1/0},
        }
        for _, case in ipairs(refused) do
            local ok, err = pcall(function() cmd[case[1]] = case[2] end)
            assert(not ok and err:find("'" .. case[1] .. "'", 1, true), tostring(err))
        end
        local ok, err = pcall(function() ByteCmd.ByteCmdTimestamp = -1 end)
        assert(not ok and err:find("ByteCmdTimestamp", 1, true), tostring(err))
        -- An endpoint is checked once, here: no port wraps into range and no host carries a line break; a
        -- refused port is named as given.
        local port = ZONE_PORT
        for _, e in ipairs({
            {"127.0.0.1", 2^32, "port 4294967296 is"}, {"127.0.0.1", port + 65536, "port " .. (port + 65536) .. " is"},
            {"127.0.0.1", 0, "port 0 is"}, {"127.0.0.1", 65536, "port 65536 is"}, {"127.0.0.1", -1, "port -1 is"},
            {"127.0.0.1", 1.5, "port 1.5 is"}, {"127.0.0.1", 0/0, "port"}, {"127.0.0.1", 1/0, "port inf is"},
            {"127.0.0.1\n2026-01-01 [ERROR]: forged", port, "host"}, {"", port, "host"},
            {string.rep("a", 256), port, "host"},
        }) do
            ok, err = pcall(function() Zentho.net.ServerHandler.Instance:connectGateway(e[1], e[2]) end)
            assert(not ok and err:find("connectGateway: " .. e[3], 1, true), tostring(err))
        end
        assert(cmd.cmdVal == 0 and cmd.paramVal == 0)
        cmd.cmdVal = 4294967295
        assert(cmd.cmdVal == 4294967295)
        cmd.cmdVal = 7
        Zentho.net.ServerHandler.Instance:start()
        reused = cmd
    )");
    EXPECT_EQ(Zentho::net::ServerHandler::Instance().gatewaySocket(), nullptr)
        << "no refused endpoint connects";
    nettest::EventLog events({"ON_LOGIN_SOCKET_CONNECT"});
    ASSERT_TRUE(nettest::PumpUntil([&] { return events.Count("ON_LOGIN_SOCKET_CONNECT") == 1; }));
    // Pass i sends i bytes of value i, so both length and content tell which pass a frame came
    // from. The last rewrite follows the third send and must not show up in any frame.
    host->lua()->DoString(R"(
        for i = 1, 3 do
            reused.paramVal = i
            reused:WriteBuffer(string.rep(string.char(i), i))
            LuaUtil.SendCmd(reused)
        end
        reused:WriteBuffer("overwritten")
    )");
    ASSERT_TRUE(peer.WaitFrames(3));
    const auto frames = peer.Frames();
    for (uint8_t i = 1; i <= 3; ++i) {
        // cmdVal was set to 7 once, in the first chunk, and is never rewritten, so all three
        // frames share it.
        EXPECT_EQ(frames[i - 1].byCmd, 7);
        EXPECT_EQ(frames[i - 1].byParam, i);
        EXPECT_EQ(frames[i - 1].body, std::vector<uint8_t>(i, i));
    }
    nettest::ResetSession();
    host->Close();
}

}  // namespace

namespace {

// Commands a script drops cost what their bodies hold until the collector frees them: each road that hands
// commands to Lua tells the collector about the bodies, so dropped ones do not pile up. A weak table shows
// which commands the collector has not freed yet.
TEST(LuaRoad, DroppedCommandsAreFreedAsTheyArrive) {
    nettest::ResetSession();
    Engine::Player player;
    Zentho::devserver::GamePeer peer;
    ASSERT_NE(peer.Listen(), 0);
    Zentho::Sys::LocalConfig::zoneIp = "127.0.0.1";
    Zentho::Sys::LocalConfig::zonePort = std::to_string(peer.port());
    auto* obj = Engine::SceneObject::Create("LuaHost");
    auto* host = obj->AddComponent<ZenthoLua::LuaManager>();
    Zentho::net::RegisterLuaBindings(*host->lua());
    Zentho::net::InstallLuaReceiver();
    // Both roads end in the same "keep" function. Its entry in "seen" does not hold the command
    // alive, because the keys are weak, and "got" is counted apart since "seen" shrinks as
    // commands are freed.
    host->lua()->DoString(R"(
        collectgarbage("collect")
        seen = setmetatable({}, { __mode = "k" })
        got = 0
        local function keep(cmd) seen[cmd] = true got = got + 1 end
        CmdHandler = { OnRecvCmd = keep }
        CSEventTool.Add("CMD_TO_LUA", keep)
        function Unfreed() local n = 0 for _ in pairs(seen) do n = n + 1 end return n end
        function Got() return got end
    )");
    // 400 bodies of 64000 bytes make 25.6 MB, while the 64 unfreed commands allowed below come to
    // about 4 MB.
    constexpr int kCommands = 400;
    const std::vector<uint8_t> body(64000, 0x5a);
    struct Road {
        const char* name;
        std::function<void()> deliver;  // hands kCommands commands to Lua
    };
    // A failed ASSERT inside a road leaves only that lambda, not the test; the count check after
    // deliver() then fails as well.
    const Road roads[] = {
        {"server dispatch",
         [&] {
             host->lua()->DoString("Zentho.net.ServerHandler.Instance:start()");
             // The peer needs a live connection before it broadcasts, or there is nobody to send
             // the frames to.
             ASSERT_TRUE(peer.WaitConnections(1));
             for (int i = 0; i < kCommands; ++i) peer.Broadcast(ServerFrame(9, 1, body));
             ASSERT_TRUE(nettest::PumpUntil(
                 [&] {
                     Zentho::net::ServerHandler::Tick();
                     return host->InvokeFunction<double>("Got") >= kCommands;
                 },
                 60000));
         }},
        {"bus event",
         [&] {
             for (int i = 0; i < kCommands; ++i) {
                 // The shared pointer ends with each pass, so C++ keeps no command alive and
                 // freeing it is left to Lua's collector.
                 auto cmd = std::make_shared<Cmd::ByteCmd>();
                 cmd->data.emplace(body.begin(), body.end());
                 CSEventTool::Send("CMD_TO_LUA", ObjectArray{std::any(cmd)});
             }
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        // Collecting first clears what the previous road left in "seen", so the unfreed count
        // belongs to this road alone.
        host->lua()->DoString("collectgarbage('collect') got = 0");
        road.deliver();
        // Without the exact count, a road that delivered nothing would pass the unfreed limit.
        EXPECT_EQ(host->InvokeFunction<double>("Got"), kCommands);
        // A few MiB of bodies at most, not the whole flood.
        EXPECT_LE(host->InvokeFunction<double>("Unfreed"), 64) << "of " << kCommands;
    }
    nettest::ResetSession();
    // The bus is static and outlives this host, so the Lua listener is removed while its Lua state
    // still exists.
    CSEventTool::RemoveAllThisType("CMD_TO_LUA");
    host->Close();
}

}  // namespace

namespace {

// "CmdHandler.OnRecvCmd" raising on every command: each error is logged and every command that arrived
// is still delivered in the same dispatch.
TEST(LuaRoad, AReceiveHandlerThatRaisesLeavesTheRestOfTheDispatchDelivered) {
    nettest::ResetSession();
    Engine::Player player;
    Zentho::devserver::GamePeer peer;
    ASSERT_NE(peer.Listen(), 0);
    peer.SetHandler([](Zentho::devserver::Connection&, const Zentho::devserver::ClientFrame& f) {
        return ServerFrame(f.byCmd, f.byParam, f.body);
    });
    Zentho::Sys::LocalConfig::zoneIp = "127.0.0.1";
    Zentho::Sys::LocalConfig::zonePort = std::to_string(peer.port());
    auto* obj = Engine::SceneObject::Create("LuaHost");
    auto* host = obj->AddComponent<ZenthoLua::LuaManager>();
    Zentho::net::RegisterLuaBindings(*host->lua());
    Zentho::net::InstallLuaReceiver();
    // The counter goes up before the error is raised, so a call that fails is still counted.
    host->lua()->DoString(R"(
        received = 0
        CmdHandler = { OnRecvCmd = function(cmd) received = received + 1 error('cannot read ' .. cmd.paramVal) end }
        Zentho.net.ServerHandler.Instance:start()
    )");
    nettest::EventLog events({"ON_LOGIN_SOCKET_CONNECT"});
    ASSERT_TRUE(nettest::PumpUntil([&] { return events.Count("ON_LOGIN_SOCKET_CONNECT") == 1; }));
    host->lua()->DoString(R"(
        for i = 1, 5 do
            local cmd = ByteCmd.New()
            cmd.cmdVal = 14
            cmd.paramVal = i
            cmd:WriteBuffer("x")
            LuaUtil.SendCmd(cmd)
        end
    )");
    ASSERT_TRUE(peer.WaitFrames(5));
    auto& h = Zentho::net::ServerHandler::Instance();
    // Waits without calling Tick(), so that all five commands sit in the queue together. If they
    // were dispatched one by one as they came, the test could not show that an error leaves the
    // rest of the same dispatch intact. The socket pointer is checked before its count is read.
    ASSERT_TRUE(nettest::PumpUntil([&] { return h.loginSocket() && h.loginSocket()->getCmdCount() == 5; }));
    // One single Tick() has to deliver all five, and no Lua error may leave it as a C++ exception.
    EXPECT_NO_THROW(Zentho::net::ServerHandler::Tick());
    host->lua()->DoString("assert(received == 5, received)");
    nettest::ResetSession();
    host->Close();
}

}  // namespace
